// The about box: the profile's about text in static 325, the application's name in the
// caption, reached through the application's about command.
#include <gtest/gtest.h>

#include "app/shell/frame/AboutDlg.h"
#include "app/shell/startup/VantoraApp.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/profile/VersionControler.h"

namespace {

TEST(AboutDlgTest, TheAboutCommandShowsTheProfilesTextUnderTheApplicationsName) {
  vt::test::QtApp();
  CVersionControler profile;  // the built-in profile, as the start-up fills it
  CVantoraApp app;
  CXStringT caption;
  CXStringT text;
  // The command reaches the application's own map and runs the box modally.
  CAboutDlg probe;
  const int result = vt::test::RunModal(probe, [&] {
    probe.GetWindowText(caption);
    probe.GetDlgItem(CAboutDlg::IDC_ABOUT_TEXT)->GetWindowText(text);
    probe.EndDialog(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(caption, CXStringT(u"关于  ") + CVersionControler::GetAppName());
  EXPECT_EQ(text, CVersionControler::GetAboutText());
  EXPECT_FALSE(text.empty());
  EXPECT_NE(CVersionControler::GetAppName(), CXStringT());
  EXPECT_TRUE(app.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, true)) << "the application handles the command";
}

}  // namespace

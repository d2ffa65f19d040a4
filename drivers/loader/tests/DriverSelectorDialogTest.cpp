// The driver selection dialog against the test drivers, on the offscreen platform.
#include <QImage>
#include <algorithm>
#include <optional>

#include "drivers/loader/DriverSelectorDialog.h"
#include "drivers/loader/tests/DriverLoaderFixture.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

using Driver = CStockDriverInterFace;
using vt::test::RunModal;

constexpr const char16_t* kPickOne = u"请选择一个接口";
constexpr const char16_t* kConnectFailed = u"链接到服务器失败！";
// The test driver's name holds "%s", which must come through as text.
constexpr const char16_t* kAlreadyOpen = u"错误：<测试接口<%s>>已经打开";

// The recorder must span everything that can raise a message box. SetUp creates it before the base
// fixture runs, and TearDown drops it only after the base fixture has quit the drivers, so a box
// raised while closing is recorded too.
class DriverSelector : public DriverLoaderFixture {
 protected:
  void SetUp() override {
    vt::test::QtApp();  // installs the Qt presenter, which the recorder then stands in for
    m_recorder.emplace();
    DriverLoaderFixture::SetUp();
  }
  void TearDown() override {
    // Comes first so that whatever is still queued is handled while the case's driver table and
    // recorder exist.
    vt::test::PumpPending();
    DriverLoaderFixture::TearDown();
    m_recorder.reset();
  }

  std::vector<std::u16string> Boxes() const { return m_recorder->Texts(); }

  // A point in a row's name cell, in the list's client coordinates.
  static CPoint RowPoint(CDialogDriverSelector& dialog, int row) {
    // The row's rectangle supplies only the height; x is a fixed 60, so the point depends on the
    // name column covering that position.
    CRect rect;
    dialog.m_DriverList.GetItemRect(row, &rect, LVIR_BOUNDS);
    return CPoint(60, rect.CenterPoint().y);
  }

  static void PressEnter(CDialogDriverSelector& dialog) {
    vt::test::SendKey(dialog.m_DriverList, QEvent::KeyPress, Qt::Key_Return);
    vt::test::SendKey(dialog.m_DriverList, QEvent::KeyRelease, Qt::Key_Return);
  }

  // Sends the command straight to the dialog instead of a mouse click to the button, which is why
  // it also works for IDC_CLOSE, a button the user cannot see.
  static void ClickButton(CDialogDriverSelector& dialog, int id) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }

  // Optional because it has to be constructed in SetUp, after QtApp has installed its presenter; a
  // plain member would be constructed with the fixture, which is too early.
  std::optional<CMessageBoxRecorder> m_recorder;
};

TEST_F(DriverSelector, WithAnEmptyTableEveryStartAsksForARow) {
  Driver::LoadDriverTable();
  ASSERT_TRUE(Driver::m_DriverTable.empty());

  CDialogDriverSelector dialog;
  // Starts at -1, a value the list should not report, so the checks below fail if the callback
  // never ran.
  int rows = -1;
  int selected = -1;
  const int result = RunModal(dialog, [&] {
    rows = dialog.m_DriverList.GetItemCount();
    selected = dialog.m_DriverList.GetSelectedCount();
    ClickButton(dialog, CDialogDriverSelector::IDC_START);
    PressEnter(dialog);
    ClickButton(dialog, CDialogDriverSelector::IDC_CLOSE);
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays open";
    // None of the three actions ends the dialog, so the callback has to, and RunModal then returns
    // this IDCANCEL.
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(selected, 0);
  // One box each for Start, Enter and Close, which shows that all three check for a chosen row
  // before they do anything.
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kPickOne, kPickOne, kPickOne}));
}

TEST_F(DriverSelector, ListsTheTableAndStartsTheChosenDriver) {
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  ASSERT_EQ(Driver::m_DriverTable.size(), 1u);

  CDialogDriverSelector dialog;
  CXStringT name;
  CXStringT path;
  int selectionMark = -1;
  std::string png;
  const int result = RunModal(dialog, [&] {
    name = dialog.m_DriverList.GetItemText(0, 1);
    path = dialog.m_DriverList.GetItemText(0, 2);
    selectionMark = dialog.m_DriverList.GetSelectionMark();
    png = vt::test::RenderToPng(dialog, "driver_selector");
    // No row is clicked first: Start acts on the row the dialog chose by itself, which the
    // selection mark read above reports.
    ClickButton(dialog, CDialogDriverSelector::IDC_START);
  });
  EXPECT_EQ(result, IDOK) << "a successful start ends the dialog";
  EXPECT_EQ(name, u"测试接口<%s>");
  EXPECT_EQ(path, FromUtf8(m_home + "/driver/Twinfeed.drv"));
  EXPECT_EQ(selectionMark, 0) << "without a connected driver the first row is chosen";
  EXPECT_FALSE(png.empty());
  EXPECT_TRUE(Driver::IsDriverConnected(0));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DriverSelector, DoubleClickingTheConnectedDriverSaysItIsOpenAndKeepsIt) {
  Connect(DRIVER_FULL_PATH);

  CDialogDriverSelector dialog;
  bool stillOpen = false;
  int selected = -1;
  RunModal(dialog, [&] {
    selected = dialog.m_DriverList.GetNextItem(-1, LVNI_SELECTED);
    // A double click arrives after an ordinary press and release, so the whole sequence is sent
    // and the list sees what a user's mouse would produce.
    vt::test::SendMouse(dialog.m_DriverList, QEvent::MouseButtonPress, RowPoint(dialog, 0), Qt::LeftButton,
                        Qt::LeftButton);
    vt::test::SendMouse(dialog.m_DriverList, QEvent::MouseButtonRelease, RowPoint(dialog, 0), Qt::LeftButton);
    vt::test::SendMouse(dialog.m_DriverList, QEvent::MouseButtonDblClick, RowPoint(dialog, 0), Qt::LeftButton,
                        Qt::LeftButton);
    stillOpen = dialog.IsWindowVisible() != FALSE;
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(selected, 0) << "the connected driver's row is chosen";
  EXPECT_TRUE(stillOpen);
  // Exactly one box: the connect operations of the loader would add their own failure text after
  // this one, as the loader tests show, but the dialog does not.
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{kAlreadyOpen}) << "and not the connect failure";
  EXPECT_TRUE(Driver::IsDriverConnected(0)) << "the driver keeps running";
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
}

TEST_F(DriverSelector, EnterOnADriverThatCannotOpenEndsTheDialogAnyway) {
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  // The driver is already listed; from here on OpenReceive answers false, so the row is valid but
  // cannot be opened.
  setenv("TEST_DRIVER_REFUSE", "1", 1);

  CDialogDriverSelector dialog;
  const int result = RunModal(dialog, [&] { PressEnter(dialog); });
  // IDOK after Enter therefore does not mean that a driver is connected; the table and the current
  // index have to be asked, as the next two checks do.
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(Driver::IsDriverConnected(0));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, -1);
  const auto boxes = Boxes();
  // Counts this one text instead of comparing the whole list, so boxes from elsewhere do not fail
  // the case.
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kConnectFailed), 0)
      << "the dialog adds no connect message of its own";
}

TEST_F(DriverSelector, TheHiddenCloseButtonClosesTheDriverAndClearsTheCurrentOne) {
  Connect(DRIVER_FULL_PATH);

  CDialogDriverSelector dialog;
  // Starts as true, the wrong answer, so that a callback that never ran is noticed.
  bool closeShown = true;
  RunModal(dialog, [&] {
    closeShown = dialog.GetDlgItem(CDialogDriverSelector::IDC_CLOSE)->IsWindowVisible() != FALSE;
    ClickButton(dialog, CDialogDriverSelector::IDC_CLOSE);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(closeShown);
  EXPECT_FALSE(Driver::IsDriverConnected(0));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, -1);
  // Checked before TearDown quits the drivers, so the unload can only come from the button.
  EXPECT_EQ(Calls().back(), "unload");
}

}  // namespace

// The company-information window over the F10 table: the sections of a stored record
// chosen on the button bar, loading only while the basic-data page is active, the driver
// asked once per stock, records arriving through the dispatch centre, and records that do
// not unpack (or would unpack past the cap) emptying the text.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/info/f10/F10Wnd.h"
#include "app/info/tests/InfoTestSupport.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/f10/StockDbF10.h"
#include "store/frame/MemoryDb.h"

namespace {

using info_test::ListedId;

class F10WndTest : public info_test::InfoFixture {
 protected:
  // The data folder must exist before the store starts. The asked stocks are static and outlive a
  // window, so without forgetting them a stock asked in one test would not be asked in the next.
  void SetUp() override {
    InfoFixture::SetUp();
    CreateDataFolders();
    ASSERT_TRUE(DatavaultStart());
    CF10Wnd::ForgetAskedStocks();
  }
  // The window goes first, while its parent `host` from the base fixture is still there. The
  // handle is zero if a test made no window or has already destroyed it.
  void TearDown() override {
    if (wnd.m_hWnd != 0) wnd.DestroyWindow();
    InfoFixture::TearDown();
    DatavaultStop();
  }

  static void CreateDataFolders() { std::filesystem::create_directories(vt::test::HomeDir() + "/Data"); }

  // The quote server's record of the stock, stored.
  static void Store(int stockId) {
    // A failed ASSERT in a helper returns from the helper only; the calling test runs on, and its
    // own checks have to notice the missing record.
    TAG_F10_STRUCT record;
    ASSERT_TRUE(CTDXSocket::AskF10(stockId, record));
    ASSERT_TRUE(CStockDbF10::AddF10(&record));
  }
  static tag_F10_DETAIL_STRUCT Stored(int stockId) {
    unsigned long stamp = 0;
    tag_F10_DETAIL_STRUCT detail;
    // EXPECT is used because ASSERT needs a function returning void. On failure the caller gets
    // whatever `detail` holds.
    EXPECT_TRUE(CStockDbF10::GetF10DetailRecord(stockId, stamp, detail));
    return detail;
  }

  // The window is sized before it is shown and pending messages are run, so a test finds the
  // layout finished.
  void Make(int width = 640, int height = 300) {
    ASSERT_TRUE(wnd.Create(&host, -1, 5));
    wnd.MoveWindow(0, 0, width, height);
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
  static void Activate(bool active) {
    CRelayhub::UpdateF10PageActived(active ? 1 : 0);
    vt::test::PumpPending();
  }
  CXStringT Shown() {
    CXStringT text;
    wnd.GetTextCtrl().GetText(text);
    return text;
  }
  void ClickButton(int section) {
    // `at` throws on an index without a button, so a wrong section number fails here and not in
    // the click.
    CF10Button& button = *wnd.GetCommandBar().GetButtons().at(static_cast<size_t>(section));
    vt::test::Click(button, CPoint(5, 5));
    vt::test::PumpPending();
  }

  CF10Wnd wnd;
};

TEST_F(F10WndTest, TheBarLaysOutTwoRowsOfEightAndTheTextFillsTheRest) {
  Make(640, 300);
  const auto& buttons = wnd.GetCommandBar().GetButtons();
  ASSERT_EQ(buttons.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    CRect rect;
    buttons[static_cast<size_t>(i)]->GetWindowRect(&rect);
    wnd.GetCommandBar().ScreenToClient(&rect);
    // With 8 buttons across 640 pixels each is 80 wide: button 9 is the second of the lower row,
    // at left 80 and top 25.
    EXPECT_EQ(rect.left, 80 * (i % 8)) << i;
    EXPECT_EQ(rect.top, i < 8 ? 0 : 25) << i;
    EXPECT_EQ(rect.Width(), 80) << i;
    EXPECT_EQ(buttons[static_cast<size_t>(i)]->m_strCaption, CXStringT(F10ButtonCaption(i)));
  }
  CRect text;
  wnd.GetTextCtrl().GetWindowRect(&text);
  wnd.ScreenToClient(&text);
  EXPECT_EQ(text, CRect(0, 60, 640, 300));
}

TEST_F(F10WndTest, ASectionClickedShowsItsTextAndASecondClickUnchecksItsButtonOnly) {
  const int stock = ListedId(0);
  Store(stock);
  const tag_F10_DETAIL_STRUCT stored = Stored(stock);
  Make(900, 420);
  EXPECT_EQ(Shown(), CXStringT()) << "nothing loads while the page is inactive";
  Activate(true);
  EXPECT_EQ(wnd.GetShownRecord().StockID, stock);
  // No button has been pressed yet, so activation by itself shows the first section.
  EXPECT_EQ(Shown(), stored.Texts[0]);
  EXPECT_TRUE(CRelayhub::IsInDonHookArea(wnd.m_hWnd));
  vt::test::RenderToPng(wnd, "f10_wnd_latest");

  ClickButton(15);
  EXPECT_EQ(wnd.GetCommandBar().GetCurrentIndex(), 15);
  EXPECT_EQ(Shown(), stored.Texts[15]);
  EXPECT_TRUE(wnd.GetCommandBar().GetButtons()[15]->m_bChecked);
  ClickButton(12);
  EXPECT_EQ(Shown(), stored.Texts[12]);
  EXPECT_FALSE(wnd.GetCommandBar().GetButtons()[15]->m_bChecked) << "the other buttons are unchecked";
  vt::test::RenderToPng(wnd, "f10_wnd_dividends");
  // The same button is pressed a second time. Only its check mark goes; the text is that of the
  // section chosen last.
  ClickButton(12);
  EXPECT_FALSE(wnd.GetCommandBar().GetButtons()[12]->m_bChecked);
  EXPECT_EQ(Shown(), stored.Texts[12]) << "the section stays";

  Activate(false);
  EXPECT_FALSE(CRelayhub::IsInDonHookArea(wnd.m_hWnd));
}

TEST_F(F10WndTest, ASelectionWhileInactiveWaitsForTheActivationAndEachStockIsAskedOnce) {
  const int first = ListedId(0), second = ListedId(1), bare = ListedId(2);
  Store(first);
  Store(second);
  Make();
  Activate(true);
  // The count is asserted first because `at` on the next line would throw if the stock had not
  // been asked.
  ASSERT_EQ(CF10Wnd::AskedStocks().count(first), 1u);
  EXPECT_EQ(CF10Wnd::AskedStocks().at(first), 20260302u) << "asked with the stored record's stamp";

  Activate(false);
  SelectAndAnnounce(second);
  EXPECT_EQ(wnd.GetShownRecord().StockID, first) << "an inactive window loads nothing";
  Activate(true);
  EXPECT_EQ(wnd.GetShownRecord().StockID, second);
  EXPECT_EQ(Shown(), Stored(second).Texts[0]);

  // A stock without a record: an empty text, and none of the previous stock's sections
  // behind a button.
  SelectAndAnnounce(bare);
  EXPECT_EQ(Shown(), CXStringT());
  // If the window had kept the previous stock's sections, this press would bring one of them up.
  ClickButton(1);
  EXPECT_EQ(Shown(), CXStringT());
  EXPECT_EQ(CF10Wnd::AskedStocks().at(bare), 0u) << "asked with stamp 0";

  SelectAndAnnounce(first);
  SelectAndAnnounce(second);
  // The first two stocks have each been shown more than once, yet the set still has only one entry
  // for each of the three.
  EXPECT_EQ(CF10Wnd::AskedStocks().size(), 3u) << "each stock once per run";
}

TEST_F(F10WndTest, ARecordArrivingForTheShownStockIsShownAndOneForAnotherIsIgnored) {
  const int stock = ListedId(0), other = ListedId(1);
  Make();
  Activate(true);
  EXPECT_EQ(Shown(), CXStringT());

  TAG_F10_STRUCT record;
  ASSERT_TRUE(CTDXSocket::AskF10(other, record));
  // The text is checked right after the call without running messages, so the dispatch has to
  // reach the window before it returns.
  CRelayhub::UpdateF10(record);
  EXPECT_EQ(Shown(), CXStringT()) << "another stock's record";

  ASSERT_TRUE(CTDXSocket::AskF10(stock, record));
  // The size is noted before the dispatch, since unpacking in place would change the sender's
  // body.
  const uint32_t packedSize = record.Body.Size();
  CRelayhub::UpdateF10(record);
  EXPECT_EQ(record.Body.Size(), packedSize) << "the sender's record is left as it was";
  // This test never calls Store, so reading the expected text back also shows that the arrival has
  // put the record into the store.
  EXPECT_EQ(Shown(), Stored(stock).Texts[0]);
}

TEST_F(F10WndTest, ARecordThatDoesNotUnpackWithinTheCapEmptiesTheText) {
  const int stock = ListedId(0);
  Store(stock);
  Make();
  Activate(true);
  ASSERT_NE(Shown(), CXStringT());

  struct Case {
    const char* name;
    // A length of 0 means that the record keeps the length it came with, so the damaged body is
    // tried with an otherwise unchanged record.
    int32_t unpackedLength;
    bool damage;
  } cases[] = {
      {"an unpacked length past the cap", kMaxF10UnpackedSize + 1, false},
      {"a negative unpacked length", -4, false},
      {"a damaged body", 0, true},
  };
  for (const Case& c : cases) {
    // Each case leaves the text empty. The press brings the stored section back, as the next line
    // makes sure; otherwise the later cases would pass without the window doing anything.
    ClickButton(0);
    ASSERT_NE(Shown(), CXStringT()) << c.name;
    TAG_F10_STRUCT record;
    ASSERT_TRUE(CTDXSocket::AskF10(stock, record));
    if (c.unpackedLength != 0) record.UnpackedLength = c.unpackedLength;
    // Half of the packed bytes are cut off while the stated unpacked length stays, so the
    // unpacking itself has to fail.
    if (c.damage) record.Body.Resize(record.Body.Size() / 2);
    CRelayhub::UpdateF10(record);
    EXPECT_EQ(Shown(), CXStringT()) << c.name;
  }
}

TEST_F(F10WndTest, AWindowThatGoesWhileActiveLetsTheKeyboardHooksWorkAgain) {
  Make();
  Activate(true);
  // The handle is copied because `wnd` no longer has it after the window is destroyed, and the
  // last check still needs it.
  const HWND hwnd = wnd.m_hWnd;
  ASSERT_TRUE(CRelayhub::IsInDonHookArea(hwnd));
  // The page is not deactivated first, so the window itself has to leave the area on its way out.
  wnd.DestroyWindow();
  EXPECT_FALSE(CRelayhub::IsInDonHookArea(hwnd));
}

}  // namespace

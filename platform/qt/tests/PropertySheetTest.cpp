// Property sheets: switching pages through the tabs, a page that refuses to be left,
// 应用 following SetModified, and a render of a sheet with Chinese texts.
#include <QImage>
#include <algorithm>
#include <map>

#include "platform/qt/dialogs/PropertySheet.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::RunModal;
using vt::test::SendKey;

// Opens modal property sheets of two pages and drives them from a callback that runs while the
// sheet is up. The pages write to one log they share by reference, so the order of their show and
// leave calls can be compared as one list. The log and the pages are declared before the sheet,
// which is given their addresses, so they outlive it. What the callback sees is stored in locals
// and judged with the sheet's result once the modal run has returned.
constexpr int kDaysItem = 244;

// Both items have ids: 300 lets the render test find the label, kDaysItem lets the data exchange
// and the tests find the input.
CDialogTemplate PageTemplate(const char16_t* caption, CDialogItem::Kind kind, const char16_t* text) {
  CDialogTemplate t;
  t.caption = CXStringT(caption);
  t.cx = 180;
  t.cy = 90;
  t.items = {
      {CDialogItem::Kind::Static, 300, CXStringT(u"天数:"), 7, 9, 30, 8, WS_VISIBLE, 0},
      {kind, kDaysItem, CXStringT(text), 40, 7, 80, 12, WS_VISIBLE | WS_TABSTOP | (kind == CDialogItem::Kind::CheckBox ? 3u : 0u), 0},
  };
  return t;
}

class CBandPage : public CPropertyPage {
 public:
  // The log is held by reference and must outlive the page; the caption also serves as the page's
  // name in the log.
  CBandPage(const char16_t* caption, std::vector<std::u16string>& log)
      : CPropertyPage(PageTemplate(caption, CDialogItem::Kind::Edit, u"")), m_log(log), m_caption(caption) {}

  int days = 30;
  int applied = 0;

  BOOL OnSetActive() override {
    m_log.push_back(u"show " + m_caption);
    return CPropertyPage::OnSetActive();
  }
  // Logs before the base class decides, so a refused leave is recorded too. That is why the first
  // test sees two leaves of 火焰山, one with 0 and one with 60.
  BOOL OnKillActive() override {
    m_log.push_back(u"leave " + m_caption);
    return CPropertyPage::OnKillActive();
  }
  // Counts the calls before the base class has its say, whatever it returns.
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    // The range check follows the transfer because it judges the value just read from the control:
    // 0 fails against 1 to 1000, 60 passes.
    DDX_Text(dx, kDaysItem, days);
    DDV_MinMaxInt(dx, days, 1, 1000);
  }

 private:
  std::vector<std::u16string>& m_log;
  std::u16string m_caption;
};

class PropertySheetTest : public QtTest {};

// Works for a strip whose first tab reads 活跃度, since it measures that text to find where the
// second tab begins. An index other than 0 clicks the second tab. The assertion ends just this
// helper, not the calling test.
void ClickTab(CPropertySheet& sheet, int index) {
  CWnd* strip = sheet.GetDlgItem(0);  // the tab row: the sheet's first child without an id
  ASSERT_NE(strip, nullptr);
  CClientDC dc(strip);
  // The width depends on the font, so the strip's own is selected for measuring and the old one
  // put back before the DC goes.
  CFont* old = dc.SelectObject(strip->GetFont());
  const int first = dc.GetTextExtent(u"活跃度").cx + 12;
  dc.SelectObject(old);
  vt::test::Click(*strip, CPoint(index == 0 ? 4 : first + 4, 8));
}

TEST_F(PropertySheetTest, TabsSwitchPagesAndAPageWithABadValueIsNotLeft) {
  CMessageBoxRecorder boxes;
  std::vector<std::u16string> log;
  CBandPage recent(u"活跃度", log);
  CBandPage earlier(u"火焰山", log);
  CPropertySheet sheet(u"筹码分布设置");
  sheet.AddPage(&recent);
  sheet.AddPage(&earlier);
  std::vector<int> active;
  // Read while the sheet is open, since a closed sheet would hide the page as well and prove
  // nothing.
  bool earlierHidden = false;
  const int result = RunModal(sheet, [&] {
    active.push_back(sheet.GetActiveIndex());
    EXPECT_EQ(earlier.m_hWnd, 0u) << "a page is made when first shown";
    ClickTab(sheet, 1);
    active.push_back(sheet.GetActiveIndex());
    EXPECT_FALSE(recent.IsWindowVisible());
    earlier.GetDlgItem(kDaysItem)->SetWindowText(u"0");
    ClickTab(sheet, 0);  // refused: 0 is out of range
    active.push_back(sheet.GetActiveIndex());
    EXPECT_EQ(CWnd::GetFocus(), earlier.GetDlgItem(kDaysItem));
    earlier.GetDlgItem(kDaysItem)->SetWindowText(u"60");
    ClickTab(sheet, 0);
    active.push_back(sheet.GetActiveIndex());
    earlierHidden = !earlier.IsWindowVisible();
    EXPECT_EQ(CWnd::GetFocus(), recent.GetDlgItem(kDaysItem)) << "the focus went with the page";
    SendKey(*recent.GetDlgItem(kDaysItem), QEvent::KeyPress, Qt::Key_Escape);  // a page's Escape reaches the sheet
  });
  EXPECT_EQ(result, IDCANCEL);
  // Starts at 0, the click moves to 1, the refused click stays at 1, and after 60 is typed the
  // same click gets back to 0.
  EXPECT_EQ(active, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_TRUE(earlierHidden);
  // No show follows the refused leave, and Escape adds no entry: cancelling asks no page whether
  // it may be left.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"show 活跃度", u"leave 活跃度", u"show 火焰山", u"leave 火焰山",
                                              u"leave 火焰山", u"show 活跃度"}));
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"请中输入一个介于1和1000之间的整数！"});
  EXPECT_EQ(earlier.days, 60);
}

TEST_F(PropertySheetTest, ApplyFollowsSetModifiedAndOkAppliesTheChangedPagesOnly) {
  std::vector<std::u16string> log;
  CBandPage recent(u"活跃度", log);
  CBandPage earlier(u"火焰山", log);
  CPropertySheet sheet(u"筹码分布设置", nullptr, 1);
  sheet.AddPage(&recent);
  sheet.AddPage(&earlier);
  // The three flags start at the opposite of what is expected, so a callback that did not run
  // would fail the test.
  bool enabledBefore = true;
  bool enabledAfterChange = false;
  bool enabledAfterApply = true;
  const int result = RunModal(sheet, [&] {
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page chosen at construction opens first";
    CWnd* apply = sheet.GetDlgItem(static_cast<int>(ID_APPLY_NOW));
    enabledBefore = apply->IsWindowEnabled() != FALSE;
    earlier.GetDlgItem(kDaysItem)->SetWindowText(u"90");
    // The page reports its own change; the button's state is checked after this call, not after
    // the text alone.
    earlier.SetModified();
    enabledAfterChange = apply->IsWindowEnabled() != FALSE;
    vt::test::Click(*apply, CPoint(5, 5));
    enabledAfterApply = apply->IsWindowEnabled() != FALSE;
    EXPECT_EQ(earlier.applied, 1);
    earlier.GetDlgItem(kDaysItem)->SetWindowText(u"120");
    earlier.SetModified();
    earlier.GetDlgItem(kDaysItem)->SetFocus();  // the click left the focus on 应用
    SendKey(*earlier.GetDlgItem(kDaysItem), QEvent::KeyPress, Qt::Key_Return);  // 确定
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledAfterChange);
  EXPECT_FALSE(enabledAfterApply);
  // One call came from the click on 应用, the second from Return, which closes the sheet with IDOK
  // and applies the newer change.
  EXPECT_EQ(earlier.applied, 2);
  EXPECT_EQ(earlier.days, 120);
  EXPECT_EQ(recent.applied, 0) << "never shown, never changed";
}

TEST_F(PropertySheetTest, ASheetRendersItsTabsPageAndButtons) {
  std::vector<std::u16string> log;
  CBandPage recent(u"活跃度", log);
  CBandPage earlier(u"火焰山", log);
  CPropertySheet sheet(u"筹码分布设置");
  sheet.AddPage(&recent);
  sheet.AddPage(&earlier);
  std::string path;
  QImage image;
  // Where each control lies in the sheet's picture.
  std::map<int, QRect> places;
  RunModal(sheet, [&] {
    path = vt::test::RenderToPng(sheet, "property_sheet");
    image = vt::test::RenderImage(sheet);
    CRect sheetRect;
    sheet.GetWindowRect(&sheetRect);
    for (const auto& [id, owner] : std::initializer_list<std::pair<int, CWnd*>>{
             {IDOK, &sheet}, {IDCANCEL, &sheet}, {static_cast<int>(ID_APPLY_NOW), &sheet}, {300, &recent}}) {
      CRect rect;
      owner->GetDlgItem(id)->GetWindowRect(&rect);
      // Screen positions are made relative to the sheet's corner so that they can address pixels
      // of its picture.
      places[id] = QRect(rect.left - sheetRect.left, rect.top - sheetRect.top, rect.Width(), rect.Height());
    }
    sheet.EndDialog(IDCANCEL);
  });
  ASSERT_FALSE(path.empty());
  // The buttons' captions drawn black, 应用's greyed while nothing changed; the page's label
  // drawn; and the two tabs above the page, which leave the strip's far end empty.
  const auto darkest = [&image](const QRect& rect) {
    int least = 255;
    // The pixel counter serves as a walk over the rectangle: the callback keeps the least red
    // value and returns false, so nothing is counted. Red is enough to tell black text from grey.
    vt::test::CountPixels(image, rect, [&least](COLORREF c) {
      least = std::min(least, static_cast<int>(GetRValue(c)));
      return false;
    });
    return least;
  };
  EXPECT_LT(darkest(places[IDOK]), 40);
  EXPECT_LT(darkest(places[IDCANCEL]), 40);
  EXPECT_GT(darkest(places[static_cast<int>(ID_APPLY_NOW)]), 80);
  EXPECT_LT(darkest(places[300]), 40);
  const int tabsBottom = places[300].top() - 4;
  // Smoothed text brings many shades, hence more than 20 colours where the tabs are; a bare
  // background has at most 3.
  EXPECT_GT(vt::test::CountColours(image, QRect(0, 0, image.width() / 3, tabsBottom)), 20);
  EXPECT_LE(vt::test::CountColours(image, QRect(image.width() * 2 / 3, 0, image.width() / 3, tabsBottom)), 3);
}

}  // namespace

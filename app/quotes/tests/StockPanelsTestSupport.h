// The side panels' fixture: the quote lists' small market and dispatch centre, a host for
// the panels, the selected stock, and quotes delivered as the driver delivers them.
#pragma once

#include <string>

#include "app/quotes/tests/QuoteListTestSupport.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/power/PowerMemoryDb.h"

namespace panels_test {

using quotes_test::Id;
using store_test::At;
using store_test::Quote;

inline std::u16string Text(const CXStringT& text) { return std::u16string(text.begin(), text.end()); }

// A finance date later than every one given before: the finance store keeps the later
// record of a stock, and keeps its records for the process.
inline CAdvDateTime NextFinanceDate() {
  static int64_t seconds = CAdvDateTime(2020, 1, 1).GetTime();
  seconds += 86400;
  return CAdvDateTime(seconds);
}

class StockPanelsTest : public quotes_test::QuoteListTest {
 protected:
  StockPanelsTest() : QuoteListTest(RECT{0, 0, 800, 600}) {}

  // The finance and ex-rights stores live for the process: each test starts with no
  // figures and no events for the stocks it uses.
  void SetUp() override {
    QuoteListTest::SetUp();
    for (const char16_t* code : {u"600000SH", u"600036SH", u"601398SH"}) {
      tag_DUV_FINANCE_STRUCT none;
      none.StockID = Id(code);
      none.UpdateDate = NextFinanceDate();
      none.Values[0] = 0;
      CTDX_FinanceMemoryDb::AddRecord(none);
      tag_POWERSTRUCT noEvents;
      noEvents.StockID = Id(code);
      CPowerMemoryDb::AddSingleRecord(noEvents);
    }
  }

  // Makes `wnd` a shown child of the host at `rect`, as a page pane does.
  void Show(CGraphWndBase& wnd, const CRect& rect, UINT id = 5) {
    ASSERT_TRUE(wnd.Create(&host, -1, id));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
  // Selects the stock as a double-click in a list does.
  void Select(const char16_t* code) {
    CRelayhub::SelectStock(mainWnd.m_hWnd, Id(code), true, false);
    vt::test::PumpPending();
  }
};

}  // namespace panels_test

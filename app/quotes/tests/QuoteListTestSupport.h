// Shared pieces of the quote-list tests: a fixture with the small market of the store tests,
// the dispatch centre, a host window for the lists and a main window that records the
// selection messages; reading a list's cells and rows; classification trees made of
// records; real-time broadcasts as the dispatch centre sends them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/quotes/lists/StockListCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/classify/StockClassify.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/tests/QuoteTestData.h"

namespace quotes_test {

using store_test::At;
using store_test::Quote;

inline int Id(const char16_t* code) { return CalcStockId(CXStringT(code)); }

// The message CRelayhub::SelectStock sends the main window.
inline constexpr UINT kSelectMessage = 0x402;

// A main window that keeps the stock ids it was told to select.
class CMainRecorder : public widget_test::CHostWnd {
 public:
  std::vector<WPARAM> selected;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kSelectMessage) selected.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class QuoteListTest : public testing::Test {
 protected:
  explicit QuoteListTest(RECT hostRect = RECT{0, 0, 1000, 600}) : m_hostRect(hostRect) {}

  void SetUp() override {
    vt::test::QtApp();
    boxes.emplace();
    CRelayhub::Start();
    store_test::AddMarketList();
    ASSERT_TRUE(host.Make(m_hostRect));
    ASSERT_TRUE(mainWnd.Make(RECT{0, 0, 100, 100}));
    vt::test::QtApp().m_pMainWnd = &mainWnd;
  }
  void TearDown() override {
    vt::test::QtApp().m_pMainWnd = nullptr;
    host.DestroyWindow();
    mainWnd.DestroyWindow();
    vt::test::PumpPending();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }

  // A list as a shown child of the host filling it.
  void Make(CStockListCtrlBase& list, CRect rect = CRect(0, 0, 1000, 600), UINT id = 7) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, &host, id));
    vt::test::PumpPending();
  }

  // Quotes merged into the store and broadcast as the driver's delivery is.
  static void Deliver(std::vector<tag_REALTIME_STRUCT> quotes) { CRelayhub::UpdateRealTime(quotes); }

  RECT m_hostRect;
  widget_test::CHostWnd host;
  CMainRecorder mainWnd;
  std::optional<CMessageBoxRecorder> boxes;  // after the application, which sets its own presenter
};

// The caption of the cell of displayed row `row` and column `column`.
inline std::u16string Cell(CXTPReportControl& list, int row, int column) {
  CXTPReportRow* r = list.GetRows()->GetAt(row);
  if (r == nullptr || r->GetRecord() == nullptr) return u"<none>";
  CXTPReportRecordItem* item = r->GetRecord()->GetItem(column);
  if (item == nullptr) return u"<none>";
  const CXStringT caption = item->GetCaption(nullptr);
  return std::u16string(caption.begin(), caption.end());
}

// The stock ids of the displayed rows, -1 for group rows.
inline std::vector<int> RowStocks(CXTPReportControl& list) {
  std::vector<int> ids;
  for (int i = 0; i < list.GetRows()->GetCount(); ++i) ids.push_back(CStockListCtrl::StockIdOfRow(list.GetRows()->GetAt(i)));
  return ids;
}

// The "No" captions of the displayed rows, "" for group rows.
inline std::vector<std::u16string> Numbers(CXTPReportControl& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < list.GetRows()->GetCount(); ++i) {
    CXTPReportRow* row = list.GetRows()->GetAt(i);
    out.push_back(row->IsGroupRow() ? u"" : Cell(list, i, CStockRowType::kNo));
  }
  return out;
}

// The folders of the group rows as "[name]" and the codes of the stock rows, in order.
inline std::vector<std::u16string> FolderRows(CXTPReportControl& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < list.GetRows()->GetCount(); ++i) {
    CXTPReportRow* row = list.GetRows()->GetAt(i);
    const CXStringT text = row->IsGroupRow() ? u"[" + CStockListCtrl::FolderOfRow(row) + u"]"
                                             : CXStringT(Cell(list, i, CStockRowType::kCode));
    out.emplace_back(text.begin(), text.end());
  }
  return out;
}

// A custom-tree directory record and a stock entry under a directory.
inline tag_STOCKCLASSIFY_STRUCT Directory(int id, int parent, const char16_t* name) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  record._IsDirectory = true;
  return record;
}
inline tag_STOCKCLASSIFY_STRUCT Entry(int id, int parent, int stockIdOrType) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._StockId = stockIdOrType;
  record._IsDirectory = false;
  return record;
}

// A user's double click on a displayed row's middle (a click first, which selects it).
inline void DoubleClickRow(CXTPReportControl& list, int row) {
  list.Invalidate(FALSE);
  list.UpdateWindow();
  const CRect rect = list.GetRows()->GetAt(row)->GetRect();
  const CPoint at(rect.left + 60, rect.CenterPoint().y);
  vt::test::Click(list, at);
  vt::test::SendMouse(list, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

}  // namespace quotes_test

/*
 * Turns a live page window into JSON for the tests by asking its own C++ object, not the screen
 * image. AddPageWindowJson finds the window's type by trying casts in turn and writes one entry
 * into the pane's object. The helpers convert text, visibility and screen places, and ShownRows
 * walks the rows in view while a callback picks the fields to report. Nothing is kept between
 * calls.
 */
#include "app/probe/TestProbeWindows.h"

#include <QJsonArray>

#include "app/info/capitalflow/ZjlxGraphSmallWnd.h"
#include "app/quotes/panels/BelongBKWnd.h"
#include "app/quotes/panels/RealTimeIndexTextWnd.h"
#include "app/quotes/lists/StockCustomListCtrl.h"
#include "app/quotes/lists/StockLfcsList.h"
#include "app/quotes/boards/StockZHPMWnd.h"

namespace probe_windows {

QString Text(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

// A rectangle in the client coordinates of `wnd`, on the screen.
QJsonArray ScreenRect(const CWnd& wnd, CRect rect) {
  // `rect` is a copy, so the caller's stays in client coordinates; the array then holds the four
  // edges, not a width and a height.
  wnd.ClientToScreen(&rect);
  return QJsonArray{rect.left, rect.top, rect.right, rect.bottom};
}

bool Shown(const CWnd& wnd) { return wnd.GetSafeHwnd() != 0 && wnd.IsWindowVisible(); }

// The rows of an owner-drawn list in view, each described by `row` with its place.
template <class Describe>
QJsonArray ShownRows(const CSpecialListCtrl& list, Describe describe) {
  QJsonArray rows;
  const auto container = list.GetDataContainer();
  if (!container || !Shown(list)) return rows;
  // The row count bounds the loop as well as the view does, because the callbacks use the row
  // pointer without testing it.
  for (int i = list.GetTopRow(); i <= list.GetLastVisibleRow() && i < container->GetRowCount(); ++i) {
    const CPoint cell = list.RowToCell(i);
    // A row without a cell is left out, and the walk starts at the top row in view, so an entry's
    // index in the array is not its row number.
    if (cell.x < 0) continue;
    QJsonObject row = describe(container->GetRow(i));
    row["rect"] = ScreenRect(list, list.GetItemRect(cell.x, cell.y, container->GetRowHeight()));
    rows.append(row);
  }
  return rows;
}

QJsonArray Captions(const BoxTextInfoVector& lines) {
  QJsonArray captions;
  for (const tag_BOXTEXTINFO_STRUCT& line : lines) captions.append(Text(line.strCaption));
  return captions;
}

}  // namespace probe_windows

void AddPageWindowJson(QJsonObject& pane, CGraphWndBase* wnd) {
  using namespace probe_windows;
  if (wnd == nullptr) return;
  if (auto* zhpm = dynamic_cast<CStock_ZHPM_Wnd*>(wnd)) {
    QJsonArray lists;
    for (const auto& list : zhpm->GetLists()) {
      // A list without a window is skipped, so the array can be shorter than the set of panes and
      // its index need not match a pane.
      if (list == nullptr || list->GetSafeHwnd() == 0) continue;
      QJsonObject item;
      item["title"] = list->GetTitle() ? Text(*list->GetTitle()) : QString();
      item["rows"] = ShownRows(*list, [](CSpecialListRowBase* row) {
        // The cast is unchecked; it holds because the ranking window's rows derive from
        // CPagePMRow.
        const auto* r = static_cast<CPagePMRow*>(row);
        return QJsonObject{{"id", r->m_nStockID}, {"name", Text(r->m_strName)}, {"value", r->m_fValue}};
      });
      lists.append(item);
    }
    pane["zhpm_window"] = QJsonObject{{"lists", lists}, {"visible", Shown(*zhpm)}};
  } else if (auto* index = dynamic_cast<CRealTimeIndexTextWnd*>(wnd)) {
    // "stock" is -1 while the pane has no cache.
    pane["index_text"] = QJsonObject{{"title", Text(index->GetTitle())},
                                     {"stock", index->GetCache() != nullptr ? index->GetCache()->GetStockID() : -1},
                                     {"lines", Captions(index->GetLines())},
                                     {"visible", Shown(*index)}};
  } else if (auto* index2 = dynamic_cast<CRealTimeIndexTextWnd2*>(wnd)) {
    pane["index_text2"] = QJsonObject{{"lines", Captions(index2->GetLines())}, {"visible", Shown(*index2)}};
  } else if (auto* zjlx = dynamic_cast<CZjlxGraphSmallWnd*>(wnd)) {
    pane["zjlx_small"] = QJsonObject{{"record", zjlx->GetRecord().has_value()},
                                     {"slices", static_cast<int>(zjlx->GetModel().GetSlices().size())},
                                     {"visible", Shown(*zjlx)}};
  } else if (auto* custom = dynamic_cast<CCustomStockListWnd*>(wnd)) {
    // This counts the list's whole row set, in view or not, unlike the "rows" arrays of the
    // rankings and the boards.
    pane["custom_list"] = QJsonObject{{"rows", custom->GetList().GetRows()->GetCount()}, {"visible", Shown(*custom)}};
  } else if (auto* lfcs = dynamic_cast<CStockLfcsListWnd*>(wnd)) {
    pane["lfcs_list"] = QJsonObject{{"rows", lfcs->GetList().GetRows()->GetCount()}, {"visible", Shown(*lfcs)}};
  } else if (auto* boards = dynamic_cast<CBelongBKWnd*>(wnd)) {
    pane["belong_boards"] = QJsonObject{{"rows", ShownRows(boards->GetList(), [](CSpecialListRowBase* row) {
                                           const auto* r = static_cast<CSpecialListBelongBKRow*>(row);
                                           return QJsonObject{{"board", r->m_nBoardID},
                                                              {"parent", r->m_nParentID},
                                                              {"analysed", r->m_bAnalysed},
                                                              {"line", Text(r->m_strLine)}};
                                         })},
                                        {"visible", Shown(*boards)}};
  }
}

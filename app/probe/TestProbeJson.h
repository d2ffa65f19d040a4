// Inside the state query (TestProbe.h): the helpers its parts share, and the parts that
// live in files of their own. UI thread only, while an answer is being written.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "app/widgets/BlockListCtrl.h"
#include "common/XString.h"
#include "platform/qt/window/Wnd.h"

class CKLineAndFormulaWndBase;
class CXTPDockingPane;
class CXTPDockingPaneManager;
class CStock_DDXpm_Dialog;
class CStock_BKFX_Dialog;
class CStock_QXSearch_Dialog;

namespace testprobe {

QString Text(const CXStringT& text);
QJsonArray RectJson(const CRect& rect);
// A rectangle in the client coordinates of `wnd`, on the screen; empty without a window.
QJsonArray ScreenRect(const CWnd* wnd, CRect rect);
QJsonArray WindowRect(const CWnd* wnd);
bool Shown(const CWnd* wnd);
// What the screen shows under the window, from the answer's image of the screen (TestProbeScreen.h);
// empty when the window does not show or there is no image.
QJsonObject ScreenOf(const CWnd* wnd);
// The same for a part of the window, `part` in its client coordinates.
QJsonObject ScreenOfPart(const CWnd* wnd, const CRect& part);

QJsonObject ChartJson(CKLineAndFormulaWndBase& chart);
QJsonObject PaneJson(const CXTPDockingPane& pane, const CXTPDockingPaneManager& manager);

// TestProbeLists.cpp.
QJsonObject HomeWatchListJson();
QJsonObject AddStockDialogJson();
QJsonObject HomePageJson();
QJsonObject QuoteListJson();
QJsonArray PolicyBarJson();
QJsonObject DdxRankingJson(CStock_DDXpm_Dialog& dialog);
QJsonObject SectorAnalysisJson(CStock_BKFX_Dialog& dialog);
QJsonObject QXSearchJson(CStock_QXSearch_Dialog& dialog);

// An owner-drawn list: its title, selected row and the visible rows, each with the text
// `label` gives it and its place on the screen.
template <class Label>
QJsonObject SpecialListJson(const CSpecialListCtrl& list, Label label) {
  QJsonObject out;
  out["title"] = list.GetTitle() ? Text(*list.GetTitle()) : QString();
  out["selected"] = list.GetSelectedRow();
  out["screen"] = ScreenOf(&list);
  const auto container = list.GetDataContainer();
  out["count"] = container ? container->GetRowCount() : 0;
  QJsonArray rows;
  if (container && list.GetSafeHwnd() != 0 && list.IsWindowVisible()) {
    for (int i = list.GetTopRow(); i <= list.GetLastVisibleRow() && i < container->GetRowCount(); ++i) {
      const CPoint cell = list.RowToCell(i);
      if (cell.x < 0) continue;
      QJsonObject row = label(container->GetRow(i));
      row["rect"] = ScreenRect(&list, list.GetItemRect(cell.x, cell.y, container->GetRowHeight()));
      rows.append(row);
    }
  }
  out["rows"] = rows;
  return out;
}

}  // namespace testprobe

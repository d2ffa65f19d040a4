// The state query's view of the home page, the quote list and the analysis dialogs.
#include "app/probe/TestProbeJson.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <QWindow>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>
#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/info/rankings/DDXRankingDialog.h"
#include "app/info/rankings/PopularityRankingDialog.h"
#include "app/info/analysis/QXSearchDialog.h"
#include "app/info/analysis/SectorAnalysisDialog.h"
#include "app/info/extension/ExtendFrame.h"
#include "app/info/extension/ExtendGgybList.h"
#include "app/info/extension/ExtendNxzgWnd.h"
#include "app/info/extension/ExtendSdfxInduceList.h"
#include "app/info/extension/ExtendYjdqList.h"
#include "app/info/mainforce/GgybGraphicWnd.h"
#include "app/info/capitalflow/ZjlxPieWnd.h"
#include "app/info/analysis/DownloadDialog.h"
#include "app/info/f10/F10Wnd.h"
#include "app/info/f10/StockHtmlWnd.h"
#include "app/info/mainforce/ZlkpdGraphWnd.h"
#include "app/shell/startup/AccountLogin.h"
#include "app/quotes/homepage/AddCustomStockDialog.h"
#include "app/quotes/boards/BoardWnds.h"
#include "app/quotes/homepage/HomePagePanes.h"
#include "app/quotes/panels/RealTimeListWnd.h"
#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/quotes/lists/StockListView.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/quotes/panels/TradeDetailDialogs.h"
#include "app/quotes/lists/StockSearchResult.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/startup/ExtendedDataClient.h"
#include "app/shell/pages/HomePageFrame.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/MessageBars.h"
#include "app/shell/wizard/ShortcutPanel.h"
#include "app/shell/pages/StockFrames.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "app/widgets/SimpleEditCtrl.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/account/Wirebridge.h"
#include "platform/core/Files.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/window/StallClock.h"
#include "platform/qt/detail/WindowInternals.h"
#include "standins/account/AccountServer.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/classify/StockClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace testprobe {

// A quote row of a home-page list: the stock, its price and the day's volume.
QJsonObject QuoteRowJson(const CHomePageBKJCResposibleStockListRow& row) {
  if (row.m_pRealTime == nullptr) return QJsonObject{{"id", -1}};
  const tag_REALTIME_STRUCT quote = row.CopyQuote();
  CXStringT name;
  if (quote.m_pMarket != nullptr) {
    auto lock = CMarketMemoryDb::ReadLock();
    name = quote.m_pMarket->StockName;
  }
  return QJsonObject{{"id", row.m_nStockID},
                     {"name", Text(name)},
                     {"price", static_cast<double>(quote.m_fNewPrice)},
                     {"volume", static_cast<double>(quote.m_fVolume)}};
}

// The home page's watch list: its rows, the empty list's 添加自选 button and the manager
// button, with their places on the screen; empty while the home page is not open.
QJsonObject HomeWatchListJson() {
  QJsonObject out;
  CAdvApp* app = CAdvApp::Current();
  CView* view = app != nullptr ? app->FindView(RUNTIME_CLASS(CStockHomePageView)) : nullptr;
  auto* frame = view != nullptr ? dynamic_cast<CStockHomePageFrame*>(view->GetParentFrame()) : nullptr;
  if (frame == nullptr || frame->GetWatchList().GetSafeHwnd() == 0) return out;
  const CHomePageCustomStockListWnd& pane = frame->GetWatchList();
  out = SpecialListJson(pane.GetList(), [](CSpecialListRowBase* row) {
    return QuoteRowJson(*static_cast<CHomePageBKJCResposibleStockListRow*>(row));
  });
  const CDFCFStyleIconTextButton& add = pane.GetList().GetAddButton();
  if (add.GetSafeHwnd() != 0 && add.IsWindowVisible()) out["add_button"] = WindowRect(&add);
  if (CStockButtonBase* manager = pane.GetStrip().FindButton(902)) out["manager_button"] = WindowRect(manager);
  return out;
}

// The add-stock dialog while it is open: the candidates, the selected one, and the folder
// groups with their stocks.
QJsonObject AddStockDialogJson() {
  QJsonObject out;
  CHomePageAddCustomStockDialog* dialog = CHomePageAddCustomStockDialog::GetOpen();
  out["open"] = dialog != nullptr && dialog->GetSafeHwnd() != 0 && dialog->IsWindowVisible();
  if (!out["open"].toBool()) return out;
  out["screen"] = ScreenOf(dialog);
  out["list"] = SpecialListJson(dialog->GetList(), [](CSpecialListRowBase* row) {
    auto* r = static_cast<CCustomStockDialogStockListRow*>(row);
    return QJsonObject{{"id", r->m_nStockID}, {"text", Text(r->m_strText)}};
  });
  CXStringT typed;
  dialog->GetEdit().GetWindowText(typed);
  out["text"] = Text(typed);
  out["edit"] = WindowRect(&dialog->GetEdit());
  QJsonArray groups;
  for (int i = 0; i < dialog->GetPanel().GetGroupCount(); ++i) {
    CXTPTaskPanelGroup* group = dialog->GetPanel().GetAt(i);
    QJsonArray items;
    for (int k = 0; k < group->GetItemCount(); ++k) items.append(group->GetItemAt(k)->GetID());
    groups.append(QJsonObject{{"caption", Text(group->GetCaption())},
                              {"expanded", group->IsExpanded()},
                              {"rect", ScreenRect(&dialog->GetPanel(), group->GetRect())},
                              {"items", items}});
  }
  out["groups"] = groups;
  return out;
}

// The tabs of a tabbed home-page pane: each pane's caption, whether it is the one shown,
// and its tab's place on the screen.
QJsonArray HomeTabsJson(const CXTPDockingPaneManager& manager) {
  QJsonArray tabs;
  for (const CXTPDockingPane* pane : manager.GetPaneList()) {
    QJsonObject tab = PaneJson(*pane, manager);
    tab["caption"] = Text(pane->GetTitle());
    tabs.append(tab);
  }
  return tabs;
}

// The home page while it is open: each index chart, the four boards of each ranking pane,
// the sector monitor's tabs, the sector's stock list and each news tab, with their rows.
QJsonObject HomePageJson() {
  QJsonObject out;
  CAdvApp* app = CAdvApp::Current();
  CView* view = app != nullptr ? app->FindView(RUNTIME_CLASS(CStockHomePageView)) : nullptr;
  auto* frame = view != nullptr ? dynamic_cast<CStockHomePageFrame*>(view->GetParentFrame()) : nullptr;
  if (frame == nullptr) return out;
  QJsonArray charts;
  for (CHomePageFstWnd& chart : frame->GetCharts()) {
    QJsonObject info = chart.GetSafeHwnd() != 0 ? ChartJson(chart) : QJsonObject{};
    info["index"] = chart.GetStockID();
    charts.append(info);
  }
  out["charts"] = charts;
  QJsonArray rankings;
  for (const CHomePagePMWnd* pane : {&frame->GetShanghaiRanking(), &frame->GetShenzhenRanking()}) {
    for (int paneId = 3; paneId <= 6; ++paneId) {
      CPagePMSpecialList* board = pane->GetSafeHwnd() != 0 ? pane->GetBoard(paneId) : nullptr;
      if (board == nullptr || board->GetSafeHwnd() == 0) continue;
      QJsonObject list = SpecialListJson(*board, [](CSpecialListRowBase* row) {
        auto* r = static_cast<CPagePMRow*>(row);
        return QJsonObject{{"id", r->m_nStockID}, {"price", r->m_fNewPrice}, {"value", r->m_fValue}};
      });
      list["kind"] = board->GetKind();
      rankings.append(list);
    }
  }
  out["rankings"] = rankings;
  QJsonArray monitor;
  for (const auto& list : frame->GetSectorMonitor().GetLists()) {
    if (list->GetSafeHwnd() == 0) continue;
    monitor.append(SpecialListJson(*list, [](CSpecialListRowBase* row) {
      auto* r = static_cast<CHomePageSpecialListSpyIndustryRow*>(row);
      // The names of the board's stocks, which the sector list shows after a double click.
      QJsonArray members;
      for (const int stock : GetBoardStockIds(r->m_nBoardID)) {
        CXStringT name;
        if (CMarketMemoryDb::GetStockName(stock, name)) members.append(Text(name));
      }
      return QJsonObject{{"id", r->m_nBoardID}, {"name", Text(r->m_strName)}, {"members", members},
                         {"change", r->m_fAvgZhangDieFu}, {"volume", r->m_fVolume}};
    }));
  }
  out["sector_monitor"] = monitor;
  out["sector_tabs"] = HomeTabsJson(frame->GetSectorMonitor().GetPaneManager());
  if (frame->GetSectorStocks().GetSafeHwnd() != 0) {
    QJsonObject stocks = SpecialListJson(frame->GetSectorStocks(), [](CSpecialListRowBase* row) {
      return QuoteRowJson(*static_cast<CHomePageBKJCResposibleStockListRow*>(row));
    });
    stocks["board"] = frame->GetSectorStocks().GetBoardID();
    out["sector_stocks"] = stocks;
  }
  QJsonArray news;
  for (const auto& list : frame->GetNews().GetLists()) {
    if (list->GetSafeHwnd() == 0) continue;
    news.append(SpecialListJson(*list, [](CSpecialListRowBase* row) {
      const tag_DUV_NEWS_STRUCT* item = static_cast<CHomePageNEWSListRow*>(row)->m_pNews;
      return QJsonObject{{"title", item != nullptr ? Text(item->m_Title) : QString()}};
    }));
  }
  out["news"] = news;
  out["news_tabs"] = HomeTabsJson(frame->GetNews().GetPaneManager());
  return out;
}

// The quote-list page: its tabs (caption, kind, screen place), the current tab, and its list:
// the sort column and direction, the column headers' places, and the first rows shown with
// their number, code, price and change captions and places (group rows as their caption).
// Where displayed row `index` of a report list lies on the screen (it is on the page shown).
QJsonArray RowScreenRect(CXTPReportControl& list, int index) {
  const int height = list.GetPaintManager()->GetRowHeight();
  const CRect report = list.GetReportRectangle();
  const int top = report.top + (index - list.GetTopRowIndex()) * height;
  return ScreenRect(&list, CRect(report.left, top, report.right, top + height));
}

QJsonObject QuoteListJson() {
  QJsonObject out;
  CAdvApp* app = CAdvApp::Current();
  auto* view = app != nullptr ? dynamic_cast<CStockListView*>(app->FindView(RUNTIME_CLASS(CStockListView))) : nullptr;
  out["open"] = view != nullptr;
  if (view == nullptr) return out;
  out["visible"] = Shown(view);
  CAutoStockTabListCtrl& tabs = view->GetTabs();
  QJsonArray tabList;
  for (int i = 0; i < tabs.GetItemCount(); ++i) {
    QJsonObject tab;
    tab["caption"] = Text(tabs.GetItemText(i));
    tab["kind"] = tabs.GetTabEntry(i).kind;
    CRect rect;
    if (tabs.GetItemRect(i, &rect)) tab["rect"] = ScreenRect(&tabs, rect);
    tabList.append(tab);
  }
  out["tabs"] = tabList;
  out["current"] = tabs.GetCurSel();
  // The stocks the board tree holds under the current tab's name; none for a tab that names
  // no board.
  QJsonArray members;
  if (tabs.GetCurSel() >= 0) {
    std::vector<CStockClassifyBase::RecordPtr> entries;
    const int32_t board = CStockClassifyCustom::GetDirectoryIdByName(tabs.GetItemText(tabs.GetCurSel()));
    if (board >= 0) CStockClassifyCustom::GetStockUnderDir(board, entries);
    for (CStockClassifyBase::RecordPtr entry : entries) members.append(entry->_StockId);
  }
  out["board_members"] = members;
  out["strip_bar_enabled"] = tabs.GetStripScrollBar().GetSafeHwnd() != 0 &&
                             static_cast<bool>(tabs.GetStripScrollBar().IsWindowEnabled());
  CStockListCtrl* list = view->GetCurrentList();
  out["last_used_is_current"] = list != nullptr && list == g_pLastUsedList;
  if (list == nullptr || list->GetSafeHwnd() == 0) return out;
  out["list_rect"] = WindowRect(list);
  out["list_screen"] = ScreenOf(list);
  // The rows under the header: a list that draws no cells shows its header all the same.
  out["rows_screen"] = ScreenOfPart(list, list->GetReportRectangle());
  out["rows"] = list->GetRows()->GetCount();
  out["no_items"] = Text(list->GetPaintManager()->m_strNoItems);
  if (list->GetRows()->GetCount() == 0) {
    // The band at the top of the rows area where an empty list's line stands.
    const CRect report = list->GetReportRectangle();
    out["no_items_screen"] = ScreenOfPart(list, CRect(report.left, report.top, report.right, report.top + 30));
  }
  CXTPReportColumnOrder* sort = list->GetColumns()->GetSortOrder();
  out["sort_column"] = sort->GetCount() > 0 ? sort->GetAt(0)->GetIndex() : -1;
  out["sort_ascending"] = sort->GetCount() > 0 && sort->IsIncreasing(0);
  QJsonObject headers;
  for (int i = 0; i < list->GetColumns()->GetCount(); ++i) {
    CXTPReportColumn* column = list->GetColumns()->GetAt(i);
    int left = 0;
    int right = 0;
    list->GetColumnSpan(column, &left, &right);
    if (right <= left) continue;
    const CRect band = list->GetHeaderRect();
    QJsonObject header;
    header["caption"] = Text(column->GetCaption());
    header["rect"] = ScreenRect(list, CRect(left, band.top, right, band.bottom));
    headers[QString::number(i)] = header;
  }
  out["headers"] = headers;
  QJsonArray rows;
  const int shown = std::min(list->GetRows()->GetCount(), list->GetTopRowIndex() + list->GetVisibleRowsCount());
  for (int i = list->GetTopRowIndex(); i < shown && rows.size() < 20; ++i) {
    CXTPReportRow* row = list->GetRows()->GetAt(i);
    QJsonObject item;
    item["rect"] = RowScreenRect(*list, i);
    item["selected"] = static_cast<bool>(row->IsSelected());
    if (row->IsGroupRow()) {
      item["group"] = Text(static_cast<CXTPReportGroupRow*>(row)->GetCaption());
    } else if (CXTPReportRecord* record = row->GetRecord()) {
      const auto caption = [record](int column) {
        CXTPReportRecordItem* cell = record->GetItem(column);
        return cell != nullptr ? Text(cell->GetCaption(nullptr)) : QString();
      };
      item["stock"] = CStockListCtrl::StockIdOfRow(row);
      item["no"] = caption(CStockRowType::kNo);
      item["code"] = caption(CStockRowType::kCode);
      item["price"] = caption(CStockRowType::kPrice);
      item["change"] = caption(CStockRowType::kChangePercent);
      item["volume"] = caption(CStockRowType::kVolume);
    }
    rows.append(item);
  }
  out["first_rows"] = rows;
  return out;
}

// Whether a pop-up dialog of the frame has its window ("open"), and then whether it shows and
// where; false without a window.
bool PopupDialogJson(CWnd& dialog, QJsonObject& out) {
  const bool open = dialog.GetSafeHwnd() != 0 && ::IsWindow(dialog.GetSafeHwnd());
  out["open"] = open;
  if (!open) return false;
  out["visible"] = static_cast<bool>(dialog.IsWindowVisible());
  out["rect"] = WindowRect(&dialog);
  out["screen"] = ScreenOf(&dialog);
  return true;
}

// The strategy bar of the stock-search result window: its buttons' captions and places.
QJsonArray PolicyBarJson() {
  QJsonArray out;
  auto* window = g_pCurrentResultList != nullptr && g_pCurrentResultList->GetSafeHwnd() != 0
                     ? dynamic_cast<CStockSearchResultWnd*>(g_pCurrentResultList->GetParent())
                     : nullptr;
  if (window == nullptr) return out;
  for (CStockButtonBase* button : window->GetPolicyBar().GetButtons()) {
    if (button == nullptr || button->GetSafeHwnd() == 0 || !button->IsWindowVisible()) continue;
    QJsonObject item;
    item["caption"] = Text(button->GetCaption());
    item["rect"] = WindowRect(button);
    out.append(item);
  }
  return out;
}

// The DDX ranking dialog: whether it shows, its rows (rank and code), the sort column and
// direction, the paging state, and the screen places of its column headers and page buttons.
QJsonObject DdxRankingJson(CStock_DDXpm_Dialog& dialog) {
  QJsonObject out;
  if (!PopupDialogJson(dialog, out)) return out;
  const CStock_DDXpm_ListCtrl& grid = dialog.GetList();
  QJsonArray rows;
  for (int index = 0; index < grid.GetRowCount(); ++index) {
    const CSpecialList2_Row* row = grid.GetRow(index);
    if (row->cells.size() < 2) continue;
    rows.append(QJsonArray{Text(row->cells[0]->GetText()), Text(row->cells[1]->GetText())});
  }
  out["rows"] = rows;
  out["sort_column"] = grid.GetLayout().nSortColumn;
  out["sort_state"] = grid.GetLayout().nSortState;
  out["spos"] = grid.GetPaging().GetPos();
  out["count"] = grid.GetPaging().GetCount();
  out["page_size"] = grid.PageSize();
  QJsonObject headers;
  for (int index = 0; index < grid.GetColumnCount(); ++index) {
    const CSpecialList2_ColumnItemBase* column = grid.GetColumn(index);
    if (!column->IsShown()) continue;
    QJsonObject header;
    header["title"] = Text(column->strTitle);
    header["rect"] = ScreenRect(&grid, grid.HeaderItemRect(*column));
    headers[QString::number(column->nIndex)] = header;
  }
  out["headers"] = headers;
  QJsonObject buttons;
  for (UINT id = kRankingFirstPage; id <= kRankingLastPage; ++id) {
    if (CStockButtonBase* button = dialog.GetStrip().FindButton(id)) buttons[QString::number(id)] = WindowRect(button);
  }
  out["buttons"] = buttons;
  return out;
}

// A report list of the analysis windows: its row count, its visible rows (up to 20) with the
// record id, the captions of `columns` and the row's place on the screen, and its selection.
QJsonObject AnalysisListJson(CStockListCtrl& list, std::initializer_list<int> columns) {
  QJsonObject out;
  out["open"] = list.GetSafeHwnd() != 0 && ::IsWindow(list.GetSafeHwnd());
  if (!out["open"].toBool()) return out;
  out["visible"] = static_cast<bool>(list.IsWindowVisible());
  out["screen"] = ScreenOf(&list);
  out["count"] = list.GetRows()->GetCount();
  QJsonArray rows;
  const int shown = std::min(list.GetRows()->GetCount(), list.GetTopRowIndex() + list.GetVisibleRowsCount());
  for (int i = list.GetTopRowIndex(); i < shown && rows.size() < 20; ++i) {
    CXTPReportRow* row = list.GetRows()->GetAt(i);
    CXTPReportRecord* record = row->GetRecord();
    if (record == nullptr) continue;
    QJsonObject item;
    item["rect"] = RowScreenRect(list, i);
    item["id"] = CStockListCtrl::StockIdOfRow(row);
    item["selected"] = static_cast<bool>(row->IsSelected());
    QJsonArray cells;
    for (int column : columns) {
      CXTPReportRecordItem* cell = record->GetItem(column);
      cells.append(cell != nullptr ? Text(cell->GetCaption(nullptr)) : QString());
    }
    item["cells"] = cells;
    rows.append(item);
  }
  out["rows"] = rows;
  return out;
}

// The sector analysis window: its three sector lists (name, volume share), the member list
// below (code, price, volume) with its sector and title.
QJsonObject SectorAnalysisJson(CStock_BKFX_Dialog& dialog) {
  QJsonObject out;
  if (!PopupDialogJson(dialog, out)) return out;
  QJsonArray groups;
  for (CStock_BKFX_List_Ctrl& list : dialog.GetLists()) {
    groups.append(AnalysisListJson(list, {CBKRowType::kName, CBKRowType::kVolumeShare, CBKRowType::kChangePercent}));
  }
  out["groups"] = groups;
  CStock_BKFX_StockList_Wnd& members = dialog.GetStockListWnd();
  out["sector"] = members.GetSectorID();
  out["title"] = Text(members.TitleText());
  out["members"] = AnalysisListJson(members.GetList(), {CBKFX_StockList_RowType::kCode, CBKFX_StockList_RowType::kPrice,
                                                        CBKFX_StockList_RowType::kVolume});
  return out;
}

// The ex-rights search: the checked period (97 to 99, 0 for none), the two filters, and the
// rows (code, date, kind).
QJsonObject QXSearchJson(CStock_QXSearch_Dialog& dialog) {
  QJsonObject out;
  if (!PopupDialogJson(dialog, out)) return out;
  const CQXCommandBar& bar = dialog.GetBar();
  int checked = 0;
  QJsonObject buttons;
  for (const CStockRecallStockButton& button : bar.GetButtons()) {
    if (button.IsChecked()) checked = button.GetDlgCtrlID();
    buttons[QString::number(button.GetDlgCtrlID())] = WindowRect(&button);
  }
  out["period"] = checked;
  out["buttons"] = buttons;
  out["all_kinds"] = static_cast<bool>(bar.GetAllKinds().GetCheck());
  out["watched_only"] = static_cast<bool>(bar.GetWatchedOnly().GetCheck());
  out["all_kinds_rect"] = WindowRect(&bar.GetAllKinds());
  out["watched_only_rect"] = WindowRect(&bar.GetWatchedOnly());
  out["reference_day"] = Text(QXSearchReferenceDay().FormatDate());
  out["list"] = AnalysisListJson(
      dialog.GetList(),
      {CQXSearch_StockList_RowType::kCode, CQXSearch_StockList_RowType::kDate, CQXSearch_StockList_RowType::kKind});
  return out;
}

}  // namespace testprobe

#include "app/probe/TestProbe.h"
#include "app/probe/TestProbeJson.h"
#include "app/probe/TestProbeScreen.h"
#include "app/probe/TestProbeWindows.h"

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
#include <cmath>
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
#include "formula/runtime/RunnerDrawing.h"
#include "standins/account/AccountServer.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/classify/StockClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

CWnd* AfxGetMainWnd();

namespace testprobe {

int g_probePipe[2] = {-1, -1};

std::map<std::string, std::function<long long()>>& Counters() {
  static std::map<std::string, std::function<long long()>> counters;
  return counters;
}

void OnProbeSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_probePipe[1], &byte, 1);
}

QString Text(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QJsonArray RectJson(const CRect& rect) { return QJsonArray{rect.left, rect.top, rect.right, rect.bottom}; }

// A rectangle in the client coordinates of `wnd`, on the screen; empty without a window.
QJsonArray ScreenRect(const CWnd* wnd, CRect rect) {
  if (wnd == nullptr || wnd->GetSafeHwnd() == 0) return {};
  wnd->ClientToScreen(&rect);
  return RectJson(rect);
}

QJsonArray WindowRect(const CWnd* wnd) {
  if (wnd == nullptr || wnd->GetSafeHwnd() == 0) return {};
  CRect rect;
  wnd->GetWindowRect(&rect);
  return RectJson(rect);
}

// The image of the screen the answer being written reads; null between answers and without
// a display.
CScreenImage* g_screen = nullptr;

QJsonObject ScreenOf(const CWnd* wnd) { return WindowScreenJson(g_screen, wnd); }

QJsonObject ScreenOfPart(const CWnd* wnd, const CRect& part) {
  return WindowPartScreenJson(g_screen, wnd, QRect(part.left, part.top, part.Width(), part.Height()));
}

QString FormulaName(int id) {
  const CXStringT* name = nullptr;
  return id >= 0 && CFormulaLibraryMemoryDb::GetNameByID(id, name) && name != nullptr ? Text(*name) : QString();
}

// The pane's kind: the first line of its title.
QString PaneKind(const CXTPDockingPane& pane) {
  const CXStringT title = pane.GetTitle();
  return Text(title.substr(0, title.find(u'\n')));
}

// A button bar's buttons, left ones first, appended to `buttons`: id, caption, checked,
// shown, enabled and place on the screen.
QJsonArray BarButtonsJson(CIntelligenceBarHelper& helper, QJsonArray buttons = {}) {
  for (const CStockButtonSetPtr& set : {helper.GetLeftButtons(), helper.GetRightButtons()}) {
    if (!set) continue;
    for (CStockButtonBase* button : *set) {
      if (button == nullptr || button->GetSafeHwnd() == 0) continue;
      QJsonObject item;
      item["id"] = static_cast<int>(button->GetDlgCtrlID());
      item["caption"] = Text(button->GetCaption());
      item["checked"] = button->IsChecked();
      item["visible"] = static_cast<bool>(button->IsWindowVisible());
      item["enabled"] = static_cast<bool>(button->IsWindowEnabled());
      item["rect"] = WindowRect(button);
      buttons.append(item);
    }
  }
  return buttons;
}

// The area of a chart where its bars and lines go (inside the axes, below the title rows, the
// volume area with it), in the chart's client coordinates; empty before its first layout.
QRect PlotArea(const CDataGrapherBase& grapher) {
  RectF area = grapher.plotRect;
  if (grapher.HasVolumeArea()) area.Height = grapher.volumeRect.GetBottom() - area.Y;
  if (area.Width <= 0 || area.Height <= 0) return {};
  return QRect(static_cast<int>(area.X), static_cast<int>(area.Y), static_cast<int>(area.Width),
               static_cast<int>(area.Height));
}

// The colours the minute chart draws its price line and its average line in.
constexpr COLORREF kPriceLineColor = RGB(255, 255, 255);
constexpr COLORREF kAverageLineColor = RGB(255, 255, 0);

uint32_t ScreenColour(COLORREF c) { return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// The columns of an intraday chart's price area (above its volume area) that its price and
// average lines pass through: from the first filled minute's column up to the last one's, which
// ends the line; empty before two minutes are filled.
QRect IntradayLineSpan(const CDataGrapherBase& grapher) {
  const auto& cache = grapher.GetCache();
  const auto* minutes = cache ? cache->GetKLBaseVector(KLINE_MODE_FST) : nullptr;
  if (minutes == nullptr) return {};
  int first = -1, last = -1;
  for (const auto& minute : *minutes) {
    if (minute.m_bEmpty != 0) continue;
    const int pos = CKFruZidido::TimeToPos(minute.m_Time);
    if (first < 0) first = pos;
    last = pos;
  }
  const CAxisGeometry geometry(grapher.GetPriceAxis());
  const int left = geometry.PixelX(first), right = geometry.PixelX(last);
  if (first < 0 || right <= left) return {};
  const RectF& price = grapher.plotRect;
  return QRect(left, static_cast<int>(price.Y), right - left, static_cast<int>(price.Height));
}

// The digest of a chart's plot, with the shares of the colours a main chart's bars take: a
// K-line chart's candles in the rise and the fall colours; an intraday chart's volume bars
// (mostly the fall colour, which a minute that closes where it opened takes too), and the
// shares of the columns of its lines' span (IntradayLineSpan) that show the price line's
// colour and the average line's (every pixel read: a line one pixel wide falls between the
// digest's samples, and the volume bars, grid and auction hatching give a plot its share
// without any line).
QJsonObject PlotScreenJson(CKLineAndFormulaWndBase& chart, const CDataGrapherBase& grapher) {
  std::vector<tag_SCREEN_MARK_STRUCT> marks;
  // The home page's index charts draw the stock's own lines too.
  const bool intraday = (chart.IsMainGraphicWnd() || grapher.isMain) && chart.GetChartMode() == KLINE_MODE_FST;
  if (intraday) {
    if (grapher.HasVolumeArea()) marks = {{"volume", {ScreenColour(0x403FFF), ScreenColour(0x64FF00)}}};
  } else if (chart.IsMainGraphicWnd()) {
    marks = {{"rise", {ScreenColour(kRiseColor), ScreenColour(0x5454FF)}}, {"fall", {ScreenColour(kFallColor)}}};
  }
  QJsonObject out = WindowPartScreenJson(g_screen, &chart, PlotArea(grapher), marks);
  if (!intraday || out.isEmpty()) return out;
  const QRect span = IntradayLineSpan(grapher);
  QJsonObject shares = out["marks"].toObject();
  for (const auto& [name, colour] : {std::pair{"price_line", kPriceLineColor}, {"average_line", kAverageLineColor}}) {
    const double share = span.isEmpty() ? 0 : WindowPartColumnShare(g_screen, &chart, span, {ScreenColour(colour)});
    shares[name] = std::round(share * 1000) / 1000;
  }
  out["marks"] = shares;
  return out;
}

// What a chart window shows: its stock, mode, period, formula and the series' bars; for an
// intraday series, how many positions hold data and the last of them.
QJsonObject ChartJson(CKLineAndFormulaWndBase& chart) {
  QJsonObject out;
  out["main"] = chart.IsMainGraphicWnd();
  out["visible"] = static_cast<bool>(chart.IsWindowVisible());
  out["rect"] = WindowRect(&chart);
  out["screen"] = ScreenOf(&chart);
  out["realtime_updates"] = chart.GetRealTimeUpdates();
  // The title row's small buttons ("改参数", "加指标" ...) with their places on the screen.
  QJsonArray buttons;
  if (const CStockButtonSetPtr& right = chart.GetButtons().GetRightButtons()) {
    for (CStockButtonBase* button : *right) {
      if (button == nullptr || button->GetSafeHwnd() == 0 || !button->IsWindowVisible()) continue;
      QJsonObject item;
      item["caption"] = Text(button->GetCaption());
      item["rect"] = WindowRect(button);
      buttons.append(item);
    }
  }
  out["buttons"] = buttons;
  // A main chart's command bar (常用个股 ... ＋加入自选 ... 刷新).
  if (auto* main = dynamic_cast<CMainGraphicWndWithFormulaBar*>(&chart)) {
    out["command_bar"] = BarButtonsJson(main->GetCommandBar().GetHelper());
  }
  CDataGrapherBase* grapher = chart.GetGrapher();
  if (grapher == nullptr) return out;
  out["plot"] = PlotScreenJson(chart, *grapher);
  out["formula"] = grapher->GetFormulaId();
  out["formula_name"] = FormulaName(grapher->GetFormulaId());
  // The title and information rows' texts as last laid out: those that fit the row.
  QJsonArray titleTexts;
  for (const CXStringT& text : grapher->GetTitleRowTexts()) titleTexts.append(Text(text));
  out["title_texts"] = titleTexts;
  QJsonArray infoTexts;
  for (const CXStringT& text : grapher->GetInfoRowTexts()) infoTexts.append(Text(text));
  out["info_texts"] = infoTexts;
  // The formula's directory in the library, where the formula manager shows it.
  const FormulaRecordPtr formula = CFormulaLibraryMemoryDb::GetRecordByID(grapher->GetFormulaId());
  out["formula_directory"] = formula != nullptr ? formula->_ParentId : -1;
  const auto& result = grapher->GetFormulaResult();
  out["formula_lines"] = result ? result->GetOutputLineCount() : 0;
  out["formula_periods"] = result ? result->GetPeriodCount() : 0;
  // The painter's value range and, on an intraday main chart, its volume scale's top.
  out["range"] = QJsonArray{static_cast<double>(grapher->GetPriceAxis().BottomPrice),
                            static_cast<double>(grapher->GetPriceAxis().TopPrice)};
  if (grapher->HasVolumeArea()) out["volume_top"] = static_cast<double>(grapher->GetVolumeAxis().TopPrice);
  const auto& cache = grapher->GetCache();
  if (!cache) return out;
  const KLINE_MODE mode = chart.GetChartMode();
  out["stock"] = cache->GetStockID();
  out["code"] = Text(*cache->GetStockCode());
  out["mode"] = static_cast<int>(mode);
  out["period"] = chart.GetChartPeriod();
  const auto* bars = cache->GetKLBaseVector(mode);
  if (bars == nullptr) return out;
  out["bars"] = static_cast<int>(bars->size());
  int filled = 0;
  const tag_KLINE_STRUCT::KLBaseType* last = nullptr;
  for (const auto& bar : *bars) {
    if (bar.m_bEmpty != 0 && mode == KLINE_MODE_FST) continue;
    ++filled;
    last = &bar;
  }
  out["filled"] = filled;
  if (last != nullptr) {
    out["last_time"] = static_cast<qint64>(last->m_Time.GetTime());
    out["last_close"] = static_cast<double>(last->m_fClose);
    out["last_volume"] = static_cast<double>(last->m_fVolume);
    out["last_total_volume"] = static_cast<double>(last->m_fTotalVolume);
  }
  return out;
}

QJsonObject PaneJson(const CXTPDockingPane& pane, const CXTPDockingPaneManager& manager) {
  QJsonObject out;
  out["id"] = pane.GetID();
  out["kind"] = PaneKind(pane);
  out["closed"] = pane.IsClosed();
  out["floating"] = pane.IsFloating();
  out["selected"] = pane.IsSelected();
  if (!pane.IsClosed()) out["rect"] = ScreenRect(manager.GetSite(), pane.GetPaneWindowRect());
  if (auto* tabs = pane.GetTabbedContainer(); tabs != nullptr && !tabs->GetTabsRect().IsRectEmpty()) {
    const auto& panes = tabs->GetPanes();
    for (size_t i = 0; i < panes.size(); ++i) {
      if (panes[i] == &pane) out["tab"] = ScreenRect(manager.GetSite(), tabs->GetTabRect(static_cast<int>(i)));
    }
  }
  return out;
}

bool Shown(const CWnd* wnd) { return wnd != nullptr && wnd->GetSafeHwnd() != 0 && wnd->IsWindowVisible(); }

// The first rows of an extension list: each row's screen rectangle, for clicks.
QJsonArray ListRowRects(CSpecialListCtrl& list, int count) {
  QJsonArray rects;
  for (int row = 0; row < count; ++row) {
    const CPoint cell = list.RowToCell(row);
    if (cell.x < 0) break;
    rects.append(ScreenRect(&list, list.GetItemRect(cell.x, cell.y, 20)));
  }
  return rects;
}

// One text per row of an extension list.
template <class Container, class RowText>
QJsonArray RowTexts(CSpecialListCtrl& list, RowText rowText) {
  QJsonArray texts;
  if (const auto rows = std::dynamic_pointer_cast<Container>(list.GetDataContainer())) {
    for (const auto& row : rows->m_rows) texts.append(Text(rowText(row)));
  }
  return texts;
}

// What the extension frame's current panel shows.
QJsonObject ExtendPanelJson(CStockWndBase& panel) {
  QJsonObject out;
  out["visible"] = Shown(&panel);
  out["rect"] = WindowRect(&panel);
  out["screen"] = ScreenOf(&panel);
  if (auto* nxzg = dynamic_cast<CExtend_THS_NxzgWnd*>(&panel)) {
    out["kind"] = "nxzg";
    const CNxzgRecordPtr& record = nxzg->GetRecord();
    out["has_record"] = record != nullptr;
    if (!record) {
      out["note"] = Text(CExtend_THS_NxzgWnd::NoDiagnosisText(CDataCacheEngine::GetSelectedStockID()));
      out["note_screen"] = ScreenOfPart(nxzg, nxzg->m_board.NoteRect());
    }
    if (record) {
      out["record_stock"] = record->StockID;
      out["score"] = static_cast<double>(record->m_fZhpfval);
      out["policy"] = record->m_TradePolicy;
    }
    QJsonArray bars;
    for (const BarItem& item : nxzg->GetGrapher().GetItems()) bars.append(static_cast<double>(item.value));
    out["bars"] = bars;
    out["detail_visible"] = Shown(&nxzg->GetDetail());
    return out;
  }
  if (auto* ggyb = dynamic_cast<CExtend_THS_GgybList*>(&panel)) {
    out["kind"] = "ggyb";
    const QJsonArray titles = RowTexts<CExtend_THS_GgybListContainer>(
        *ggyb, [](const CExtend_THS_GgybListRow& row) { return row.m_spReport->ReportTitle; });
    out["rows"] = titles;
    out["row_rects"] = ListRowRects(*ggyb, static_cast<int>(titles.size()));
    const CExtend_THS_GgybContentDialog& text = ggyb->GetContentDialog();
    out["text_visible"] = Shown(&text);
    if (Shown(&text)) {
      CXStringT caption;
      text.GetWindowText(caption);
      out["text_caption"] = Text(caption);
      out["text"] = Text(text.GetShownText().substr(0, 200));
    }
    return out;
  }
  if (auto* sdfx = dynamic_cast<CExtend_UPCHINA_SdfxInduceList*>(&panel)) {
    out["kind"] = "sdfx";
    out["rows"] = RowTexts<CExtend_UPCHINA_SdfxInduceListContainer>(
        *sdfx, [](const CExtend_UPCHINA_SdfxInduceListRow& row) { return row.m_pEntry->Describe; });
    return out;
  }
  if (auto* yjdq = dynamic_cast<CExtendYjdqList*>(&panel)) {
    out["kind"] = "yjdq";
    out["rows"] = RowTexts<CExtendYjdqListContainer>(
        *yjdq, [](const CExtendYjdqListRow& row) { return row.m_pItem->Jzrq; });
  }
  return out;
}

// The extension frame: collapsed or not, its bar's buttons with their places, and the panel.
QJsonObject ExtendJson(CMain_And_Formula_GraphicWnd_Extend_Frame& frame) {
  QJsonObject out;
  out["collapsed"] = frame.IsCollapsed();
  out["mode"] = frame.GetCommandBar().GetKMode();
  out["bar_rect"] = WindowRect(&frame.GetCommandBar());
  out["report_rect"] = WindowRect(&frame.GetReportWnd());
  out["panel_id"] = frame.GetReportWnd().GetPanelId();
  out["buttons"] = BarButtonsJson(frame.GetCommandBar().GetHelper());
  if (frame.GetReportWnd().GetPanel()) out["panel"] = ExtendPanelJson(*frame.GetReportWnd().GetPanel());
  return out;
}

// The main-force page: the gauge (its title, where the needle is and is going, the band
// named under it) and whether each chart has its chart control.
QJsonObject MainForceJson(CZlkpdGraphWnd& wnd) {
  QJsonObject out;
  const CZlkpdCtrl& meter = wnd.GetFrame().GetMeter();
  if (meter.GetSafeHwnd() != 0) {
    QJsonObject gauge;
    gauge["visible"] = static_cast<bool>(meter.IsWindowVisible());
    gauge["title"] = Text(meter.GetTitle());
    gauge["value"] = meter.GetCurrentValue();
    gauge["target"] = meter.GetTargetValue();
    gauge["animating"] = meter.IsAnimating();
    gauge["band"] = Text(meter.BandOf().first);
    out["meter"] = gauge;
  }
  const CPjjgCtrl& cost = wnd.GetFrame().GetCostChart();
  const CJgcybhtCtrl& participation = wnd.GetFrame().GetParticipationChart();
  out["cost_chart"] = cost.GetSafeHwnd() != 0 && cost.GetChartHwnd() != 0;
  out["participation_chart"] = participation.GetSafeHwnd() != 0 && participation.GetChartHwnd() != 0;
  out["cost_screen"] = ScreenOf(&cost);
  out["participation_screen"] = ScreenOf(&participation);
  return out;
}

// The research-report page: the four verdicts, the rating table's cells, whether the
// forecast chart has its control, and the rows of the earnings-per-share detail table.
QJsonObject ResearchJson(CGgybGraphicWnd& wnd) {
  QJsonObject out;
  const CGraphic_TZPJ_Wnd& rating = wnd.GetFrame().GetRating();
  QJsonArray verdicts;
  for (const int verdict : rating.GetGraphic().GetVerdicts()) verdicts.append(verdict);
  out["verdicts"] = verdicts;
  QJsonArray rows;
  if (auto container =
          std::dynamic_pointer_cast<CSpecialListTzpjContainer>(rating.GetListWnd().GetList().GetDataContainer())) {
    for (const CSpecialListTzpjRow& row : container->m_rows) {
      QJsonArray cells;
      for (const CXStringT& text : row.CellTexts()) cells.append(Text(text));
      rows.append(cells);
    }
  }
  out["rating_rows"] = rows;
  const CGraphic_YLYC_Wnd& forecast = wnd.GetFrame().GetForecast();
  out["forecast_chart"] = forecast.GetSafeHwnd() != 0 && forecast.GetChartHwnd() != 0;
  out["forecast_screen"] = ScreenOf(&forecast);
  const CYlycmxListCtrl& details = wnd.GetFrame().GetDetails().GetFrame().GetMgsyList();
  if (auto container = std::dynamic_pointer_cast<CSpecialListYlycmxContainer>(details.GetList().GetDataContainer())) {
    out["detail_rows"] = static_cast<int>(container->m_rows.size());
  }
  return out;
}

// The capital-flow pie: its title, slices, period buttons and the two sliders.
QJsonObject ZjlxJson(CStock3DPIECtrlZjlr& control) {
  QJsonObject out;
  out["title"] = Text(control.GetModel().GetTitle());
  out["screen"] = ScreenOf(&control);
  out["period"] = CStock3DPIECtrlZjlr::GetPeriodIndex();
  QJsonArray slices;
  for (const tag_PIE_SLICE_STRUCT* slice : control.GetModel().GetSlices()) {
    slices.append(QJsonObject{{"name", Text(slice->m_strName)}, {"value", slice->m_dValue},
                              {"unit", Text(slice->m_strExtra)}, {"selected", slice->m_bSelected}});
  }
  out["slices"] = slices;
  QJsonArray radios;
  for (const CMacRadioButton& radio : control.GetRadios()) {
    CXStringT caption;
    radio.GetWindowText(caption);
    radios.append(QJsonObject{{"caption", Text(caption)}, {"checked", radio.GetCheck() == BST_CHECKED},
                              {"rect", WindowRect(&radio)}});
  }
  out["radios"] = radios;
  const auto slider = [](const CChartSliderCtrl& ctrl) {
    CRect thumb;
    ctrl.GetThumbRect(&thumb);
    return QJsonObject{{"rect", WindowRect(&ctrl)}, {"thumb", ScreenRect(&ctrl, thumb)}, {"pos", ctrl.GetPos()}};
  };
  out["rotate_slider"] = slider(control.GetRotateSlider());
  out["tilt_slider"] = slider(control.GetTiltSlider());
  out["tilt"] = static_cast<double>(control.Chart().GetTilt());
  out["start_angle"] = static_cast<double>(control.Chart().GetStartAngle());
  return out;
}

// The company-information window: whether its page is active, the stock and section shown,
// the start of the text, and its buttons with their places.
QJsonObject F10Json(CF10Wnd& wnd) {
  QJsonObject out;
  out["active"] = wnd.IsActive();
  out["screen"] = ScreenOf(&wnd);
  out["stock"] = wnd.GetShownRecord().StockID;
  out["section"] = wnd.GetCommandBar().GetCurrentIndex();
  CXStringT text;
  wnd.GetTextCtrl().GetText(text);
  out["text"] = Text(text.substr(0, 300));
  QJsonArray buttons;
  for (const auto& button : wnd.GetCommandBar().GetButtons()) {
    QJsonObject item;
    item["id"] = static_cast<int>(button->GetDlgCtrlID());
    item["caption"] = Text(button->GetCaption());
    item["checked"] = button->IsChecked();
    item["rect"] = WindowRect(button.get());
    buttons.append(item);
  }
  out["buttons"] = buttons;
  return out;
}

// A web page window: the address it asked for, the page shown and its title, the addresses
// its browser refused.
QJsonObject WebJson(CStockHtmlWndBase& wnd) {
  QJsonObject out;
  out["kind"] = Text(wnd.GetDescription());
  out["asked"] = Text(wnd.GetAskedAddress());
  CStockHtmlCtrl& ctrl = wnd.GetHtmlCtrl();
  out["location"] = Text(ctrl.GetLocationURL());
  out["title"] = ctrl.GetBrowser() != nullptr ? ctrl.GetBrowser()->title() : QString();
  out["visible"] = Shown(&wnd);
  out["screen"] = ScreenOf(&wnd);
  QJsonArray refused;
  for (const CXStringT& url : ctrl.GetRefused()) refused.append(Text(url));
  out["refused"] = refused;
  return out;
}

// The history download dialog: its place, buttons and start choice, the class chooser's
// classes, the progress cells and the stocks of the last run.
QJsonObject DownloadJson(CTDX_Download_Dialog* dialog) {
  QJsonObject out;
  out["open"] = dialog != nullptr && dialog->GetSafeHwnd() != 0;
  if (dialog == nullptr || dialog->GetSafeHwnd() == 0) return out;
  out["rect"] = WindowRect(dialog);
  out["screen"] = ScreenOf(dialog);
  out["start_choice"] = dialog->GetStartChoice();
  QJsonObject buttons;
  for (const UINT id : {CTDX_Download_Dialog::IDC_START_ALL, CTDX_Download_Dialog::IDC_START_TWO_YEARS,
                        CTDX_Download_Dialog::IDC_START_ONE_YEAR, CTDX_Download_Dialog::IDC_START_FROM_DATE,
                        CTDX_Download_Dialog::IDC_FOLD, CTDX_Download_Dialog::IDC_DOWNLOAD,
                        CTDX_Download_Dialog::IDC_EXIT}) {
    CWnd* button = dialog->GetDlgItem(static_cast<int>(id));
    if (button == nullptr) continue;
    QJsonObject item;
    CXStringT caption;
    button->GetWindowText(caption);
    item["caption"] = Text(caption);
    item["rect"] = WindowRect(button);
    item["visible"] = Shown(button);
    buttons[QString::number(id)] = item;
  }
  out["buttons"] = buttons;
  const CTDX_Download_Stock_Classify_ListCtrl& classes = dialog->GetClassList();
  QJsonArray classItems;
  for (int item = 0; item < classes.GetItemCount(); ++item) {
    QJsonObject entry;
    entry["text"] = Text(classes.GetItemText(item, 0));
    entry["type"] = static_cast<int>(classes.GetItemData(item));
    entry["checked"] = classes.GetCheck(item) != FALSE;
    CRect rect;
    classes.GetItemRect(item, &rect, LVIR_BOUNDS);
    entry["rect"] = ScreenRect(&classes, rect);
    classItems.append(entry);
  }
  out["classes"] = classItems;
  // Folded in, the chooser is cut off by the dialog's lower edge.
  CRect chooser, client;
  classes.GetWindowRect(&chooser);
  dialog->GetClientRect(&client);
  dialog->ClientToScreen(&client);
  out["classes_visible"] = Shown(&classes) && chooser.bottom <= client.bottom;
  const CTDX_Download_ListCtrl& list = dialog->GetList();
  QJsonArray cells;
  for (int i = 0; i <= CTDX_Download_ListCtrl::kItemCount; ++i) {
    const CTDX_Download_ProgressCell& cell = list.GetCell(i);
    int lower = 0, upper = 0;
    cell.GetProgress().GetRange(lower, upper);
    QJsonObject entry;
    entry["state"] = cell.GetState();
    entry["text"] = Text(cell.GetText());
    entry["pos"] = cell.GetProgress().GetPos();
    entry["upper"] = upper;
    entry["failures"] = cell.GetFailures();
    cells.append(entry);
  }
  out["cells"] = cells;
  out["running"] = list.IsRunning();
  QJsonArray stocks;
  for (const int id : list.GetLastStocks()) stocks.append(id);
  out["stocks"] = stocks;
  return out;
}

// A side panel of a stock page: the quote panel's title and order-book requests, a list
// panel's row count and, for the tick list, the time of its last tick.
QJsonObject StockPanelJson(CGraphWndBase& wnd) {
  QJsonObject out;
  out["visible"] = static_cast<bool>(wnd.IsWindowVisible());
  out["screen"] = ScreenOf(&wnd);
  if (auto* quote = dynamic_cast<CRealTimeTextWnd*>(&wnd)) {
    out["title"] = Text(quote->GetTitle());
    out["stock"] = quote->GetCache() != nullptr ? quote->GetCache()->GetStockID() : -1;
    out["book_requests"] = static_cast<qint64>(quote->GetBookRequests());
    // The order book and the quote figures under the title: a title alone passes no check.
    out["figures_screen"] = ScreenOfPart(quote, CRect(quote->m_rcTop.left, quote->m_rcTop.top + CRealTimeTextWnd::kRowHeight,
                                                      quote->m_rcQuote.right, quote->m_rcQuote.bottom));
    return out;
  }
  auto* list = dynamic_cast<CRowListPanelWnd*>(&wnd);
  if (list == nullptr) return out;
  // The rows under the title and the header.
  out["rows_screen"] = ScreenOfPart(&list->GetList(), list->GetList().m_rcRows);
  const auto rows = list->GetList().GetDataContainer();
  out["rows"] = rows != nullptr ? rows->GetRowCount() : 0;
  if (auto* ticks = dynamic_cast<CSpecialListPankouContainer*>(rows.get()); ticks && ticks->GetRowCount() > 0) {
    out["last_time"] = static_cast<qint64>(ticks->GetPankouRow(ticks->GetRowCount() - 1)->m_Time.GetTime());
  }
  return out;
}

// The sector monitor's tabs and the hot-board stock list.
QJsonObject BoardMonitorJson(CBKJC_Wnd& wnd) {
  QJsonArray tabs;
  for (const auto& board : wnd.GetBoards()) {
    tabs.append(SpecialListJson(board->GetList(), [](CSpecialListRowBase* row) {
      auto* r = static_cast<CSpecialListSpyIndustryRow*>(row);
      return QJsonObject{{"id", r->m_nBoardID}, {"name", Text(r->m_strName)}};
    }));
  }
  return QJsonObject{{"tabs", tabs}};
}

QJsonObject HotBoardJson(CHot_Industry_Spy_Resposible_StockList_Wnd& wnd) {
  QJsonObject out = SpecialListJson(wnd.GetList(), [](CSpecialListRowBase* row) {
    auto* r = static_cast<CSpy_Resposible_StockList_Row*>(row);
    return QJsonObject{{"id", r->m_nStockID}, {"name", Text(r->m_strName)}, {"price", r->m_fNewPrice}};
  });
  out["board"] = wnd.GetBoardID();
  return out;
}

// The comprehensive ranking dialog: whether it shows, and per ranking its stocks and values.
QJsonObject RankingPopupJson(CStock_ZHPM_Dialog& popup) {
  QJsonObject out;
  out["open"] = popup.GetSafeHwnd() != 0 && ::IsWindow(popup.GetSafeHwnd());
  out["visible"] = out["open"].toBool() && popup.IsWindowVisible();
  out["screen"] = ScreenOf(&popup);
  QJsonArray lists;
  for (const auto& list : popup.GetLists()) {
    lists.append(SpecialListJson(*list, [](CSpecialListRowBase* row) {
      auto* r = static_cast<CSpecialListZHPMRow*>(row);
      return QJsonObject{{"id", r->m_nStockID}, {"value", r->m_fValue}, {"price", r->m_fNewPrice}};
    }));
  }
  out["lists"] = lists;
  return out;
}

// A trade-detail pop-up (F1, F2): whether it shows, its title and the rows of its list.
QJsonObject TradeDetailJson(CStockDialogBase& dialog, const CRealTimeTickListWnd& list) {
  QJsonObject out;
  out["open"] = dialog.GetSafeHwnd() != 0 && ::IsWindow(dialog.GetSafeHwnd());
  out["visible"] = out["open"].toBool() && dialog.IsWindowVisible();
  CXStringT title;
  if (out["open"].toBool()) dialog.GetWindowText(title);
  out["title"] = Text(title);
  out["list_visible"] = list.GetSafeHwnd() != 0 && list.IsWindowVisible();
  out["screen"] = ScreenOf(&dialog);
  out["list_screen"] = ScreenOf(&list);
  out["rows"] = list.GetRows() ? list.GetRows()->GetRowCount() : 0;
  return out;
}

// The popularity ranking: whether it shows, and per list its ranks and codes.
QJsonObject PopularityJson(CStock_RQPM_Dialog& dialog) {
  QJsonObject out;
  out["open"] = dialog.GetSafeHwnd() != 0 && ::IsWindow(dialog.GetSafeHwnd());
  out["visible"] = out["open"].toBool() && dialog.IsWindowVisible();
  out["screen"] = ScreenOf(&dialog);
  QJsonArray lists;
  for (const CSpecialListCtrl& list : dialog.GetLists()) {
    lists.append(SpecialListJson(list, [](CSpecialListRowBase* row) {
      auto* r = static_cast<CSpecialListRQPMRow*>(row);
      return QJsonObject{{"rank", r->m_nRank}, {"code", Text(r->m_strCode)}, {"price", r->m_fNewPrice}};
    }));
  }
  out["lists"] = lists;
  return out;
}


// A page pane's window: a chart, a chart column with the charts of its own panes, the
// extension frame with its column and panels, the capital-flow pie, the main-force page, the
// research-report page, the company information or a web page.
void AddWindowJson(QJsonObject& pane, CGraphWndBase* wnd) {
  if (auto* monitor = dynamic_cast<CBKJC_Wnd*>(wnd)) pane["boards"] = BoardMonitorJson(*monitor);
  if (auto* hot = dynamic_cast<CHot_Industry_Spy_Resposible_StockList_Wnd*>(wnd)) pane["hot_board"] = HotBoardJson(*hot);
  if (wnd == nullptr) return;
  AddPageWindowJson(pane, wnd);
  if (auto* zjlx = dynamic_cast<CZjlxGraphWnd*>(wnd)) pane["zjlx"] = ZjlxJson(zjlx->GetControl());
  if (auto* zlkpd = dynamic_cast<CZlkpdGraphWnd*>(wnd)) pane["main_force"] = MainForceJson(*zlkpd);
  if (auto* ggyb = dynamic_cast<CGgybGraphicWnd*>(wnd)) pane["research"] = ResearchJson(*ggyb);
  if (auto* f10 = dynamic_cast<CF10Wnd*>(wnd)) pane["f10"] = F10Json(*f10);
  if (auto* web = dynamic_cast<CStockHtmlWndBase*>(wnd)) pane["web"] = WebJson(*web);
  if (auto* extend = dynamic_cast<CMain_And_Formula_GraphicWnd_Extend_Frame*>(wnd)) {
    AddWindowJson(pane, &extend->GetChartStack());
    pane["extend"] = ExtendJson(*extend);
  }
  pane["window_rect"] = WindowRect(wnd);
  pane["screen"] = ScreenOf(wnd);
  if (dynamic_cast<CRealTimeTextWnd*>(wnd) != nullptr || dynamic_cast<CRowListPanelWnd*>(wnd) != nullptr) {
    pane["stock_panel"] = StockPanelJson(*wnd);
  }
  if (auto* chart = dynamic_cast<CKLineAndFormulaWndBase*>(wnd)) {
    pane["charts"] = QJsonArray{ChartJson(*chart)};
    return;
  }
  auto* column = dynamic_cast<CMain_And_Formula_GraphicWnd*>(wnd);
  if (column == nullptr) return;
  QJsonArray inner, charts;
  for (const CXTPDockingPane* sub : column->GetPaneManager().GetPaneList()) {
    QJsonObject item = PaneJson(*sub, column->GetPaneManager());
    CKLineAndFormulaWndBase* chart = sub->GetID() == CMain_And_Formula_GraphicWnd::kMainPaneId
                                         ? &column->GetMainGraphicWnd()
                                         : column->GetFormulaWnd(sub->GetID());
    if (chart != nullptr && chart->GetSafeHwnd() != 0) {
      QJsonObject info = ChartJson(*chart);
      info["pane"] = sub->GetID();
      charts.append(info);
    }
    inner.append(item);
  }
  pane["column_panes"] = inner;
  pane["column_layout"] = Text(column->GetPaneManager().SaveLayoutToXml());
  pane["charts"] = charts;
}

// The shortcut panel: closed, sliding, open (flying) or pinned into the frame's pane, with
// its window's place, the selected page and the dock button's place on the screen.
QJsonObject PanelJson(CMainFrame& frame) {
  CShortcutPanel& panel = frame.GetShortcutPanel();
  QJsonObject out;
  const bool shown = panel.GetPanelWindow() != nullptr && panel.IsWindowVisible();
  CRect window;
  if (shown) panel.GetWindowRect(&window);
  const char* state = "closed";
  if (panel.IsPinned()) {
    state = "pinned";
  } else if (panel.GetSlideState() == CShortcutPanel::kSlideOpening) {
    state = "opening";
  } else if (panel.GetSlideState() == CShortcutPanel::kSlideClosing) {
    state = "closing";
  } else if (panel.IsOpen() && shown && window.Width() > 0) {
    state = "open";
  }
  out["state"] = state;
  out["visible"] = shown && window.Width() > 0;
  if (shown) out["rect"] = RectJson(window);
  out["screen"] = ScreenOf(&panel);
  out["page"] = panel.GetSelectedPage();
  out["main_force_page"] = panel.IsMainForcePageSelected();
  const CShortcutTitleDockButton& button = panel.GetTitlebar().GetDockButton();
  if (button.GetSafeHwnd() != 0 && button.IsWindowVisible()) {
    out["dock_button"] = WindowRect(&button);
    out["dock_button_pinned"] = button.GetIconId() == CShortcutTitleDockButton::kPinnedIcon;
  }
  CXTPDockingPaneManager& manager = frame.GetDockingPaneManager();
  if (const CXTPDockingPane* pane = manager.FindPane(kShortcutPaneId)) out["frame_pane"] = PaneJson(*pane, manager);
  return out;
}

// The toolbar's buttons by command id, with their captions and places on the screen.
QJsonArray ToolbarJson(CDFCFStyleToolbar& toolbar) {
  QJsonArray out;
  if (toolbar.GetSafeHwnd() == 0) return out;
  for (CFlatToolbarHelper* helper : std::initializer_list<CFlatToolbarHelper*>{
           &toolbar.GetTopHelper(), &toolbar.GetLeftHelper(), &toolbar.GetRightTopHelper(),
           &toolbar.GetRightBottomHelper()}) {
    out = BarButtonsJson(*helper, out);
  }
  return out;
}

// The program's visible windows other than the main window (dialogs, the wizard, menus),
// with their titles and places on the screen.
// The items of a tree that lie in its client area, in display order.
QJsonArray TreeItemsJson(const CTreeCtrl& tree) {
  QJsonArray out;
  CRect client;
  tree.GetClientRect(&client);
  auto visit = [&](auto& self, HTREEITEM item) -> void {
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
      CRect rect;
      if (tree.GetItemRect(item, &rect, TRUE) && rect.top >= client.top && rect.bottom <= client.bottom) {
        QJsonObject entry;
        entry["text"] = Text(tree.GetItemText(item));
        entry["selected"] = item == tree.GetSelectedItem();
        entry["rect"] = ScreenRect(&tree, rect);
        out.append(entry);
      }
      // The children of a folded item have no place and are left out.
      self(self, tree.GetChildItem(item));
    }
  };
  visit(visit, tree.GetRootItem());
  return out;
}

// The rows of a list view that lie in its view, in order: index, column texts, whether
// selected, place on the screen.
QJsonArray ListRowsJson(const CListCtrl& list) {
  QJsonArray out;
  const int last = std::min(list.GetItemCount(), list.GetTopIndex() + list.GetCountPerPage());
  for (int row = list.GetTopIndex(); row < last; ++row) {
    QJsonArray texts;
    for (int column = 0; column < list.GetColumnCount(); ++column) texts.append(Text(list.GetItemText(row, column)));
    CRect rect;
    list.GetItemRect(row, &rect, LVIR_BOUNDS);
    out.append(QJsonObject{{"index", row},
                           {"texts", texts},
                           {"selected", (list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0},
                           {"rect", ScreenRect(&list, rect)}});
  }
  return out;
}

// A window's shown child windows: control id, text, whether enabled and place on the
// screen.
QJsonArray ControlsJson(const CWnd& wnd) {
  QJsonArray out;
  for (const CWnd* child = wnd.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    if (!child->IsWindowVisible()) continue;
    QJsonObject item;
    item["id"] = child->GetDlgCtrlID();
    CXStringT text;
    // A password field's text never leaves the program.
    if ((child->GetStyle() & ES_PASSWORD) == 0) child->GetWindowText(text);
    item["text"] = Text(text);
    item["rect"] = WindowRect(child);
    // A tree's shown items: text, selection and place on the screen.
    if (const auto* tree = dynamic_cast<const CTreeCtrl*>(child)) item["items"] = TreeItemsJson(*tree);
    // A list box's items and the selected one (-1: none).
    if (const auto* box = dynamic_cast<const CListBox*>(child)) {
      QJsonArray texts;
      for (int i = 0; i < box->GetCount(); ++i) {
        CXStringT text;
        box->GetText(i, text);
        texts.append(Text(text));
      }
      item["items"] = texts;
      item["selected"] = box->GetCurSel();
    }
    item["enabled"] = child->IsWindowEnabled() != FALSE;
    // The program's own text editor (a formula's source) keeps its text outside the window's.
    if (const auto* edit = dynamic_cast<const CSimpleEditCtrl*>(child)) {
      const int last = edit->GetLineCount() - 1;
      CXStringT source;
      if (last >= 0) edit->GetTextRange(0, 0, last, edit->GetLineLength(last, false), source);
      item["text"] = Text(source.substr(0, 2000));
    }
    // A list view's row count and the rows in view: texts, selection and place on the screen.
    if (const auto* list = dynamic_cast<const CListCtrl*>(child)) {
      item["count"] = list->GetItemCount();
      item["selection_mark"] = list->GetSelectionMark();
      item["rows"] = ListRowsJson(*list);
    }
    out.append(item);
  }
  return out;
}

// The rows of the shown lists in a window and its children, owner-drawn and report lists
// alike: [list count, row count]; a window whose lists are still empty has nothing to show yet.
void CountListRows(const CWnd& wnd, int& lists, int& rows) {
  for (const CWnd* child = wnd.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    if (!child->IsWindowVisible()) continue;
    if (const auto* special = dynamic_cast<const CSpecialListCtrl*>(child)) {
      ++lists;
      if (const auto container = const_cast<CSpecialListCtrl*>(special)->GetDataContainer()) rows += container->GetRowCount();
    } else if (const auto* report = dynamic_cast<const CXTPReportControl*>(child)) {
      ++lists;
      rows += const_cast<CXTPReportControl*>(report)->GetRows()->GetCount();
    }
    CountListRows(*child, lists, rows);
  }
}

QJsonArray PopupsJson() {
  QJsonArray out;
  const CWnd* main = AfxGetMainWnd();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible()) continue;
    const CWnd* wnd = qtlayer::WndOfWidget(widget);
    if (wnd != nullptr && wnd == main) continue;
    QJsonObject item;
    item["title"] = widget->windowTitle();
    const QRect r = widget->frameGeometry();
    item["rect"] = QJsonArray{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    item["kind"] = QString::fromStdString(WindowKind(*widget));
    item["screen"] = ScreenDigestJson(g_screen, ShownScreenRect(*widget), widget);
    item["layer"] = wnd != nullptr;
    // The account server's message window, which rises and sinks by itself.
    item["pop_message"] = dynamic_cast<const CAlphaPopWindow*>(wnd) != nullptr;
    if (wnd != nullptr) {
      CRect client;
      wnd->GetClientRect(&client);
      item["client"] = ScreenRect(wnd, client);
      item["controls"] = ControlsJson(*wnd);
      int lists = 0;
      int rows = 0;
      CountListRows(*wnd, lists, rows);
      item["list_rows"] = QJsonArray{lists, rows};
    }
    // A web page in the window: whether it is still loading and what it shows.
    if (const auto* web = widget->findChild<QWebEngineView*>(); web != nullptr && web->page() != nullptr) {
      QJsonObject page;
      page["loading"] = web->page()->isLoading();
      page["url"] = web->url().toString();
      item["web"] = page;
    }
    // An open pop-up menu: its entries with their places.
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
      QJsonArray entries;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        const QRect place(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                          menu->actionGeometry(action).size());
        QJsonObject entry;
        entry["text"] = action->text();
        entry["enabled"] = action->isEnabled();
        entry["submenu"] = action->menu() != nullptr;
        if (action->isCheckable()) entry["checked"] = action->isChecked();
        entry["rect"] = QJsonArray{place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
        entries.append(entry);
      }
      item["menu"] = entries;
      // A sub-menu's title is the text of the entry that opened it.
      item["menu_title"] = menu->title();
    }
    out.append(item);
  }
  return out;
}

// The menu bar's entries, left to right: their captions, places on the screen, and whether
// each opens a pop-up.
QJsonArray MenuBarJson(CMainFrame& frame) {
  QJsonArray out;
  CXTPCommandBars* bars = frame.GetCommandBars();
  CXTPMenuBar* menuBar = bars != nullptr ? bars->GetMenuBar() : nullptr;
  if (menuBar == nullptr || menuBar->GetSafeHwnd() == 0) return out;
  for (int i = 0; i < menuBar->GetControlCount(); ++i) {
    CXTPControl* control = menuBar->GetControl(i);
    if (control == nullptr) continue;
    QJsonObject item;
    item["caption"] = Text(control->GetCaption());
    item["rect"] = ScreenRect(menuBar, control->GetRect());
    item["popup"] = control->GetType() == xtpControlPopup;
    out.append(item);
  }
  return out;
}


// The ranking requests the terminal's simulated extended-data server has read, oldest first:
// [message id, sort code, first row, row count, ascending].
QJsonArray ExtendedRequestsJson() {
  QJsonArray out;
  const varnholt::CVarnholtServer* server = GetSimulatedExtendedServer();
  if (server == nullptr) return out;
  for (const varnholt::tag_VARNHOLT_SEEN_REQUEST_STRUCT& seen : server->ReceivedRequests()) {
    const varnholt::tag_VARNHOLT_REQUEST_STRUCT& r = seen.Request;
    if (seen.MsgId == 10040 || seen.MsgId == 10090 || seen.MsgId == 10110 || seen.MsgId == 10130) {
      out.append(QJsonArray{seen.MsgId, r.SortCode, r.Start, r.Count, r.Ascending});
    }
  }
  return out;
}

// The data requests the simulated account server has read, in order: type and stock code.
QJsonArray AccountRequestsJson() {
  QJsonArray out;
  const accountsim::CAccountServer* server = GetSimulatedAccountServer();
  if (server == nullptr) return out;
  for (const auto& request : server->Requests()) {
    const int type = request[0] | (request[1] << 8);
    if (type == 0 || type == 16) continue;  // logins and password changes
    const char* code = reinterpret_cast<const char*>(request.data() + 2);
    out.append(QJsonArray{type, QString::fromLatin1(code, static_cast<int>(strnlen(code, 11)))});
  }
  return out;
}

// The active top-level window (a dialog over the frame): its caption and the control id that
// has the focus, 0 when none; and a message box that is up, with its title and text.
QJsonObject ActiveWindowJson() {
  QJsonObject out;
  if (const auto* box = qobject_cast<const QMessageBox*>(QApplication::activeModalWidget())) {
    QJsonObject message;
    message["title"] = box->windowTitle();
    message["text"] = box->text();
    // Its buttons, left to right on the screen, with their texts and places.
    QJsonArray buttons;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
      if (!button->isVisible()) continue;
      const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
      QJsonObject entry;
      entry["text"] = button->text();
      entry["rect"] = QJsonArray{place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
      buttons.append(entry);
    }
    message["buttons"] = buttons;
    out["message_box"] = message;
  }
  out["file_dialog"] = qobject_cast<const QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
  // Where the keys go as the toolkit sees it: the focused window's title and the focused
  // widget's class, empty when none.
  const QWindow* keys = QGuiApplication::focusWindow();
  out["key_window"] = keys != nullptr ? keys->title() : QString();
  const QWidget* keyWidget = QApplication::focusWidget();
  out["key_widget"] = keyWidget != nullptr ? QString::fromLatin1(keyWidget->metaObject()->className()) : QString();
  CWnd* active = CWnd::FromHandle(GetActiveWindow());
  if (active == nullptr) return out;
  CXStringT caption;
  active->GetWindowText(caption);
  out["caption"] = Text(caption);
  CWnd* focus = CWnd::GetFocus();
  out["focus_id"] = focus != nullptr && focus->GetSafeHwnd() != 0 ? focus->GetDlgCtrlID() : 0;
  return out;
}

// The account server's side: the connection, the marquee texts the message bar keeps and
// shows, the pop-up messages kept, and each status bar's pop-up window that stands above the
// screen's bottom: its top and, once it has risen whole, its close button on the screen.
QJsonObject AccountJson(CMainFrame* frame) {
  QJsonObject out;
  out["connected"] = CWirebridge::IsConnected();
  if (frame == nullptr) return out;
  CDynMsgBar& bar = frame->GetMsgBar();
  QJsonArray marquee;
  for (size_t i = 0; i < bar.GetMessageCount(); ++i) marquee.append(Text(bar.GetMessage(i).strSummary));
  out["marquee"] = marquee;
  out["marquee_shown"] = Text(bar.GetTextBar().GetText());
  CAlphaPopWindow& first = frame->GetFirstStatusBar().GetPopWindow();
  QJsonArray popups;
  for (size_t i = 0; i < first.GetMessageCount(); ++i) popups.append(Text(first.GetMessage(i).strSummary));
  out["popups"] = popups;
  QJsonArray windows;
  for (CAlphaPopWindow* pop : {&first, &frame->GetSecondStatusBar().GetPopWindow()}) {
    if (pop->GetSafeHwnd() == 0 || !pop->IsWindowVisible()) continue;
    CRect rect;
    pop->GetWindowRect(&rect);
    const int bottom = pop->GetScreenHeight();
    if (rect.top >= bottom - CAlphaPopWindow::kStep) continue;  // sunk: a sliver at most
    QJsonObject item;
    item["top"] = rect.top;
    if (rect.bottom <= bottom) item["close"] = ScreenRect(pop, pop->GetCloseRect());
    windows.append(item);
  }
  out["popup_windows"] = windows;
  return out;
}

// The open formula manager: its current page, the library page's shown items (text, library
// id, place on the screen, selected) and its command bar's buttons; the library's size, open
// or not.
QJsonObject FormulaManagerJson() {
  QJsonObject out;
  out["library_size"] = CFormulaLibraryMemoryDb::Size();
  CFormulaManagerDialog* dialog = ActiveFormulaManagerDialog;
  out["open"] = dialog != nullptr && ::IsWindow(dialog->GetSafeHwnd());
  if (!out["open"].toBool()) return out;
  out["page"] = dialog->GetTabs().GetCurSel();
  out["screen"] = ScreenOf(dialog);
  const CFormulaTreeCtrl& tree = dialog->GetFrame().GetTree();
  QJsonArray items;
  auto walk = [&](auto& self, HTREEITEM item) -> void {
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
      CRect row;
      if (!tree.GetItemRect(item, &row, TRUE)) continue;
      const tag_FORMULA_TREE_ITEM_STRUCT* data = tree.ItemDataOf(item);
      QJsonObject entry;
      entry["text"] = Text(tree.GetItemText(item));
      entry["id"] = data != nullptr ? data->_Id : -1;
      entry["rect"] = ScreenRect(&tree, row);
      entry["selected"] = tree.GetSelectedItem() == item;
      items.append(entry);
      self(self, tree.GetChildItem(item));
    }
  };
  walk(walk, tree.GetRootItem());
  out["items"] = items;
  QJsonArray buttons;
  for (const CButton& button : dialog->GetFrame().GetBar().GetButtons()) {
    if (button.GetSafeHwnd() == 0) continue;
    QJsonObject entry;
    entry["id"] = button.GetDlgCtrlID();
    CXStringT caption;
    button.GetWindowText(caption);
    entry["text"] = Text(caption);
    entry["enabled"] = static_cast<bool>(button.IsWindowEnabled());
    entry["rect"] = WindowRect(&button);
    buttons.append(entry);
  }
  out["buttons"] = buttons;
  return out;
}

QJsonObject Snapshot(bool withScreen) {
  static long long sequence = 0;
  QJsonObject out;
  out["seq"] = ++sequence;
  // One image of the screen for the whole answer, so that its digests agree with each other.
  // A test that measures the program's own time while it asks often can go without it.
  const std::unique_ptr<CScreenImage> screen = withScreen ? CScreenImage::Grab() : nullptr;
  g_screen = screen.get();
  struct Forget {
    ~Forget() { g_screen = nullptr; }
  } forget;
  out["screen_size"] = screen != nullptr ? QJsonArray{screen->Bounds().width(), screen->Bounds().height()} : QJsonArray{};
  out["windows"] = ScreenWindowsJson(g_screen);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  out["frame"] = frame != nullptr;
  out["active_window"] = ActiveWindowJson();
  out["account"] = AccountJson(frame);
  if (frame != nullptr) {
    out["frame_rect"] = WindowRect(frame);
    out["frame_screen"] = ScreenOf(frame);
    out["frame_zoomed"] = static_cast<bool>(frame->IsZoomed());
    out["pages_rect"] = WindowRect(frame->GetMDIClient());
    out["panel"] = PanelJson(*frame);
    out["toolbar"] = ToolbarJson(frame->GetToolbar());
    out["menu"] = MenuBarJson(*frame);
    out["popup"] = QApplication::activePopupWidget() != nullptr;
    out["view"] = frame->GetActiveViewKind();
    CStock_KeyInput_Wnd& wizard = frame->GetKeyInputWnd();
    out["wizard"] = wizard.GetSafeHwnd() != 0 && wizard.IsWindowVisible();
    // What is typed into it and the codes of its first entries, the one Enter takes first.
    if (out["wizard"].toBool()) {
      CXStringT typed;
      wizard.GetEdit().GetWindowText(typed);
      out["wizard_text"] = Text(typed);
      QJsonArray codes;
      for (const tag_KEYINPUT_ITEM_STRUCT& item : wizard.GetList().GetItems()) {
        if (codes.size() == 8) break;
        codes.append(Text(item.code));
      }
      out["wizard_items"] = codes;
    }
    // Where the keys go: the active window, whether the keyboard is in the page's view, and
    // whether a modal dialog holds the frame disabled.
    const HWND active = ::GetActiveWindow();
    out["active"] = active == 0                                                   ? "none"
                    : active == frame->GetSafeHwnd()                              ? "frame"
                    : wizard.GetSafeHwnd() != 0 && active == wizard.GetSafeHwnd() ? "wizard"
                                                                                  : "other";
    CView* view = nullptr;
    frame->GetActiveViewKind(&view);
    bool focusInView = false;
    for (CWnd* at = CWnd::GetFocus(); view != nullptr && at != nullptr; at = at->GetParent()) {
      if (at == view) focusInView = true;
      if (focusInView || (at->GetStyle() & WS_CHILD) == 0) break;
    }
    out["focus_in_view"] = focusInView;
    out["modal"] = !frame->IsWindowEnabled();
    out["ddx_ranking"] = DdxRankingJson(frame->GetDDXRankingDialog());
    out["zhpm"] = RankingPopupJson(frame->GetComprehensiveRankingDialog());
    out["tick_detail"] = TradeDetailJson(frame->GetTickDetailDialog(), frame->GetTickDetailDialog().GetList());
    out["price_detail"] = TradeDetailJson(frame->GetPriceDetailDialog(), frame->GetPriceDetailDialog().GetList());
    out["popularity"] = PopularityJson(frame->GetPopularityRankingDialog());
    out["home_watch_list"] = HomeWatchListJson();
    out["add_stock"] = AddStockDialogJson();
    out["home_page"] = HomePageJson();
    out["sector_analysis"] = SectorAnalysisJson(frame->GetSectorAnalysisDialog());
    out["qx_search"] = QXSearchJson(frame->GetQXSearchDialog());
  }
  out["quote_list"] = QuoteListJson();
  out["policy_bar"] = PolicyBarJson();
  out["popups"] = PopupsJson();
  out["download"] = DownloadJson(CTDX_Download_Dialog::GetOpen());
  out["formula_manager"] = FormulaManagerJson();
  out["extended_requests"] = ExtendedRequestsJson();
  out["account_requests"] = AccountRequestsJson();


  const int stockId = CDataCacheEngine::GetSelectedStockID();
  CXStringT code;
  QJsonObject stock;
  stock["id"] = stockId;
  if (stockId > 0 && CMarketMemoryDb::GetStockCode(stockId, code)) stock["code"] = Text(code);
  // Its stored quote, which the quote panel draws: the time, 总手, 外盘 and 内盘.
  if (const tag_REALTIME_STRUCT* stored = stockId > 0 ? CRealtimeMemoryDb::ExistRealTime(stockId) : nullptr) {
    auto lock = CRealtimeMemoryDb::ReadLock();
    stock["quote"] = QJsonObject{{"time", static_cast<qint64>(stored->m_Time.GetTime())},
                                 {"volume", stored->m_fVolume},
                                 {"outer", stored->m_fWaiPan},
                                 {"inner", stored->m_fNeiPan}};
  }
  out["stock"] = stock;
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  QJsonArray lockedIds, recentIds;
  for (const auto& entry : locked) lockedIds.append(entry._StockId);
  for (const auto& entry : recent) recentIds.append(entry._StockId);
  out["recent"] = recentIds;
  out["recent_locked"] = lockedIds;
  // A change of the watch lists or the recent stocks whose save is still to come.
  out["lists_unsaved"] = ListSavesPending();
  // The market's time as the program has it: its latest quote.
  {
    std::vector<CRealtimeMemoryDb::RecordPtr> quotes;
    CRealtimeMemoryDb::GetAll(quotes);
    auto lock = CRealtimeMemoryDb::ReadLock();
    qint64 latest = 0;
    for (const auto& quote : quotes) latest = std::max<qint64>(latest, quote->m_Time.GetTime());
    out["market_time"] = latest;
  }

  const int templateId = CStockSystemSettingMemoryDb::GetCurTemplateID();
  const int pageId = CStockSystemSettingMemoryDb::GetCurPageID();
  out["template"] = templateId;
  out["template_name"] = Text(CStockTemplateMemoryDb::GetName(templateId));
  CTemplateManagerFrame* pages = CTemplateManagerFrame::GetLiveFrame();
  QJsonObject page;
  page["id"] = pageId;
  page["name"] = Text(CStockTemplateMemoryDb::GetName(pageId));
  page["kind"] = pages != nullptr ? pages->GetCurrentPageKind() : 0;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> records;
  CStockTemplateMemoryDb::GetPage(templateId, records);
  QJsonArray tabs;
  for (const auto& record : records) {
    QJsonObject tab;
    tab["id"] = record._Id;
    tab["name"] = Text(record._Name);
    if (pages != nullptr) {
      if (const CXTPDockingPane* pane = pages->GetPaneManager().FindPane(record._Id)) {
        const QJsonObject info = PaneJson(*pane, pages->GetPaneManager());
        tab["tab"] = info["tab"];
        tab["selected"] = info["selected"];
      }
    }
    tabs.append(tab);
  }
  out["pages"] = tabs;

  CTemplatePageManagerFrame* current = pages != nullptr ? pages->FindPageWindow(pageId) : nullptr;
  QJsonArray panes;
  if (current != nullptr) {
    page["mode"] = current->GetKLineMode();
    page["active"] = current->IsActivePage();
    page["visible"] = static_cast<bool>(current->IsWindowVisible());
    page["rect"] = WindowRect(current);
    page["screen"] = ScreenOf(current);
    page["layout"] = Text(current->GetLayoutXml());
    for (const CXTPDockingPane* pane : current->GetManager().GetPaneList()) {
      QJsonObject item = PaneJson(*pane, current->GetManager());
      AddWindowJson(item, current->FindPaneWindow(pane->GetID()));
      panes.append(item);
    }
  }
  out["page"] = page;
  out["panes"] = panes;

  QJsonObject counters;
  for (const auto& [name, read] : Counters()) counters[QString::fromStdString(name)] = static_cast<qint64>(read());
  out["counters"] = counters;
  return out;
}

void WriteProbe(const QString& file) {
  const bool withScreen = !QFile::exists(file + ".noscreen");
  const QByteArray text = QJsonDocument(Snapshot(withScreen)).toJson(QJsonDocument::Indented);
  const QString part = file + ".part";
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  // The session's state is the user's alone, whatever the umask.
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const bool written = out.write(text) == text.size();
  out.close();
  if (!written) {
    QFile::remove(part);
    return;
  }
  QFile::remove(file);
  QFile::rename(part, file);
}

}  // namespace testprobe

using namespace testprobe;

void RegisterTestProbeCounter(const std::string& name, std::function<long long()> read) {
  Counters()[name] = std::move(read);
}

std::string TestProbeSnapshot() { return QJsonDocument(Snapshot(true)).toJson(QJsonDocument::Indented).toStdString(); }

// Where a window lies among several of its kind: the kind of the current page's pane that
// holds it, or the title of the dialog or other window of its own that holds it; empty in the
// main window outside the page's panes.
std::string WindowPlace(const QWidget& widget) {
  CTemplateManagerFrame* pages = CTemplateManagerFrame::GetLiveFrame();
  CTemplatePageManagerFrame* current =
      pages != nullptr ? pages->FindPageWindow(CStockSystemSettingMemoryDb::GetCurPageID()) : nullptr;
  if (current != nullptr) {
    for (const CXTPDockingPane* pane : current->GetManager().GetPaneList()) {
      const CWnd* wnd = current->FindPaneWindow(pane->GetID());
      const QWidget* holder = wnd != nullptr ? qtlayer::WidgetOf(wnd->GetSafeHwnd()) : nullptr;
      if (holder != nullptr && (holder == &widget || holder->isAncestorOf(&widget))) return PaneKind(*pane).toStdString();
    }
  }
  const QWidget* top = widget.window();
  const CWnd* main = AfxGetMainWnd();
  if (top == nullptr || (main != nullptr && qtlayer::WidgetOf(main->GetSafeHwnd()) == top)) return {};
  const CWnd* own = qtlayer::WndOfWidget(top);
  if (own == nullptr || qtlayer::WidgetOf(own->GetSafeHwnd()) != top) return top->windowTitle().toStdString();
  CXStringT title;
  own->GetWindowText(title);
  return Text(title.substr(0, 40)).toStdString();
}

bool InstallTestProbe() {
  const char* path = std::getenv("VANTORA_PROBE");
  if (path == nullptr || *path == '\0' || g_probePipe[0] != -1) return false;
  SetTestWindowPlaces(WindowPlace);
  if (pipe2(g_probePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const QString file = QString::fromLocal8Bit(path);
  auto* notifier = new QSocketNotifier(g_probePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [file] {
    CStallClock::LeaveOutThisRound();  // writing the answer is slow by design
    char byte;
    while (read(g_probePipe[0], &byte, 1) > 0) {
    }
    WriteProbe(file);
  });
  struct sigaction action = {};
  action.sa_handler = OnProbeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &action, nullptr);
  return true;
}

std::string TestScreenshotFile() {
  const char* probe = std::getenv("VANTORA_PROBE");
  const char* file = std::getenv("VANTORA_SCREENSHOT");
  if (probe == nullptr || *probe == '\0' || file == nullptr) return std::string();
  return file;
}

namespace {

// The stop inside a save that VANTORA_SAVE_PAUSE asks for (InstallTestSavePause).
struct SavePause {
  std::string ending;
  long long nth = 1;
  std::atomic<long long> seen{0};
  std::function<void()> atPause;
  QString probeFile;
};

SavePause& TheSavePause() {
  static SavePause pause;
  return pause;
}

void PauseBeforeReplace(const std::string& path) {
  SavePause& pause = TheSavePause();
  if (!path.ends_with(pause.ending) || ++pause.seen != pause.nth) return;
  // The state query and the screenshot are made on the UI thread only.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) {
    WriteProbe(pause.probeFile);
    if (pause.atPause) pause.atPause();
  }
  // The marker last: once a test sees it, the probe's answer and the screenshot are there.
  const QString marker = pause.probeFile + ".paused";
  QFile out(marker + ".new");
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    out.write(QByteArray::fromStdString(path));
    out.close();
    QFile::rename(marker + ".new", marker);
  }
  for (;;) ::pause();
}

}  // namespace

bool InstallTestSavePause(std::function<void()> atPause) {
  const char* probe = std::getenv("VANTORA_PROBE");
  const char* asked = std::getenv("VANTORA_SAVE_PAUSE");
  if (probe == nullptr || *probe == '\0' || asked == nullptr || *asked == '\0') return false;
  SavePause& pause = TheSavePause();
  std::string text = asked;
  if (const size_t hash = text.rfind('#'); hash != std::string::npos) {
    pause.nth = std::max(1LL, std::atoll(text.c_str() + hash + 1));
    text.resize(hash);
  }
  pause.ending = text;
  pause.atPause = std::move(atPause);
  pause.probeFile = QString::fromLocal8Bit(probe);
  SetBeforeReplaceHookForTests(&PauseBeforeReplace);
  return true;
}

QRect TestChartPlotArea(const QWidget& widget) {
  const CWnd* wnd = qtlayer::WndOfWidget(&widget);
  const auto* chart = dynamic_cast<const CKLineAndFormulaWndBase*>(wnd);
  if (chart == nullptr || qtlayer::WidgetOf(chart->GetSafeHwnd()) != &widget || chart->GetGrapher() == nullptr) return {};
  return PlotArea(*chart->GetGrapher());
}

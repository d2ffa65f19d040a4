#include "app/shell/pages/SystemTemplates.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "app/shell/startup/StartupTables.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "common/AppLog.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/template/StockDbTemplate.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

// The site the layouts are made on: a usual page size; a page scales what it loads to its own.
constexpr int kSiteWidth = 1280;
constexpr int kSiteHeight = 800;

// The classic template: the main chart with its indicator windows under it, in one column;
// on its K-line page the column stands over the stock's extension panels (diagnosis,
// reports, institution attention, earnings).
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kClassicPanes[] = {{u"主窗口与动态公式窗框架", 1.0, nullptr}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kClassicKLinePanes[] = {{u"主窗口与动态公式窗个股扩展资料框架", 1.0, nullptr}};
// The risk-control template: the main chart and an indicator window, each with the bar of
// formulas that explain the market; the indicator window starts with MACD, so that it shows
// a chart before the user picks an explaining indicator.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kRiskPanes[] = {{u"主图分析窗(带解盘公式选择栏)", 0.65, nullptr},
                                                          {u"指标分析窗口(带解盘指标选择栏)", 0.35, u"MACD"}};

// The right-hand column of the intraday and K-line pages: the stock's live quote over its
// ticks, with the volume by price, finance figures, ex-rights events, boards and the
// indicators' explanations as further tabs of the same pane.
constexpr int kColumnWidth = 260;
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kStockColumnPanes[] = {{u"实时动态行情", 0.6, nullptr},
                                                                 {u"盘口成交列表窗", 0.4, nullptr},
                                                                 {u"分价列表窗", 0.4, nullptr, true},
                                                                 {u"财务数据窗", 0.4, nullptr, true},
                                                                 {u"权息数据窗", 0.4, nullptr, true},
                                                                 {u"归属板块", 0.4, nullptr, true},
                                                                 {u"技术解盘", 0.4, nullptr, true}};
// The same column while an index is selected: the index's own figures with its exchange's
// counts over the exchange's indexes.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kIndexColumnPanes[] = {{u"(指数)实时动态行情", 0.6, nullptr},
                                                                 {u"(指数)实时动态行情2", 0.4, nullptr}};

// The data pages after the basic-data page, which the page switches find by name: the
// money-flow page with the capital-flow pie, which the toolbar's 资金流向 opens, the
// main-force page, which its 主力控盘 opens, and the research-report page; one window each
// filling the page, beside the money-flow's a column.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kCapitalFlowPanes[] = {{u"资金流向", 1.0, nullptr}};
// Beside the flow's history, today's flow by order size in a column of its own.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kCapitalFlowColumn[] = {{u"资金流向(小窗口)", 1.0, nullptr}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kZlkpPanes[] = {{u"主力控盘", 1.0, nullptr}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kGgybPanes[] = {{u"个股研报", 1.0, nullptr}};
// The boards page after them: the sector monitor over the list of the board double-clicked
// in it.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kBoardPanes[] = {{u"板块实时监测", 0.5, nullptr},
                                                           {u"热点板块响应明细列表列表", 0.5, nullptr}};
// The nine rankings of the market, which the wizard's 80 and the toolbar's ranking menu open.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kRankingPanes[] = {{u"沪深A股综合排名", 1.0, nullptr}};
// The watch list with the trade-model list behind it.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kWatchListPanes[] = {{u"自选股列表", 1.0, nullptr},
                                                               {u"岭锋测算列表", 1.0, nullptr, true}};

// The basic-data page: the company information as text first, its web version and the web
// pages of the finance site and the shareholder page behind it as tabs.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kBasicDataPanes[] = {{u"个股基本信息", 1.0, nullptr},
                                                               // Its tab tells it from the text's.
                                                               {u"个股基本信息(网页版)", 1.0, nullptr, true, u"网,网页,网页版"},
                                                               {u"主营收入(网页版)", 1.0, nullptr, true},
                                                               {u"收益一览(网页版)", 1.0, nullptr, true},
                                                               {u"股东分析(网页版)", 1.0, nullptr, true}};

struct PagePanes {
  const tag_SYSTEM_TEMPLATE_PANE_STRUCT* panes;
  int count;
  // The right-hand column, none by default; for an index its own when given.
  const tag_SYSTEM_TEMPLATE_PANE_STRUCT* column = nullptr;
  int columnCount = 0;
  const tag_SYSTEM_TEMPLATE_PANE_STRUCT* indexColumn = nullptr;
  int indexColumnCount = 0;
};

template <size_t N>
constexpr PagePanes Panes(const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&panes)[N]) {
  return {panes, static_cast<int>(N)};
}

// A page with a column of its own at the right, for index and individual stocks alike.
template <size_t N, size_t M>
constexpr PagePanes ColumnPanes(const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&panes)[N],
                                const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&column)[M]) {
  return {panes, static_cast<int>(N), column, static_cast<int>(M)};
}

// A chart page: its panes with the stock's column at the right, or the index's.
template <size_t N>
constexpr PagePanes ChartPanes(const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&panes)[N]) {
  return {panes,
          static_cast<int>(N),
          kStockColumnPanes,
          static_cast<int>(std::size(kStockColumnPanes)),
          kIndexColumnPanes,
          static_cast<int>(std::size(kIndexColumnPanes))};
}

// The layout a page of these panes has for index stocks or for individual stocks.
CXStringT LayoutOf(const PagePanes& page, bool isIndex) {
  // The index's column has pane ids of its own: a page keeps a pane's window across its
  // two layouts by the pane's id.
  const bool ownColumn = isIndex && page.indexColumn != nullptr;
  return ownColumn ? MakePageLayout(page.panes, page.count, page.indexColumn, page.indexColumnCount,
                                    page.count + page.columnCount + 1)
                   : MakePageLayout(page.panes, page.count, page.column, page.columnCount);
}

// A page takes its layouts for index and individual stocks, and the panes' starting
// indicators (a pane's window id is its pane id).
void GivePageLayout(const CXStringT& templateName, int pageId, const PagePanes& page) {
  if (pageId < 0) return;
  for (const bool isIndex : {true, false}) {
    const CXStringT layout = LayoutOf(page, isIndex);
    if (layout.empty()) GetAppLog().Printf(u"No layout could be made for the template %s\r\n", templateName.c_str());
    CStockTemplateMemoryDb::SetLayoutString(pageId, isIndex, layout);
    for (int i = 0; i < page.count; ++i) {
      if (page.panes[i].formula == nullptr) continue;
      const int formulaId = CFormulaLibraryMemoryDb::GetIDByName(page.panes[i].formula);
      if (formulaId >= 0) CStockTemplateMemoryDb::SetFormulaID(isIndex, pageId, i + 1, formulaId);
    }
  }
}

// The pages after the basic-data page, in the order they are made.
struct DataPage {
  const char16_t* name;
  PagePanes panes;
};
constexpr DataPage kDataPages[] = {{u" 资金流向 ", ColumnPanes(kCapitalFlowPanes, kCapitalFlowColumn)},
                                   {u" 主力控盘 ", Panes(kZlkpPanes)},
                                   {u" 个股研报 ", Panes(kGgybPanes)},
                                   {u" 板块监测 ", Panes(kBoardPanes)},
                                   {u" 综合排名 ", Panes(kRankingPanes)},
                                   {u" 自选列表 ", Panes(kWatchListPanes)}};

// The chart pages of each system template, in the order of the named system templates.
struct ChartPages {
  PagePanes intraday;
  PagePanes kline;
};
constexpr ChartPages kChartPages[] = {{ChartPanes(kClassicPanes), ChartPanes(kClassicKLinePanes)},
                                      {ChartPanes(kRiskPanes), ChartPanes(kRiskPanes)}};

// ---------------------------------------------------------------- earlier versions' layouts

// The columns that earlier versions put beside the charts, for index and individual stocks
// alike, their pane ids following the charts': the stock's panels, for a while with today's
// money flow as a further tab, and the index's two text panes.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kEarlierStockColumnWithFlow[] = {{u"实时动态行情", 0.6, nullptr},
                                                                          {u"盘口成交列表窗", 0.4, nullptr},
                                                                          {u"分价列表窗", 0.4, nullptr, true},
                                                                          {u"财务数据窗", 0.4, nullptr, true},
                                                                          {u"权息数据窗", 0.4, nullptr, true},
                                                                          {u"归属板块", 0.4, nullptr, true},
                                                                          {u"技术解盘", 0.4, nullptr, true},
                                                                          {u"资金流向(小窗口)", 0.4, nullptr, true}};

// A chart page's earlier layouts with these charts: alone, and beside each earlier column.
std::vector<PagePanes> EarlierChartLayouts(const PagePanes& charts) {
  const auto beside = [&charts](const tag_SYSTEM_TEMPLATE_PANE_STRUCT* column, int count) {
    return PagePanes{charts.panes, charts.count, column, count};
  };
  return {beside(nullptr, 0), beside(kStockColumnPanes, static_cast<int>(std::size(kStockColumnPanes))),
          beside(kEarlierStockColumnWithFlow, static_cast<int>(std::size(kEarlierStockColumnWithFlow))),
          beside(kIndexColumnPanes, static_cast<int>(std::size(kIndexColumnPanes)))};
}

// What a layout shows, whatever the sizes of its parts: its panes' ids and window kinds as
// its tab groups hold them, each group in tab order, the groups in the order of their first
// pane's id.
using PaneGroups = std::vector<std::vector<std::pair<int, CXStringT>>>;

void SortGroups(PaneGroups& groups) {
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front().first < b.front().first; });
}

// The pane groups of the layout these panes make (as MakePageLayout lays them out).
PaneGroups GroupsOfPanes(const PagePanes& page, bool isIndex) {
  PaneGroups groups;
  for (int i = 0; i < page.count; ++i) {
    std::pair<int, CXStringT> pane(i + 1, page.panes[i].kind);
    if (i > 0 && page.panes[i].asTab) {
      groups.front().push_back(std::move(pane));
    } else {
      groups.push_back({std::move(pane)});
    }
  }
  const bool ownColumn = isIndex && page.indexColumn != nullptr;
  const tag_SYSTEM_TEMPLATE_PANE_STRUCT* column = ownColumn ? page.indexColumn : page.column;
  const int columnCount = ownColumn ? page.indexColumnCount : page.columnCount;
  const int first = ownColumn ? page.count + page.columnCount + 1 : page.count + 1;
  size_t second = 0;  // the group of the column's second pane, which the further ones join
  for (int j = 0; j < columnCount; ++j) {
    std::pair<int, CXStringT> pane(first + j, column[j].kind);
    if (j > 1 && column[j].asTab) {
      groups[second].push_back(std::move(pane));
    } else {
      if (j == 1) second = groups.size();
      groups.push_back({std::move(pane)});
    }
  }
  SortGroups(groups);
  return groups;
}

// The pane groups of a stored layout text; none for an empty text, nullopt for a text that
// is not a layout.
std::optional<PaneGroups> GroupsOfLayout(const CXStringT& layout) {
  if (layout.empty()) return PaneGroups{};
  QXmlStreamReader xml(QString::fromUtf16(layout.data(), static_cast<qsizetype>(layout.size())));
  std::map<int, std::pair<int, CXStringT>> panes;  // by node number
  std::vector<std::vector<int>> tabs;              // node numbers, per tab group
  bool section = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("STOCK_LAYOUT_SETTING")) section = true;
    if (!xml.name().startsWith(QLatin1String("Pane-"))) continue;
    bool numbered = false;
    bool typed = false;
    const int node = xml.name().mid(5).toInt(&numbered);
    const QXmlStreamAttributes attributes = xml.attributes();
    const int type = attributes.value(QLatin1String("Type")).toInt(&typed);
    if (!numbered || !typed) return std::nullopt;
    if (type == xtpPaneTypeDockingPane) {
      const QString kind = attributes.value(QLatin1String("Title")).toString().section(u'\n', 0, 0);
      panes[node] = {attributes.value(QLatin1String("ID")).toInt(),
                     CXStringT(reinterpret_cast<const char16_t*>(kind.utf16()), static_cast<size_t>(kind.size()))};
    } else if (type == xtpPaneTypeTabbedContainer) {
      std::vector<int>& group = tabs.emplace_back();
      const int count = attributes.value(QLatin1String("Panes")).toInt();
      for (int k = 1; k <= count; ++k) group.push_back(attributes.value(QStringLiteral("Pane-%1").arg(k)).toInt());
    }
  }
  if (xml.hasError() || !section) return std::nullopt;
  PaneGroups groups;
  for (const std::vector<int>& nodes : tabs) {
    std::vector<std::pair<int, CXStringT>> group;
    for (const int node : nodes) {
      const auto it = panes.find(node);
      if (it == panes.end()) continue;
      group.push_back(std::move(it->second));
      panes.erase(it);
    }
    if (!group.empty()) groups.push_back(std::move(group));
  }
  for (auto& [node, pane] : panes) groups.push_back({std::move(pane)});  // in no tab group
  SortGroups(groups);
  return groups;
}

// Gives the page this version's layout for each stock kind whose stored layout still shows
// what one of `earlier` showed (an empty page when `earlierEmpty`) and not what `current`
// shows; a layout the user changed shows something else and stays. True when one changed.
bool RenewEarlierLayouts(int pageId, const PagePanes& current, const std::vector<PagePanes>& earlier, bool earlierEmpty) {
  if (pageId < 0) return false;
  bool renewed = false;
  for (const bool isIndex : {true, false}) {
    const std::optional<PaneGroups> stored = GroupsOfLayout(CStockTemplateMemoryDb::GetLayoutString(pageId, isIndex));
    if (!stored || *stored == GroupsOfPanes(current, isIndex)) continue;
    const bool wasSystem = (earlierEmpty && stored->empty()) ||
                           std::any_of(earlier.begin(), earlier.end(),
                                       [&stored](const PagePanes& page) { return GroupsOfPanes(page, false) == *stored; });
    if (!wasSystem) continue;
    const CXStringT layout = LayoutOf(current, isIndex);
    if (layout.empty()) continue;
    CStockTemplateMemoryDb::SetLayoutString(pageId, isIndex, layout);
    renewed = true;
  }
  return renewed;
}

}  // namespace

CXStringT MakeStackedPageLayout(const tag_SYSTEM_TEMPLATE_PANE_STRUCT* panes, int count) {
  return MakePageLayout(panes, count, nullptr, 0);
}

CXStringT MakePageLayout(const tag_SYSTEM_TEMPLATE_PANE_STRUCT* panes, int count,
                         const tag_SYSTEM_TEMPLATE_PANE_STRUCT* column, int columnCount, int firstColumnId) {
  const int first = firstColumnId > 0 ? firstColumnId : count + 1;
  CWnd site;
  if (!site.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, kSiteWidth, kSiteHeight), nullptr, 0)) return {};
  CXStringT layout;
  {
    CPageDynamicDockingManager manager;
    if (manager.InstallDockingPanes(&site, true)) {
      manager.HideClient(true);
      CMyDockPlan plan;
      plan.Commit();
      // Beside a column the panes leave it its width.
      const double mainWidthRatio = columnCount > 0 ? static_cast<double>(kSiteWidth - kColumnWidth) / kSiteWidth : 1.0;
      for (int i = 0; i < count; ++i) {
        const CXStringT kind = panes[i].kind;
        const bool tab = i > 0 && panes[i].asTab;
        const CXStringT names = panes[i].tabNames != nullptr ? CXStringT(panes[i].tabNames) : GetWndTypeNames(kind);
        plan.AddPane(&manager, i + 1, i == 0 ? xtpPaneDockTop : xtpPaneDockBottom, tab ? 0 : i, kind + u"\n" + names,
                     tab ? 1 : 0, mainWidthRatio, panes[i].heightRatio);
      }
      // The column: its first pane along the page's right edge, the next under it, the rest
      // as tabs of that one.
      const double widthRatio = static_cast<double>(kColumnWidth) / kSiteWidth;
      for (int j = 0; j < columnCount; ++j) {
        const int id = first + j;
        const CXStringT kind = column[j].kind;
        const bool tab = j > 1 && column[j].asTab;
        const int direction = j == 0 ? xtpPaneDockRight : xtpPaneDockBottom;
        const int neighbour = j == 0 ? 0 : tab ? 0 : first;
        // The column keeps the width its panels ask for, as a page makes them, and the charts
        // take what the page has beyond it.
        plan.AddPane(&manager, id, direction, neighbour, kind + u"\n" + GetWndTypeNames(kind), tab ? first + 1 : 0,
                     widthRatio, column[j].heightRatio, tab ? 0 : kColumnWidth, 0, tab ? 0 : kColumnWidth);
      }
      plan.Execute(CRect(0, 0, kSiteWidth, kSiteHeight));
      layout = manager.SaveLayoutToXml();
    }
  }
  site.DestroyWindow();
  return layout;
}

bool CreateSystemTemplatesIfNone() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  if (CStockTemplateMemoryDb::GetTemplate(templates) > 0) return false;
  const std::vector<tag_SYSTEMTEMPLATE_STRUCT>& named = SystemTemplateArray();
  const auto& layouts = kChartPages;
  for (size_t i = 0; i < named.size() && i < std::size(layouts); ++i) {
    const int templateId = CStockTemplateMemoryDb::NewTemplate(named[i].templateName);
    // Made at once, so that their ids follow the basic-data page's.
    for (const DataPage& page : kDataPages) {
      GivePageLayout(named[i].templateName, CStockTemplateMemoryDb::NewPage(templateId, page.name), page.panes);
    }
    GivePageLayout(named[i].templateName, CStockTemplateMemoryDb::GetFstPageID(templateId), layouts[i].intraday);
    GivePageLayout(named[i].templateName, CStockTemplateMemoryDb::GetKLinePageID(templateId), layouts[i].kline);
    GivePageLayout(named[i].templateName, CStockTemplateMemoryDb::GetF10PageID(templateId), Panes(kBasicDataPanes));
  }
  CStockDbTemplate::Save();
  return true;
}

bool AddMissingSystemPages() {
  bool added = false;
  for (const tag_SYSTEMTEMPLATE_STRUCT& named : SystemTemplateArray()) {
    const tag_STOCK_TEMPLATE_STRUCT* found = CStockTemplateMemoryDb::GetTemplateByName(named.templateName);
    if (found == nullptr) continue;
    const int templateId = found->_Id;
    for (const DataPage& page : kDataPages) {
      if (CStockTemplateMemoryDb::ExistPageName(templateId, page.name)) continue;
      const int pageId = CStockTemplateMemoryDb::NewPage(templateId, page.name);
      if (pageId < 0) continue;
      GivePageLayout(named.templateName, pageId, page.panes);
      added = true;
    }
  }
  if (added) CStockDbTemplate::Save();
  return added;
}

bool RenewEarlierSystemLayouts() {
  bool renewed = false;
  const std::vector<tag_SYSTEMTEMPLATE_STRUCT>& named = SystemTemplateArray();
  for (size_t i = 0; i < named.size() && i < std::size(kChartPages); ++i) {
    const tag_STOCK_TEMPLATE_STRUCT* found = CStockTemplateMemoryDb::GetTemplateByName(named[i].templateName);
    if (found == nullptr) continue;
    const int templateId = found->_Id;
    const ChartPages& charts = kChartPages[i];
    // The chart pages, found by their kind; the classic K-line page showed the plain
    // chart stack before its extension frame.
    std::vector<PagePanes> kline = EarlierChartLayouts(charts.kline);
    if (i == 0) kline.push_back(Panes(kClassicPanes));
    renewed |= RenewEarlierLayouts(CStockTemplateMemoryDb::GetFstPageID(templateId), charts.intraday,
                                   EarlierChartLayouts(charts.intraday), false);
    renewed |= RenewEarlierLayouts(CStockTemplateMemoryDb::GetKLinePageID(templateId), charts.kline, kline, false);
    // The basic-data page was empty before it showed the company information.
    renewed |= RenewEarlierLayouts(CStockTemplateMemoryDb::GetF10PageID(templateId), Panes(kBasicDataPanes), {}, true);
    // The data pages, found by their names: the money flow stood alone before today's flow
    // came beside it.
    std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
    CStockTemplateMemoryDb::GetPage(templateId, pages);
    for (const tag_STOCK_TEMPLATE_STRUCT& page : pages) {
      if (page._Name == kDataPages[0].name) {
        renewed |= RenewEarlierLayouts(page._Id, kDataPages[0].panes, {Panes(kCapitalFlowPanes)}, false);
      }
    }
  }
  if (renewed) CStockDbTemplate::Save();
  return renewed;
}

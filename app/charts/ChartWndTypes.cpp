/*
 * Registers the kinds of chart window with the window-type catalogue, one table row for each. A
 * row joins a description, a comma-separated list of names and the function that creates the
 * window. Offering a further chart window takes another row.
 */
#include "app/charts/ChartWndTypes.h"

#include "app/charts/CostsWnd.h"
#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/charts/MultiPeriodGraphWnd.h"
#include "app/shell/base/WndTypeCatalogue.h"

void RegisterChartWndTypes() {
  // Rows may share their names: the three kinds of 主图分析窗 do, and so do the three of 指标分析窗口, so of
  // the two texts only the description tells them apart.
  static const struct {
    const char16_t* description;
    const char16_t* names;
    WndTypeCreator creator;
  } rows[] = {
      {u"个股分时附图", u"个,分时,个股分时", CGGFstWnd::CreateObject},
      {u"主图分析窗", u"主,主图,主图分析", CMainGraphicWnd::CreateObject},
      {u"主图分析窗(带公式选择栏)", u"主,主图,主图分析", CMainGraphicWndWithFormulaBar::CreateObject},
      {u"主图分析窗(带解盘公式选择栏)", u"主,主图,主图分析", CMainGraphicWndWithExplainFormulaBar::CreateObject},
      {u"主窗口与动态公式窗框架", u"动,动窗,动窗框架", CMain_And_Formula_GraphicWnd::CreateObject},
      // The catalogue offers the multi-period chart under its second class, which opens alike.
      {u"多周期附图", u"多,多周,多周期图", CMultiPeriodMainGraphWnd_DefaultKDay::CreateObject},
      {u"大盘指数分时附图", u"指,指数,大盘指数", CZsGraphicWnd::CreateObject},
      {u"成本分布数据窗", u"筹,筹码,筹码分布", CCostsWnd::CreateObject},
      {u"指标分析窗口", u"标,指标,指标分析", CFormulaGraphicWnd::CreateObject},
      {u"指标分析窗口(带指标选择栏)", u"标,指标,指标分析", CFormulaGraphicWndWithFormulaBar::CreateObject},
      {u"指标分析窗口(带解盘指标选择栏)", u"标,指标,指标分析", CFormulaGraphicWndWithExplainFormulaBar::CreateObject},
  };
  for (const auto& row : rows) RegisterWndType(row.description, row.names, row.creator);
}

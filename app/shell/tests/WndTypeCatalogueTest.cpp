// The window-type catalogue: the program's 36 kinds in catalogue order, refused
// registrations, and windows created by kind.
#include <gtest/gtest.h>

#include "app/quotes/boards/BoardWnds.h"
#include "app/quotes/lists/StockCustomListCtrl.h"
#include "app/quotes/panels/BelongBKWnd.h"
#include "app/quotes/panels/ExplainWnd.h"
#include "app/quotes/panels/FinanceWnd.h"
#include "app/quotes/panels/PowerWnd.h"
#include "app/quotes/panels/RealTimeIndexTextWnd.h"
#include "app/quotes/panels/RealTimeListWnd.h"
#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/quotes/lists/StockLfcsList.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/shell/startup/StartupTables.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

// A kind whose creation can be made to fail, counting the objects still alive.
class CCatalogueProbeWnd : public CGraphWndBase {
 public:
  // Shared by every probe in the process, so a test that counts with it sets it to zero first.
  // Constructor and destructor are its only writers besides that reset, so zero at the end means
  // no object leaked.
  static inline int alive = 0;
  // Stays as set until cleared, so a test that turns it on must turn it off again or later probes
  // are refused too.
  static inline bool refuseCreation = false;
  CCatalogueProbeWnd() { ++alive; }
  ~CCatalogueProbeWnd() override { --alive; }
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    // A return of -1 from OnCreate makes window creation fail after the C++ object already exists,
    // which is the case where the object could be left behind.
    return refuseCreation ? -1 : CGraphWndBase::OnCreate(createStruct);
  }
};

CGraphWndBase* MakeProbe() { return new CCatalogueProbeWnd; }
// Stands for a creator that is registered properly but yields no object.
CGraphWndBase* MakeNothing() { return nullptr; }

}  // namespace

// Runs on the process-wide catalogue through the free functions, while the tests below build their
// own. A further kind registered earlier in the same process would therefore upset the count of 36
// and the positions checked here.
TEST(WndTypeCatalogue, ProgramKindsInCatalogueOrder) {
  // Registered as the program's start-up registers them, in its order.
  InitStartupTables();
  InitStartupTables();  // again: every row is refused, nothing changes
  // Order is by the UTF-16 code units of the description, not by registration: "(" is 0x28 and
  // comes before every Chinese character, then 个 (4E2A), 主 (4E3B), 分 (5206) and so on to 资 (8D44).
  // A new kind goes in at its sorted place. The second column need not be unique, as the three
  // 主图分析窗 kinds share theirs; only the description is a key.
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"(指数)实时动态行情", u"指,指数,指数行情"},
      {u"(指数)实时动态行情2", u"指,指数,指数行情"},
      {u"个股分时附图", u"个,分时,个股分时"},
      {u"个股基本信息", u"基,基本,基本信息"},
      {u"个股基本信息(网页版)", u"基,基本,基本信息"},
      {u"个股研报", u"研,研报,个股研报"},
      {u"主力控盘", u"控,控盘,主力控盘"},
      {u"主力监控", u"主,主力,主力监控"},
      {u"主图分析窗", u"主,主图,主图分析"},
      {u"主图分析窗(带公式选择栏)", u"主,主图,主图分析"},
      {u"主图分析窗(带解盘公式选择栏)", u"主,主图,主图分析"},
      {u"主窗口与动态公式窗个股扩展资料框架", u"扩,扩展,扩展框架"},
      {u"主窗口与动态公式窗框架", u"动,动窗,动窗框架"},
      {u"主营收入(网页版)", u"营,营收,主营收入"},
      {u"分价列表窗", u"价,分价,分价列表"},
      {u"多周期附图", u"多,多周,多周期图"},
      {u"大盘指数分时附图", u"指,指数,大盘指数"},
      {u"实时动态行情", u"行,行情,实时行情"},
      {u"岭锋测算列表", u"岭,岭锋,岭锋列表"},
      {u"归属板块", u"归,归属,归属板块"},
      {u"成本分布数据窗", u"筹,筹码,筹码分布"},
      {u"技术解盘", u"解,解盘,技术解盘"},
      {u"指标分析窗口", u"标,指标,指标分析"},
      {u"指标分析窗口(带指标选择栏)", u"标,指标,指标分析"},
      {u"指标分析窗口(带解盘指标选择栏)", u"标,指标,指标分析"},
      {u"收益一览(网页版)", u"益,收益,收益一览"},
      {u"权息数据窗", u"权,权息,权息资料"},
      {u"板块实时监测", u"板,板块,板块监测"},
      {u"沪深A股综合排名", u"综,综合,综合排名"},
      {u"热点板块响应明细列表列表", u"列,热列,板块列表"},
      {u"盘口成交列表窗", u"盘,盘口,盘口明细"},
      {u"股东分析(网页版)", u"东,股东,股东分析"},
      {u"自选股列表", u"自,自选,自选列表"},
      {u"财务数据窗", u"财,财务,财务数据"},
      {u"资金流向", u"流,流向,资金流向"},
      {u"资金流向(小窗口)", u"流,流向,资金流向"},
  };
  std::vector<CXStringT> descriptions;
  // Asserted rather than expected, since the loop below indexes descriptions by the row number.
  ASSERT_EQ(GetWndTypeDescriptions(descriptions), 36);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(descriptions[i], CXStringT(expected[i].first));
    EXPECT_EQ(GetWndTypeNames(expected[i].first), CXStringT(expected[i].second));
    EXPECT_TRUE(IsWndTypeRegistered(expected[i].first));
    EXPECT_NE(GetWndTypeCreator(expected[i].first), nullptr);
  }

  // Comparing the creators' addresses ties a description to its window class without creating any
  // window.
  EXPECT_EQ(GetWndTypeCreator(u"自选股列表"), &CCustomStockListWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"岭锋测算列表"), &CStockLfcsListWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"沪深A股综合排名"), &CStock_ZHPM_Wnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"板块实时监测"), &CBKJC_Wnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"热点板块响应明细列表列表"), &CHot_Industry_Spy_Resposible_StockList_Wnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"实时动态行情"), &CRealTimeTextWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"盘口成交列表窗"), &CRealTimeListByPankouWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"分价列表窗"), &CRealTimeListByPriceWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"财务数据窗"), &CFinanceWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"归属板块"), &CBelongBKWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"技术解盘"), &CExplainWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"权息数据窗"), &CPowerWnd::CreateObject);
  // The index text panes have their own windows.
  EXPECT_EQ(GetWndTypeCreator(u"(指数)实时动态行情"), &CRealTimeIndexTextWnd::CreateObject);
  EXPECT_EQ(GetWndTypeCreator(u"(指数)实时动态行情2"), &CRealTimeIndexTextWnd2::CreateObject);

  std::vector<CXStringT> withTwo{u"a", u"b"};
  // Descriptions are appended and the result is the vector's new size: 2 already there plus 36
  // gives 38, and the first kind lands at index 2.
  EXPECT_EQ(GetWndTypeDescriptions(withTwo), 38);
  EXPECT_EQ(withTwo[2], CXStringT(expected[0].first));

  // A full-width parenthesis is another key.
  EXPECT_FALSE(IsWndTypeRegistered(u"（指数）实时动态行情"));
  EXPECT_TRUE(GetWndTypeNames(u"（指数）实时动态行情").empty());
  EXPECT_EQ(GetWndTypeCreator(u"（指数）实时动态行情"), nullptr);
}

TEST(WndTypeCatalogue, RefusedRegistrationsLeaveItAsItWas) {
  CWndTypeCatalogue catalogue;  // as fresh as the process's before its first registration
  std::vector<CXStringT> descriptions;
  EXPECT_EQ(catalogue.GetDescriptions(descriptions), 0);

  EXPECT_TRUE(catalogue.Register(u"主图分析窗", u"主,主图,主图分析", MakeProbe));
  // Neither the names nor the creator of a repeated description replace the earlier ones, as the
  // next two checks show.
  EXPECT_FALSE(catalogue.Register(u"主图分析窗", u"x,xx,xxxx", MakeNothing));  // the first stays
  EXPECT_EQ(catalogue.GetNames(u"主图分析窗"), CXStringT(u"主,主图,主图分析"));
  EXPECT_EQ(catalogue.GetCreator(u"主图分析窗"), &MakeProbe);
  // An empty description is refused, and so is a null creator on the line after.
  EXPECT_FALSE(catalogue.Register(u"", u"a,bb,cccc", MakeProbe));
  EXPECT_FALSE(catalogue.Register(u"无创建", u"a,bb,cccc", nullptr));
  EXPECT_TRUE(catalogue.Register(u"无名", u"", MakeProbe));  // empty names are fine
  EXPECT_TRUE(catalogue.Register(u"主图", u"", MakeProbe));  // a prefix sorts first

  descriptions.clear();
  EXPECT_EQ(catalogue.GetDescriptions(descriptions), 3);
  // Of six registrations three were accepted. 主图 was added last yet leads, so the order comes from
  // sorting.
  EXPECT_EQ(descriptions, (std::vector<CXStringT>{u"主图", u"主图分析窗", u"无名"}));
  EXPECT_FALSE(catalogue.IsRegistered(u"无创建"));
}

TEST(WndTypeCatalogue, CreatesAHiddenChildThatKnowsItsPage) {
  shelltest::App();
  CWnd page;
  // The page is a real, visible window of 300 by 200, so the child's hidden state and empty
  // rectangle below cannot come from its parent.
  ASSERT_TRUE(page.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200),
                            nullptr, 0));
  CWndTypeCatalogue catalogue;
  catalogue.Register(u"探针", u"探,探针,探针窗口", MakeProbe);
  catalogue.Register(u"空", u"空,空空,空空空空", MakeNothing);
  CCatalogueProbeWnd::alive = 0;

  // The third argument ends up in m_nPageID and the fourth becomes the child's control id.
  CGraphWndBase* wnd = catalogue.Create(u"探针", &page, 31005, 0xE905);
  ASSERT_NE(wnd, nullptr);
  EXPECT_NE(dynamic_cast<CCatalogueProbeWnd*>(wnd), nullptr);
  EXPECT_TRUE(::IsWindow(wnd->GetSafeHwnd()));
  EXPECT_EQ(wnd->m_nPageID, 31005);
  EXPECT_EQ(wnd->GetDlgCtrlID(), 0xE905);
  EXPECT_EQ(wnd->GetParent(), &page);
  // Masking with both bits and expecting WS_CHILD alone checks two things at once: the child bit
  // is set and the visible bit is clear.
  EXPECT_EQ(wnd->GetStyle() & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD));
  CRect rect;
  wnd->GetWindowRect(&rect);
  // The window starts with no area, so whoever creates it has to place it as well as show it.
  EXPECT_TRUE(rect.IsRectEmpty());
  wnd->DestroyWindow();
  // Destroying the window does not free the object; the caller of Create owns it and deletes it.
  delete wnd;

  EXPECT_EQ(catalogue.Create(u"空", &page, 1, 2), nullptr);       // the creator gives nothing
  EXPECT_EQ(catalogue.Create(u"（探针）", &page, 1, 2), nullptr);  // not registered
  CCatalogueProbeWnd::refuseCreation = true;
  EXPECT_EQ(catalogue.Create(u"探针", &page, 1, 2), nullptr);     // the window refuses: the object goes
  CCatalogueProbeWnd::refuseCreation = false;
  // Two probes were constructed, one deleted above and one dropped inside Create when its window
  // was refused, so the count returns to zero.
  EXPECT_EQ(CCatalogueProbeWnd::alive, 0);

  page.DestroyWindow();
}

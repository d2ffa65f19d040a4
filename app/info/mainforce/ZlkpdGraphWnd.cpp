/*
 * Draws a gauge and two charts from one CZLKPD_MemoryDb record of the selected stock. The page
 * window supplies the store lookup and the server request that its base class calls on; the
 * docking frame creates the gauge and the charts as their panes are shown. From then on each of
 * the three listens to the hub for itself and reads the store again on a new record or a new
 * selection. The gauge turns the record into a needle position, while the charts share one rebuild
 * path and differ only in their Fill.
 */
#include "app/info/mainforce/ZlkpdGraphWnd.h"

#include <algorithm>
#include <boost/random/inversive_congruential.hpp>
#include <cmath>
#include <limits>

#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/account/Wirebridge.h"
#include "platform/core/Encoding.h"
#include "store/account/AccountMemoryDb.h"

namespace {

// The modulus of the hellekalek1995 generator; NeedleValue reduces the seed by it so that the seed
// lies in the generator's range.
constexpr uint32_t kPrime = 2147483647u;  // 2^31 - 1
constexpr int kLevelWidth = 25;

// Four bands for the four control levels that NeedleValue accepts, each level covering 25 units of
// the scale.
const CCircularMeterCtrl::Band kControlBands[] = {{u"   不控盘 ", 0xFFFFE401},
                                                   {u"  轻度控盘  ", 0xFF597BBB},
                                                   {u"  中度控盘  ", 0xFF3AAF3C},
                                                   {u"  完全控盘  ", 0xFFFF6E1F}};

const tag_ZLKP_CBJG_JGCYD_STRUCT* SelectedRecord() {
  return CZLKPD_MemoryDb::GetRecord(CDataCacheEngine::GetSelectedStockID());
}

// A six-byte label of the record, up to its first zero, in the system code page.
CXStringT Label(const tag_ZLK_ITEM_STRUCT& item) {
  // The search stops at the end of the array, so a label that fills all six bytes needs no
  // terminating zero. If the conversion fails, the label is empty and its point is still drawn.
  const char* end = std::find(item.m_Code, item.m_Code + sizeof(item.m_Code), '\0');
  std::u16string text;
  if (!GbkToUtf16(std::string_view(item.m_Code, static_cast<size_t>(end - item.m_Code)), text)) return {};
  return CXStringT(text);
}

// The y range over the points: from a hundredth below the smallest (never below 0) to the
// largest; none without points.
void SetRange(CProEssentialHelper& helper) {
  // The first value sets both limits, so the starting zeros never count as data.
  bool any = false;
  double low = 0;
  double high = 0;
  for (const CSingleDataContainer& subset : helper.m_subsets) {
    for (const CSingleDataContainer::Point& point : subset.m_points) {
      const double v = point.m_fValue;
      low = any ? std::min(low, v) : v;
      high = any ? std::max(high, v) : v;
      any = true;
    }
  }
  if (!any) return;
  // Smallest 10.0 and largest 12.0 give an axis from 9.9 to 12.0. A smallest value of -5 would
  // give -4.95, which is raised to 0.
  helper.m_fYMin = std::max(0.0, low - low / 100);
  helper.m_fYMax = high;
}

}  // namespace

int32_t ControlDegreeSeed(float degree) {
  // NaN passes through clamp unchanged and cannot be converted to an integer, so it is dealt with
  // first.
  if (std::isnan(degree)) return 0;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // 63.7 becomes 63 and -2.9 becomes -2. The clamp is done in double, which holds both 32-bit
  // limits exactly, and must precede the cast, since casting a value outside the range is
  // undefined.
  return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(degree)), kLow, kHigh));
}

// ---------------------------------------------------------------- CZlkpdCtrl

int CZlkpdCtrl::NeedleValue(const tag_ZLKP_CBJG_JGCYD_STRUCT* record) {
  if (record == nullptr || record->m_wHead < 1 || record->m_wHead > 4) return 0;
  // The unsigned cast makes a negative degree usable as a seed: -1 becomes 4294967295, and modulo
  // 2147483647 that is 1.
  const uint32_t seed = static_cast<uint32_t>(ControlDegreeSeed(record->m_fValue[0])) % kPrime;
  // Each level has its own quarter of the scale: level L from (L - 1) × 25.
  const int low = (record->m_wHead - 1) * kLevelWidth;
  const int high = low + kLevelWidth;
  // A new generator with a fixed seed gives the same first number each time, so one record always
  // puts the needle in the same place and a refresh does not shift it.
  boost::random::hellekalek1995 generator(seed);
  const uint32_t x = generator();
  // Both ends of the range are possible, hence the + 1. For level 2 the range is 25 to 50, 26
  // values; a generated number of 100 gives 100 % 26 = 22 and a needle value of 47.
  return low + static_cast<int>(x % static_cast<uint32_t>(high - low + 1));
}

void CZlkpdCtrl::UpdateTitle() {
  CXStringT title(u"主力控盘度");
  // Without a cache for the selected stock the plain title set above stays.
  if (const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache()) {
    title.Format(u"%s主力控盘度", cache->GetStockName()->c_str());
  }
  SetTitle(title);
}

void CZlkpdCtrl::UpdateValue() { MoveTo(NeedleValue(SelectedRecord())); }

int CZlkpdCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CCircularMeterCtrl::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  UpdateTitle();
  SetBands(std::vector<Band>(std::begin(kControlBands), std::end(kControlBands)));
  SetUnitText(u"℃");
  UpdateValue();
  return 0;
}

void CZlkpdCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CCircularMeterCtrl::OnDestroy();
}

LRESULT CZlkpdCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg)) {
    // A new record can move the needle but not change the stock's name, so the title is left alone
    // here; a selection renews both.
    UpdateValue();
    InvalidateWindow();
    return 1;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    UpdateTitle();
    UpdateValue();
    InvalidateWindow();
    return 1;
  }
  return CCircularMeterCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the charts

void CZlkpdChartCtrl::Rebuild() {
  // There is nothing to remake before the window exists or after it is gone.
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  CProEssentialHelper helper;
  // Fill is virtual: this one path serves both charts, and a null record is passed on for each to
  // handle in its own way.
  Fill(SelectedRecord(), helper);
  RemakeChart(*this, helper);
}

void CZlkpdChartCtrl::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, 0);
}

int CZlkpdChartCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  const int result = CProEssentialCtrlBase::OnCreate(createStruct);
  if (result == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  // Called from OnCreate and not from a constructor, where the derived class's Fill could not yet
  // be reached.
  Rebuild();
  return result;
}

void CZlkpdChartCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CProEssentialCtrlBase::OnDestroy();
}

LRESULT CZlkpdChartCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg) || message == StockMessage(SMT_SelectStock)) {
    Rebuild();
    InvalidateWindow();
    return 1;
  }
  return CProEssentialCtrlBase::WindowProc(message, wParam, lParam);
}

void CPjjgCtrl::Fill(const tag_ZLKP_CBJG_JGCYD_STRUCT* record, CProEssentialHelper& helper) const {
  helper.m_strMainTitle = u"主力成本";
  helper.m_strYAxisLabel = u"价格";
  helper.m_strXAxisLabel = u"日期";
  helper.m_strProp3071 = u"||元";
  CSingleDataContainer series;
  series.m_strLabel = u"明细数据:";
  series.m_nProp3103 = 1;
  series.m_nProp2190 = static_cast<int>(0x8000C6C6);
  const char16_t* labels[] = {u"今日", u"20日", u"60日"};
  for (size_t i = 0; i < 3; ++i) {
    // Value 0 of the record is the control degree used by the gauge, so the three costs start at
    // index 1. Without a record the three labels stay, each with a point at 0.
    series.m_points.push_back({labels[i], record != nullptr ? record->m_fValue[i + 1] : 0.0f});
  }
  helper.m_subsets.push_back(std::move(series));
  // SetRange reads the helper's subsets, so the series must have been pushed before.
  SetRange(helper);
}

void CJgcybhtCtrl::Fill(const tag_ZLKP_CBJG_JGCYD_STRUCT* record, CProEssentialHelper& helper) const {
  helper.m_strMainTitle = u"机构参与度";
  helper.m_strYAxisLabel = u"百分比%";
  helper.m_strXAxisLabel = u"时间";
  helper.m_strProp3071 = u"||%";
  helper.m_bProp3215 = 1;
  CSingleDataContainer series;
  series.m_strLabel = u"明细数据:";
  series.m_nProp3103 = 22;
  series.m_nProp2190 = static_cast<int>(0xFFFFFF00);
  if (record != nullptr) {
    for (const tag_ZLK_ITEM_STRUCT& item : record->m_ItemVector) series.m_points.push_back({Label(item), item.m_fValue});
  } else {
    // Without a record the series holds twenty default points; with one it has exactly as many
    // points as the record has items.
    series.m_points.resize(20);
  }
  helper.m_subsets.push_back(std::move(series));
  SetRange(helper);
}

// ---------------------------------------------------------------- the dock frame

CZlkpdDockFrameWnd::~CZlkpdDockFrameWnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CZlkpdDockFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  InstallInfoPanes(m_paneManager, this, nullptr);
  CMyDockPlan plan;
  plan.AddPane(&m_paneManager, kMeterPane, xtpPaneDockTop, 0, u"主力控盘度", 0, 0.5, 0.5);
  // The cost chart beside the gauge, so that the page shows all it has.
  plan.AddPane(&m_paneManager, kCostPane, xtpPaneDockRight, kMeterPane, u"主力成本", 0, 0.5, 0.5);
  plan.AddPane(&m_paneManager, kParticipationPane, xtpPaneDockBottom, 0, u"机构参与度", 0, 1.0, 0.5);
  plan.Execute(CRect(0, 0, 800, 700));
  return 0;
}

void CZlkpdDockFrameWnd::OnPaneShown(CXTPDockingPane* pane) {
  switch (pane->GetID()) {
    case kMeterPane: CreateAndAttach(pane, m_meter, this, 99); break;
    case kCostPane: CreateAndAttach(pane, m_costChart, this, 98); break;
    case kParticipationPane: CreateAndAttach(pane, m_participationChart, this, 97); break;
    default: break;
  }
}

// ---------------------------------------------------------------- the page window

CGraphWndBase* CZlkpdGraphWnd::CreateObject() { return new CZlkpdGraphWnd; }

// The base receives a reference to m_frame before that member is constructed, so the base
// constructor may store it but must not use it.
CZlkpdGraphWnd::CZlkpdGraphWnd() : CInfoPageWnd(m_frame) {}

CZlkpdGraphWnd::~CZlkpdGraphWnd() {
  // Destroys the window while m_frame, whose windows lie inside it, is still a live member.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

bool CZlkpdGraphWnd::HasRecord(int stockId) const { return CZLKPD_MemoryDb::GetRecord(stockId) != nullptr; }

// Only sends the request. The answer reaches the gauge and the charts through the hub, not through
// this call.
void CZlkpdGraphWnd::AskRecord(int stockId) { CWirebridge::Ask_Zlkpd_Cbjg_Jgcyd(stockId); }

/*
 * Shows ranking boards of stocks: a pane window docks two title bars and four boards, and each
 * board draws its rows from a small fixed container. A market message reaches the pane window,
 * which refreshes the two boards concerned; each copies its ranking out of the real-time or speed
 * store into the container and repaints only if a row changed. Pane windows are made early as
 * objects, but their real windows are created when the docking manager is about to show the pane.
 * Filling reads shared records, so the real-time lock is taken first and the market lock inside
 * it.
 */
#include "app/quotes/homepage/HomePagePMWnd.h"

#include <algorithm>
#include <vector>

#include "guicommon/dialogkit/GdiPath.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/window/WinApp.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

IMPLEMENT_DYNAMIC(CHomePagePMWnd, CStockWndBase)

namespace {

// COLORREF values are laid out as 0xBBGGRR: 0x0000FF is pure red, and 0x9600C8 is red 200, green
// 0, blue 150.
constexpr COLORREF kRowText = 0xC0C0C0;
constexpr COLORREF kWatchListText = 0x9600C8;
constexpr COLORREF kSelectedFrame = 0x0000FF;
constexpr COLORREF kAmountText = 0x005278;

// Decides which store FillPagePMBoard reads: these four kinds come from the speed store, and
// FillZHPMRanking refuses them.
bool IsSpeedKind(int kind) {
  return kind == ZHPM_SH_ZHANGSU || kind == ZHPM_SH_DIESU || kind == ZHPM_SZ_ZHANGSU || kind == ZHPM_SZ_DIESU;
}

}  // namespace

// With the client area hidden, the panes share the whole host window; without captions or close
// buttons the user gets a fixed layout.
void InstallFixedPaneManager(CWnd* host, CStockDockingPaneManager& manager) {
  manager.InstallDockingPanes(host, true);
  manager.HideClient(true);
  manager.GetPaintManager()->m_bShowCaption = false;
  manager.SetDefaultPaneOptions(xtpPaneNoCloseable | xtpPaneNoCaption);
}

// ---------------------------------------------------------------- rows and container

void CPagePMRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int, const CRect& rect, bool,
                           bool selected) {
  DrawRankingRow(dc, container, rect, selected, HeiTi_16_8_Font);
}

CXStringT CPagePMRow::PriceText() const { return FloatPriceText(m_fNewPrice); }

// Used for measuring, so the kinds here have to match the ones DrawRankingRow draws. If a new kind
// is added in one place only, the column width no longer fits the figure.
CXStringT CPagePMRow::ValueText() const {
  switch (m_nValueKind) {
    case 0: return PercentPriceText(m_fValue);
    case 1: return AmountPriceText(m_fValue, 0);
    case 2: return FloatPriceText(m_fValue);
    default: return CXStringT();
  }
}

namespace {

// The widest text of the board's rows, in the figures' font.
int WidestText(CDC* dc, CSpecialListDataContainerBase* container, const CPagePMRow& self,
               CXStringT (CPagePMRow::*text)() const) {
  // Text extents depend on the selected font, so the figures' font is selected for measuring and
  // the caller's is put back before returning. Starting from the row itself gives a usable width
  // even without a container. Since the maximum runs over the whole board, its rows all arrive at
  // the same column edges.
  CFont* old = dc->SelectObject(&System_16_8_Font);
  int widest = dc->GetTextExtent((self.*text)()).cx;
  const int count = container != nullptr ? container->GetRowCount() : 0;
  for (int i = 0; i < count; ++i) {
    if (const auto* row = dynamic_cast<const CPagePMRow*>(container->GetRow(i))) {
      widest = std::max(widest, static_cast<int>(dc->GetTextExtent((row->*text)()).cx));
    }
  }
  dc->SelectObject(old);
  return widest;
}

constexpr int kColumnGap = 4;

}  // namespace

void CPagePMRow::DrawRankingRow(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect, bool selected,
                                CAutoFont& nameFont) {
  const int w = rect.Width();
  // The text colour, background mode and font are saved here and restored at the end, because the
  // same DC goes on to draw other things.
  const COLORREF oldText = dc->SetTextColor(kRowText);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&nameFont);
  if (selected) {
    CPen pen(PS_SOLID, 1, kSelectedFrame);
    CPen* oldPen = dc->SelectObject(&pen);
    // The null brush leaves the row's interior unpainted, so only the frame is drawn. The old pen
    // must be selected back before this block ends, since the local pen is destroyed there.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&rect);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
  if (CCustomChoiceMemoryDb::ExistStockID(m_nStockID)) dc->SetTextColor(kWatchListText);
  // The value sits right-aligned at the right edge and the price centred in the middle
  // quarter; a narrow board moves the price left, as far as the widest value and price of
  // the board need, and the name gives way (ending in an ellipsis) rather than run into them.
  const int valueRight = rect.right - 2;
  // Example with rect.left 0, width 240, widest value 60 and widest price 48: valueLeft is
  // min(160, 178) = 160, priceRight min(160, 156) = 156, priceLeft min(100, 108) = 100. A 48-wide
  // price centred in 100..156 starts at 104, so the name ends at 100, one gap before it.
  const int valueLeft = std::min<int>(rect.left + 8 * w / 12, valueRight - WidestText(dc, container, *this,
                                                                                       &CPagePMRow::ValueText));
  const int priceWidth = WidestText(dc, container, *this, &CPagePMRow::PriceText);
  const int priceRight = std::min<int>(rect.left + 8 * w / 12, valueLeft - kColumnGap);
  const int priceLeft = std::min<int>(rect.left + 5 * w / 12, priceRight - priceWidth);
  int nameRight = std::min<int>(rect.right - 2, (priceLeft + priceRight - priceWidth) / 2 - kColumnGap);
  // Too narrow for the name's first two characters: the price gives way to the name, and
  // a name with no room at all is left out rather than drawn over the figures.
  const bool priceShown = nameRight - rect.left >= dc->GetTextExtent(u"股票...").cx;
  // At width 120 with the same texts, valueLeft is 58, the price column 6..54, and the name would
  // end at 2. The price is then dropped and the name runs to 54.
  if (!priceShown) nameRight = valueLeft - kColumnGap;
  if (nameRight - rect.left >= dc->GetTextExtent(u"...").cx) {
    CRect name(rect.left, rect.top, nameRight, rect.bottom);
    // 36 is DT_SINGLELINE | DT_VCENTER; the ellipsis flag shortens a name that does not fit.
    dc->DrawText(m_strName, &name, 36 | DT_END_ELLIPSIS);
  }
  if (priceShown) {
    DrawFloatPrice(dc, CRect(priceLeft, rect.top, priceRight, rect.bottom), m_fNewPrice, m_fLastClose, 37,
                   System_16_8_Font);
  }
  const CRect value(valueLeft, rect.top, valueRight, rect.bottom);
  if (m_nValueKind == 0) {
    DrawPercentPrice(dc, value, m_fValue, 38, System_16_8_Font);
  } else if (m_nValueKind == 1) {
    DrawAmountPrice(dc, value, m_fValue, 0, kAmountText, 38, System_16_8_Font);
  } else if (m_nValueKind == 2) {
    DrawFloatPrice1(dc, value, m_fValue, m_fNewPrice, m_fLastClose, 38, System_16_8_Font);
  }
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

void CPagePMRow::OnDoubleClick(CSpecialListDataContainerBase*) {
  // Emptied slots carry the id -1, and a stock may be missing from the market store; a double
  // click on such a row selects nothing.
  if (!CMarketMemoryDb::ExistStockId(m_nStockID)) return;
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : 0, m_nStockID, true, true);
}

bool CPagePMContainer::SetRow(int index, const CPagePMRow& row) {
  if (index < 0 || index >= kRows) return false;
  CPagePMRow& slot = m_rows[static_cast<size_t>(index)];
  // Returns true only when something visible differs, which is what lets callers skip the repaint.
  // A field added to the row has to join both this comparison and the copies below, or its changes
  // go unnoticed or get lost.
  if (slot.m_nStockID == row.m_nStockID && slot.m_strName == row.m_strName && slot.m_fNewPrice == row.m_fNewPrice &&
      slot.m_fLastClose == row.m_fLastClose && slot.m_fValue == row.m_fValue && slot.m_nValueKind == row.m_nValueKind) {
    return false;
  }
  slot.m_nStockID = row.m_nStockID;
  slot.m_strName = row.m_strName;
  slot.m_fNewPrice = row.m_fNewPrice;
  slot.m_fLastClose = row.m_fLastClose;
  slot.m_fValue = row.m_fValue;
  slot.m_nValueKind = row.m_nValueKind;
  return true;
}

CSpecialListRowBase* CPagePMContainer::GetRow(int index) {
  if (index < 0 || index >= kRows) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// Answers only for a pane that is about to be shown, has no window attached yet and has an id in
// 1..count; in other cases the caller gets null and has nothing to create.
CXTPDockingPane* PaneAboutToShow(WPARAM code, LPARAM data, int count) {
  if (code != XTP_DPN_SHOWWINDOW) return nullptr;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  if (pane == nullptr || pane->GetChild() != nullptr) return nullptr;
  return pane->GetID() >= 1 && pane->GetID() <= count ? pane : nullptr;
}

int ZHPMValueKind(int kind) { return kind == ZHPM_AMOUNT ? 1 : 0; }

bool FillZHPMRanking(int kind, const std::function<void(int, const CPagePMRow&)>& setRow, bool topSix) {
  // A pointer to member picks the ranked figure once, so a single loop below serves each kind. It
  // is also the value handed to the row. A kind outside the switch returns false before setRow has
  // been called.
  float tag_REALTIME_STRUCT::*field = nullptr;
  switch (kind) {
    case ZHPM_SH_ZHANGFU:
    case ZHPM_SH_DIEFU:
    case ZHPM_SZ_ZHANGFU:
    case ZHPM_SZ_DIEFU: field = &tag_REALTIME_STRUCT::m_fZhangDieFu; break;
    case ZHPM_SH_ZHENFU:
    case ZHPM_SZ_ZHENFU: field = &tag_REALTIME_STRUCT::m_fZhenFu; break;
    case ZHPM_SH_HUANSHOU:
    case ZHPM_SZ_HUANSHOU: field = &tag_REALTIME_STRUCT::m_fHuanShouLv; break;
    case ZHPM_AMOUNT: field = &tag_REALTIME_STRUCT::m_fAmount; break;
    default: return false;  // the speed rankings are the speed store's
  }
  const int valueKind = ZHPMValueKind(kind);
  // The ranking is copied first (the store takes its own lock), then the records' fields
  // are read under the real-time store's lock.
  std::vector<CRealtimeMemoryDb::RecordPtr> ranking;
  if (topSix) {
    const CRealtimeMemoryDb::ZHPMArray six = CRealtimeMemoryDb::GetZHPMArray(static_cast<ZHPMPOSTYPE>(kind));
    ranking.assign(six.begin(), six.end());
  } else {
    const CRealtimeMemoryDb::ZHPMWndArray ten = CRealtimeMemoryDb::GetZHPMWndArray(static_cast<ZHPMPOSTYPE>(kind));
    ranking.assign(ten.begin(), ten.end());
  }
  // This lock stays held while setRow runs, so the callback should be short and must not try to
  // write to the real-time store.
  auto lock = CRealtimeMemoryDb::ReadLock();
  for (int i = 0; i < static_cast<int>(ranking.size()); ++i) {
    const tag_REALTIME_STRUCT* quote = ranking[static_cast<size_t>(i)];
    if (quote == nullptr) {
      // A shorter ranking leaves no stale stock behind in its slot.
      setRow(i, CPagePMRow(-1, CXStringT(), 0, 0, 0, valueKind));
      continue;
    }
    // The quote thread may rename the stock meanwhile: the name is copied under the market
    // store's lock.
    CXStringT name;
    if (quote->m_pMarket != nullptr) {
      // Taken inside the real-time lock and released before setRow. FillPagePMBoard nests the two
      // in the same order; code that took them the other way round could deadlock with a writer
      // waiting.
      auto nameLock = CMarketMemoryDb::ReadLock();
      name = quote->m_pMarket->StockName;
    }
    setRow(i, CPagePMRow(quote->m_StockID, name, quote->m_fNewPrice, quote->m_fLastClose, quote->*field, valueKind));
  }
  return true;
}

// ---------------------------------------------------------------- one board

CPagePMSpecialList::~CPagePMSpecialList() {
  // Destroying the window here, while the object is still a CPagePMSpecialList, lets WM_DESTROY
  // reach this class's OnDestroy. From a base destructor the virtual call would no longer get
  // there, and the message registration would remain.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CPagePMSpecialList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CHomePageSpecialListBase::OnCreate(createStruct) == -1) return -1;
  m_bNeverShowScrollBar = true;
  // The container has to be set before Refresh, which returns at once without one. Filling it now
  // gives the board its rows without waiting for the next market message.
  SetDataContainer(std::make_shared<CPagePMContainer>());
  Refresh();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CPagePMSpecialList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  LeaveRegistry();
  CSpecialListCtrl::OnDestroy();
}

LRESULT CPagePMSpecialList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    Refresh();
    // The rows may be the same, but a stock's colour follows the watch list.
    if (m_hWnd != 0 && ::IsWindow(m_hWnd)) InvalidateRect(&m_rcRows, FALSE);
    return 1;
  }
  return CHomePageSpecialListBase::WindowProc(message, wParam, lParam);
}

bool FillPagePMBoard(int kind, CPagePMContainer& container) {
  // Outside trading hours the same answers come every few seconds: only a change repaints.
  bool changed = false;
  // The rankings are copied first (each store takes its own lock), then the records'
  // fields are read under the real-time store's lock.
  if (IsSpeedKind(kind)) {
    const CSortZhangsuMemoryDb::ZSPMArray ranking = CSortZhangsuMemoryDb::GetZSPMArray(static_cast<ZHPMPOSTYPE>(kind));
    auto lock = CRealtimeMemoryDb::ReadLock();
    // Indexes the ranking up to kRows without a size check, so the speed store's array must hold
    // at least that many entries.
    for (int i = 0; i < CPagePMContainer::kRows; ++i) {
      const tag_DUV_SORT_DATA_STRUCT& entry = ranking[static_cast<size_t>(i)];
      const tag_REALTIME_STRUCT* quote = entry.m_pRealTime;
      if (quote != nullptr && quote->m_pMarket != nullptr) {
        CXStringT name;
        {
          auto nameLock = CMarketMemoryDb::ReadLock();
          name = quote->m_pMarket->StockName;
        }
        // SetRow is called on the right of |=, which does not short-circuit: later slots are still
        // written after the first change is found. The figure shown is the store's sort value, as
        // a percentage (kind 0).
        changed |= container.SetRow(i, CPagePMRow(quote->m_StockID, name, quote->m_fNewPrice, quote->m_fLastClose,
                                                  entry.m_fSortValue, 0));
      } else {
        // An emptied slot keeps its value kind.
        auto* slot = static_cast<CPagePMRow*>(container.GetRow(i));
        changed |= container.SetRow(i, CPagePMRow(-1, CXStringT(), 0, 0, 0, slot->m_nValueKind));
      }
    }
  } else {
    // A ranking longer than the board does no harm, as SetRow turns away indexes from kRows up.
    FillZHPMRanking(kind, [&container, &changed](int i, const CPagePMRow& row) { changed |= container.SetRow(i, row); });
  }
  return changed;
}

void CPagePMSpecialList::Refresh() {
  auto* container = dynamic_cast<CPagePMContainer*>(m_spContainer.get());
  if (container == nullptr) return;
  // The fill comes first in the condition, so the rows are updated even while there is no window;
  // only the repaint needs one.
  if (FillPagePMBoard(m_nKind, *container) && m_hWnd != 0 && ::IsWindow(m_hWnd)) InvalidateRect(&m_rcRows, FALSE);
}

// ---------------------------------------------------------------- title bar

CHomePagePMTitleBar::~CHomePagePMTitleBar() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CHomePagePMTitleBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CIntelligenceBar::OnCreate(createStruct) == -1) return -1;
  m_helper.m_nLeftX = 2;
  m_helper.m_nLeftSpacing = 1;
  m_helper.m_nLeftButtonWidth = 90;
  m_helper.m_nLeftButtonHeight = 18;
  auto* button = new CDFCFStyleButton();
  m_helper.m_spLeftButtons->push_back(button);
  button->SetButtonFont(u"宋体", false, 6, 12);
  button->Create(m_strTitle, this, 99);
  // In 0xBBGGRR order this is equal red and green with no blue, a dark yellow.
  button->m_crNormalText = 0x00C0C0;
  button->m_crText = 0x00C0C0;
  button->m_bAutoWidth = false;
  button->Invalidate();
  return 0;
}

void CHomePagePMTitleBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(0, 0, 0));
}

// ---------------------------------------------------------------- the pane

CHomePagePMWnd::CHomePagePMWnd(int kind3, int kind4, int kind5, int kind6)
    : m_panes{{{1, 0.5, 0.01, xtpPaneDockLeft, 0, u"涨幅排名标题栏", 0},
               {2, 0.5, 0.01, xtpPaneDockRight, 1, u"涨速排名标题栏", 0},
               {3, 0.5, 0.5, xtpPaneDockBottom, 1, u"涨幅排名升序", kind3},
               {4, 0.5, 0.5, xtpPaneDockBottom, 2, u"涨速排名升序", kind4},
               {5, 0.5, 0.5, xtpPaneDockBottom, 3, u"涨幅排名降序", kind5},
               {6, 0.5, 0.5, xtpPaneDockBottom, 4, u"涨速排名降序", kind6}}} {
  // The third pane's kind alone decides both titles: 0 gives the 沪 captions, any other value the 深
  // ones. The four kinds passed in should therefore belong to one market.
  const bool shanghai = kind3 == 0;
  m_paneWnds[0] = std::make_shared<CHomePagePMTitleBar>(shanghai ? u"沪A涨跌" : u"深A涨跌");
  m_paneWnds[1] = std::make_shared<CHomePagePMTitleBar>(shanghai ? u"沪五分钟涨跌" : u"深五分钟涨跌");
  // Slot i belongs to pane id i + 1, which GetTitleBar, GetBoard and the docking notification rely
  // on; the pane table has to stay in id order. Only the objects are made here, their windows come
  // later.
  for (size_t i = 2; i < m_paneWnds.size(); ++i) m_paneWnds[i] = std::make_shared<CPagePMSpecialList>(m_panes[i].kind);
  m_bDefaultPaint = true;
  m_bRepositionBarsOnSize = true;
}

CHomePagePMWnd::~CHomePagePMWnd() {
  // The window goes first, while the pane windows and the manager it uses still exist; then the
  // pane windows are released, and the manager last.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  for (auto& wnd : m_paneWnds) wnd.reset();
  m_spManager.reset();
}

CHomePagePMTitleBar* CHomePagePMWnd::GetTitleBar(int paneId) const {
  if (paneId < 1 || paneId > 2) return nullptr;
  return dynamic_cast<CHomePagePMTitleBar*>(m_paneWnds[static_cast<size_t>(paneId - 1)].get());
}

CPagePMSpecialList* CHomePagePMWnd::GetBoard(int paneId) const {
  if (paneId < 3 || paneId > 6) return nullptr;
  return dynamic_cast<CPagePMSpecialList*>(m_paneWnds[static_cast<size_t>(paneId - 1)].get());
}

int CHomePagePMWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_spManager = std::make_shared<CStockDockingPaneManager>();
  InstallFixedPaneManager(this, *m_spManager);
  CMyDockPlan plan;
  // The table gives two columns: board 3 docks below title 1 and board 5 below board 3, while 4
  // and 6 do the same under title 2. Each neighbour has a smaller id than the pane that names it,
  // so it is already in the plan when it is referred to.
  for (const PaneEntry& entry : m_panes) {
    const bool title = entry.paneId <= 2;
    plan.AddPane(m_spManager.get(), entry.paneId, entry.direction, entry.neighbourId, entry.caption, 0,
                 entry.widthRatio, entry.heightRatio, 0, title ? 20 : 0, title ? 10000 : 0, title ? 20 : 0);
  }
  plan.Execute(CRect(0, 0, 800, 700));
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateZSPM);
  return 0;
}

void CHomePagePMWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // WM_SIZE can arrive before OnCreate has made the manager, hence the test.
  if (m_spManager) m_spManager->RecalcLayout();
}

void CHomePagePMWnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateZSPM);
  CStockWndBase::OnDestroy();
}

LRESULT CHomePagePMWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  // Quotes refresh panes 3 and 5, the speed ranking panes 4 and 6. A speed kind given to pane 3 or
  // 5 would be redrawn on quote messages instead of when its own ranking arrives, so the
  // constructor's kind order matters.
  if (message == StockMessage(SMT_UpdateRealTime)) {
    RefreshBoards(3, 5);
    return 1;
  }
  if (message == StockMessage(SMT_UpdateZSPM)) {
    RefreshBoards(4, 6);
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

void CHomePagePMWnd::RefreshBoards(int first, int second) {
  for (int paneId : {first, second}) {
    CPagePMSpecialList* board = GetBoard(paneId);
    // A board whose pane has not been shown has no window yet and is skipped; it fills itself in
    // its OnCreate.
    if (board != nullptr && board->m_hWnd != 0 && ::IsWindow(board->m_hWnd)) board->Refresh();
  }
}

LRESULT CHomePagePMWnd::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  if (code != XTP_DPN_SHOWWINDOW) return 1;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  // A pane that already has a child needs nothing, so repeated show notifications do not create a
  // second window.
  if (pane == nullptr || pane->GetChild() != nullptr) return 1;
  const int n = pane->GetID();
  if (n < 1 || n > static_cast<int>(m_paneWnds.size())) return 1;
  std::shared_ptr<CStockWndBase>& slot = m_paneWnds[static_cast<size_t>(n - 1)];
  if (!slot) slot = std::make_shared<CPagePMSpecialList>(m_panes[static_cast<size_t>(n - 1)].kind);
  if (slot->m_hWnd != 0 && ::IsWindow(slot->m_hWnd)) return 1;
  // Title bars and boards are both created through CStockWndBase's Create, named explicitly so
  // that no override is chosen. The control id is the pane id plus 98, so pane 3 uses slot 2 and
  // gets id 101. The pane receives the window only once creation has succeeded.
  if (slot->CStockWndBase::Create(this, static_cast<UINT>(n + 98)) && slot->m_hWnd != 0) pane->Attach(slot.get());
  return 1;
}

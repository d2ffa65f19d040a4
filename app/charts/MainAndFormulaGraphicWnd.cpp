#include "app/charts/MainAndFormulaGraphicWnd.h"

#include <algorithm>
#include <set>
#include <vector>

#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaLimitManagerMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/template/StockTemplateMemoryDb.h"

IMPLEMENT_DYNAMIC(CMain_And_Formula_GraphicWnd, CGraphWndBase)

namespace {
constexpr int kShortCutFirstCount = 1175;  // 1175 .. 1183: one to nine windows
constexpr int kShortCutLastCount = 1183;
constexpr int kShortCutClosePane = 1184;
constexpr int kShortCutAddFormula = 1185;
constexpr DWORD kNewPaneOptions = 36;  // not floatable, not dockable by dragging
const CRect kNewPaneRect(0, 0, 800, 140);
const CRect kDefaultSite(0, 0, 800, 700);
constexpr const char16_t* kTooManyWindows = u"已经存在9个窗口，不允许再增加新的窗口";
// A column command from a button of one of the column's own windows: wParam the command,
// lParam its value.
constexpr UINT kOwnStackCommand = WM_APP + 1;

KLINE_MODE NowMode() { return CDataCacheEngine::GetNowKMode(); }

int ShownFormula(const CKLineAndFormulaWndBase* wnd) {
  return wnd != nullptr && wnd->m_pGrapher != nullptr ? wnd->m_pGrapher->formulaId : -1;
}
}  // namespace

CMain_And_Formula_GraphicWnd::CMain_And_Formula_GraphicWnd() {
  // The panes cover the window: nothing of its own to paint or erase.
  m_bDefaultPaint = true;
  m_bDefaultEraseBkgnd = true;
  m_bRepositionBarsOnSize = true;
}

CMain_And_Formula_GraphicWnd::~CMain_And_Formula_GraphicWnd() {
  // Destroyed here, while the handlers of this class still run (the arrangement is saved).
  if (m_hWnd != 0) DestroyWindow();
  for (size_t k = 0; k < m_formulaWnds.size(); ++k) ReleaseSlot(k);
}

void CMain_And_Formula_GraphicWnd::ReleaseSlot(size_t slot) {
  std::shared_ptr<CKLineAndFormulaWndBase> wnd = std::move(m_formulaWnds[slot]);
  m_formulaWnds[slot].reset();
  // Its own destruction runs while the object is whole (it leaves the indicator focus list).
  if (wnd && wnd.use_count() == 1 && wnd->m_hWnd != 0) wnd->DestroyWindow();
}

CGraphWndBase* CMain_And_Formula_GraphicWnd::CreateObject() { return new CMain_And_Formula_GraphicWnd(); }

bool CMain_And_Formula_GraphicWnd::PostToOwnStack(CWnd* from, int command, LPARAM value) {
  for (CWnd* wnd = from != nullptr ? from->GetParent() : nullptr; wnd != nullptr; wnd = wnd->GetParent()) {
    if (auto* stack = dynamic_cast<CMain_And_Formula_GraphicWnd*>(wnd)) {
      // Posted: closing a pane destroys the window whose button asked for it.
      return ::PostMessage(stack->m_hWnd, kOwnStackCommand, static_cast<WPARAM>(command), value) != FALSE;
    }
  }
  return false;
}

void CMain_And_Formula_GraphicWnd::OnDraw(CDC*) {}

int CMain_And_Formula_GraphicWnd::GetWindowCount() const {
  return static_cast<int>(m_paneManager.GetPaneList().size());
}

CKLineAndFormulaWndBase* CMain_And_Formula_GraphicWnd::GetFormulaWnd(int paneId) const {
  if (paneId < kFirstFormulaPaneId || paneId > kLastFormulaPaneId) return nullptr;
  return m_formulaWnds[static_cast<size_t>(paneId - kFirstFormulaPaneId)].get();
}

int CMain_And_Formula_GraphicWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  m_paneManager.InstallDockingPanes(this, true);
  m_paneManager.HideClient(true);
  m_paneManager.GetPaintManager()->m_bShowCaption = false;
  m_paneManager.SetAlphaDockingContext(false);

  const int index = CStockTemplateMemoryDb::GetDefaultLayoutArrayIndex(m_nPageID);
  const CXStringT xml = CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(m_nPageID, index);
  // A stored arrangement that cannot be built would leave the column empty for good: the
  // default arrangement takes its place.
  if (!xml.empty() && m_paneManager.LoadLayoutFromXml(xml) && m_paneManager.FindPane(kMainPaneId) != nullptr) {
    RepositionControlBars();
  } else {
    ApplyDefaultArrangement();
  }
  CRelayhub::RegisterMsg(m_hWnd, SMT_ShortCut);
  return 0;
}

void CMain_And_Formula_GraphicWnd::ApplyDefaultArrangement() {
  CMyDockPlan plan;
  plan.Commit();
  plan.AddPane(&m_paneManager, kMainPaneId, xtpPaneDockTop, 0, u"无标题", 0, 1.0, 0.8);
  plan.Execute(kDefaultSite);
  SetWindowCount(m_nDefaultWndCount);
}

void CMain_And_Formula_GraphicWnd::OnDestroy() {
  SaveLayout();
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_ShortCut);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  CGraphWndBase::OnDestroy();
}

void CMain_And_Formula_GraphicWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

LRESULT CMain_And_Formula_GraphicWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  if (message == StockMessage(SMT_ShortCut)) {
    OnShortCut(wParam, lParam);
    return 1;
  }
  if (message == kOwnStackCommand) {
    RunCommand(static_cast<int>(wParam), lParam);
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

LRESULT CMain_And_Formula_GraphicWnd::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  if (code != XTP_DPN_SHOWWINDOW) return 0;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  if (pane != nullptr && pane->GetChild() == nullptr) MakePaneWindow(pane);
  return 1;
}

void CMain_And_Formula_GraphicWnd::MakePaneWindow(CXTPDockingPane* pane) {
  const int id = pane->GetID();
  if (id == kMainPaneId) {
    // A refused main chart is not asked for again at every layout (each refusal shows its
    // message box).
    if (m_bMainRefused) return;
    if (m_mainGraphicWnd.m_hWnd == 0 && !m_mainGraphicWnd.Create(this, m_nPageID, kMainPaneId)) {
      m_bMainRefused = true;
      return;
    }
    pane->Attach(&m_mainGraphicWnd);
    return;
  }
  if (id < kFirstFormulaPaneId || id > kLastFormulaPaneId) return;

  std::shared_ptr<CKLineAndFormulaWndBase> wnd;
  if (id == kFirstFormulaPaneId) {
    wnd = std::make_shared<CFormulaGraphicWndWithFormulaBar>();
  } else {
    wnd = std::make_shared<CFormulaGraphicWnd>();
  }
  const size_t index = static_cast<size_t>(id - kFirstFormulaPaneId);
  ReleaseSlot(index);
  auto& slot = m_formulaWnds[index];
  slot = wnd;
  if (!wnd->Create(this, m_nPageID, static_cast<UINT>(id))) {
    slot.reset();
    return;
  }
  CRelayhub::SetViceFormulaFocus(static_cast<KLINE_MODE>(GetPageKLineMode()), wnd->m_hWnd);
  if (CFormulaLibraryMemoryDb::IsJsfxFormula(m_nPendingFormulaId)) {
    ApplyPendingFormula();
  } else {
    ChooseDefaultFormula(wnd.get());
  }
  // The formula commands above ran other windows' handlers: attach what the slot still holds.
  if (slot == wnd) pane->Attach(wnd.get());
}

void CMain_And_Formula_GraphicWnd::ApplyPendingFormula() {
  if (CFormulaLibraryMemoryDb::IsJsfxFormula(m_nPendingFormulaId)) {
    CRelayhub::KeyInputViceFormulaChange(NowMode(), m_nPendingFormulaId);
  }
  m_nPendingFormulaId = -1;
}

void CMain_And_Formula_GraphicWnd::ChooseDefaultFormula(CKLineAndFormulaWndBase* wnd) {
  const int current = ShownFormula(wnd);
  std::set<int> shown;
  for (const CXTPDockingPane* pane : m_paneManager.GetPaneList()) {
    const int id = pane->GetID();
    if (id == kMainPaneId || pane->GetChild() == nullptr) continue;
    const CKLineAndFormulaWndBase* other = GetFormulaWnd(id);
    if (other != nullptr && other != wnd) shown.insert(ShownFormula(other));
  }
  if (current != -1 && shown.count(current) == 0) return;

  std::vector<int> classics;
  CFormulaLimitManagerMemoryDb::GetDynamicFormulaWndDefaultSwitchClassicFormulaIDVector(classics);
  for (int id : classics) {
    if (id != current && shown.count(id) == 0) {
      CRelayhub::KeyInputViceFormulaChange(NowMode(), id);
      return;
    }
  }
}

void CMain_And_Formula_GraphicWnd::SaveLayout() {
  const int n = GetWindowCount();
  if (n < 1) return;
  const CXStringT xml = m_paneManager.SaveLayoutToXml();
  CStockTemplateMemoryDb::SetDefaultLayoutArrayIndex(m_nPageID, n - 1);
  CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(m_nPageID, n - 1, xml);
}

int CMain_And_Formula_GraphicWnd::LowestFreeFormulaPaneId() const {
  for (int id = kFirstFormulaPaneId; id <= kLastFormulaPaneId; ++id) {
    if (m_paneManager.FindPane(id) == nullptr) return id;
  }
  return 0;
}

void CMain_And_Formula_GraphicWnd::RemovePane(CXTPDockingPane* pane) {
  const int id = pane->GetID();
  pane->Detach();
  m_paneManager.DestroyPane(pane);
  // The window goes with its pane: left alive and hidden, it would keep the indicator focus
  // and swallow the formulas typed for the visible windows.
  if (id >= kFirstFormulaPaneId && id <= kLastFormulaPaneId) ReleaseSlot(static_cast<size_t>(id - kFirstFormulaPaneId));
}

void CMain_And_Formula_GraphicWnd::SetWindowCount(int n) {
  n = std::clamp(n, 1, kMaxWindowCount);
  const int before = GetWindowCount();
  if (n < before) {
    SaveLayout();
    std::vector<CXTPDockingPane*> formulaPanes;
    for (CXTPDockingPane* pane : m_paneManager.GetPaneList()) {
      if (pane->GetID() != kMainPaneId) formulaPanes.push_back(pane);
    }
    while (static_cast<int>(formulaPanes.size()) > n - 1) {
      CXTPDockingPane* last = formulaPanes.back();
      formulaPanes.pop_back();
      RemovePane(last);
    }
  } else if (n > before) {
    SaveLayout();
    for (int i = 0; i < n - before; ++i) {
      // Panes closed out of order leave gaps: a new pane takes the lowest free id, never the
      // id of a pane that still exists.
      const int id = LowestFreeFormulaPaneId();
      if (id == 0) break;
      CXTPDockingPane* pane =
          m_paneManager.CreatePane(id, kNewPaneRect, xtpPaneDockBottom, m_paneManager.FindPane(kMainPaneId));
      if (pane != nullptr) pane->SetOptions(kNewPaneOptions);
    }
  }
  SaveLayout();
}

void CMain_And_Formula_GraphicWnd::OnShortCut(WPARAM command, LPARAM value) {
  if (GetPageKLineMode() != static_cast<int>(CDataCacheEngine::GetNowKMode())) return;
  // Every page's column hears the broadcast; the one the user sees acts on it.
  const CTemplatePageManagerFrame* page = GetTemplatePageManagerFrame();
  if (page == nullptr || !page->m_bActivePage) return;
  RunCommand(static_cast<int>(command), value);
}

void CMain_And_Formula_GraphicWnd::RunCommand(int cmd, LPARAM value) {
  if (cmd < kShortCutFirstCount || cmd > kShortCutAddFormula) return;
  if (cmd <= kShortCutLastCount) {
    SetWindowCount(cmd - (kShortCutFirstCount - 1));
  } else if (cmd == kShortCutClosePane) {
    if (CXTPDockingPane* pane = m_paneManager.FindPane(static_cast<int>(value))) {
      RemovePane(pane);
      SaveLayout();
    }
  } else if (GetWindowCount() < kMaxWindowCount) {
    m_nPendingFormulaId = static_cast<int>(value);
    SetWindowCount(GetWindowCount() + 1);
  } else {
    ::MessageBox(0, kTooManyWindows, CVersionControler::GetAppName().c_str(), MB_OK);
  }
}

/*
 * Turns the formula library into a row of buttons and refills that row when the library reports a
 * change. The owner's chart mode and two flags choose the formulas, and Rebuild already reads them
 * during creation. Each formula button carries its formula id as control id, so the check mark
 * survives a rebuild as a plain number while the button objects are replaced. Between rebuilds,
 * OnButtonCommand and FollowFormulaCommand just move the check mark among the existing buttons.
 */
#include "app/charts/SelectFormulaBar.h"

#include <memory>

#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

constexpr UINT kMoreButtonId = 300;
const CXStringT kButtonFace = u"宋体";
const CSize kButtonFont(6, 12);

// A formula button: the strip's gradient face while it rests, its own face colour while
// hovered, pressed or checked, so that the checked indicator stands out.
class CFormulaSelectButton : public CStockRegular_3d_Gradient_Button {
 public:
  void OnDrawBackground(CDC* dc, const CRect& rect) override {
    // The current face colour tells the state, so the resting colour must differ from the hover,
    // pressed and checked ones: here 0x242424 against 0x240000.
    if (m_crFace == m_crNormalFace) {
      CStockRegular_3d_Gradient_Button::OnDrawBackground(dc, rect);
    } else {
      dc->FillSolidRect(rect, m_crFace);
    }
  }
};

}  // namespace

CSelectFormulaBar::CSelectFormulaBar() = default;

CSelectFormulaBar::~CSelectFormulaBar() = default;

int CSelectFormulaBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CIntelligenceBar::OnCreate(createStruct) == -1) return -1;
  m_helper.m_nLeftSpacing = 1;
  m_helper.m_nMoreHeight = 16;
  m_helper.SetMoreButton(kMoreButtonId, u">>", kButtonFace, kButtonFont);
  // The helper's spacing, extra height and ">>" button are set first, because Rebuild ends by
  // laying out the buttons.
  Rebuild();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  return 0;
}

void CSelectFormulaBar::OnDestroy() {
  // Unregisters while m_hWnd still names this window.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  CIntelligenceBar::OnDestroy();
}

LRESULT CSelectFormulaBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateFormulaChanged)) {
    Rebuild();
    return 0;
  }
  return CIntelligenceBar::WindowProc(message, wParam, lParam);
}

void CSelectFormulaBar::Rebuild() {
  // Read before ClearButtons, which drops the buttons that hold the check mark.
  const int checked = CIntelligenceBarHelper::GetCheckedButtonId(m_helper.m_spLeftButtons);
  m_helper.ClearButtons();

  FormulaPtrVector formulas;
  const KLINE_TYPE kType = CDataCacheEngine::GetKType(static_cast<KLINE_MODE>(m_nKLineMode));
  if (m_bViceFormula) {
    CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(kType, formulas);
  } else {
    CFormulaLibraryMemoryDb::GetUserfulMainJsfxFormula(kType, formulas);
  }

  // The title: a caption only, it reacts to nothing.
  auto title = std::make_unique<CStockRegular_3d_Gradient_Button>();
  m_helper.InitGradientButton(*title, 0, m_bViceFormula ? u"  附图指标  " : u"  主图指标  ", kButtonFace,
                              kButtonFont);
  title->m_crGradientTop = 0x305050;
  title->m_crGradientBottom = 0x303030;
  title->SetToggleOnClick(false);
  title->m_bEnabled = false;
  title->m_crText = title->m_crDisabledText;
  title->UpdateSize();
  m_helper.m_spLeftButtons->push_back(title.release());

  for (FormulaRecordPtr formula : formulas) {
    const bool explains = formula->_Machine.ExplainOutputCount > 0;
    // One kind is listed at a time: with m_bExplainFormula false a formula with 2 explanation
    // outputs is skipped, with it true one with 0 is.
    if (explains != m_bExplainFormula) continue;
    auto button = std::make_unique<CFormulaSelectButton>();
    m_helper.InitGradientButton(*button, static_cast<UINT>(formula->_Id), u"   " + formula->_Name + u"   ",
                                kButtonFace, kButtonFont);
    button->m_crNormalFace = 0x242424;
    button->m_crPressedFace = button->m_crHoverFace = 0x240000;
    button->SetCheckedFaceColor(0x240000);
    button->m_crHoverText = 0xFFFF00;
    button->SetCheckedTextColor(0x00FFFF);
    // Formula buttons share one fixed width whatever the length of the name; it has to be set
    // before UpdateSize.
    button->m_bAutoWidth = false;
    button->m_nWidth = m_helper.m_nLeftButtonWidth;
    button->UpdateSize();
    m_helper.m_spLeftButtons->push_back(button.release());
  }

  CIntelligenceBarHelper::CheckButtonInSet(m_helper.m_spLeftButtons, static_cast<UINT>(checked));
  m_helper.LayoutLeftToRight();
  m_helper.LayoutRightToLeft();
}

void CSelectFormulaBar::OnButtonCommand(WPARAM wParam) {
  const UINT id = LOWORD(wParam);
  // The clicked button stays as its own toggle left it, so clicking the checked one leaves none
  // checked.
  CIntelligenceBarHelper::UncheckButtonsExcept(m_helper.m_spLeftButtons, id);
  CIntelligenceBarHelper::UncheckButtonsExcept(m_helper.m_spRightButtons, id);
  if (m_bViceFormula && CIntelligenceBarHelper::GetCheckedButtonId(m_helper.m_spLeftButtons) == static_cast<int>(id)) {
    CIntelligenceBarHelper::CheckButtonInSet(m_helper.m_spLeftButtons, id);
  }
}

void CSelectFormulaBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(client.left, client.top);
  dc->LineTo(client.right, client.top);
  // The local pen must leave the DC before its destructor runs.
  dc->SelectObject(old);
}

void CSelectFormulaBar::FollowFormulaCommand(int id, int shownId) {
  // With button 5 checked, command 7 and shownId 7, button 7 gets checked; if 7 is checked
  // already, nothing changes.
  if (CIntelligenceBarHelper::GetCheckedButtonId(m_helper.m_spLeftButtons) != shownId) {
    CIntelligenceBarHelper::CheckButtonInSet(m_helper.m_spLeftButtons, static_cast<UINT>(id));
  }
}

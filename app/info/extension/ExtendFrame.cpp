/*
 * Stacks a chart column, a command bar and a panel area in one page window, and swaps the panel
 * when a bar button is pressed. The frame's OnCommand acts on the window side of a command,
 * showing the panel or folding the area, while the bar's OnButtonCommand checks the button and
 * stores the choice. The bar, the report window and the frame meet in the system setting record,
 * keyed by chart mode. At creation the mode must be set first, then the bar made, then the report
 * window, because the bar puts a valid panel id into the record and the report window reads it.
 */
#include "app/info/extension/ExtendFrame.h"

#include <algorithm>
#include <typeindex>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/StockDC.h"
#include "app/info/extension/ExtendGgybList.h"
#include "app/info/extension/ExtendNxzgWnd.h"
#include "app/info/extension/ExtendSdfxInduceList.h"
#include "app/info/extension/ExtendYjdqList.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "store/setting/SystemSetting.h"

namespace {

// Layout and size handling can run before a child window is made or after it is gone, so callers
// test with this before they move one.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

// What each panel command makes: its class and its child-window id.
struct PanelMaker {
  int id;
  UINT childId;
  std::type_index type;
  std::shared_ptr<CStockWndBase> (*make)();
};

template <class T>
std::shared_ptr<CStockWndBase> Make() {
  return std::make_shared<T>();
}

// The table is the only link from a command id to a panel class; ids such as the collapse command
// yield null. A new panel needs a row here as well as an entry in kExtendPanels, since a button
// without a row would have its command ignored by the bar and the frame.
const PanelMaker* FindMaker(int id) {
  static const PanelMaker makers[] = {
      {kExtendPanelNxzg, 196, typeid(CExtend_THS_NxzgWnd), &Make<CExtend_THS_NxzgWnd>},
      {kExtendPanelGgyb, 197, typeid(CExtend_THS_GgybList), &Make<CExtend_THS_GgybList>},
      {kExtendPanelSdfx, 198, typeid(CExtend_UPCHINA_SdfxInduceList), &Make<CExtend_UPCHINA_SdfxInduceList>},
      {kExtendPanelYjdq, 199, typeid(CExtendYjdqList), &Make<CExtendYjdqList>},
  };
  for (const PanelMaker& maker : makers) {
    if (maker.id == id) return &maker;
  }
  return nullptr;
}

bool IsPanelId(int id) { return FindMaker(id) != nullptr; }

// A COLORREF with red in the low byte, so this is a dark red; the gradient colours below are ARGB
// with red above blue.
constexpr COLORREF kCheckedLine = 0x020A83;

void Line(CDC* dc, COLORREF color, int x1, int y1, int x2, int y2) {
  CStockPenDC pen(dc->GetSafeHdc(), color);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

}  // namespace

bool IsExtendAreaExpanded(int mode) {
  const tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  return mode == KLINE_MODE_FST ? setting.m_bExtendWndFst : setting.m_bExtendWndKLine;
}

void SetExtendAreaExpanded(int mode, bool expanded) {
  // Bound by reference, so the assignment changes the shared record itself and not a copy.
  tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  (mode == KLINE_MODE_FST ? setting.m_bExtendWndFst : setting.m_bExtendWndKLine) = expanded;
}

// ---------------------------------------------------------------- buttons

CMain_And_Formula_GraphicWnd_TitleButton::CMain_And_Formula_GraphicWnd_TitleButton() {
  m_crNormalText = 0xC6C6C6;
  m_crPressedText = 0xFFFFFF;
  m_crHoverText = 0x00FFFF;
  m_crCheckedText = 0xFFFFFF;
  // The current colour is a field apart from the state colours, so it must be set again once the
  // normal colour has changed.
  m_crText = m_crNormalText;
  m_bAutoWidth = false;
  m_bAutoHeight = false;
  m_bTrackMouseLeave = true;
  m_bTrackMouseHover = true;
}

void CMain_And_Formula_GraphicWnd_TitleButton::OnDrawBackground(CDC* dc, const CRect& rect) {
  CGdiPath face;
  face.MakeRectangle(ToRectF(rect));
  if (m_bChecked) {
    FillPathWithLinearGradient(dc, face, ToRectF(rect), 0xFFAA2902, 0xFFE23701, Gdiplus::LinearGradientModeVertical);
  } else {
    FillPathWithLinearGradient(dc, face, ToRectF(rect), 0xFF282828, 0xFF141414, Gdiplus::LinearGradientModeVertical);
  }
}

void CMain_And_Formula_GraphicWnd_TitleButton::OnDrawFrame(CDC* dc, const CRect& rect) {
  // The line ends at rect.bottom because LineTo does not draw its end point, whereas the right
  // line needs right - 1 to fall inside the button.
  Line(dc, m_bChecked ? kCheckedLine : 0x323232, rect.left, rect.top, rect.left, rect.bottom);
  Line(dc, m_bChecked ? kCheckedLine : 0x141414, rect.right - 1, rect.top, rect.right - 1, rect.bottom);
  if (m_bChecked) Line(dc, kCheckedLine, rect.left, rect.top, rect.right, rect.top);
}

CMain_And_Formula_GraphicWnd_UpDownButton::CMain_And_Formula_GraphicWnd_UpDownButton() {
  m_bRoundFrame = false;
  m_bSeparator = false;
  m_bAutoWidth = false;
  m_bAutoHeight = false;
  m_crNormalText = 0xFFFFFF;
  m_crPressedText = 0xC6C6C6;
  m_crHoverText = 0x00FFFF;
  m_crCheckedText = 0xC6C6C6;
  m_crText = m_crNormalText;
  m_crFace = m_crNormalFace = m_crPressedFace = m_crHoverFace = m_crCheckedFace = 0;
}

void CMain_And_Formula_GraphicWnd_UpDownButton::OnDrawText(CDC* dc, const CRect& rect) {
  // The caption is derived from the check state at each paint, so it follows the state however
  // that was set, and the caption given to Create does not last.
  m_strCaption = m_bChecked ? u"展开" : u"收起";
  CRect text = rect;
  text.right = m_rcArrow.left + 4;
  CStockButtonBase::OnDrawText(dc, text);
  const float x0 = static_cast<float>(m_rcArrow.left);
  const float y0 = static_cast<float>(m_rcArrow.top);
  CGdiPath arrow;
  for (const float dy : {0.0f, 4.0f}) {
    // The two passes draw the same arrow 4 pixels apart: checked, 8 by 4 boxes at 4 and 8 below
    // the arrow area's top; otherwise 6 by 3 boxes at 5 and 9.
    const RectF box = m_bChecked ? RectF(x0, y0 + 4 + dy, 8, 4) : RectF(x0, y0 + 5 + dy, 6, 3);
    FillPathSolid(dc, arrow.MakeArrow(box, m_bChecked ? 3 : 4), 0xFFFFFFFF, true);
  }
}

// ---------------------------------------------------------------- the command bar

CMain_And_Formula_GraphicWnd_Extend_CommandBar::CMain_And_Formula_GraphicWnd_Extend_CommandBar() {
  m_helper.m_nRightButtonWidth = 50;
  m_helper.m_nLeftSpacing = 1;
}

int CMain_And_Formula_GraphicWnd_Extend_CommandBar::GetValidDefaultPanelId() const {
  // The stored number may be one that no panel has, so it is tested against the table before use;
  // the fallback is 1024, the first entry.
  const int stored = CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(m_nKMode));
  return IsPanelId(stored) ? stored : kExtendPanels[0].id;
}

int CMain_And_Formula_GraphicWnd_Extend_CommandBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CIntelligenceBar::OnCreate(createStruct) == -1) return -1;
  // Writing the checked id back repairs the record before BuildButtons reads it to check a button
  // and before the report window reads it to choose its first panel.
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(m_nKMode),
                                                                          GetValidDefaultPanelId());
  // Panel buttons that do not fit a narrow frame are offered in the menu of ">>".
  m_helper.m_nMoreHeight = 16;
  m_helper.SetMoreButton(kMoreButtonId, u">>", u"宋体", CSize(6, 12));
  BuildButtons();
  return 0;
}

void CMain_And_Formula_GraphicWnd_Extend_CommandBar::BuildButtons() {
  for (const ExtendPanelEntry& entry : kExtendPanels) {
    auto* button = new CMain_And_Formula_GraphicWnd_TitleButton;
    m_helper.m_spLeftButtons->push_back(button);
    // The control id is the panel's command id, so one number serves for the click, the table
    // lookup and the stored choice.
    button->Create(entry.caption, this, static_cast<UINT>(entry.id));
    button->SetButtonFont(u"宋体", false, 6, 12);
    button->SetToggleOnClick(true);
  }
  // This has to follow the loop, as the button to check must already be in the set.
  CIntelligenceBarHelper::CheckButtonInSet(m_helper.m_spLeftButtons,
                                           static_cast<UINT>(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(
                                               static_cast<KLINE_MODE>(m_nKMode))));
  auto* collapse = new CMain_And_Formula_GraphicWnd_UpDownButton;
  m_helper.m_spRightButtons->push_back(collapse);
  collapse->Create(u"收起", this, kExtendCollapseId);
  collapse->SetButtonFont(u"宋体", false, 6, 12);
  collapse->SetToggleOnClick(true);
}

void CMain_And_Formula_GraphicWnd_Extend_CommandBar::OnButtonCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  // The collapse command and the ">>" button stop here, so only ids with a panel reach the record.
  if (!IsPanelId(id)) return;
  CIntelligenceBarHelper::CheckButtonInSet(m_helper.m_spLeftButtons, static_cast<UINT>(id));
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(m_nKMode), id);
}

void CMain_And_Formula_GraphicWnd_Extend_CommandBar::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CStockPenDC pen(dc->GetSafeHdc(), UITEMPLATE_PAGE_SPLITTER_COLOR);
  // With the null brush Rectangle draws just the border and leaves the inside of the bar as it
  // was.
  CGdiObject* brush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(&client);
  dc->SelectObject(brush);
}

// ---------------------------------------------------------------- the report window

CMain_And_Formula_GraphicWnd_Extend_ReportWnd::CMain_And_Formula_GraphicWnd_Extend_ReportWnd() {
  m_bDefaultPaint = true;
  m_bDefaultEraseBkgnd = true;
}

CMain_And_Formula_GraphicWnd_Extend_ReportWnd::~CMain_And_Formula_GraphicWnd_Extend_ReportWnd() {
  // The window is destroyed here and not left to a base destructor, because by then OnDestroy
  // would no longer reach this class's override and m_spPanel would already be gone.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CMain_And_Formula_GraphicWnd_Extend_ReportWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  ShowPanel(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(m_nKMode)));
  return 0;
}

void CMain_And_Formula_GraphicWnd_Extend_ReportWnd::ShowPanel(int id) {
  const PanelMaker* maker = FindMaker(id);
  if (maker != nullptr && m_spPanel && Live(m_spPanel.get())) {
    const CStockWndBase& panel = *m_spPanel;
    // Taken through a reference, typeid gives the panel's real class, so a repeated command keeps
    // the panel and its state and just refits it. A panel whose window is gone fails the test
    // above and is made anew.
    if (std::type_index(typeid(panel)) == maker->type) {
      FitPanel();
      return;
    }
  }
  // The previous panel's window goes with its object.
  m_spPanel.reset();
  // Cleared before the table result is tested, so an unknown id leaves no panel and the id -1.
  m_nPanelId = -1;
  if (maker == nullptr) return;
  m_spPanel = maker->make();
  m_nPanelId = id;
  // If creation fails the object stays in m_spPanel without a window: FitPanel then does nothing,
  // and the next ShowPanel replaces it.
  if (m_spPanel->CStockWndBase::Create(this, maker->childId)) m_spPanel->ShowWindow(SW_SHOW);
  FitPanel();
}

void CMain_And_Formula_GraphicWnd_Extend_ReportWnd::FitPanel() {
  if (!m_spPanel || !Live(m_spPanel.get()) || !Live(this)) return;
  CRect client;
  GetClientRect(&client);
  m_spPanel->MoveWindow(0, 0, client.Width(), client.Height(), TRUE);
}

void CMain_And_Formula_GraphicWnd_Extend_ReportWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  FitPanel();
}

void CMain_And_Formula_GraphicWnd_Extend_ReportWnd::OnDestroy() {
  // WM_DESTROY reaches a parent before its children are destroyed, so the panel is released while
  // its parent window still exists.
  m_spPanel.reset();
  m_nPanelId = -1;
  CStockWndBase::OnDestroy();
}

// ---------------------------------------------------------------- the frame

CMain_And_Formula_GraphicWnd_Extend_Frame::CMain_And_Formula_GraphicWnd_Extend_Frame() {
  m_bDefaultPaint = true;
  m_bDefaultEraseBkgnd = true;
}

CMain_And_Formula_GraphicWnd_Extend_Frame::~CMain_And_Formula_GraphicWnd_Extend_Frame() {
  // Destroying the window in this body means that the three child members still exist while it
  // goes down.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

CGraphWndBase* CMain_And_Formula_GraphicWnd_Extend_Frame::CreateObject() {
  return new CMain_And_Formula_GraphicWnd_Extend_Frame;
}

int CMain_And_Formula_GraphicWnd_Extend_Frame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  if (m_chartStack.Create(this, m_nPageID, kChartStackId)) m_chartStack.ShowWindow(SW_SHOW);

  const int mode = GetPageKLineMode();
  // Both children read the mode in their own OnCreate, so it must be in place before either Create
  // call.
  m_commandBar.m_nKMode = mode;
  m_reportWnd.m_nKMode = mode;
  m_commandBar.Create(this, kCommandBarId);
  if (m_reportWnd.Create(this, kReportWndId)) m_reportWnd.ShowWindow(SW_SHOW);

  // The record keeps "expanded" while the frame and the button keep "collapsed", hence the
  // inversion: a checked button means a closed area.
  m_bCollapsed = !IsExtendAreaExpanded(mode);
  if (CStockButtonBase* collapse = m_commandBar.m_helper.FindButton(kExtendCollapseId)) collapse->SetCheck(m_bCollapsed);
  m_commandBar.m_helper.LayoutLeftToRight();
  m_commandBar.m_helper.LayoutRightToLeft();
  return 0;
}

void CMain_And_Formula_GraphicWnd_Extend_Frame::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  RecalcLayout();
}

void CMain_And_Formula_GraphicWnd_Extend_Frame::RecalcLayout() {
  if (!Live(this)) return;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const int h = client.Height();
  const int q = h / 4;
  const auto place = [](CWnd& wnd, int x, int y, int width, int height) {
    // A size message can come while the frame is still making its children; those without a window
    // are passed over.
    if (Live(&wnd)) wnd.MoveWindow(x, y, width, height, TRUE);
  };
  if (m_bCollapsed) {
    place(m_chartStack, 0, 0, w, h - 20);
    place(m_commandBar, 0, h - 20, w, 20);
    // The panel gets no height but is neither hidden nor destroyed, so expanding brings back the
    // same one.
    place(m_reportWnd, 0, 0, w, 0);
  } else {
    // The heights add up to the frame: h = 403 gives q = 100, so the charts get 303, the bar 20
    // and the panel 80. What the division drops goes to the charts.
    place(m_chartStack, 0, 0, w, h - q);
    place(m_commandBar, 0, h - q, w, 20);
    place(m_reportWnd, 0, h - q + 20, w, std::max(0, q - 20));  // nothing shows in a frame under 80 pixels
  }
}

BOOL CMain_And_Formula_GraphicWnd_Extend_Frame::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (IsPanelId(id)) {
    // A panel command leaves the collapsed state alone: in a closed area the panel changes unseen
    // and appears on expanding.
    m_reportWnd.ShowPanel(id);
    return TRUE;
  }
  if (id == kExtendCollapseId) {
    m_bCollapsed = !m_bCollapsed;
    const int mode = GetPageKLineMode();
    SetExtendAreaExpanded(mode, !IsExtendAreaExpanded(mode));
    // Folding does not change the frame's own size, so no size message would trigger the new
    // layout.
    RecalcLayout();
    return TRUE;
  }
  return CGraphWndBase::OnCommand(wParam, lParam);
}

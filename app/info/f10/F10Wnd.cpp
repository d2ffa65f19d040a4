/*
 * Shows one of sixteen texts about the selected stock and keeps them up to date. Messages reach
 * WindowProc: a selection leads to Refresh, which reads the table and asks the driver, and an
 * arriving record goes to OnF10Arrived, which replaces the texts if it is for the shown stock.
 * Both end in ShowSection, as does a click in the bar, so the bar's current index alone decides
 * which text is seen. SetActive gates the loading, and m_shown.StockID links a request to its
 * answer.
 */
#include "app/info/f10/F10Wnd.h"

#include <exception>
#include <iterator>
#include <utility>

#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/f10/StockDbF10.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "app/shell/base/TemplatePageFrame.h"

namespace {

// The position is the section number: it also picks the text in m_shown.Texts and is added to
// kF10FirstButtonId for the button's id.
constexpr const char16_t* kCaptions[kF10SectionButtons] = {
    u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素", u"公司报道", u"行业分析",
    u"公司大事", u"港澳分析", u"经营分析", u"主力追踪", u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};

constexpr int kButtonsPerRow = 8;
constexpr COLORREF kTextColor = RGB(255, 255, 0);

std::map<int, unsigned long>& AskOnceMap() {
  // Made at first use and shared by all windows of this kind, so a second window does not ask
  // again for the same stock.
  static std::map<int, unsigned long> asked;
  return asked;
}

// Asks the driver for a stock's record once per run, with the stamp of the stored copy.
void AskOnce(int stockId, unsigned long stamp) {
  // emplace leaves an existing entry alone, so a later call with another stamp neither asks nor
  // changes the stored one, until ForgetAskedStocks clears the map.
  if (!AskOnceMap().emplace(stockId, stamp).second) return;
  CStockDriverInterFace::AskF10(stockId, static_cast<uint32_t>(stamp));
}

}  // namespace

const char16_t* F10ButtonCaption(int section) {
  // A number out of range gives an empty string, not null, so the result can be used without a
  // test.
  return section >= 0 && section < kF10SectionButtons ? kCaptions[section] : u"";
}

// ---------------------------------------------------------------- CF10Button

CF10Button::CF10Button() {
  m_bTrackMouseHover = true;
  m_bTrackMouseLeave = true;
  m_bToggleOnClick = true;
  SetButtonFont(u"宋体", false, 10, 18);
  m_crNormalText = RGB(255, 255, 255);
  m_crPressedText = RGB(255, 0, 0);
  m_crHoverText = RGB(255, 0, 255);
  m_crCheckedText = RGB(255, 255, 0);
  m_crNormalFace = RGB(48, 48, 48);
  m_crText = m_crNormalText;
  m_crFace = m_crNormalFace;
  m_bChecked = false;
}

void CF10Button::OnDrawBackground(CDC* dc, const CRect& rect) {
  CPen pen(PS_SOLID, 0, RGB(255, 0, 0));
  // Checked wins over hover: the current section's button does not change its fill under the
  // mouse.
  CBrush brush(m_bChecked ? RGB(64, 64, 64) : m_bHover ? RGB(128, 64, 64) : RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CRect client;
  GetClientRect(&client);
  dc->Rectangle(&client);
  // The old objects go back before pen and brush are destroyed at the end of the method, as GDI
  // objects must not be deleted while selected.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  (void)rect;
}

// ---------------------------------------------------------------- CF10CommandBar

CF10CommandBar::~CF10CommandBar() {
  // Done while the buttons still exist; m_buttons is released only after this body, when their
  // windows have gone with the bar's.
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CF10CommandBar::Create(CWnd* parent) {
  if (!CStockWndBase::Create(parent, kBarId)) return FALSE;
  for (int i = 0; i < kF10SectionButtons; ++i) {
    auto button = std::make_unique<CF10Button>();
    // When a button is left out, the ones after it move up a place but keep their ids, so a click
    // still opens the right section.
    if (!button->Create(kCaptions[i], this, kF10FirstButtonId + static_cast<UINT>(i))) continue;
    m_buttons.push_back(std::move(button));
  }
  Layout();
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CF10CommandBar::Layout() {
  if (m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  // Rounded down: a bar 805 wide gets buttons of 100 and 5 free pixels at the right.
  const int width = client.Width() / kButtonsPerRow;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    CF10Button& button = *m_buttons[i];
    CRect own;
    button.GetClientRect(&own);
    const int column = static_cast<int>(i) % kButtonsPerRow;
    const int y = static_cast<int>(i) < kButtonsPerRow ? 0 : kRowHeight;
    button.MoveWindow(width * column, y, width, own.Height(), TRUE);
  }
}

void CF10CommandBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  Layout();
}

BOOL CF10CommandBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Ids 10000 to 10015 belong to the buttons; 10002, for example, is section 2, 财务分析. Anything
  // else goes to the base class.
  if (id < kF10FirstButtonId || id >= kF10FirstButtonId + kF10SectionButtons) {
    return CStockWndBase::OnCommand(wParam, lParam);
  }
  // The clicked button keeps whatever look its own click gave it.
  for (const std::unique_ptr<CF10Button>& button : m_buttons) {
    if (static_cast<UINT>(button->GetDlgCtrlID()) != id) button->SetCheck(false);
  }
  // Must be set before ShowSection, which reads it back through GetCurrentIndex.
  m_nCurrentIndex = static_cast<int>(id - kF10FirstButtonId);
  if (auto* owner = dynamic_cast<CF10Wnd*>(CWnd::FromHandle(::GetParent(m_hWnd)))) owner->ShowSection();
  return TRUE;
}

// ---------------------------------------------------------------- CF10Wnd

CF10Wnd::CF10Wnd() { m_shown.StockID = -1; }

CF10Wnd::~CF10Wnd() {
  if (m_hWnd != 0) DestroyWindow();
}

CGraphWndBase* CF10Wnd::CreateObject() { return new CF10Wnd; }

const std::map<int, unsigned long>& CF10Wnd::AskedStocks() { return AskOnceMap(); }

void CF10Wnd::ForgetAskedStocks() { AskOnceMap().clear(); }

int CF10Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  m_bar.Create(this);
  if (m_text.m_hWnd == 0) {
    m_text.bOwnScrollBars = true;
    // 新宋体, 8 wide and 16 high, normal weight.
    m_text.fontText.DeleteObject();
    m_text.fontText.m_LogFont = CAutoFont(u"新宋体", 16, 8, false).m_LogFont;
    m_text.fontText.CreateFontIndirect(&m_text.fontText.m_LogFont);
    // Made without a size; OnSize gives it the area below the bar.
    m_text.Create(CRect(0, 0, 0, 0), this, kTextId);
    m_text.crText = kTextColor;
    m_text.crTextBack = RGB(0, 0, 0);
    m_text.bHighlightCurrentLine = false;
    m_text.bShowLineNumbers = false;
    m_text.bShowLineEndMarks = false;
    m_text.Layout();
    m_text.bReadOnly = true;
  }
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateF10);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateF10PageActived);
  // A window its page makes after the page became the active one heard neither notice.
  const CTemplatePageManagerFrame* frame = GetTemplatePageManagerFrame();
  if (frame != nullptr && frame->m_bActivePage) OnTemplatePageActive();
  return 1;
}

void CF10Wnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // The handles are tested because a size message can come before OnCreate has made the children.
  if (m_bar.m_hWnd != 0) m_bar.MoveWindow(0, 0, cx, kBarHeight, TRUE);
  if (m_text.m_hWnd != 0) m_text.MoveWindow(0, kBarHeight, cx, cy - kBarHeight, TRUE);
}

void CF10Wnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateF10);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateF10PageActived);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // A window that goes while its page is in front must not leave the hooks quiet for good.
  if (m_bInNoHookArea) CRelayhub::LeaveDonHookArea(m_hWnd);
  m_bInNoHookArea = false;
  CGraphWndBase::OnDestroy();
}

LRESULT CF10Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_SelectStock)) {
    Refresh();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateF10)) {
    // The pointer belongs to the sender, so the record is used only within this call.
    OnF10Arrived(reinterpret_cast<const TAG_F10_STRUCT*>(wParam));
    return 1;
  }
  if (message == StockMessage(SMT_UpdateF10PageActived)) {
    SetActive(wParam == 1);
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

void CF10Wnd::OnTemplatePageActive() {
  const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(m_nPageID);
  // This only switches on; switching off comes with the SMT_UpdateF10PageActived notice.
  if (page != nullptr && page->_IsF10Page) SetActive(true);
}

void CF10Wnd::SetActive(bool active) {
  // The same activation can be reported twice, by the notice and by OnTemplatePageActive. Dropping
  // repeats keeps each entry into the no-hook area paired with one leave.
  if (active == m_bActive) return;
  // Set before Refresh, which returns at once while the window is inactive.
  m_bActive = active;
  if (active) {
    Refresh();
    CRelayhub::EnterDonHookArea(m_hWnd);
    m_bInNoHookArea = true;
  } else {
    CRelayhub::LeaveDonHookArea(m_hWnd);
    m_bInNoHookArea = false;
  }
}

void CF10Wnd::Refresh() {
  if (!m_bActive) return;
  unsigned long stamp = 0;
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  // An empty first text also counts as not loaded, so a stock that had no record is looked up
  // again at the next Refresh.
  if (stockId != m_shown.StockID || m_shown.Texts[0].empty()) {
    // A stock without a readable record shows nothing: the texts of the stock shown before
    // must not stay behind under the new one.
    tag_F10_DETAIL_STRUCT record;
    record.StockID = stockId;
    bool read = false;
    try {
      read = CStockDbF10::GetF10DetailRecord(stockId, stamp, record);
    } catch (const std::exception& error) {  // the table's failure
      GetAppLog().Printf(u"F10 资料读取失败：%S\r\n", error.what());
    }
    m_shown = std::move(record);
    // Set again whatever the read left there: even after a failure m_shown must name the selected
    // stock, or OnF10Arrived would drop the driver's answer.
    m_shown.StockID = stockId;
    if (read) {
      ShowSection();
    } else {
      ClearText();
    }
  }
  // Comes after the read, which supplies the stamp, and also runs when the read failed, so fresh
  // texts can still arrive.
  AskOnce(m_shown.StockID, stamp);
}

void CF10Wnd::ShowSection() {
  const int section = m_bar.GetCurrentIndex();
  if (section < 0 || section >= kF10TextCount || m_text.m_hWnd == 0) return;
  m_text.SendMessage(CSimpleEditCtrl::WM_SIMPLEEDIT_SETTEXT, reinterpret_cast<WPARAM>(&m_shown.Texts[section]));
  // A new text opens at its beginning, not where the last one was scrolled to.
  m_text.SetCaretPosition(0, 0);
  m_text.EnsureCaretVisible(true);
}

void CF10Wnd::ClearText() {
  if (m_text.m_hWnd != 0) m_text.SendMessage(CSimpleEditCtrl::WM_SIMPLEEDIT_CLEAR);
}

void CF10Wnd::OnF10Arrived(const TAG_F10_STRUCT* record) {
  // Activity is not tested: a record for the shown stock is taken over even while the page is in
  // the background.
  if (record == nullptr || record->StockID != m_shown.StockID) return;
  // The sender keeps its record: a copy of the packed body is unpacked.
  TAG_F10_STRUCT copy;
  copy.StockID = record->StockID;
  std::copy(std::begin(record->LzmaProps), std::end(record->LzmaProps), copy.LzmaProps);
  copy.Body.Assign(record->Body.Data(), record->Body.Size());
  copy.UnpackedLength = record->UnpackedLength;
  copy.UpdateStamp = record->UpdateStamp;
  tag_F10_DETAIL_STRUCT detail;
  // Unpacked into a separate object, so a body that cannot be unpacked leaves m_shown as it was
  // and only empties the control.
  if (!UnpackF10Detail(copy, detail)) {
    ClearText();
    return;
  }
  m_shown = std::move(detail);
  ShowSection();
}

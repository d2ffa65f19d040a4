/*
 * A pop-up box that matches typed text against shortcut commands, formulas and stocks, and
 * broadcasts the row the user chooses. The wizard window creates the caption strip, the text box
 * and the list, and gives the text box a pointer to the list; a text change refills the list and
 * focuses its first row. The wizard looks at the text box's keys before they are dispatched,
 * passing the movement keys to the list and turning Enter into a choice. Drawing and choosing both
 * index m_items by row number, so the virtual row count must equal its size. Hook flags are held
 * by a locker from creation until Enter or destruction.
 */
#include "app/shell/wizard/KeyInputWnd.h"

#include <algorithm>

#include "app/quotes/lists/StockListView.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"

namespace {

// COLORREF holds red in its lowest byte, so 0x0000FF is red, 0xFF0000 is blue, and 0xCC6633 is red
// 51, green 102, blue 204.
constexpr COLORREF kSelectedBack = 0x000050;
constexpr COLORREF kSelectedText = 0xFFFFFF;
constexpr COLORREF kRowBack = 0xFFFFFF;
constexpr COLORREF kNumberText = 0x0000FF;
constexpr COLORREF kCodeText = 0xFF0000;
constexpr int kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int kShownCodeLength = 6;  // a stock code without its market letters

constexpr const char16_t* kCaptionText = u"  键\r\n盘\r\n精\r\n灵  ";
constexpr COLORREF kCaptionTop = 0xCC6633;
constexpr int kCaptionWidth = 20;
constexpr int kEditHeight = 20;

// The frame whose page the user looks at now; null when no page is open (the main window
// itself is then the active frame) or there is no main window.
CFrameWnd* ActivePageFrame() {
  auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (main == nullptr) return nullptr;
  CFrameWnd* active = main->GetActiveFrame();
  return active != main ? active : nullptr;
}

// Whether a window of the page `pages` shows follows the selected stock: one inside it,
// besides the page itself, that listens for the selection.
bool ShownPageFollowsSelectedStock(const CTemplateManagerFrame& pages) {
  // The page id in the settings is tried first; when no window belongs to it, the active pane
  // names the page instead.
  const CTemplatePageManagerFrame* page = pages.FindPageWindow(CStockSystemSettingMemoryDb::GetCurPageID());
  if (page == nullptr && pages.GetPaneManager().GetActivePane() != nullptr) {
    page = pages.FindPageWindow(pages.GetPaneManager().GetActivePane()->GetID());
  }
  if (page == nullptr || page->m_hWnd == 0) return false;
  for (const HWND wnd : CRelayhub::GetMsgWnds(SMT_SelectStock)) {
    // The climb starts at the parent, so a registration of the page window itself does not count,
    // and it ends at a window without a parent.
    for (HWND up = ::GetParent(wnd); up != 0; up = ::GetParent(up)) {
      if (up == page->m_hWnd) return true;
    }
  }
  return false;
}

LOGFONT SongTi12() {
  LOGFONT font{};
  font.lfHeight = 12;
  font.lfWidth = 6;
  font.lfWeight = 400;
  const std::u16string_view face = u"宋体";
  // The structure was zeroed above, so the two copied characters are already followed by a
  // terminator.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

}  // namespace

// ---------------------------------------------------------------- paint manager

CStock_KeyInput_ReportCtrlPaintManager::CStock_KeyInput_ReportCtrlPaintManager() {
  m_clrControlBack = kRowBack;
  m_clrWindowText = kCodeText;
  m_clrHighlight = kSelectedBack;
  m_clrHighlightText = kSelectedText;
  m_clrSelectedRow = kSelectedBack;
  m_clrSelectedRowText = kSelectedText;
  // With no text for an empty list, a search without matches shows a blank area.
  m_strNoItems.clear();
  SetTextFont(SongTi12());
  SetHeaderHeight(0);
}

void CStock_KeyInput_ReportCtrlPaintManager::RefreshMetrics() {
  CXTPReportPaintManager::RefreshMetrics();
  // Set again after the base call, so that a height worked out there does not bring the header
  // back.
  SetHeaderHeight(0);  // the list shows no header
}

// ---------------------------------------------------------------- list

void CStock_KeyInput_ReportCtrl::CVirtualRecord::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* args,
                                                               XTP_REPORTRECORDITEM_METRICS* metrics) {
  auto* list = dynamic_cast<CStock_KeyInput_ReportCtrl*>(args->pControl);
  // One virtual record serves all rows, so the row index selects the item. The range test matters
  // because FillKeyInputList empties m_items before it sets the new row count; a row asked for in
  // between keeps its default look.
  const int row = args->pRow != nullptr ? args->pRow->GetIndex() : -1;
  if (list == nullptr || row < 0 || row >= static_cast<int>(list->m_items.size()) || args->pColumn == nullptr) return;
  const tag_KEYINPUT_ITEM_STRUCT& item = list->m_items[static_cast<size_t>(row)];
  metrics->clrBackground = kRowBack;
  switch (args->pColumn->GetItemIndex()) {
    case 0:
      metrics->strText.Format(u"%d", row + 1);
      metrics->clrForeground = kNumberText;
      break;
    case 1:
      // Only the display is cut: 600000SH shows as 600000 while the item keeps the full code.
      // Formula names stand in this column too and are cut the same way.
      metrics->strText = item.code.Left(kShownCodeLength);
      metrics->clrForeground = kCodeText;
      break;
    default:
      metrics->strText = item.name;
      metrics->clrForeground = kCodeText;
      break;
  }
}

int CStock_KeyInput_ReportCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPReportControl::OnCreate(createStruct) == -1) return -1;
  SetPaintManager(new CStock_KeyInput_ReportCtrlPaintManager);
  CRect client;
  GetClientRect(&client);
  const struct {
    const char16_t* caption;
    // The name column takes what the other two leave, but at least 100: a client width of 300
    // gives 180, and a width of 200 gives 100 instead of 80.
    int width;
  } columns[] = {{u"序号", 20}, {u"代码", 100}, {u"名称", std::max(100, client.Width() - 120)}};
  for (int i = 0; i < 3; ++i) {
    // The index i is the column's item index, by which GetItemMetrics decides what to draw, so the
    // order of this table and the cases there must agree.
    CXTPReportColumn* column = AddColumn(new CXTPReportColumn(i, columns[i].caption, columns[i].width));
    column->SetAlignment(kCellFormat);
    column->SetHeaderAlignment(kCellFormat);
  }
  GetReportHeader()->SetAutoColumnSizing(FALSE);
  // The first argument selects vertical or horizontal lines, hence one call for each.
  SetGridStyle(TRUE, xtpReportGridNoLines);
  SetGridStyle(FALSE, xtpReportGridNoLines);
  AdjustLayout();
  return 0;
}

void CStock_KeyInput_ReportCtrl::OnClose() {
  m_items.clear();
  SetVirtualMode(new CVirtualRecord, 0);
  CXTPReportControl::OnClose();
}

void CStock_KeyInput_ReportCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  CXTPReportControl::OnLButtonDblClk(flags, point);
  ApplyKeyInputChoice();
}

// Rebuilds m_items in row order: shortcut commands, then formulas when a K-line frame is active,
// then stocks. The order matters because the text box focuses the first row, which Enter then
// takes unless the user moves. Without an open page the list is left empty.
void CStock_KeyInput_ReportCtrl::FillKeyInputList(const CXStringT& input) {
  m_items.clear();
  CFrameWnd* active = ActivePageFrame();
  if (active == nullptr) {
    SetVirtualMode(new CVirtualRecord, 0);
    return;
  }
  // Drawing stays off while the rows change and must be turned on again below; the early return
  // above comes before this point for that reason.
  SendMessage(WM_SETREDRAW, FALSE);
  CXStringT text = input;
  text.Trim();
  if (!text.empty()) {
    for (const tag_KEYINPUT_ITEM_STRUCT& row : KeyInputShortcutCommandArray()) {
      // A match anywhere in the code counts, so typing 1 finds a code 61 as well as 10.
      if (row.code.find(text) != CXStringT::npos) m_items.push_back(row);
    }
    if (dynamic_cast<CStockKLineChildFrame*>(active) != nullptr) {
      // The lookup gets its own copy, so the stock search further down starts from the trimmed
      // input whatever happens to this one.
      CXStringT search = text;
      FormulaPtrVector formulas;
      CFormulaLibraryMemoryDb::GetFormulaVectorFromInput(search, formulas);
      for (const tag_STOCK_FORMULALIBRARY_STRUCT* formula : formulas) {
        if (formula == nullptr) continue;
        // The formula's name goes into the code column and its description into the name column.
        // Kind 1 and the vice flag later decide which message ApplyKeyInputChoice sends.
        m_items.push_back({formula->_Id, formula->_Name, formula->_Description, 1, formula->_IsVice});
      }
    }
  }
  // This search also runs for empty input, unlike the two above.
  CXStringT search = text;
  std::vector<tag_STOCK_KEY_INPUT_STRUCT> stocks;
  CMarketMemoryDb::GetStockVectorFromInput(search, stocks);
  {
    // The quote driver may write the stock list meanwhile: the matches' texts are copied
    // under the store's lock.
    const auto lock = CMarketMemoryDb::ReadLock();
    for (const tag_STOCK_KEY_INPUT_STRUCT& stock : stocks) {
      if (stock.Code == nullptr || stock.Name == nullptr) continue;
      m_items.push_back({stock.StockID, *stock.Code, *stock.Name, 0, false});
    }
  }
  SetVirtualMode(new CVirtualRecord, static_cast<int>(m_items.size()));
  SendMessage(WM_SETREDRAW, TRUE);
  RedrawControl();
}

// Acts on the first selected row only. False means that there was no usable row and nothing was
// sent; true means that a message went out, not that anyone answered it.
bool CStock_KeyInput_ReportCtrl::ApplyKeyInputChoice() {
  CXTPReportSelectedRows* selected = GetSelectedRows();
  if (selected == nullptr || selected->GetCount() == 0 || selected->GetAt(0) == nullptr) return false;
  const int index = selected->GetAt(0)->GetIndex();
  if (index < 0 || index >= static_cast<int>(m_items.size())) return false;
  // A copy: what follows may fill the list again.
  const tag_KEYINPUT_ITEM_STRUCT item = m_items[static_cast<size_t>(index)];
  CWnd* main = AfxGetMainWnd();
  if (item.kind == 0 && CMarketMemoryDb::ExistStockId(item.id)) {
    // The page is judged before the selection is broadcast, since the receivers may change what is
    // shown.
    CFrameWnd* active = ActivePageFrame();
    const bool fromStockList =
        active != nullptr && dynamic_cast<CStockListView*>(active->GetActiveView()) != nullptr;
    // A page none of whose windows follows the selected stock (the watch list, the
    // rankings, the boards ...) would stay as it is and show nothing of the chosen stock:
    // its chart page opens, as from a quote list. A chart or data page (F10, the money
    // flow ...) stays and shows the stock.
    const auto* pages = dynamic_cast<const CTemplateManagerFrame*>(active);
    // For an active frame that is no template manager, pages is null and this stays false, so only
    // the stock list test can cause a page switch.
    const bool fromOtherPage = pages != nullptr && !ShownPageFollowsSelectedStock(*pages);
    CRecallStockMemoryDb::AddRecallStock(item.id, false);
    // The stock is selected before the page switch, so the page that opens comes up after the new
    // selection has gone out.
    CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : 0, item.id, true, false);
    if (fromStockList || fromOtherPage) CRelayhub::SwitchToFstPage();
  } else if (item.kind == 1) {
    // The K-line mode is read at the moment of choosing, not when the list was filled.
    const KLINE_MODE mode = CDataCacheEngine::GetNowKMode();
    if (item.viceFormula) {
      CRelayhub::KeyInputViceFormulaChange(mode, item.id);
    } else {
      CRelayhub::KeyInputMainFormulaChange(mode, item.id);
    }
  } else {
    // A shortcut command, or a stock that has left the stock list (no command answers it).
    CRelayhub::ShortCut(item.id, -1, false);
  }
  return true;
}

// ---------------------------------------------------------------- text box

BOOL CStock_KeyInput_Edit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The list window is tested as well as the pointer because the wizard creates the text box
  // first, and a change notice could arrive before the list exists.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && m_pList != nullptr && m_pList->m_hWnd != 0) {
    CXStringT text;
    GetWindowText(text);
    m_pList->FillKeyInputList(text);
    // Focusing the first row lets Enter work without an arrow key. With no matches there is no row
    // 0 to ask for.
    if (m_pList->GetRows()->GetCount() > 0) m_pList->SetFocusedRow(m_pList->GetRows()->GetAt(0));
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- caption strip

void CStock_KeyInput_Caption::OnDrawText(CDC* dc, const CRect& rect) {
  std::vector<CXStringT> lines;
  // Splits at CR LF: for "A\r\nB" the first break is at 1, the next start is 3, and the search
  // then finds nothing and ends the loop. Empty text still gives one empty line.
  for (size_t start = 0;;) {
    const size_t end = m_strText.find(u"\r\n", start);
    lines.emplace_back(m_strText.substr(start, end == CXStringT::npos ? CXStringT::npos : end - start));
    if (end == CXStringT::npos) break;
    start = end + 2;
  }
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(m_crText);
  CFont* oldFont = dc->SelectObject(&m_font);
  // Measured after the font is selected, since the extent depends on it; the 2 is spacing between
  // lines.
  const int lineHeight = dc->GetTextExtent(u"字").cy + 2;
  // Centres the block of lines: four lines of 14 in a height of 200 start 72 below the top. If the
  // lines are taller than the strip, they overhang both ends equally.
  int top = rect.top + (rect.Height() - lineHeight * static_cast<int>(lines.size())) / 2;
  for (const CXStringT& line : lines) {
    CRect band(rect.left, top, rect.right, top + lineHeight);
    dc->DrawText(line, band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    top += lineHeight;
  }
  // The device context belongs to the caller, so it gets back its font, colour and mode, and
  // m_font does not stay selected in it.
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

// ---------------------------------------------------------------- wizard

int CStock_KeyInput_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // The layout is computed once, here. A client area of 300 by 200 gives the caption x 0 to 20,
  // the list x 20 to 300 and y 0 to 180, and the text box the 20 rows below the list.
  const int width = client.Width();
  const int height = client.Height();

  m_caption.Create(u"", CRect(0, 0, kCaptionWidth, height), this, kKeyInputCaptionId);
  m_caption.SetFont(u"黑体", 8, 12);
  m_caption.m_bVertical = true;  // the gradient runs from top to bottom
  m_caption.m_crGradientStart = kCaptionTop;
  m_caption.m_crGradientEnd = 0;
  m_caption.m_strText = kCaptionText;
  m_caption.ShowWindow(SW_SHOW);

  // The list is a member, so its address is valid before its window is created.
  m_edit.m_pList = &m_list;
  m_edit.CreateEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                  CRect(kCaptionWidth, height - kEditHeight, width, height), this, kKeyInputEditId);
  m_edit.EnableWindow(TRUE);

  m_list.Create(WS_CHILD | WS_VISIBLE, CRect(kCaptionWidth, 0, width, height - kEditHeight), this, kKeyInputListId);
  m_list.ShowWindow(SW_SHOW);

  // The locker forgets what an earlier opening cleared, so that closing sets back only the
  // hook flags this opening found set.
  m_locker = CControlLocker(false);
  m_locker.Lock();
  return 0;
}

void CStock_KeyInput_Wnd::OnDestroy() {
  // After Enter the locker has already been released and replaced by a fresh one, so this call
  // matters for the other ways of closing.
  m_locker.UnLock();
  m_locker = CControlLocker(false);
  CStockWndBase::OnDestroy();
}

void CStock_KeyInput_Wnd::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CStockWndBase::OnActivate(state, other, minimized);
  // Posted rather than sent, so the window is not destroyed in the middle of its own activation
  // change.
  if (LOWORD(state) == WA_INACTIVE) PostMessage(WM_CLOSE);
}

void CStock_KeyInput_Wnd::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(client, RGB(0, 0, 0));
}

void CStock_KeyInput_Wnd::ShowKeyInput(const CXStringT& text) {
  // Acts only on a hidden window; once it is visible, the focused text box receives the typing
  // itself.
  if (m_hWnd == 0 || IsWindowVisible()) return;
  ShowWindow(SW_SHOW);
  CXStringT now;
  m_edit.GetWindowText(now);
  // The new text is appended and the caret put behind it, so typing continues there: a box holding
  // 6 that is given 0 shows 60 with the caret at 2.
  now += text;
  m_edit.SetWindowText(now.c_str());
  const auto end = static_cast<WPARAM>(now.size());
  m_edit.SendMessage(EM_SETSEL, end, static_cast<LPARAM>(end));
  m_edit.SendMessage(EM_SCROLLCARET);
  m_edit.SetFocus();
}

CXStringT CStock_KeyInput_Wnd::GetKeyInput() const {
  CXStringT text;
  if (m_edit.m_hWnd != 0) m_edit.GetWindowText(text);
  return text;
}

BOOL CStock_KeyInput_Wnd::PreTranslateMessage(MSG* msg) {
  if (m_edit.m_hWnd != 0 && msg->hwnd == m_edit.m_hWnd) {
    if (msg->message == WM_KEYDOWN) {
      switch (msg->wParam & 0xFF) {
        case VK_RETURN:
          // The hook swallows this Enter once its flags are back, instead of broadcasting it.
          CRelayhub::SetIsLockDialogEnter(true);
          // The close is only posted, so the list and its selection still exist when the choice is
          // applied below.
          PostMessage(WM_CLOSE);
          // The hook flags go back before the choice is applied, so whatever the chosen command
          // starts already runs with them restored.
          m_locker.UnLock();
          m_locker = CControlLocker(false);
          m_list.ApplyKeyInputChoice();
          break;
        case VK_ESCAPE:
          // Escape applies nothing and leaves the locker to OnDestroy.
          CRelayhub::SetIsLockDialogEscape(true);
          PostMessage(WM_CLOSE);
          break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
          // The focus stays in the text box while the list moves its selection, so the user can go
          // on typing. Returning TRUE keeps the key from the text box, whose caret would move
          // otherwise.
          m_list.PostMessage(msg->message, msg->wParam, msg->lParam);
          return TRUE;
        default: break;
      }
    } else if (msg->message == WM_MOUSEWHEEL) {
      m_list.PostMessage(msg->message, msg->wParam, msg->lParam);
      return TRUE;
    }
  }
  return CStockWndBase::PreTranslateMessage(msg);
}

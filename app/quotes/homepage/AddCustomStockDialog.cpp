/*
 * Finds stocks by typed text and adds them to a watch-list folder, or removes them from one. Each
 * change in the edit gives the candidate list a new container with the first hit selected. Enter
 * joins that candidate with the expanded group of the folder panel, asks, writes to the watch-list
 * store and broadcasts the change; a click on a stock in the panel leads through a menu and a
 * question to its removal. The edit takes the focus back whenever it loses it, so m_bKeepFocus
 * must be off while a message box is open.
 */
#include "app/quotes/homepage/AddCustomStockDialog.h"

#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/frame/Menu.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

// Not owned: set in OnCreate, cleared in OnDestroy, and null while no dialog window exists.
CHomePageAddCustomStockDialog* g_openDialog = nullptr;

bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

CXStringT StockName(int stockId) {
  CXStringT name;
  CMarketMemoryDb::GetStockName(stockId, name);
  return name;
}

}  // namespace

// ---------------------------------------------------------------- search edit

int CCustomStockDialogStockEdit::ShowMessage(const CXStringT& text, UINT type) {
  // Must be off before the box opens, or OnKillFocus would pull the focus straight back out of it.
  // The box runs its own message loop, so the edit is checked again before it takes the focus.
  m_bKeepFocus = false;
  CWnd* owner = GetParent();
  const int answer = ::MessageBox(owner != nullptr ? owner->m_hWnd : 0, text.c_str(),
                                  CVersionControler::GetAppName().c_str(), type);
  m_bKeepFocus = true;
  if (Live(this)) SetFocus();
  return answer;
}

BOOL CCustomStockDialogStockEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The edit's own notification, reflected by its parent; the code sits in the high word of
  // wParam. Returning TRUE marks it as handled.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    if (Live(GetParent()) && m_pList != nullptr) {
      CXStringT text;
      GetWindowText(text);
      m_pList->SetInputText(text);
    }
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

void CCustomStockDialogStockEdit::OnKillFocus(CWnd* newWnd) {
  CEdit::OnKillFocus(newWnd);
  // Typing keeps going to the edit; a click in the list still selects its row.
  if (m_bKeepFocus && Live(this)) SetFocus();
}

// ---------------------------------------------------------------- candidates

void CCustomStockDialogStockListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                               bool selected) {
  if (m_strText.empty()) return;
  // The previous colour, mode and font are kept and put back at the end, because the device
  // context goes on to draw other rows.
  const COLORREF text = dc->SetTextColor(selected ? 0xC00000 : 0x0000C0);
  const int mode = dc->SetBkMode(TRANSPARENT);
  CFont* font = dc->SelectObject(&SongTi_12_6_Font);
  if (selected) dc->FillSolidRect(&rect, 0xD670DA);
  CRect area = rect;
  dc->DrawText(m_strText, &area, 37);
  dc->SetTextColor(text);
  dc->SetBkMode(mode);
  dc->SelectObject(font);
}

CSpecialListRowBase* CCustomStockDialogStockListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

void CCustomStockDialogStockListContainer::FillFromInput(const CXStringT& text) {
  // Cleared before the input is looked at, so blank text leaves an empty list rather than the
  // previous hits.
  m_rows.clear();
  CXStringT input = text;
  input.Trim();
  if (input.empty()) return;
  std::vector<CMarketMemoryDb::RecordPtr> records;
  CMarketMemoryDb::GetStockVectorFromInput(input, records);
  // Held while the fields are copied out of the shared records, so an update cannot change them
  // halfway. The rows own their text, and drawing needs no lock.
  auto lock = CMarketMemoryDb::ReadLock();
  m_rows.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    m_rows[i].m_nStockID = records[i]->StockID;
    // Code 123456 with the name ABC reads "123456 [ABC]".
    m_rows[i].m_strText = records[i]->StockCode + u" [" + records[i]->StockName + u"]";
  }
}

CCustomStockDialogStockList::CCustomStockDialogStockList() {
  m_bBlockSeparators = false;
  m_crBackground = 0xF0F0F0;
  // The bar repeats the list's grey so that it blends in; change these values together with
  // m_crBackground.
  m_wndScrollBar.m_crBackground = 0xF0F0F0;
  m_wndScrollBar.m_clrButtonFrom = 0xFFF0F0F0;
  m_wndScrollBar.m_clrButtonTo = 0xFFC0C0C0;
  m_wndScrollBar.m_clrTrackFrom = 0xFF989898;
  m_wndScrollBar.m_clrTrackTo = 0xFFF0F0F0;
  m_wndScrollBar.m_clrOutline = 0xFFF0F0F0;
  m_wndScrollBar.m_clrGlyph = 0xFF141414;
}

int CCustomStockDialogStockList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  SetDataContainer(std::make_shared<CCustomStockDialogStockListContainer>());
  m_nScrollBarWidth = 12;
  m_nMinBlockWidth = 160;
  return 1;
}

void CCustomStockDialogStockList::SetInputText(const CXStringT& text) {
  // The new container is filled before the list receives it, so the list never holds a half-built
  // one.
  auto container = std::make_shared<CCustomStockDialogStockListContainer>();
  container->FillFromInput(text);
  SetDataContainer(container);
  // The old scroll position and selection belonged to other rows. Selecting the first hit lets
  // Enter add it without a click; -1 means there is nothing to add.
  m_nTopRow = 0;
  m_nSelectedRow = container->GetRowCount() > 0 ? 0 : -1;
  if (Live(this)) {
    CRect client;
    GetClientRect(&client);
    // The number of rows may have changed, so the layout is computed before the row area is
    // invalidated.
    RecalcLayout(client);
    InvalidateRect(&m_rcRows, FALSE);
  }
}

// ---------------------------------------------------------------- the dialog

CHomePageAddCustomStockDialog::CHomePageAddCustomStockDialog() {
  m_crBackground = 0xF0F0F0;
  m_bCenter = true;
  // Borrowed, not owned: both are members of this dialog. It is set before the edit has a window,
  // so the first change already finds the list.
  m_edit.m_pList = &m_list;
}

CHomePageAddCustomStockDialog::~CHomePageAddCustomStockDialog() {
  // Destroyed here so that OnDestroy of this class still runs and clears g_openDialog.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

CHomePageAddCustomStockDialog* CHomePageAddCustomStockDialog::GetOpen() { return g_openDialog; }

void CHomePageAddCustomStockDialog::OnDestroy() {
  // Only the recorded dialog clears the pointer; an older one closing late leaves a newer one's
  // entry alone.
  if (g_openDialog == this) g_openDialog = nullptr;
  CStockDialogBase::OnDestroy();
}

int CHomePageAddCustomStockDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  g_openDialog = this;
  if (!m_edit.CreateEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOVSCROLL | ES_WANTRETURN,
                       CRect(0, 0, 0, 0), this, kEditId)) {
    return -1;
  }
  if (!m_list.CStockWndBase::Create(this, kListId)) return -1;
  m_list.ShowWindow(SW_SHOW);
  if (!m_panel.Create(WS_VISIBLE, CRect(0, 0, 0, 0), this, kPanelId)) return -1;
  // Clicks in the panel then arrive in WindowProc as XTPWM_TASKPANEL_NOTIFY.
  m_panel.SetNotifyWindow(this);
  m_panel.SetTheme(12);
  m_panel.SetBehaviour(xtpTaskPanelBehaviourToolbox);
  m_panel.SetAnimation(1);
  m_panel.SetIconSize(CSize(32, 32));
  m_panel.SetImage(0, ::LoadIcon(kIconId, 32, 32));
  FillFolderPanel();
  m_edit.SetFocus();
  return 0;
}

void CHomePageAddCustomStockDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (Live(&m_edit)) m_edit.MoveWindow(0, 0, cx, 28);
  if (Live(&m_list)) m_list.MoveWindow(0, 29, cx, 92);
  // The panel takes the height that is left: 280 for a client height of 400, and 0 rather than a
  // negative value below 120.
  if (Live(&m_panel)) m_panel.MoveWindow(0, 120, cx, std::max(cy - 120, 0));
}

void CHomePageAddCustomStockDialog::FillFolderPanel() {
  m_panel.RemoveAll();
  std::vector<CXStringT> folders;
  CCustomChoiceMemoryDb::GetAllDirectory(folders);
  for (size_t i = 0; i < folders.size(); ++i) {
    CXTPTaskPanelGroup* group = m_panel.AddGroup(static_cast<int>(i));
    group->SetCaption(folders[i]);
    std::vector<int32_t> stocks;
    CCustomChoiceMemoryDb::GetStockUnderDir(folders[i], stocks);
    for (int32_t id : stocks) {
      // A stock the market store does not know is left out of the panel but stays in its folder.
      if (!CMarketMemoryDb::ExistStockId(id)) continue;
      group->AddLinkItem(id, 0)->SetCaption(StockName(id));
    }
  }
  // Opening a group gives GetSelectedFolder an answer from the start; without folders there is no
  // group to open.
  if (CXTPTaskPanelGroup* first = m_panel.GetAt(0)) first->SetExpanded(true);
}

CXStringT CHomePageAddCustomStockDialog::GetSelectedFolder() const {
  // The topmost expanded group wins: with A closed and B and C open, the folder is B. With all
  // closed the result is empty and nothing can be added.
  for (int i = 0; i < m_panel.GetGroupCount(); ++i) {
    if (m_panel.GetAt(i)->IsExpanded()) return m_panel.GetAt(i)->GetCaption();
  }
  return CXStringT();
}

void CHomePageAddCustomStockDialog::AddChosenStock() {
  const CXStringT folder = GetSelectedFolder();
  // The panel shows the folders as they were when it was filled, so the store is asked whether
  // this one still exists.
  if (folder.empty() || !CCustomChoiceMemoryDb::ExistDirectory(folder)) return;
  auto* row = dynamic_cast<CCustomStockDialogStockListRow*>(m_list.GetRowAt(m_list.m_nSelectedRow));
  if (row == nullptr || !CMarketMemoryDb::ExistStockId(row->m_nStockID)) return;
  // Copied before any message box opens, because `row` points into a container that new input
  // replaces.
  const int stockId = row->m_nStockID;
  const CXStringT name = StockName(stockId);
  // Asked without a folder, so a stock that already sits in a different folder is refused too.
  if (CCustomChoiceMemoryDb::ExistStockID(stockId)) {
    m_edit.ShowMessage(u"错误 : 股票<" + name + u">已经在自选股里存在!", MB_OK | MB_ICONERROR);
    return;
  }
  if (m_edit.ShowMessage(u"将股票<" + name + u">加入自选股里的[" + folder + u"]目录吗?", MB_YESNO) != IDYES) return;
  if (!CCustomChoiceMemoryDb::AddStock(folder, stockId, true)) return;
  // The link is added in place; filling the panel again would rebuild every group and open the
  // first one.
  for (int i = 0; i < m_panel.GetGroupCount(); ++i) {
    CXTPTaskPanelGroup* group = m_panel.GetAt(i);
    if (group->IsExpanded() && group->GetCaption() == folder) {
      group->AddLinkItem(stockId, 0)->SetCaption(name);
      break;
    }
  }
  CRelayhub::UpdateCustomChoiceLibChanged();
}

BOOL CHomePageAddCustomStockDialog::PreTranslateMessage(MSG* msg) {
  // Caught before dispatch, so Enter works while the edit has the focus and never reaches it as
  // text.
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    AddChosenStock();
    // Taken here: the dialog has no default button for it, and one key press adds once.
    return TRUE;
  }
  return CStockDialogBase::PreTranslateMessage(msg);
}

LRESULT CHomePageAddCustomStockDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_TASKPANEL_NOTIFY) return OnTaskPanelNotify(wParam, lParam);
  return CStockDialogBase::WindowProc(message, wParam, lParam);
}

UINT CHomePageAddCustomStockDialog::TrackRemoveMenu() {
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenu(menu, MF_STRING, kRemoveCommand, u"移出自选股");
  POINT at{};
  ::GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen command instead of sending it as a message;
  // dismissing the menu gives 0.
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  return chosen;
}

LRESULT CHomePageAddCustomStockDialog::OnTaskPanelNotify(WPARAM code, LPARAM data) {
  auto* entry = reinterpret_cast<CXTPTaskPanelItem*>(data);
  if ((code != XTP_TPN_CLICK && code != XTP_TPN_RCLICK) || entry == nullptr) return 1;
  // A group's id is its position, no stock: the menu's choice does nothing there.
  const bool isStock = entry->GetType() == xtpTaskItemTypeLink && CMarketMemoryDb::ExistStockId(entry->GetID());
  const int stockId = entry->GetID();
  if (TrackRemoveMenu() != kRemoveCommand || !isStock) return 1;
  // The same pause in holding the focus as in ShowMessage, needed for this box as well.
  m_edit.m_bKeepFocus = false;
  const int answer = ::MessageBox(m_hWnd, (u"将股票<" + StockName(stockId) + u">移出自选股?").c_str(),
                                  CVersionControler::GetAppName().c_str(), MB_YESNO | MB_ICONQUESTION);
  m_edit.m_bKeepFocus = true;
  if (Live(&m_edit)) m_edit.SetFocus();
  // The store is touched only after a yes, and the item and the broadcast follow only if the store
  // really removed the stock.
  if (answer == IDYES && CCustomChoiceMemoryDb::DeleteStock(stockId)) {
    entry->Remove();
    CRelayhub::UpdateCustomChoiceLibChanged();
  }
  return 1;
}

/*
 * Runs the page of stock-picking results: hub messages put rows into the list, the list's menu
 * deletes, imports and exports them, and clicks on the bar above become search messages to the
 * main window. A strategy set lives twice, as list rows and as store entries, so adding and
 * deleting change both sides. Remote-pick rows are copied from a store of their own and vanish
 * when ShowSearchResult refills the list. The handlers that append, replace or delete rows hold
 * the quote-list lock and end with RebuildRowIndex.
 */
#include "app/quotes/lists/StockSearchResult.h"

#include <algorithm>

#include "app/quotes/lists/FolderTextFile.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/window/WinApp.h"
#include "store/account/AccountMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/selection/SearchResultMemoryDb.h"

CStockSearchResultListCtrl* g_pCurrentResultList = nullptr;

namespace {

constexpr UINT kResultListId = 1000;

CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}

// Matches the name anywhere in the title, because ShowRemotePick writes a date after it.
bool IsRemotePickTitle(const CXStringT& title) {
  return title.find(CStockSearchResultListCtrl::kRemotePickName) != CXStringT::npos;
}

// The keyboard hooks stay off while a file dialog is open; the trimmed path, empty when
// the user cancelled.
CXStringT ChooseFile(bool open, CWnd* owner) {
  CFileDialog dialog(open ? TRUE : FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                     nullptr, owner);
  CRelayhub::SetHookEnable(false, false, false, false);
  const bool chosen = dialog.DoModal() == IDOK;
  // Runs after OK and Cancel alike, so a cancelled dialog does not leave the hooks off.
  CRelayhub::SetHookEnable(true, true, true, true);
  CXStringT path = chosen ? dialog.GetPathName() : CXStringT();
  path.Trim();
  return path;
}

}  // namespace

// ---------------------------------------------------------------- CStockSearchResultListCtrl

IMPLEMENT_DYNCREATE(CStockSearchResultListCtrl, CStockListCtrl)

CStockSearchResultListCtrl::~CStockSearchResultListCtrl() {
  // The window has to go while this class is still whole: from the base destructor, OnDestroy
  // would no longer reach the override here, and both hub registrations would stay.
  if (m_hWnd != 0) DestroyWindow();
}

int CStockSearchResultListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockListCtrl::OnCreate(createStruct) == -1) return -1;
  {
    // The block ends the lock before ShowSearchResult, which takes the same lock itself.
    CShareSectionGuard lock(&GetQuoteListLock());
    g_pCurrentResultList = this;
    GetPaintManager()->m_strNoItems = kNoResultsText;
    GetColumns()->GetAt(CStockRowType::kNo)->SetVisible(FALSE);
    AddFolderColumn(kTitleColumn, 120, true);
  }
  ShowSearchResult();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateAddStockFromSearchResult);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketLgxgMsg);
  return 0;
}

// Takes back the registrations made in OnCreate while m_hWnd still names the window, so the base
// call comes last.
void CStockSearchResultListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateAddStockFromSearchResult);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketLgxgMsg);
  // The main frame must never renumber a list that is gone.
  if (g_pCurrentResultList == this) g_pCurrentResultList = nullptr;
  CStockListCtrl::OnDestroy();
}

void CStockSearchResultListCtrl::ShowSearchResult() {
  // Painting is off during the refill so that the rows do not appear one by one. Switching it on
  // again paints nothing by itself, hence RedrawControl.
  SendMessage(WM_SETREDRAW, FALSE);
  {
    CShareSectionGuard lock(&GetQuoteListLock());
    std::vector<std::pair<CXStringT, int32_t>> entries;
    CSearchResultMemoryDb::GetAllStock(entries);
    FillFolders(entries);
  }
  SendMessage(WM_SETREDRAW, TRUE);
  RedrawControl();
}

void CStockSearchResultListCtrl::AddSearchResult(const CXStringT& title, const std::vector<int>& stockIds) {
  CShareSectionGuard lock(&GetQuoteListLock());
  for (const int stockId : stockIds) {
    // One id at a time, so that the count returned speaks for that stock alone: of three ids where
    // one adds no row, two are stored.
    if (AppendFolderRows(title, {stockId}) > 0) CSearchResultMemoryDb::AddStock(title, stockId);
  }
  ResetVerticalScrollRange();
  RebuildRowIndex();
}

void CStockSearchResultListCtrl::ShowRemotePick(WPARAM value) {
  CShareSectionGuard lock(&GetQuoteListLock());
  bool shown = false;
  for (int i = 0; i < GetRecords()->GetCount() && !shown; ++i) shown = IsRemotePickTitle(FolderOfRecord(GetRecords()->GetAt(i)));
  // A non-zero reply value only refreshes rows already shown.
  if (value != 0 && !shown) return;
  // The old rows go before the reply is read, so an empty reply leaves no remote-pick rows.
  RemoveFolderRows(IsRemotePickTitle);
  std::vector<tag_LGSEARCHRESULT_STRUCT> rows;
  {
    // The rows are copied inside this block so that the store's read lock is free again before the
    // list is changed.
    auto read = CLGSearchResultMemoryDb::ReadLock();
    rows = CLGSearchResultMemoryDb::GetAll();
  }
  for (const tag_LGSEARCHRESULT_STRUCT& row : rows) {
    CXStringT title;
    // The title holds only the day, so rows dated 2024-03-05 all get the name followed by
    // 2024-03-05, while another day makes another title.
    title.Format(u"%s %s", kRemotePickName, row.m_Time.Format(u"%Y-%m-%d").c_str());
    AppendFolderRows(title, {row.m_StockID});
  }
  ResetVerticalScrollRange();
  RebuildRowIndex();
}

void CStockSearchResultListCtrl::OnRButtonUp(UINT flags, CPoint point) {
  // The handle is copied first because the base handler may close the window; the copy can still
  // be tested afterwards.
  const HWND self = m_hWnd;
  CStockListCtrl::OnRButtonUp(flags, point);
  if (::IsWindow(self)) TrackFolderMenu(point, u"删除本次的所有选股结果", u"从本次选股结果里删除");
}

void CStockSearchResultListCtrl::OnDeleteSelected() {
  CXTPReportRow* row = GetSelectedRows()->GetAt(0);
  if (row == nullptr || row->GetIndex() < 0) return;
  CShareSectionGuard lock(&GetQuoteListLock());
  // Kept as a copy, since the row it is read from disappears in the removal below. A group row
  // asks before deleting its set; a single stock goes without a question.
  const CXStringT title = FolderOfRow(row);
  if (row->IsGroupRow()) {
    CXStringT question;
    question.Format(u"确实要从自选股里删除上一次的选股结果集 [ %s ],与它下面的所有股票吗？", title.c_str());
    if (::MessageBox(m_hWnd, question.c_str(), CVersionControler::GetAppName().c_str(), MB_OKCANCEL) != IDOK) return;
    CSearchResultMemoryDb::DeleteDirectory(title);
    // Compares whole titles, so deleting "A" leaves a set called "A 2" alone.
    RemoveFolderRows([&title](const CXStringT& folder) { return folder == title; });
  } else {
    // The store entry goes first, because the stock id is read from the row that the next line
    // removes.
    CSearchResultMemoryDb::DeleteStock(title, StockIdOfRow(row));
    RemoveRecordEx(row->GetRecord());
  }
  RebuildRowIndex();
}

void CStockSearchResultListCtrl::OnImport() {
  const CXStringT path = ChooseFile(true, this);
  // The refill happens only when the import reports success.
  if (ImportFolderTextFile(m_hWnd, path, &CSearchResultMemoryDb::Import, &CSearchResultMemoryDb::Export)) {
    ShowSearchResult();
  }
}

void CStockSearchResultListCtrl::OnExport() {
  const CXStringT path = ChooseFile(false, this);
  // An empty path means the dialog was cancelled. The text comes from the store, not from the
  // rows, so remote-pick rows are not in it.
  if (!path.empty()) ExportFolderTextFile(m_hWnd, path, CSearchResultMemoryDb::Export());
}

BOOL CStockSearchResultListCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kFolderDeleteCommand: OnDeleteSelected(); return TRUE;
    case kFolderImportCommand: OnImport(); return TRUE;
    case kFolderExportCommand: OnExport(); return TRUE;
    default: return CStockListCtrl::OnCommand(wParam, lParam);
  }
}

LRESULT CStockSearchResultListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both parameters are pointers into the sender's data and must stay valid until this returns. If
  // either is null nothing is added, and the answer is still 1.
  if (message == StockMessage(SMT_UpdateAddStockFromSearchResult)) {
    const auto* title = reinterpret_cast<const CXStringT*>(wParam);
    const auto* ids = reinterpret_cast<const std::vector<int>*>(lParam);
    if (title != nullptr && ids != nullptr) AddSearchResult(*title, *ids);
    return 1;
  }
  if (message == StockMessage(SMT_UpdateSocketLgxgMsg)) {
    ShowRemotePick(wParam);
    return 1;
  }
  return CStockListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- CStockSearchResultWnd

IMPLEMENT_DYNCREATE(CStockSearchResultWnd, CStockWndBase)

CStockSearchResultWnd::~CStockSearchResultWnd() {
  // Closes the window, and with it both children, while the bar and list members still exist.
  if (m_hWnd != 0) DestroyWindow();
}

int CStockSearchResultWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_wndBar.Create(this);
  // Created with no size; OnSize gives the children their places.
  if (m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, kResultListId)) {
    m_wndList.ShowWindow(SW_SHOW);
  }
  return 0;
}

void CStockSearchResultWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_wndBar.m_hWnd != 0) m_wndBar.MoveWindow(0, 0, cx, kRecallBarHeight);
  // A window lower than the bar gives the list height 0 instead of a negative one.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, kRecallBarHeight, cx, std::max(0, cy - kRecallBarHeight));
}

BOOL CStockSearchResultWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  CWnd* main = MainWindow();
  // A strategy button names its strategy itself: strategy ids grow without end and are
  // never reused, so they outgrow both the command range and a command's 16 bits.
  if (lParam != 0) {
    // Null for a control of another type. Such a control, or a button outside this bar, falls
    // through to the id tests below.
    const auto* button = dynamic_cast<const CStockPolicyButton*>(CWnd::FromHandle(static_cast<HWND>(lParam)));
    if (button != nullptr && button->GetParent() == &m_wndBar) {
      // The first command from a button only marks it; the second from the same button clears the
      // mark and acts. A first command from another button in between moves the mark to that one.
      if (m_hClickedBarButton != button->m_hWnd) {
        m_hClickedBarButton = button->m_hWnd;
        return TRUE;
      }
      m_hClickedBarButton = 0;
      if (button->policyId == static_cast<int>(kRemoteStockPickCommand)) {
        id = kRemoteStockPickCommand;
      } else {
        // There is no upper bound here: id 70000 goes out whole, while its low 16 bits would read
        // 4464.
        if (main != nullptr && button->policyId >= static_cast<int>(kPolicyCommandFirst)) {
          main->SendMessage(kPolicySearchMessage, static_cast<WPARAM>(button->policyId), 0);
        }
        return TRUE;
      }
    }
  }
  if (id == kRemoteStockPickCommand) {
    if (main != nullptr) main->SendMessage(kRemoteStockPickMessage, 0, 0);
    return TRUE;
  }
  // Reached by commands that did not come from a bar button, where the id has to fit the fixed
  // range.
  if (id >= kPolicyCommandFirst && id <= kPolicyCommandLast) {
    if (main != nullptr) main->SendMessage(kPolicySearchMessage, id, 0);
    return TRUE;
  }
  return CStockWndBase::OnCommand(wParam, lParam);
}

/*
 * Shows the watch-list store as a quote list grouped by category and edits the store from a pop-up
 * menu. Delete and import change the store first, then refill this list from it and broadcast the
 * change, on which WindowProc refills the lists that receive it. The rows are never edited
 * directly. The host panel creates the list, keeps it below a caption strip and draws that strip.
 */
#include "app/quotes/lists/StockCustomListCtrl.h"

#include "guicommon/dialogkit/GdiPath.h"
#include "app/quotes/lists/FolderTextFile.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "store/profile/VersionControler.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

constexpr int kCaptionHeight = 20;
constexpr UINT kListId = 99;
constexpr int kPanelScrollBarWidth = 12;

int Tell(HWND owner, const CXStringT& text, UINT type = MB_OK) {
  return ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

}  // namespace

// ---------------------------------------------------------------- CStockCustomListCtrl

IMPLEMENT_DYNCREATE(CStockCustomListCtrl, CStockListCtrl)

CStockCustomListCtrl::~CStockCustomListCtrl() {
  // Destroyed here, while the object is still of this class, so that its own OnDestroy runs and
  // unregisters the broadcast; from the base destructor the virtual call would no longer reach it.
  if (m_hWnd != 0) DestroyWindow();
}

int CStockCustomListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockListCtrl::OnCreate(createStruct) == -1) return -1;
  {
    CShareSectionGuard lock(&GetQuoteListLock());
    // The base OnCreate has added the quote columns by now; the hidden category column goes behind
    // them and the rows are grouped by it.
    AddFolderColumn(kCategoryColumn, 80, false);
  }
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CStockCustomListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CStockListCtrl::OnDestroy();
}

void CStockCustomListCtrl::ShowCustomChoice() {
  {
    CShareSectionGuard lock(&GetQuoteListLock());
    std::vector<std::pair<CXStringT, int32_t>> entries;
    CCustomChoiceMemoryDb::GetAllStock(entries);
    FillFolders(entries);
  }
  RedrawControl();
}

void CStockCustomListCtrl::OnRButtonUp(UINT flags, CPoint point) {
  // The handle is copied first, so that the check after the base handler reads no member of a list
  // that may be gone by then.
  const HWND self = m_hWnd;
  CStockListCtrl::OnRButtonUp(flags, point);
  if (::IsWindow(self)) TrackFolderMenu(point, u"删除自选类别", u"从自选里删除");
}

void CStockCustomListCtrl::OnDeleteSelected() {
  // Locked by hand rather than with a guard, so that each path can release the lock before
  // ShowCustomChoice takes it in turn. A new way out of this method needs its own Unlock.
  CShareSection& lock = GetQuoteListLock();
  lock.Lock();
  CXTPReportRow* row = GetSelectedRows()->GetAt(0);
  if (row == nullptr) {
    lock.Unlock();
    return;
  }
  // The refill replaces the records, so the category is read from the row before anything is
  // deleted.
  const CXStringT category = FolderOfRow(row);
  if (row->IsGroupRow()) {
    CXStringT question;
    question.Format(u"确实要从自选股里删除自定义分类:<%s>,与它下面的所有股票吗？", category.c_str());
    if (Tell(m_hWnd, question, MB_OKCANCEL) == IDOK) {
      CCustomChoiceMemoryDb::DeleteDirectory(category);
      lock.Unlock();
      ShowCustomChoice();
    } else {
      lock.Unlock();
    }
  } else {
    CCustomChoiceMemoryDb::DeleteStock(category, StockIdOfRow(row));
    lock.Unlock();
    ShowCustomChoice();
  }
  CRelayhub::UpdateCustomChoiceLibChanged();
}

void CStockCustomListCtrl::OnImport() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, nullptr, this);
  CRelayhub::EnterDonHookArea(m_hWnd);
  const bool chosen = dialog.DoModal() == IDOK;
  CRelayhub::LeaveDonHookArea(m_hWnd);
  CXStringT path = dialog.GetPathName();
  path.Trim();
  if (!chosen) return;
  // An import that changed nothing ends here; one that failed halfway returns true and still leads
  // to the refill and the broadcast.
  if (!ImportFolderTextFile(m_hWnd, path, &CCustomChoiceMemoryDb::Import, &CCustomChoiceMemoryDb::Export)) return;
  ShowCustomChoice();
  CRelayhub::UpdateCustomChoiceLibChanged();
}

void CStockCustomListCtrl::OnExport() {
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, nullptr, this);
  // The dialog has no window yet: the hooks pause for a null handle.
  CRelayhub::EnterDonHookArea(0);
  CRelayhub::SetIsLockDialogEscape(true);
  const bool chosen = dialog.DoModal() == IDOK;
  CRelayhub::LeaveDonHookArea(0);
  CRelayhub::SetIsLockDialogEscape(false);
  CXStringT path = dialog.GetPathName();
  path.Trim();
  // Export builds its text only after a file was chosen.
  if (chosen && !path.empty()) ExportFolderTextFile(m_hWnd, path, CCustomChoiceMemoryDb::Export());
}

BOOL CStockCustomListCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kFolderDeleteCommand: OnDeleteSelected(); return TRUE;
    case kFolderImportCommand: OnImport(); return TRUE;
    case kFolderExportCommand: OnExport(); return TRUE;
    default: return CStockListCtrl::OnCommand(wParam, lParam);
  }
}

LRESULT CStockCustomListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // The refill sends no broadcast itself, so one change cannot echo back and forth between the
    // lists.
    ShowCustomChoice();
    return 1;
  }
  return CStockListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- CCustomStockListWnd

IMPLEMENT_DYNCREATE(CCustomStockListWnd, CGraphWndBase)

CGraphWndBase* CCustomStockListWnd::CreateObject() { return new CCustomStockListWnd; }

CCustomStockListWnd::CCustomStockListWnd() {
  m_bWheelShortCut = false;
  m_wndList.SetCustomScrollBarWidth(kPanelScrollBarWidth);
}

CCustomStockListWnd::~CCustomStockListWnd() {
  if (m_hWnd != 0) DestroyWindow();
}

int CCustomStockListWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // Created with an empty rectangle; OnSize gives it its place. If the creation fails, the panel
  // still opens, with its caption alone.
  if (m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, kListId)) {
    m_wndList.ShowWindow(SW_SHOW);
    m_wndList.ShowCustomChoice();
  }
  return 0;
}

void CCustomStockListWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // A size message can come before the list exists. A height of 300 leaves the list 280, a height
  // of 15 leaves it 0 rather than -5.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, kCaptionHeight, cx, std::max(0, cy - kCaptionHeight));
}

void CCustomStockListWnd::OnDraw(CDC* dc) {
  CRect strip;
  GetClientRect(&strip);
  strip.bottom = strip.top + kCaptionHeight;
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(strip.left, strip.top + kCaptionHeight);
  dc->LineTo(strip.right, strip.top + kCaptionHeight);
  // The pen is a local object, so it has to be out of the device context before it is destroyed.
  dc->SelectObject(old);
  DrawGradientCaption(dc, strip, kDescription, 0x303030, 0x000000, 0xFFFFFF, &SongTi_12_6_Font, true);
}

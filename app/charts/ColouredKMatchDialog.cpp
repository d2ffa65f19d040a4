/*
 * Tries the library's coloured-K-line formulas on the selected stock by setting each on its data
 * cache and looking for marked bars in the visible range. Opening the dialog notes the formula in
 * use and fills the tree, a run deletes the items that do not match, and closing puts the noted
 * formula back. The tree items point into one shared list of records, so the list is cleared only
 * along with the items. The formula in use is state of the stock's cache, not of the dialog; a run
 * therefore restores it, and a double click tells the charts.
 */
#include "app/charts/ColouredKMatchDialog.h"

#include <algorithm>

#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/runtime/BarMarks.h"
#include "platform/qt/controls/Button.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

constexpr COLORREF kTransparentGreen = 0x00FF00;
constexpr DWORD kTreeStyles =
    WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// The records of every item of the tree (one tree is open at a time).
std::list<tag_WCKXTREE_ITEM_STRUCT>& ItemRecords() {
  // A list, because the items keep the addresses of its elements: adding records to a std::list
  // never moves the ones already there, as a growing vector would.
  static std::list<tag_WCKXTREE_ITEM_STRUCT> records;
  return records;
}

CDialogTemplate MatchWckxTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"匹配当前K线页面中的五彩K线");
  t.cx = 220;
  t.cy = 240;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  t.items = {
      {Kind::PushButton, CMatchWckxDialog::IDC_START_MATCH, CXStringT(u"开始匹配"), 7, 7, 60, 14,
       WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {Kind::TreeView, CMatchWckxDialog::IDC_WCKX_TREE, CXStringT(), 7, 26, 206, 207, kTreeStyles, 0},
  };
  return t;
}

}  // namespace

// ---------------------------------------------------------------- CWckxTreeCtrl

CWckxTreeCtrl::~CWckxTreeCtrl() {
  // Destroyed while the object is still a CWckxTreeCtrl, so that this class's OnDestroy runs and
  // frees the records; from the base destructor the override would no longer be reached.
  if (m_hWnd != 0) DestroyWindow();
}

void CWckxTreeCtrl::OnDestroy() {
  FreeRecords();
  CTreeCtrl::OnDestroy();
}

void CWckxTreeCtrl::FreeRecords() { ItemRecords().clear(); }

void CWckxTreeCtrl::AttachImages() {
  if (GetImageList(TVSIL_NORMAL) != nullptr) return;
  if (m_images.GetSafeHandle() == nullptr && !m_images.Create(kImagesBitmapId, 16, 1, kTransparentGreen)) return;
  SetImageList(&m_images, TVSIL_NORMAL);
}

const tag_WCKXTREE_ITEM_STRUCT* CWckxTreeCtrl::GetItemRecord(HTREEITEM item) const {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<const tag_WCKXTREE_ITEM_STRUCT*>(GetItemData(item));
}

HTREEITEM CWckxTreeCtrl::InsertRecordItem(const char16_t* text, int image, HTREEITEM parent, int isDirectory, int id) {
  const HTREEITEM item = InsertItem(text, image, image, parent, TVI_LAST);
  if (item == nullptr) return nullptr;
  // The record is added only once the item exists, so a failed insertion leaves no record without
  // an item.
  tag_WCKXTREE_ITEM_STRUCT& record = ItemRecords().emplace_back();
  record.m_nIsDirectory = isDirectory;
  record.m_nID = id;
  SetItemData(item, reinterpret_cast<DWORD_PTR>(&record));
  return item;
}

void CWckxTreeCtrl::FillTree() {
  SendMessage(WM_SETREDRAW, FALSE, 0);
  SelectItem(nullptr);
  // The items go before the records they point to.
  DeleteAllItems();
  FreeRecords();
  const int rootId = CFormulaLibraryMemoryDb::GetIDByName(CXStringT(kRootName));
  const HTREEITEM root = InsertRecordItem(kRootName, kRootImage, TVI_ROOT, 1, rootId);
  AddDirectoryItems(root);
  SendMessage(WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

void CWckxTreeCtrl::AddDirectoryItems(HTREEITEM item) {
  const tag_WCKXTREE_ITEM_STRUCT* record = GetItemRecord(item);
  // A library without the directory has nothing to list (-1 is no directory).
  if (record == nullptr || record->m_nID < 0) return;
  const int directory = record->m_nID;
  FormulaPtrVector records;
  CFormulaLibraryMemoryDb::GetAllDirectory(directory, records);
  for (FormulaRecordPtr sub : records) {
    const HTREEITEM child = InsertRecordItem(sub->_Name.c_str(), kDirectoryImage, item, 1, sub->_Id);
    if (child != nullptr) AddDirectoryItems(child);
  }
  CFormulaLibraryMemoryDb::GetAllFormula(directory, records);
  for (FormulaRecordPtr formula : records) {
    CXStringT text = formula->_Name + u"<" + formula->_Description + u">";
    if (formula->_IsUserful) text += u"    (常用)";
    if (formula->_IsEncrypted) text += u"(加密)";
    InsertRecordItem(text.c_str(), kFormulaImage, item, 0, formula->_Id);
  }
}

// Children and later siblings are handled before the item itself, since deleting the item would
// lose the way to them. Of the siblings A, B and C, C is tried first and A last. A directory is
// looked at when its children are done, so it is already empty if none matched.
void CWckxTreeCtrl::MatchItems(HTREEITEM item) {
  if (item == nullptr) return;
  MatchItems(GetChildItem(item));
  MatchItems(GetNextSiblingItem(item));
  const tag_WCKXTREE_ITEM_STRUCT* record = GetItemRecord(item);
  if (record == nullptr) return;
  if (record->m_nIsDirectory == 0) {
    const CXStringT before = GetItemText(item);
    SetItemText(item, (before + kAnalysingMark).c_str());
    SelectItem(item);
    EnsureVisible(item);
    Expand(item, TVE_EXPAND);
    SetFocus();
    if (FormulaMatches(record->m_nID)) {
      const_cast<tag_WCKXTREE_ITEM_STRUCT*>(record)->m_nMatched = 1;
      SetItemText(item, (before + kMatchedMark).c_str());
      // The run keeps the message loop waiting, so the match is painted at once.
      Invalidate();
      UpdateWindow();
    } else {
      DeleteItem(item);
    }
  } else if (GetParentItem(item) != nullptr && !ItemHasChildren(item)) {
    DeleteItem(item);
  }
}

// Leaves the tried formula set on the cache; OnStartMatch puts the earlier one back after the
// whole run.
bool CWckxTreeCtrl::FormulaMatches(int formulaId) {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache) return false;
  cache->SetWckxFormulaID(formulaId);
  const auto* bars = cache->GetKLBaseVector(KLINE_MODE_KLINE);
  if (bars == nullptr) return false;
  // The end is exclusive and cut to the bar count: a visible range of 90 to 150 over 120 bars
  // tests bars 90 to 119.
  const int end = std::min(cache->GetEndPos(KLINE_MODE_KLINE), static_cast<int>(bars->size()));
  for (int i = std::max(cache->GetStartPos(KLINE_MODE_KLINE), 0); i < end; ++i) {
    if (GetBarColorKMark((*bars)[static_cast<size_t>(i)]) == 1) return true;
  }
  return false;
}

void CWckxTreeCtrl::ActivateItem(HTREEITEM item) {
  const tag_WCKXTREE_ITEM_STRUCT* record = GetItemRecord(item);
  if (record == nullptr) return;
  SelectItem(item);
  if (const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache()) {
    cache->SetWckxFormulaID(record->m_nID);
  }
  CRelayhub::UpdateSetWckxFormulaChanged();
}

void CWckxTreeCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  if (const HTREEITEM item = HitTest(point)) ActivateItem(item);
  CTreeCtrl::OnLButtonDblClk(flags, point);
}

// ---------------------------------------------------------------- CMatchWckxDialog

CMatchWckxDialog::CMatchWckxDialog(CWnd* parent) : CDialog(MatchWckxTemplate(), parent) {
  BindControl(IDC_WCKX_TREE, m_tree);
}

BOOL CMatchWckxDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  m_nSavedFormulaID = cache ? cache->GetWckxFormulaID() : -1;
  if (m_tree.m_hWnd != 0) {
    m_tree.AttachImages();
    m_tree.ModifyStyle(0, kTreeStyles);
    m_tree.FillTree();
  }
  return result;
}

BOOL CMatchWckxDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_START_MATCH) {
    OnStartMatch();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CMatchWckxDialog::OnStartMatch() {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  const int before = cache ? cache->GetWckxFormulaID() : -1;
  // Cleared first because setting the id already in use switches the formula off: the formula that
  // was on would otherwise be turned off instead of tried if its turn came first.
  if (cache) cache->SetWckxFormulaID(-1);
  m_tree.MatchItems(m_tree.GetRootItem());
  // For the same reason the id is set back only when it differs.
  if (cache && cache->GetWckxFormulaID() != before) cache->SetWckxFormulaID(before);
}

void CMatchWckxDialog::OnDestroy() {
  if (const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache()) {
    if (cache->GetWckxFormulaID() != m_nSavedFormulaID) {
      cache->SetWckxFormulaID(m_nSavedFormulaID);
      CRelayhub::UpdateSetWckxFormulaChanged();
    }
  }
  CDialog::OnDestroy();
}

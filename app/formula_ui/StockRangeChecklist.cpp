/*
 * Fills a list with the stock groups that can form a selection range and reads the ticked ones
 * back into a record. FillRows takes candidates from the stores, and each row carries the address
 * of an entry owned by m_entries; ReadTicks goes from row to entry to learn which list an id or
 * name belongs to. The two derived lists supply their record's vectors to these shared steps, and
 * their StoreRange refuses an empty range. A record has to be set before Fill or StoreRange can do
 * its work.
 */
#include "app/formula_ui/StockRangeChecklist.h"

#include <algorithm>

#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/selection/SearchResultMemoryDb.h"

namespace {

constexpr int kKindStockType = 0;
constexpr int kKindDirectory = 1;
constexpr int kKindFolder = 2;
constexpr int kLastStockType = 28;  // type 0 is never offered

bool Holds(const std::vector<int32_t>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

void ShowError(HWND owner, const char16_t* text) {
  ::MessageBox(owner, text, CVersionControler::GetAppName().c_str(), MB_ICONERROR);
}

}  // namespace

void CollectClassifyDirectories(int directoryId,
                                std::vector<std::pair<CStockClassifyCustom::RecordPtr, int>>& found) {
  std::vector<CStockClassifyCustom::RecordPtr> directories;
  CStockClassifyCustom::GetDirUnderDir(directoryId, directories);
  for (CStockClassifyCustom::RecordPtr directory : directories) {
    if (directory == nullptr) continue;
    const int count = static_cast<int>(CStockClassifyCustom::GetStockCount(directory->_Id));
    if (count > 0) found.emplace_back(directory, count);
    // Asking for the number of sub-directories first spares a leaf the recursive call and its own
    // query.
    if (CStockClassifyCustom::GetDirectoryCount(directory->_Id) > 0) CollectClassifyDirectories(directory->_Id, found);
  }
}

CClassifyChecklistBase::CClassifyChecklistBase() = default;

CClassifyChecklistBase::~CClassifyChecklistBase() = default;

const tag_CLASSIFY_LIST_ENTRY* CClassifyChecklistBase::GetEntry(int row) const {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  // The pointer leads into m_entries, so it is good until the next refill or the destruction of
  // the window.
  return reinterpret_cast<const tag_CLASSIFY_LIST_ENTRY*>(GetItemData(row));
}

void CClassifyChecklistBase::DeleteEntries() {
  // The rows go before the entries, because their item data points at them. Without a window there
  // are no rows to remove, and the entries alone are dropped.
  if (m_hWnd != 0) DeleteAllItems();
  m_entries.clear();
}

void CClassifyChecklistBase::FillRows(const std::vector<int32_t>& types, const std::vector<int32_t>& directoryIds,
                                      bool folders) {
  DeleteEntries();
  if (m_hWnd == 0) return;
  // One column of names with check boxes, without a header.
  ModifyStyle(0, LVS_NOCOLUMNHEADER);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_CHECKBOXES);
  // The column is made on the first fill and kept by later ones. A client width of 300 gives a
  // column of 280; a width of 130 would give 110 and is raised to 120.
  if (GetColumnCount() == 0) {
    CRect client;
    GetClientRect(&client);
    InsertColumn(0, u"分类", LVCFMT_LEFT, std::max(120, client.Width() - 20));
  }

  std::vector<std::pair<CStockClassifyCustom::RecordPtr, int>> directories;
  CollectClassifyDirectories(0, directories);

  // Moving the unique_ptr into m_entries leaves the entry at the same address, so the item data
  // set before the move stays right, also when the vector grows. If the row cannot be inserted,
  // the entry is freed on return and nothing refers to it.
  const auto add = [this](std::unique_ptr<tag_CLASSIFY_LIST_ENTRY> entry, bool ticked) {
    const int row = InsertItem(GetItemCount(), entry->_Text.c_str());
    if (row < 0) return;
    SetItemData(row, reinterpret_cast<DWORD_PTR>(entry.get()));
    SetCheck(row, ticked ? TRUE : FALSE);
    m_entries.push_back(std::move(entry));
  };

  if (folders) {
    std::vector<CXStringT> names;
    CSearchResultMemoryDb::GetAllDirectory(names);
    for (const CXStringT& name : names) {
      const int count = static_cast<int>(CSearchResultMemoryDb::GetStockCountUnderDir(name));
      if (count <= 0) continue;
      auto entry = std::make_unique<tag_CLASSIFY_LIST_ENTRY>();
      entry->_Text.Format(u"%s [%d]", name.c_str(), count);
      entry->_Kind = kKindFolder;
      entry->_StockCount = count;
      entry->_FolderName = name;
      add(std::move(entry), false);
    }
  }
  // The type number is also the index into StockTypeName, so kLastStockType must stay within that
  // table.
  for (int type = 1; type <= kLastStockType; ++type) {
    const int count = static_cast<int>(CMarketMemoryDb::GetStockCountByStockType(type));
    if (count <= 0) continue;
    auto entry = std::make_unique<tag_CLASSIFY_LIST_ENTRY>();
    entry->_Text.Format(u"%s [%d]", StockTypeName[type], count);
    entry->_Kind = kKindStockType;
    entry->_Id = type;
    entry->_StockCount = count;
    // The tick comes from the record's list as it stands now; a listed type that holds no stocks
    // was skipped above and gets no row.
    add(std::move(entry), Holds(types, type));
  }
  for (const auto& [directory, count] : directories) {
    auto entry = std::make_unique<tag_CLASSIFY_LIST_ENTRY>();
    entry->_Text.Format(u"%s [%d]", directory->_Name.c_str(), count);
    entry->_Kind = kKindDirectory;
    entry->_Id = directory->_Id;
    entry->_StockCount = count;
    add(std::move(entry), Holds(directoryIds, directory->_Id));
  }
}

void CClassifyChecklistBase::ReadTicks(std::vector<int32_t>& types, std::vector<int32_t>& directories,
                                       std::vector<CXStringT>* folders) {
  // The lists are rebuilt from the rows alone, so an id that has no row is not carried over.
  // Callers pass the record's own vectors, which are overwritten in place.
  types.clear();
  directories.clear();
  if (folders != nullptr) folders->clear();
  for (int row = 0; row < GetItemCount(); ++row) {
    const tag_CLASSIFY_LIST_ENTRY* entry = GetEntry(row);
    if (entry == nullptr || !GetCheck(row)) continue;
    switch (entry->_Kind) {
      case kKindStockType: types.push_back(entry->_Id); break;
      case kKindDirectory: directories.push_back(entry->_Id); break;
      case kKindFolder:
        // A caller that keeps no folders passes null, and a ticked folder row then counts for
        // nothing.
        if (folders != nullptr) folders->push_back(entry->_FolderName);
        break;
      default: break;
    }
  }
}

void CClassifyChecklistBase::OnDestroy() {
  // The entries are released while the window handle is still there, so that the rows pointing at
  // them can be removed too.
  DeleteEntries();
  CListCtrl::OnDestroy();
}

void CStockClassifyListCtrl::Fill() {
  if (m_pPolicy == nullptr) return;
  FillRows(m_pPolicy->_StockTypes, m_pPolicy->_ClassifyDirIds, m_bListFolders);
}

bool CStockClassifyListCtrl::StoreRange() {
  if (m_pPolicy == nullptr) {
    ShowError(m_hWnd, u"错误：发生内部错误pPolicy == NULL!");
    return false;
  }
  // The record is rewritten before the check below, so a refusal for an empty range leaves all
  // three of its lists empty.
  ReadTicks(m_pPolicy->_StockTypes, m_pPolicy->_ClassifyDirIds, &m_pPolicy->_SearchResultDirs);
  // One ticked row of any kind is enough for a range; the stock types are looked at last.
  if (!m_pPolicy->_SearchResultDirs.empty() || !m_pPolicy->_ClassifyDirIds.empty()) return true;
  if (m_pPolicy->_StockTypes.empty()) {
    ShowError(m_hWnd, u"错误：必须设定选股范围！");
    return false;
  }
  return true;
}

void CHxtjStockClassifyListCtrl::Fill() {
  if (m_pZbhxtjRecord == nullptr) return;
  // The false keeps folder rows out, which matches the null folder list given to ReadTicks in
  // StoreRange.
  FillRows(m_pZbhxtjRecord->_StockTypes, m_pZbhxtjRecord->_ClassifyDirIds, false);
}

bool CHxtjStockClassifyListCtrl::StoreRange() {
  if (m_pZbhxtjRecord == nullptr) {
    ShowError(m_hWnd, u"错误：发生内部错误pZbhxtjRecord == NULL!");
    return false;
  }
  ReadTicks(m_pZbhxtjRecord->_StockTypes, m_pZbhxtjRecord->_ClassifyDirIds, nullptr);
  // As there are no folders here, the range rests on directories and types alone.
  if (!m_pZbhxtjRecord->_ClassifyDirIds.empty() || !m_pZbhxtjRecord->_StockTypes.empty()) return true;
  ShowError(m_hWnd, u"错误：必须设定选股范围！");
  return false;
}

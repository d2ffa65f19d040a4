// CStockClassifyListCtrl: the checklist a strategy's stock range is chosen in. Each row is
// a candidate with its number of stocks ("%s [%d]"): earlier selection-result folders
// (only while the folder flag is set, always unticked), the stock types that hold stocks,
// and the custom classification directories that hold stocks of their own, in that order.
// Fill ticks the strategy's current range; StoreRange writes the ticked rows back into the
// strategy record as its range.
//
// The record belongs to the owner, which sets it before the first Fill and keeps it alive
// while the list exists. UI thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "platform/qt/controls/ListCtrl.h"
#include "store/classify/StockClassify.h"
#include "store/policy/PolicyRecord.h"
#include "store/stat/HxtjRecord.h"

// One candidate of the checklist: the item data of its row.
struct tag_CLASSIFY_LIST_ENTRY {
  CXStringT _Text;       // "%s [%d]": the name and the stock count
  int _Kind = 0;         // 0 stock type, 1 custom classification directory, 2 selection-result folder
  int _Id = -1;          // the stock type or the directory id; -1 for a folder
  int _StockCount = 0;
  CXStringT _FolderName;  // folders only
};

// The custom classification directories below `directoryId` that hold stocks of their own,
// with their counts, in pre-order; a directory without stocks still has its
// sub-directories walked. `found` is appended to.
void CollectClassifyDirectories(int directoryId,
                                std::vector<std::pair<CStockClassifyCustom::RecordPtr, int>>& found);

// The rows and entries both checklists share.
class CClassifyChecklistBase : public CListCtrl {
 public:
  CClassifyChecklistBase();
  ~CClassifyChecklistBase() override;

  // The entry of a row; null for a row that is not there.
  const tag_CLASSIFY_LIST_ENTRY* GetEntry(int row) const;

 protected:
  // Rebuilds the rows: the folders (when asked, unticked), the stock types, the directories,
  // ticking the types and directories given.
  void FillRows(const std::vector<int32_t>& types, const std::vector<int32_t>& directories, bool folders);
  // The ticked rows into the lists given, which are emptied first (`folders` may be null).
  void ReadTicks(std::vector<int32_t>& types, std::vector<int32_t>& directories, std::vector<CXStringT>* folders);
  void OnDestroy() override;

 private:
  void DeleteEntries();

  std::vector<std::unique_ptr<tag_CLASSIFY_LIST_ENTRY>> m_entries;
};

class CStockClassifyListCtrl : public CClassifyChecklistBase {
 public:
  tag_POLICY_LIBRARY_STRUCT* m_pPolicy = nullptr;  // not owned
  bool m_bListFolders = false;                      // offer the selection-result folders too

  // Rebuilds the rows from the stores and ticks the record's range; nothing without a record.
  void Fill();
  // Writes the ticked rows into the record's three range lists; false, with a message box,
  // when there is no record or the range would be empty.
  bool StoreRange();
};

// CHxtjStockClassifyListCtrl: the same checklist for a statistics definition, without the
// selection-result folders.
class CHxtjStockClassifyListCtrl : public CClassifyChecklistBase {
 public:
  tag_ZBHXTJ_LIBRARY_STRUCT* m_pZbhxtjRecord = nullptr;  // not owned

  void Fill();
  bool StoreRange();
};

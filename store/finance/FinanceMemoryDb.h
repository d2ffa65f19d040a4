// CFinanceMemoryDb: an older store of a larger finance record. Nothing in the system fills
// it; it is kept for callers that still ask it, and has no file.
//
// Threading: a reader-writer lock of its own, as CTDX_FinanceMemoryDb has. Records are
// never removed, so pointers handed out stay valid for the life of the process; a newer
// record overwrites the stored one in place, so a reader on another thread reads through
// a pointer only while it holds ReadLock(). The lock is a leaf.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "datavault_export.h"

struct DATAVAULT_EXPORT tag_FINANCE_STRUCT {
  static constexpr int kItemCount = 56;

  struct Item {
    CXStringT Text;
    int32_t Value = 0;
  };

  int32_t StockID = 0;
  CAdvDateTime UpdateDate;
  float Values[kItemCount] = {};
  Item Items[kItemCount];
};

class DATAVAULT_EXPORT CFinanceMemoryDb {
 public:
  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  static size_t size();
  // For each element: inserted for a new stock, or replacing the stored record when its
  // UpdateDate is later.
  static void AddRecord(const std::vector<tag_FINANCE_STRUCT>& records);
  static const tag_FINANCE_STRUCT* GetFinance(int32_t stockId);
  static size_t GetAll(std::vector<const tag_FINANCE_STRUCT*>& records);
  static size_t GetAll(std::vector<tag_FINANCE_STRUCT>& records);
  // The same test as CTDX_FinanceMemoryDb::IsNeedReDownload.
  static bool IsNeedReDownload();
};

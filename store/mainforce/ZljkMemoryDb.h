// CZljkMemoryDb: the main-force monitor events of the day (large or unusual trades the
// quote server reports for any stock), unique by the server's event key and ordered by
// time; the monitor list shows the latest ones. CGGDLMemoryDb: per-stock ordered lists of
// the server's GGDL records. Both only grow; nothing is saved.
//
// Threading: the quote driver's worker adds while the main thread reads, so each store
// has a reader-writer lock of its own, held by each operation for its own duration only.
// Stored records never change and never move, so the pointers handed out may be read on
// any thread until the process ends.
#pragma once

#include <cstdint>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"

struct tag_DUV_ZLJK_STRUCT {
  int64_t m_EventKey = 0;  // the server's unique key of the event
  CAdvDateTime m_Time;
  uint8_t m_Data[32] = {};  // the event's values as the server sends them
  CXStringT m_Text[4];      // as the server sends them; the second is the stock's name
};

struct tag_DUV_GGDL_INFO_STRUCT {
  int64_t m_GgdlKey = 0;
  CXStringT m_Text1;
  CXStringT m_Text2;
  float m_fValue[4] = {};
};

class DATAVAULT_EXPORT CZljkMemoryDb : public CMemoryDbBase {
 public:
  // Inserts each event whose key is not stored yet (after all events of an equal time);
  // true when at least one was new, false for an empty vector.
  static bool AddZljkRecords(const std::vector<tag_DUV_ZLJK_STRUCT>& records);
  // Resizes the vector to min(n, Size()) and fills it with the latest events, oldest
  // first. A negative n counts as 0.
  static void GetLastSomeRecordsByTime(std::vector<const tag_DUV_ZLJK_STRUCT*>& records, int32_t n);
  static int32_t Size();
};

class DATAVAULT_EXPORT CGGDLMemoryDb {
 public:
  // Inserts each record into the stock's set (ordered by m_GgdlKey, then m_Text2; a
  // record equal to a stored one in both is not stored again), appends a pointer for
  // each record that was new, and returns the number of pointers the vector then holds.
  static int32_t AddDL(int32_t stockId, const std::vector<tag_DUV_GGDL_INFO_STRUCT>& records,
                       std::vector<const tag_DUV_GGDL_INFO_STRUCT*>& added);
  // Appends pointers to all records of the stock in set order; returns the number of
  // pointers the vector then holds.
  static unsigned GetDL(int32_t stockId, std::vector<const tag_DUV_GGDL_INFO_STRUCT*>& records);
};

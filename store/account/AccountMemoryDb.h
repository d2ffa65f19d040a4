// The side-data stores the account-server client fills from its replies: money-flow
// history and real-time money flow, main-force control, stock reports, the popularity
// top lists and the last stock search. Nothing is saved; records stay until the process
// ends. Each store follows one add rule: insert or overwrite (the money-flow stores),
// insert only, the first record of a stock staying (CZLKPD_MemoryDb, CGgyb_MemoryDb),
// replacement of the one record (CHumanTop10MemoryDb) or exchange of the whole vector
// (CLGSearchResultMemoryDb).
//
// Threading: the client's reply handling writes while the main thread reads, so every
// store has a reader-writer lock of its own, held by each operation for its own duration
// only. Records never move, so a pointer handed out stays valid until the process ends.
// Records of the insert-only stores never change once stored; those of the other four
// change in place when a new reply arrives, so a reader on another thread than the
// writer reads through their pointers only while it holds the store's ReadLock(). The
// locks are not recursive: call none of a store's operations while holding its
// ReadLock().
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "datavault_export.h"
#include "store/account/AccountRecords.h"

// Fills the record's three sums from the first 5, 10 and 20 days of its day vector: each
// sum adds up m_fValue and takes m_Time and m_DayValue of the last day it covers; a sum
// over no day keeps the defaults. m_fFlow of the sums stays 0.
DATAVAULT_EXPORT void CalcZjlxPeriodSums(tag_STOCK_ZJLX_STRUCT& record);

class DATAVAULT_EXPORT CZJLX_History_MemoryDb {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();
  // Computes the record's sums in place, then stores a copy (insert or overwrite).
  static const tag_STOCK_ZJLX_STRUCT* AddRecord(int32_t stockId, tag_STOCK_ZJLX_STRUCT& record);
  static const tag_STOCK_ZJLX_STRUCT* GetRecord(int32_t stockId);
  // True when the stock has no record or no days: its history has to be asked for.
  static bool IsNeedAskLSZJLX(int32_t stockId);
  static unsigned size();
};

class DATAVAULT_EXPORT CZJLX_Realtime_MemoryDb {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();
  // Stores the record (insert or overwrite); true when the stock was new or one of the
  // eight m_fFlow values differs from the stored one by 1e-6 or more.
  static bool AddRecord(int32_t stockId, const tag_ZJLX_DETAIL_STRUCT& record);
  static const tag_ZJLX_DETAIL_STRUCT* GetRecord(int32_t stockId);
  static unsigned size();
};

class DATAVAULT_EXPORT CZLKPD_MemoryDb {
 public:
  // Insert only: the stored record when the stock has one.
  static const tag_ZLKP_CBJG_JGCYD_STRUCT* AddRecord(int32_t stockId, const tag_ZLKP_CBJG_JGCYD_STRUCT& record);
  static const tag_ZLKP_CBJG_JGCYD_STRUCT* GetRecord(int32_t stockId);
  static unsigned size();
};

class DATAVAULT_EXPORT CGgyb_MemoryDb {
 public:
  // Insert only: the stored record when the stock has one.
  static const tag_GGYB_STRUCT* AddRecord(int32_t stockId, const tag_GGYB_STRUCT& record);
  static const tag_GGYB_STRUCT* GetRecord(int32_t stockId);
  static unsigned size();
};

// The record is process-wide; SetData and GetData are called on the instance inside the
// storage core's aggregate MemoryDb.
class DATAVAULT_EXPORT CHumanTop10MemoryDb {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();
  // Each of the four stored lists becomes a copy of the matching list of `record`.
  void SetData(const tag_HUMAN_STOCK_TOP10_STRUCT& record);
  const tag_HUMAN_STOCK_TOP10_STRUCT* GetData() const;
};

class DATAVAULT_EXPORT CLGSearchResultMemoryDb {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();
  // Exchanges contents: the store takes the caller's rows and the caller's vector gets
  // the previous ones. Nothing happens when `rows` is the stored vector itself.
  static void AddLGSearchs(std::vector<tag_LGSEARCHRESULT_STRUCT>& rows);
  static const std::vector<tag_LGSEARCHRESULT_STRUCT>& GetAll();
};

// CRealtimeMemoryDb: the latest quote of every stock and index of the day, one record per
// stock id. Each batch from the quote driver is merged here: the store links a quote to
// the stock's market and finance records, derives the fields the driver does not deliver
// (change, rise speed, volume ratio, turnover, P/E and the rest), keeps the market-wide
// counters of rising, falling and suspended stocks, hands the old and new quote to the
// board index store, and keeps every record in five orderings (stock id; change,
// amplitude and turnover within a ranking group; amount among rankable stocks) so that
// the ranking panels walk their top lists without sorting.
//
// A stock joins its boards with its first quote of the session, whether that quote came
// from Today.Dat or from the driver. A record made by GetRealTime before any quote takes
// no part in counters or boards until its first quote is merged.
//
// Threading: the quote driver's receive thread merges batches, its order-book workers
// store single records, the main thread loads Today.Dat and reads. The store has a
// reader-writer lock of its own; every operation holds it for its own duration only.
// Records never move and are never removed, so a pointer handed out stays valid for the
// life of the process, but its fields change in place under a writer: a reader on another
// thread than the writers reads through it only while it holds ReadLock(). The lock is
// not recursive: call none of the store's operations while holding ReadLock(). Lock
// order, for a reader that needs several: real-time store, board index store,
// classification trees, market store.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "common/AdvDateTime.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"
#include "store/market/MarketRecord.h"
#include "store/realtime/RealtimeRecord.h"

struct tag_DUV_FINANCE_STRUCT;

class DATAVAULT_EXPORT CRealtimeMemoryDb : public CMemoryDbBase {
 public:
  using RecordPtr = const tag_REALTIME_STRUCT*;
  using ZHPMArray = std::array<RecordPtr, 6>;
  using ZHPMWndArray = std::array<RecordPtr, 10>;

  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  // Merges a batch in order. A quote of a stock the market store does not hold stays in
  // the vector and is not stored. A quote older than the stored one is dropped; one with
  // the same time is stored, its zero book levels (and its outer and inner volume, when it
  // has neither) filled from the stored record, and dropped; one with a later time (or of
  // a new stock) is stored and stays, filled the same way when it lies on the stored
  // quote's local day. With `derive` each stored quote gets Calc. On return the vector
  // holds only the quotes that stayed, in their order: those the caller forwards to the
  // K-line caches.
  static void AddRecord(std::vector<tag_REALTIME_STRUCT>& quotes, bool derive);
  // Inserts the record, or overwrites every field of the stored record of its stock id.
  // No derivation, counters or boards.
  static RecordPtr AddSingleRecord(const tag_REALTIME_STRUCT& record);
  // When `record` and `stored` lie on the same local day, first fills the book entries
  // of `record` that are within 1e-6 of 0 from `stored`, and its outer and inner volume
  // when it carries neither; then as above.
  static RecordPtr AddSingleRecord(tag_REALTIME_STRUCT& record, RecordPtr stored);
  // An order-book reply: its four book arrays (ten levels each) and its outer and inner
  // volume go over the stock's stored record in one step, and nothing else of it, so a
  // quote merged meanwhile keeps its price and volume. The outer and inner volume go over
  // only when the reply's time lies on the stored quote's local day (or either has no
  // time). A stock without a record gets one as GetRealTime makes it. Without `withBook`
  // the stored book stays and only the outer and inner volume go over: the reply of a
  // security that has no book (an index) still counts its day's trades by side.
  static RecordPtr UpdateOrderBook(int32_t stockId, const tag_REALTIME_STRUCT& book, bool withBook = true);

  // The stock's record; a stock without one gets a stored default record (the unset
  // time, links to its finance and market records where they exist). Never null.
  static RecordPtr GetRealTime(int32_t stockId);
  // GetRealTime through an out argument; always true.
  static bool GetRecord(int32_t stockId, RecordPtr& record);
  // The stock's record, or null; creates nothing.
  static RecordPtr ExistRealTime(int32_t stockId);
  // Fill the vector (cleared first) in stock-id order; return the count.
  static size_t GetAll(std::vector<RecordPtr>& records);
  static size_t GetAll(std::vector<tag_REALTIME_STRUCT>& records);
  static size_t size();

  // Recomputes the finance-derived fields of every record from the finance store (which
  // the caller has filled beforehand); the argument is not read. Links are not renewed.
  static void UpdateFinance(const std::vector<tag_DUV_FINANCE_STRUCT>& records);

  // Derives the quote fields of `record`; `previous` (the stored quote, or null) gives
  // the current volume, the trade side and the 5-minute reference.
  static void Calc(tag_REALTIME_STRUCT& record, RecordPtr previous);
  // Circulating capital, turnover, report quarter, P/E and P/B from the finance record;
  // only when the record links to both a market and a finance record.
  static void CalcCWField(tag_REALTIME_STRUCT& record);

  // Market counters of Shanghai (types 2, 3) or Shenzhen (14, 15, 16, 28) stocks: rising,
  // falling, unchanged, at the upper limit, at the lower limit, suspended.
  static int32_t GetSZJS(bool shanghai);
  static int32_t GetXDJS(bool shanghai);
  static int32_t GetPPJS(bool shanghai);
  static int32_t GetZTJS(bool shanghai);
  static int32_t GetDTJS(bool shanghai);
  static int32_t GetTPJS(bool shanghai);

  // The top 6 (10) records of a ranking position, unused entries null. Each thread has
  // its own pair of arrays; a call overwrites the calling thread's array and returns it.
  // Positions 4, 5, 10, 11 and unknown values leave the array as this thread's last call
  // left it.
  static const ZHPMArray& GetZHPMArray(ZHPMPOSTYPE type);
  static const ZHPMWndArray& GetZHPMWndArray(ZHPMPOSTYPE type);

  // The record of a well-known stock (GetRealTime on first use, then cached); null for a
  // slot outside the enum.
  static RecordPtr GetUserfulStockRealTime(USERFUL_STOCK_ENUM_TYPE slot);
  // Trading time: on the local day of the Shanghai composite index's quote, from 09:15:00
  // to 11:31:00 and from 13:00:00 to 14:35:00, bounds included.
  static bool IsTradeTime(CAdvDateTime time);
};

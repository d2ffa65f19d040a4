// CPowerMemoryDb: each stock's capital events (ex-dividend and ex-rights dates with the
// cash dividend, bonus and rights ratios), as the quote server delivers them. The K-line
// store adjusts price history with them; the ex-rights calendar queries them by date.
//
// Threading: written during start-up and from the thread a download is handed over on,
// read from the UI, K-line and screening threads. The store has a reader-writer lock of
// its own: every operation takes it for its own duration. Records are never removed, so
// a record pointer stays valid; a stock's event list is only replaced as a whole, which
// ends the validity of pointers to its events. A reader on another thread than the
// writer copies out (the copy forms), or reads through handed-out pointers only while it
// holds ReadLock(). The lock is a leaf: the store calls no other store while holding it,
// and none of its operations may be called while holding ReadLock().
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"
#include "store/market/MarketRecord.h"

struct DATAVAULT_EXPORT tag_POWER_RECORD_STRUCT {
  CAdvDateTime Date;
  int32_t Kind = 1;  // 1 adjusts prices; other kinds are listed but never applied
  float Dividend = 0;     // cash per share
  float RightsPrice = 0;  // price of a rights share
  float BonusRatio = 0;   // bonus shares per share
  float RightsRatio = 0;  // rights shares per share

  // Date, Kind, then the four floats as one 16-byte block: 28 bytes.
  void Serialize(CByteArchive& ar);
  // The kind's name: 1 "除权除息", 2 "送配股上市" ... 14 "送认沽权证", any other "未知变动".
  const char16_t* GetTypeText() const;
  // The caption of figure 0 to 3 for the event's kind: kind 1 has dividend, rights-issue
  // price, bonus shares and rights shares per share, the other kinds the tradable and total
  // share capital before and after. Empty outside 0 to 3.
  CXStringT GetFieldName(int index) const;
  // Figure 0 to 3 in that order; 0 outside.
  float GetFigure(int index) const;
};

struct DATAVAULT_EXPORT tag_POWERSTRUCT {
  int32_t StockID = 0;
  std::vector<tag_POWER_RECORD_STRUCT> Records;  // in the order delivered

  // StockID, then the events and their count.
  void Serialize(CByteArchive& ar);
};

// (the stock's market record, the event): one line of the ex-rights calendar.
using PowerEventPair = std::pair<const tag_STOCK_MARKET_STRUCT*, const tag_POWER_RECORD_STRUCT*>;

class DATAVAULT_EXPORT CPowerMemoryDb {
 public:
  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  static size_t size();
  // For each element: a copy for a new stock, otherwise the stored event list replaced
  // by a copy of the element's (also by an empty one).
  static void AddRecord(const std::vector<tag_POWERSTRUCT>& records);
  static void AddSingleRecord(const tag_POWERSTRUCT& record);
  // Fill the vector (cleared first) in stock-id order; return the count.
  static size_t GetAll(std::vector<tag_POWERSTRUCT>& records);
  static size_t GetAll(std::vector<const tag_POWERSTRUCT*>& records);
  // The stock's record, or null; the copy form answers false and leaves `record` as it was.
  static const tag_POWERSTRUCT* GetPower(int32_t stockId);
  static bool GetPower(int32_t stockId, tag_POWERSTRUCT& record);
  // True unless the last ex-rights download date of the system setting is today.
  static bool IsNeedReDownload();

  // The calendar queries append (the vector is not cleared) the events whose date passes
  // the query's test, in stock-id order and then stored order, and return the vector's
  // size. Only kind 1 unless `allKinds`; only stocks of the watch lists when
  // `watchedOnly`; an event of a stock the market store does not hold is left out.
  // Events later than `date`.
  static size_t GetFuturePower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                               bool watchedOnly);
  // Events exactly at `date`.
  static size_t GetTodayPower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                              bool watchedOnly);
  // Events from local midnight of the same day a year before to local midnight of `date`'s
  // day, both included (29 February starts from 1 March of the year before).
  static size_t GetToYearPower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                               bool watchedOnly);
};

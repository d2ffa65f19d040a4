// CHotBKMemoryDb: live indexes of the boards (sectors) of the custom classification. Every
// directory flagged as a board becomes one tag_REALTIME_BKJC_STRUCT when the store is
// built at start-up; from then on each quote merged into the real-time store is taken out
// of every board that lists its stock (with the values of the stock's previous quote) and
// put in again with the new values. The board lists and sector windows read the board's
// price, average change, turnover and amplitude, its rise, fall and limit counts and the
// name of its leading member.
//
// Threading: the quote driver's receive thread updates the boards (inside
// CRealtimeMemoryDb::AddRecord) while the main thread reads them, so the store has a
// reader-writer lock of its own, held by each operation for its own duration. Boards are
// built once and never move or go away, so pointers to them stay valid for the life of
// the process; their fields change under the writer, so a reader on another thread reads
// through a pointer only while it holds ReadLock(). The name pointers (m_pLeaderName and
// the members' names) point into the market store: read them under
// CMarketMemoryDb::ReadLock() as well. The lock is not recursive. Lock order: the
// real-time store's lock comes before this one (its writer updates the boards while it
// holds its own), and this one before the classification trees' and the market store's;
// a reader that holds this lock never takes the real-time store's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"
#include "store/realtime/RealtimeRecord.h"

// One member of a board as the leader search sees it.
struct tag_BK_MEMBER_STRUCT {
  int32_t m_StockID = 0;
  const CXStringT* m_pName = nullptr;  // StockName of the member's market record
  float m_fZhangDieFu = 0;             // change %
};

// A quote's values as the boards count them, taken from the quote and its market record
// once, so that each of its boards reads neither.
struct DATAVAULT_EXPORT tag_BK_QUOTE_STRUCT {
  int32_t m_StockID = 0;
  const CXStringT* m_pName = nullptr;  // StockName of the market record, null without one
  bool m_bHasLimit = false;            // with a market record: its price limit applies
  float m_fLimit = 0;                  // the price limit as a fraction (ZhangDieRange)
  float m_fNewPrice = 0;
  float m_fLastClose = 0;
  float m_fVolume = 0;
  float m_fAmount = 0;
  float m_fZhangDieFu = 0;
  float m_fHuanShouLv = 0;
  float m_fZhenFu = 0;

  static tag_BK_QUOTE_STRUCT Of(const tag_REALTIME_STRUCT& quote);
};

// One quote of a batch for the boards: the stock's previous quote (when it has one) taken
// out of, and its new quote put into, each of its boards: `m_nBoardCount` entries of a
// board list, from `m_nFirstBoard` on.
struct tag_BK_UPDATE_STRUCT {
  bool m_bHasOlder = false;
  tag_BK_QUOTE_STRUCT m_Older;
  tag_BK_QUOTE_STRUCT m_Newer;
  uint32_t m_nFirstBoard = 0;
  uint32_t m_nBoardCount = 0;
};

// The members of a board: unique by stock id, and ordered by change (a new or moved
// member after those with an equal change). Defined by the store.
class CBKMemberSet;

struct DATAVAULT_EXPORT tag_REALTIME_BKJC_STRUCT {
  int32_t m_BKID = -1;  // id of the board's directory in the custom classification
  CXStringT m_BKName;
  float m_fTotalPrice = 0;  // sum of the last prices of the members counted in
  float m_fAvgPrice = 0;    // the board's price: m_fTotalPrice / m_nStockCount
  float m_fMaxPrice;        // highest last price any member has shown since start
  float m_fMinPrice;        // lowest one
  float m_fTotalVolume = 0;
  float m_fTotalAmount = 0;
  // The three sums below start unset (-FLT_MAX): the first value replaces them.
  float m_fTotalZhangDieFu;
  float m_fAvgZhangDieFu = 0;  // over the traded members
  float m_fTotalHuanShouLv;
  float m_fAvgHuanShouLv = 0;
  float m_fTotalZhenFu;
  float m_fAvgZhenFu = 0;
  const CXStringT* m_pLeaderName = nullptr;  // the member with the highest change %
  int32_t m_nRiseCount = 0;
  int32_t m_nFallCount = 0;
  int32_t m_nZTCount = 0;      // at the upper price limit
  int32_t m_nDTCount = 0;      // at the lower price limit
  int32_t m_nTradedCount = 0;  // members with volume
  int32_t m_nStockCount = 0;   // stocks the classification lists for the board
  std::unique_ptr<CBKMemberSet> m_pMembers;

  tag_REALTIME_BKJC_STRUCT();
  ~tag_REALTIME_BKJC_STRUCT();
  // Copies carry their own copy of the members.
  tag_REALTIME_BKJC_STRUCT(const tag_REALTIME_BKJC_STRUCT& other);
  tag_REALTIME_BKJC_STRUCT& operator=(const tag_REALTIME_BKJC_STRUCT& other);
  tag_REALTIME_BKJC_STRUCT(tag_REALTIME_BKJC_STRUCT&& other) noexcept;
  tag_REALTIME_BKJC_STRUCT& operator=(tag_REALTIME_BKJC_STRUCT&& other) noexcept;
};

class DATAVAULT_EXPORT CHotBKMemoryDb : public CMemoryDbBase {
 public:
  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  // One board per directory that the custom classification flags, in the order it gives
  // them; a board id met twice keeps its first record. Called once at start-up, after the
  // classifications are loaded and before today's quotes.
  static void Initialize_From_StockClassifyCustom();
  // Takes `older` out of and puts `newer` into every board of its board vector; either
  // may be null.
  static void UpdateBK(const tag_REALTIME_STRUCT* older, const tag_REALTIME_STRUCT* newer);
  // The updates of a batch, in their order, under one hold of the lock; `boards` holds the
  // board lists the updates name. The boards end as after UpdateBK for each in turn.
  static void UpdateBK(const std::vector<tag_BK_UPDATE_STRUCT>& updates,
                       const std::vector<tag_REALTIME_BKJC_STRUCT*>& boards);

  static tag_REALTIME_BKJC_STRUCT* GetBKRecord(int32_t boardId);
  // The board with the smallest id, or null.
  static const tag_REALTIME_BKJC_STRUCT* GetFirstBkRecord();
  // The boards whose directory lies directly under the directory, in the order they were
  // built; null when it holds none.
  static const std::vector<tag_REALTIME_BKJC_STRUCT*>* GetBkVectorByParentDir(int32_t parentId);
  // Appends (the vector is not cleared) every board in ascending id order.
  static void GetAllBkRecord(std::vector<const tag_REALTIME_BKJC_STRUCT*>& boards);
  static size_t Size();
};

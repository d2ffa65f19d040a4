// CMarketMemoryDb: the stock list of the whole system, one record per listed security,
// found by stock id, market key or plain six-character code; the browse order that the
// page-up and page-down keys follow; the derivation rules (stock type, price limit,
// pinyin initials) and the keyboard search over codes, names, initials and former names.
//
// Threading: the quote driver adds records from its threads while the UI reads, so the
// store has a reader-writer lock of its own: every operation takes it, exclusively to
// change and shared to read, and holds it only for its own duration. Records are never
// moved: a pointer handed out (a record, or a search match's Code and Name) keeps its
// address until the store is cleared, and a replacement overwrites the record in place.
// A record whose market key another stock takes leaves every lookup but is kept,
// unchanged, for the quotes, K-line series and board members that point to it. The fields behind such a
// pointer may change under a writer, though, so a reader on another thread than the
// writers reads through it only while it holds ReadLock(). A match's Name that points to
// a former name is valid only until the record is next added again (its former names
// are rebuilt then). The lock is not recursive: call none of the store's operations while
// holding ReadLock().
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "common/StockId.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"
#include "store/market/MarketRecord.h"

class DATAVAULT_EXPORT CMarketMemoryDb : public CMemoryDbBase {
 public:
  using RecordPtr = const tag_STOCK_MARKET_STRUCT*;

  // Holds the store's lock shared for as long as the guard lives: for reading through
  // handed-out pointers while another thread may write.
  static std::shared_lock<std::shared_mutex> ReadLock();

  static size_t size();
  // Removes every record; the browse order stays as it was.
  static void Clear();

  // Adds `record`, or overwrites in place the record of its stock id. With `derive`, the
  // caller's record first gets StockType, StockCode + market letters, StockID, Pysm and
  // ZhangDieRange (StockCode must then be the bare six characters). Always rebuilds the
  // caller's HistoryNames from the name-history store. A record of another stock that
  // holds the same market key leaves the store (its record stays valid where it is
  // pointed to). The browse order is not touched.
  static void AddRecord(tag_STOCK_MARKET_STRUCT& record, bool derive);
  // AddRecord for each element in order, then InitIndexMapArray.
  static void AddRecords(std::vector<tag_STOCK_MARKET_STRUCT>& records, bool derive);

  // Fill the vector (cleared first) in stock-id order; return the count.
  static size_t GetAll(std::vector<RecordPtr>& records);
  static size_t GetAll(std::vector<tag_STOCK_MARKET_STRUCT>& records);

  // Lookups: false, null or -1 for a stock the store does not hold, outputs untouched.
  static bool GetStockCode(int32_t stockId, CXStringT& code);
  static bool GetStockName(int32_t stockId, CXStringT& name);
  static bool GetStockType(int32_t stockId, int32_t& type);
  static bool GetStockId(const tag_MARKETID_STRUCT& key, int32_t& stockId);
  static RecordPtr GetMarketFromMarketID(const tag_MARKETID_STRUCT& key);
  static RecordPtr GetMarketFromStockID(int32_t stockId);
  // Moves on with every change of a record (never back): an answer found while it held
  // one value is still the answer while it holds it.
  static uint64_t Version();
  static bool GetMarketId(int32_t stockId, tag_MARKETID_STRUCT& key);
  // By the stock id of a full code (600000SH).
  static bool GetMarketId(const CXStringT& fullCode, tag_MARKETID_STRUCT& key);
  // The code with "SH", then with "SZ".
  static bool GetMarketIdFromSimpleStockCode(const CXStringT& code, tag_MARKETID_STRUCT& key);
  // With `skipIndexes`: the first of code + "SH", code + "SZ" that exists and is no index.
  // Without: a code starting with "0" tries "SZ" first, any other "SH" first.
  static RecordPtr GetMarketFromSimpleStockCode(const CXStringT& code, bool skipIndexes);
  // Appends the key's two market letters to `text`.
  static void ConvertStockCode(const tag_MARKETID_STRUCT& key, CXStringT& text);

  static bool ExistMarketId(const tag_MARKETID_STRUCT& key);
  static bool ExistStockId(int32_t stockId);
  static bool ExistStockType(int32_t type);
  // True when the stock exists and its type is an index type (1 or 13).
  static bool IsBelongZS(int32_t stockId);

  // The records of one type sorted by StockCode (vector cleared first); returns the count.
  static size_t GetStocksByStockType(int32_t type, std::vector<RecordPtr>& records);
  static size_t GetStockCountByStockType(int32_t type);
  // These three append (the vector is not cleared) the records of the A- and B-share
  // types, type by type, and return the vector's new size: types 2, 3, 14, 15, 16, 28;
  // Shanghai 2, 3; Shenzhen 14, 15, 16, 28.
  static size_t GetStockVectorFor_AB(std::vector<RecordPtr>& records);
  static size_t GetStockVectorFor_SH_AB(std::vector<RecordPtr>& records);
  static size_t GetStockVectorFor_SZ_AB(std::vector<RecordPtr>& records);
  // Index of the greatest market key (SZ sorts after SH); 0 for an empty store.
  static int16_t GetMaxMarketIndex();

  // Keyboard search: upper-cases `input` in place (ASCII letters only), then lists the
  // records whose code, name or initials contain it, code matches first, then name, then
  // initials, each group by match position, ties in stock-id order. Vector cleared first.
  static size_t GetStockVectorFromInput(CXStringT& input, std::vector<RecordPtr>& records);
  // The same, followed by the matches on former names and then on their initials; a stock
  // may appear once in the first three groups and once per matching former name.
  static size_t GetStockVectorFromInput(CXStringT& input, std::vector<tag_STOCK_KEY_INPUT_STRUCT>& matches);

  // ---- Rules that depend only on code, market and name; no state.

  // Stock type 0 to 28 of a bare six-character code in a market (letters as the 16-bit
  // value, first letter in the low byte).
  static int32_t CalcType(const CXStringT& code, uint16_t marketLetters);
  // 0.095f, 0.0495f for the special-treatment marks, -1 for no limit.
  static float CalcZhangDieRange(const CXStringT& name);
  // Pinyin initials: Latin letters and digits pass, each GB2312 character gives the first
  // letter of its reading.
  static CXStringT GetPysm(const CXStringT& text);
  // The text of types 1 to 28; false for any other (text untouched).
  static bool GetTypeChineseName(int32_t type, CXStringT& text);
  static bool GetStockTypeChineseName(int32_t stockId, CXStringT& text);

  // ---- Browse order.

  // Rebuilds the browse order from the records (each type sorted by code).
  static void InitIndexMapArray();
  static bool GetCurrPositionInfo(int32_t stockId, int32_t& type, int32_t& position, int32_t& count);
  // The next (down) or previous stock of the same type, wrapping at either end; -1 when
  // the stock has no place in the browse order.
  static int32_t Get_PageUp_Or_PageDn_Stock(int32_t stockId, bool down);

  // ---- Well-known stocks. A slot outside the enum gives "" and -1.
  static const char16_t* GetUserfulStockCode(USERFUL_STOCK_ENUM_TYPE slot);
  static int32_t GetUserfulStockID(USERFUL_STOCK_ENUM_TYPE slot);

  // True unless the last market download date of the system setting is today.
  static bool IsNeedReDownload();
};

// The two classification trees: the custom board tree (CStockClassifyCustom: industries,
// concepts, the CSRC industries and any other grouping, whose leaves hold stock entries)
// and the system stock-type tree (CStockClassifySystem: leaves hold stock-type entries).
// The GUI builds its board and market menus and lists from them, the board index store
// builds a board for every flagged leaf of the custom tree, and the watch lists find a
// stock's boards here. Both are loaded from their flat files at start-up or rebuilt from
// the init texts on the user's command.
//
// Ids: a new record takes 50 in an empty tree, else the largest id plus 1. Top-level
// records have parent 0; lookups that fail answer -1 (GetNotFoundID), null or false.
// "Tree order" is the order in which records entered a view (ascending id for a loaded or
// imported tree).
//
// Init texts: each tree is rebuilt from two UTF-16LE texts with a byte-order mark, found
// in the program folder (GetModuleDirectory() + "/" + the text's name), never through the
// current directory:
//   custom tree   InitDirectory_Unicode.txt         InitFile_Unicode.txt
//   system tree   InitSysTypeDirectory_Unicode.txt  InitSysTypeFile_Unicode.txt
// Problems found in a text are shown in message boxes captioned "错误信息：" and the
// import goes on.
//
// Threading: the trees change only on the GUI thread (loads and imports), but the quote
// driver's thread reads the custom tree when a stock's first quote joins its boards. Each
// tree has a reader-writer lock of its own, held by every operation for its own duration
// (an import releases it while a message is shown). Pointers handed out stay valid until
// the tree is cleared (a re-import); a reader on another thread reads through them only
// while it holds the tree's ReadLock(). The lock is not recursive.
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"
#include "store/frame/MemoryDbBase.h"

// One node of a tree: a directory, or an entry (custom tree: a stock id; system tree: a
// stock type) under a directory.
struct DATAVAULT_EXPORT tag_STOCKCLASSIFY_STRUCT {
  int32_t _Id = -1;
  int32_t _ParentId = -1;  // 0 for a top-level record
  CXStringT _Name;         // directories only; "@-" marks a separator
  int32_t _StockId = 0;    // entries only
  bool _IsDirectory = true;
  // Computed for the boards of the custom tree after a load; not saved.
  int32_t _NumOfStocks = -1;  // entries directly under a board
  bool _IsNeedSSJC = false;   // a board: a leaf with entries under one of the three board roots

  // _Id, _ParentId, _Name, _StockId, _IsDirectory (one byte).
  void Serialize(CByteArchive& ar);
};

// The roots of the three groups of boards in the custom tree, with the GUI's captions.
struct tag_BK_SSJC_INFO_STRUCT {
  int32_t _Index;
  const char16_t* _RootName;
  const char16_t* _Caption;
};
using SSJCBKArray = tag_BK_SSJC_INFO_STRUCT[3];

class DATAVAULT_EXPORT CStockClassifyBase : public CMemoryDbBase {
 public:
  using RecordPtr = const tag_STOCKCLASSIFY_STRUCT*;
  static int32_t GetNotFoundID() { return -1; }
};

class DATAVAULT_EXPORT CStockClassifyCustom : public CStockClassifyBase {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();

  static RecordPtr GetCustomRecordByID(int32_t id);
  // The id of the first record (by name, then tree order) named exactly `name`, entries
  // included; -1 when none.
  static int32_t GetDirectoryIdByName(const CXStringT& name);
  static bool GetDirectoryNameById(int32_t id, CXStringT& name);
  // These fill the vector (cleared first) with the directories, or the entries, directly
  // under a directory (0: the top level) in tree order, and return the count.
  static size_t GetDirUnderDir(int32_t directoryId, std::vector<RecordPtr>& records);
  static size_t GetStockUnderDir(int32_t directoryId, std::vector<RecordPtr>& records);
  // All records in ascending id (vector cleared first); returns the count.
  static size_t GetAll(std::vector<RecordPtr>& records);
  static size_t GetAll(std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  // Directories (separators included) or entries of the whole tree, or directly under one.
  static size_t GetDirectoryCount();
  static size_t GetDirectoryCount(int32_t directoryId);
  static size_t GetStockCount();
  static size_t GetStockCount(int32_t directoryId);
  static size_t Size();

  // Empties the tree and imports its two init texts, directories first. When either text
  // is missing or is not UTF-16LE with its byte-order mark, nothing changes and the result
  // is false: the caller then must not save the tree. Board flags are not computed.
  static bool InitializeFromTextFile();
  // The two imports, adding to the tree; a missing or unmarked text adds nothing.
  static void ImportDirectoryFromFile();
  static void ImportStockFromFile();

  static const SSJCBKArray& GetSSJCBKArray();
  // Loads saved records: entries of stocks that the market store does not hold are
  // skipped, every other record is inserted or replaces the record of its id; then the
  // board counts and flags are computed. The market store must be loaded first.
  static void AddRecordFromDb(const std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  // The flagged boards in the order they were flagged (vector cleared first).
  static size_t Get_NeedSSJCBK(std::vector<RecordPtr>& records);
  // Appends (no clearing) the flagged boards that directly hold an entry of the stock, in
  // the order of its entries; returns the vector's size.
  static size_t Get_NeedSSJCBK_From_StockID(int32_t stockId, std::vector<RecordPtr>& records);
  // The same ids, copied under the lock: for threads other than the GUI's.
  static size_t GetNeedSSJCBKIdsOfStock(int32_t stockId, std::vector<int32_t>& ids);
  // Appends every directory that directly holds an entry of the stock: the flagged boards
  // first, then the others, each in the order of its entries; returns the vector's size.
  static size_t GetAllBKFromStockID(int32_t stockId, std::vector<RecordPtr>& records);
  // Clears the vector, then appends the parent id of every entry of the stock, whether or
  // not that directory exists; returns the count.
  static size_t Get_BkIDVector_By_StockID(int32_t stockId, std::vector<int32_t>& ids);

 private:
  // Under each board root, depth first: a directory without sub-directories that holds
  // entries becomes a board with their number. Flags set earlier stay.
  static void Calc_NumOfStocks_And_IsNeedSSJC();
  static void RecursionCalcNumOfStocksAndIsNeedBKFX(int32_t directoryId);
};

class DATAVAULT_EXPORT CStockClassifySystem : public CStockClassifyBase {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();

  static RecordPtr GetSystemRecordByID(int32_t id);
  static int32_t GetDirectoryIdByName(const CXStringT& name);
  static bool GetDirectoryNameById(int32_t id, CXStringT& name);
  static size_t GetDirUnderDir(int32_t directoryId, std::vector<RecordPtr>& records);
  static size_t GetStockTypeUnderDir(int32_t directoryId, std::vector<RecordPtr>& records);
  static size_t GetAll(std::vector<RecordPtr>& records);
  static size_t GetAll(std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  static size_t GetDirectoryCount();
  static size_t GetDirectoryCount(int32_t directoryId);
  static size_t GetStockTypeCount();
  static size_t GetStockTypeCount(int32_t directoryId);

  // As for the custom tree.
  static bool InitializeFromTextFile();
  static void ImportDirectoryFromFile();
  static void ImportStockFromFile();

  // Inserts the record, or replaces the record of its id. No counts or flags are ever
  // computed for this tree.
  static void AddRecordFromDb(const tag_STOCKCLASSIFY_STRUCT& record);
};

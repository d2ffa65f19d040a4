// Outside bytes of the quote side: the classification init texts (read as UTF-16 units,
// into both trees, directories and entries), and the payloads of Today.Dat and of the tree
// files, read as their record vectors and merged into the stores. Trees loaded from bytes
// may loop; boards built from them must follow the quotes that name their stocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/StockId.h"
#include "store/fuzz/FuzzSupport.h"
#include "store/boardindex/BoardIndexDetail.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/ClassifyTree.h"
#include "store/flatfile/DatFile.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeDetail.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/realtime/StockDbNewPrice.h"

namespace {

// Message boxes are answered at once instead of going to the log.
void Setup() {
  static const bool ready = [] {
    fuzz_support::AnswerMessageBoxesAtOnce();
    fuzz_support::AddSmallStockList(100);
    return true;
  }();
  (void)ready;
}

// 行业 with the board 银行 of all four stocks.
std::vector<tag_STOCKCLASSIFY_STRUCT> FixedTree() {
  std::vector<tag_STOCKCLASSIFY_STRUCT> tree(2);
  tree[0]._Id = 50;
  tree[0]._ParentId = 0;
  tree[0]._Name = u"行业";
  tree[1]._Id = 51;
  tree[1]._ParentId = 50;
  tree[1]._Name = u"银行";
  for (const char16_t* code : {u"600000SH", u"600036SH", u"000001SZ", u"300750SZ"}) {
    tag_STOCKCLASSIFY_STRUCT entry;
    entry._Id = 52 + static_cast<int32_t>(tree.size());
    entry._ParentId = 51;
    entry._StockId = CalcStockId(code);
    entry._IsDirectory = false;
    tree.push_back(entry);
  }
  return tree;
}

std::u16string Units(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

void ReadTexts(const uint8_t* data, size_t size) {
  const std::u16string text = Units(data, size);
  using namespace classify_detail;
  ImportDirectories(CustomTree(), text);
  ImportEntries(CustomTree(), TreeKind::kCustom, text);
  ImportDirectories(SystemTree(), text);
  ImportEntries(SystemTree(), TreeKind::kSystem, text);
  // Every entry the import made lies under a directory of its tree.
  std::vector<const tag_STOCKCLASSIFY_STRUCT*> records;
  CStockClassifyCustom::GetAll(records);
  for (const tag_STOCKCLASSIFY_STRUCT* r : records) {
    if (r->_IsDirectory) continue;
    const tag_STOCKCLASSIFY_STRUCT* parent = CStockClassifyCustom::GetCustomRecordByID(r->_ParentId);
    if (parent == nullptr || !parent->_IsDirectory) std::abort();
  }
}

void ReadPayloads(const uint8_t* data, size_t size) {
  std::vector<tag_STOCKCLASSIFY_STRUCT> tree;
  CByteArchive payload;
  payload.Assign(data, static_cast<uint32_t>(size));
  if (ReadDatPayload(payload, tree)) {
    for (const tag_STOCKCLASSIFY_STRUCT& record : tree) CStockClassifySystem::AddRecordFromDb(record);
  } else {
    tree = FixedTree();  // so that the quotes below meet boards
  }
  CStockClassifyCustom::AddRecordFromDb(tree);
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();

  std::vector<tag_REALTIME_STRUCT> quotes;
  payload.Assign(data, static_cast<uint32_t>(size));
  if (ReadDatPayload(payload, quotes)) {
    for (tag_REALTIME_STRUCT& quote : quotes) CStockDbNewPrice::InitializeBKData(quote);
    std::vector<tag_REALTIME_STRUCT> derived = quotes;
    CRealtimeMemoryDb::AddRecord(quotes, false);
    CRealtimeMemoryDb::AddRecord(derived, true);
    for (int type = 0; type <= 12; ++type) CRealtimeMemoryDb::GetZHPMWndArray(static_cast<ZHPMPOSTYPE>(type));
    std::vector<const tag_REALTIME_BKJC_STRUCT*> boards;
    CHotBKMemoryDb::GetAllBkRecord(boards);
    for (const tag_REALTIME_BKJC_STRUCT* board : boards) {
      if (board->m_nRiseCount < 0 || board->m_nTradedCount < 0) std::abort();
    }
    if (CRealtimeMemoryDb::GetSZJS(true) < 0 || CRealtimeMemoryDb::GetTPJS(false) < 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Setup();
  ReadTexts(data, size);
  classify_detail::ResetForTests();
  ReadPayloads(data, size);
  realtime_detail::ResetForTests();
  boardindex_detail::ResetForTests();
  classify_detail::ResetForTests();
  return 0;
}

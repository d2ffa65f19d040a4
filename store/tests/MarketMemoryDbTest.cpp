// The market store: a downloaded list with derivation, the replacement rules, lookups of
// unknown stocks, the browse order, the type lists, Market.Dat, and readers on other
// threads while the quote driver writes.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "store/market/MarketMemoryDb.h"
#include "store/market/StockDbMarket.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/tests/MarketTestData.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::Id;
using store_test::Key;
using store_test::Raw;
using RecordPtr = CMarketMemoryDb::RecordPtr;

class MarketStore : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    CMarketMemoryDb::Clear();
    CMarketMemoryDb::InitIndexMapArray();  // an empty store: no browse order left from another test
    CStockNameHistoryMemoryDb::Clear();
  }

  // A small market list as the download delivers it.
  static std::vector<tag_STOCK_MARKET_STRUCT> Downloaded() {
    return {
        Raw(u"600000", "SH", 10, u"浦发银行"), Raw(u"000001", "SZ", 1, u"平安银行"),
        Raw(u"1A0001", "SH", 1, u"上证指数"),  Raw(u"399001", "SZ", 900, u"深证成指"),
        Raw(u"300750", "SZ", 30, u"宁德时代"), Raw(u"900901", "SH", 20, u"S*ST云赛B"),
        Raw(u"600036", "SH", 11, u"XD招商银行"), Raw(u"002415", "SZ", 15, u"N海康"),
        Raw(u"000002", "SZ", 2, u"万科A"),
    };
  }
  static void AddDownloaded() {
    std::vector<tag_STOCK_MARKET_STRUCT> records = Downloaded();
    CMarketMemoryDb::AddRecords(records, true);
  }
  static std::vector<int32_t> Ids(const std::vector<RecordPtr>& records) {
    std::vector<int32_t> ids;
    for (RecordPtr r : records) ids.push_back(r->StockID);
    return ids;
  }
};

TEST_F(MarketStore, DownloadedListIsDerivedCompletely) {
  // Former names arrive before the list.
  const int32_t pingan = Id(u"000001SZ");
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(1991, 4, 3), u"深发展A");
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(2007, 6, 20), u"S深发展A");   // Latin first
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(2008, 1, 1), u"*ST深发");     // mark first
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(2009, 1, 1), u"0深发");       // digit first
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(2012, 8, 2), u"平安银行");    // the current name
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(2010, 1, 1), u"");

  std::vector<tag_STOCK_MARKET_STRUCT> records = Downloaded();
  CMarketMemoryDb::AddRecords(records, true);
  ASSERT_EQ(CMarketMemoryDb::size(), records.size());

  struct Expected {
    const char16_t* code;
    int32_t type;
    const char16_t* pysm;
    float limit;
  };
  const Expected expected[] = {
      {u"600000SH", 2, u"PFYH", 0.095f},  {u"000001SZ", 14, u"PAYH", 0.095f},  {u"1A0001SH", 1, u"SZZS", 0.095f},
      {u"399001SZ", 13, u"SZCZ", 0.095f}, {u"300750SZ", 28, u"NDSD", 0.095f},  {u"900901SH", 3, u"S*STYSB", 0.0495f},
      {u"600036SH", 2, u"XDZSYH", 0.095f}, {u"002415SZ", 15, u"NHK", -1.0f},   {u"000002SZ", 14, u"WKA", 0.095f},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    // The caller's records carry the derived values too.
    EXPECT_EQ(records[i].StockCode, e.code);
    const tag_STOCK_MARKET_STRUCT* r = CMarketMemoryDb::GetMarketFromStockID(Id(e.code));
    ASSERT_NE(r, nullptr) << ToUtf8(CXStringT(e.code));
    EXPECT_EQ(r->StockCode, e.code);
    EXPECT_EQ(r->StockID, Id(e.code));
    EXPECT_EQ(r->StockType, e.type) << ToUtf8(r->StockCode);
    EXPECT_EQ(r->Pysm, e.pysm) << ToUtf8(r->StockCode);
    EXPECT_EQ(r->ZhangDieRange, e.limit) << ToUtf8(r->StockCode);
    EXPECT_EQ(r->Byte1, 2);
  }
  // Only the one usable former name is offered to the search.
  const tag_STOCK_MARKET_STRUCT* r = CMarketMemoryDb::GetMarketFromStockID(pingan);
  EXPECT_EQ(r->HistoryNames, (std::map<CXStringT, CXStringT>{{u"深发展A(历史名)", u"SFZA"}}));
  EXPECT_EQ(records[1].HistoryNames, r->HistoryNames);
  EXPECT_TRUE(CMarketMemoryDb::GetMarketFromStockID(Id(u"600000SH"))->HistoryNames.empty());

  // The browse order is built: type 14 holds 000001SZ, 000002SZ.
  int32_t type = 0, position = 0, count = 0;
  ASSERT_TRUE(CMarketMemoryDb::GetCurrPositionInfo(Id(u"000002SZ"), type, position, count));
  EXPECT_EQ(type, 14);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(count, 2);

  CXStringT text;
  EXPECT_TRUE(CMarketMemoryDb::GetStockTypeChineseName(Id(u"300750SZ"), text));
  EXPECT_EQ(text, u"创业板");
  EXPECT_TRUE(CMarketMemoryDb::IsBelongZS(Id(u"1A0001SH")));
  EXPECT_TRUE(CMarketMemoryDb::IsBelongZS(Id(u"399001SZ")));
  EXPECT_FALSE(CMarketMemoryDb::IsBelongZS(Id(u"600000SH")));
}

TEST_F(MarketStore, WellKnownStocks) {
  const std::pair<USERFUL_STOCK_ENUM_TYPE, const char16_t*> slots[] = {
      {USERFUL_STOCK_1A0001SH, u"1A0001SH"}, {USERFUL_STOCK_399001SZ, u"399001SZ"},
      {USERFUL_STOCK_000300SH, u"000300SH"}, {USERFUL_STOCK_399006SZ, u"399006SZ"},
      {USERFUL_STOCK_1B0007SH, u"1B0007SH"}, {USERFUL_STOCK_1B0010SH, u"1B0010SH"},
      {USERFUL_STOCK_399002SZ, u"399002SZ"}, {USERFUL_STOCK_399008SZ, u"399008SZ"},
  };
  for (const auto& [slot, code] : slots) {
    EXPECT_EQ(CXStringT(CMarketMemoryDb::GetUserfulStockCode(slot)), code);
    EXPECT_EQ(CMarketMemoryDb::GetUserfulStockID(slot), Id(code));
    EXPECT_EQ(CMarketMemoryDb::GetUserfulStockID(slot), Id(code)) << "the cached id";
  }
  // Slots outside the table answer nothing instead of reading past it.
  for (auto slot : {USERFUL_STOCK_COUNT, static_cast<USERFUL_STOCK_ENUM_TYPE>(-1)}) {
    EXPECT_EQ(CXStringT(CMarketMemoryDb::GetUserfulStockCode(slot)), u"");
    EXPECT_EQ(CMarketMemoryDb::GetUserfulStockID(slot), -1);
  }
}

TEST_F(MarketStore, AddRecordReplacesByKeyAndOverwritesByIdInPlace) {
  AddDownloaded();
  const size_t before = CMarketMemoryDb::size();

  // Same stock, same key, new name (the quote driver saw a rename): overwritten in place.
  RecordPtr pufa = CMarketMemoryDb::GetMarketFromStockID(Id(u"600000SH"));
  tag_STOCK_MARKET_STRUCT renamed = Raw(u"600000", "SH", 10, u"ST浦发");
  CMarketMemoryDb::AddRecord(renamed, true);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromStockID(Id(u"600000SH")), pufa);
  EXPECT_EQ(pufa->StockName, u"ST浦发");
  EXPECT_EQ(pufa->ZhangDieRange, 0.0495f);
  EXPECT_EQ(CMarketMemoryDb::size(), before);

  // A key that belongs to another stock: that stock leaves the list.
  tag_STOCK_MARKET_STRUCT newcomer = Raw(u"601318", "SH", 11, u"中国平安");  // 600036SH held SH/11
  CMarketMemoryDb::AddRecord(newcomer, true);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromStockID(Id(u"600036SH")), nullptr);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromMarketID(Key("SH", 11))->StockID, Id(u"601318SH"));
  EXPECT_EQ(CMarketMemoryDb::size(), before);

  // An existing stock under a new key: its record is overwritten and carries the new key.
  tag_STOCK_MARKET_STRUCT moved = Raw(u"600000", "SH", 77, u"浦发银行");
  CMarketMemoryDb::AddRecord(moved, true);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromStockID(Id(u"600000SH")), pufa);
  EXPECT_EQ(pufa->MarketID, Key("SH", 77));
  EXPECT_FALSE(CMarketMemoryDb::ExistMarketId(Key("SH", 10)));
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromMarketID(Key("SH", 77)), pufa);
  EXPECT_EQ(CMarketMemoryDb::size(), before);

  // Without derivation the given fields stay, but former names are rebuilt.
  CStockNameHistoryMemoryDb::AddRecord(Id(u"600000SH"), CAdvDateTime(2000, 1, 1), u"浦东发展");
  tag_STOCK_MARKET_STRUCT given = *pufa;
  given.Pysm = u"given";
  given.StockType = 25;
  given.ZhangDieRange = -1.0f;
  CMarketMemoryDb::AddRecord(given, false);
  EXPECT_EQ(pufa->StockCode, u"600000SH");
  EXPECT_EQ(pufa->Pysm, u"given");
  EXPECT_EQ(pufa->StockType, 25);
  EXPECT_EQ(pufa->ZhangDieRange, -1.0f);
  EXPECT_EQ(pufa->HistoryNames, (std::map<CXStringT, CXStringT>{{u"浦东发展(历史名)", u"PDFZ"}}));
  // The type index follows the new type.
  EXPECT_EQ(CMarketMemoryDb::GetStockCountByStockType(25), 1u);
}

TEST_F(MarketStore, LookupsOfUnknownStocksLeaveOutputsUntouched) {
  AddDownloaded();
  const int32_t unknown = Id(u"688001SH");
  CXStringT text = u"keep";
  int32_t value = 123;
  tag_MARKETID_STRUCT key = Key("XX", 9);
  EXPECT_FALSE(CMarketMemoryDb::GetStockCode(unknown, text));
  EXPECT_FALSE(CMarketMemoryDb::GetStockName(unknown, text));
  EXPECT_FALSE(CMarketMemoryDb::GetStockType(unknown, value));
  EXPECT_FALSE(CMarketMemoryDb::GetStockTypeChineseName(unknown, text));
  EXPECT_FALSE(CMarketMemoryDb::GetStockId(Key("SH", 999), value));
  EXPECT_FALSE(CMarketMemoryDb::GetMarketId(unknown, key));
  EXPECT_FALSE(CMarketMemoryDb::GetMarketId(CXStringT(u"688001SH"), key));
  EXPECT_FALSE(CMarketMemoryDb::GetMarketId(CXStringT(), key));
  EXPECT_FALSE(CMarketMemoryDb::GetMarketIdFromSimpleStockCode(u"688001", key));
  EXPECT_EQ(text, u"keep");
  EXPECT_EQ(value, 123);
  EXPECT_EQ(key, Key("XX", 9));
  int32_t type = 1, position = 2, count = 3;
  EXPECT_FALSE(CMarketMemoryDb::GetCurrPositionInfo(unknown, type, position, count));
  EXPECT_EQ(type + position + count, 6);

  EXPECT_EQ(CMarketMemoryDb::GetMarketFromStockID(unknown), nullptr);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromMarketID(Key("SZ", 999)), nullptr);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromSimpleStockCode(u"688001", false), nullptr);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromSimpleStockCode(u"", false), nullptr);
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(unknown, true), -1);
  EXPECT_FALSE(CMarketMemoryDb::ExistStockId(unknown));
  EXPECT_FALSE(CMarketMemoryDb::ExistMarketId(Key("SH", 999)));
  EXPECT_FALSE(CMarketMemoryDb::ExistStockType(27));
  EXPECT_FALSE(CMarketMemoryDb::IsBelongZS(unknown));
  EXPECT_EQ(CMarketMemoryDb::GetStockCountByStockType(27), 0u);

  // And the known ones answer.
  ASSERT_TRUE(CMarketMemoryDb::GetMarketId(CXStringT(u"000001SZ"), key));
  EXPECT_EQ(key, Key("SZ", 1));
  ASSERT_TRUE(CMarketMemoryDb::GetStockId(Key("SZ", 2), value));
  EXPECT_EQ(value, Id(u"000002SZ"));
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(Id(u"000002SZ"), text));
  EXPECT_EQ(text, u"万科A");
}

TEST_F(MarketStore, SimpleCodesPreferTheMarketTheirFirstDigitSuggests) {
  std::vector<tag_STOCK_MARKET_STRUCT> records = {
      Raw(u"000001", "SH", 1, u"上证指数"), Raw(u"000001", "SZ", 1, u"平安银行"),
      Raw(u"600000", "SH", 2, u"浦发银行"), Raw(u"399001", "SZ", 2, u"深证成指"),
  };
  CMarketMemoryDb::AddRecords(records, true);
  struct Case {
    const char16_t* code;
    bool skipIndexes;
    const char16_t* found;  // null: none
  };
  const Case cases[] = {
      {u"000001", false, u"000001SZ"}, {u"000001", true, u"000001SZ"}, {u"600000", false, u"600000SH"},
      {u"600000", true, u"600000SH"},  {u"399001", false, u"399001SZ"}, {u"399001", true, nullptr},
  };
  for (const Case& c : cases) {
    RecordPtr r = CMarketMemoryDb::GetMarketFromSimpleStockCode(c.code, c.skipIndexes);
    if (c.found == nullptr) {
      EXPECT_EQ(r, nullptr) << ToUtf8(CXStringT(c.code));
    } else {
      ASSERT_NE(r, nullptr) << ToUtf8(CXStringT(c.code));
      EXPECT_EQ(r->StockCode, c.found);
    }
  }
  // The key lookup always tries Shanghai first.
  tag_MARKETID_STRUCT key;
  ASSERT_TRUE(CMarketMemoryDb::GetMarketIdFromSimpleStockCode(u"000001", key));
  EXPECT_EQ(key, Key("SH", 1));
  CXStringT code = u"000001";
  CMarketMemoryDb::ConvertStockCode(Key("SZ", 1), code);
  EXPECT_EQ(code, u"000001SZ");
}

TEST_F(MarketStore, PagingWrapsInsideATypeInCodeOrder) {
  std::vector<tag_STOCK_MARKET_STRUCT> records = {
      Raw(u"600036", "SH", 3, u"招商银行"), Raw(u"600000", "SH", 1, u"浦发银行"),
      Raw(u"601318", "SH", 2, u"中国平安"), Raw(u"000001", "SZ", 1, u"平安银行"),
  };
  CMarketMemoryDb::AddRecords(records, true);
  const int32_t a = Id(u"600000SH"), b = Id(u"600036SH"), c = Id(u"601318SH"), sz = Id(u"000001SZ");
  struct Case {
    int32_t from;
    bool down;
    int32_t to;
  };
  const Case cases[] = {
      {a, true, b}, {b, true, c}, {c, true, a}, {a, false, c}, {c, false, b}, {sz, true, sz}, {sz, false, sz},
  };
  for (const Case& k : cases) EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(k.from, k.down), k.to);

  // Added one by one: in the list, but not in the browse order until the next rebuild.
  tag_STOCK_MARKET_STRUCT late = Raw(u"600519", "SH", 4, u"贵州茅台");
  CMarketMemoryDb::AddRecord(late, true);
  EXPECT_TRUE(CMarketMemoryDb::ExistStockId(Id(u"600519SH")));
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(Id(u"600519SH"), true), -1);
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(c, true), a);
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(b, true), c);
  CMarketMemoryDb::InitIndexMapArray();  // 600519 takes its place between 600036 and 601318
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(b, true), Id(u"600519SH"));
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(Id(u"600519SH"), true), c);
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(a, false), c);

  // Clear leaves the browse order; ids that have left answer from it until the next rebuild.
  CMarketMemoryDb::Clear();
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(a, true), b);
}

TEST_F(MarketStore, TypeListsAndTheGreatestMarketIndex) {
  AddDownloaded();
  std::vector<RecordPtr> list = {nullptr};
  EXPECT_EQ(CMarketMemoryDb::GetStocksByStockType(14, list), 2u);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{Id(u"000001SZ"), Id(u"000002SZ")}));
  EXPECT_EQ(CMarketMemoryDb::GetStocksByStockType(27, list), 0u);
  EXPECT_TRUE(list.empty());

  std::vector<RecordPtr> ab;
  EXPECT_EQ(CMarketMemoryDb::GetStockVectorFor_AB(ab), 7u);  // types 2, 3, 14, 15, 28 (no 16 here)
  EXPECT_EQ(CMarketMemoryDb::GetStockVectorFor_AB(ab), 14u) << "appends";
  std::vector<RecordPtr> sh, sz;
  EXPECT_EQ(CMarketMemoryDb::GetStockVectorFor_SH_AB(sh), 3u);
  EXPECT_EQ(CMarketMemoryDb::GetStockVectorFor_SZ_AB(sz), 4u);
  for (RecordPtr r : sh) EXPECT_TRUE(r->StockType == 2 || r->StockType == 3);
  // Type by type in the fixed order.
  EXPECT_EQ(sz.front()->StockType, 14);
  EXPECT_EQ(sz.back()->StockType, 28);

  // SZ keys sort after SH keys, so the greatest index is the greatest SZ index.
  EXPECT_EQ(CMarketMemoryDb::GetMaxMarketIndex(), 900);
  CMarketMemoryDb::Clear();
  EXPECT_EQ(CMarketMemoryDb::GetMaxMarketIndex(), 0);
  EXPECT_EQ(CMarketMemoryDb::size(), 0u);
}

TEST_F(MarketStore, MarketFileRoundTripsWithoutFormerNames) {
  ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/Data"));
  const std::string path = vt::test::HomeDir() + "/Data/Market.Dat";
  CStockNameHistoryMemoryDb::AddRecord(Id(u"000001SZ"), CAdvDateTime(1991, 4, 3), u"深发展A");
  AddDownloaded();
  std::vector<tag_STOCK_MARKET_STRUCT> saved;
  CMarketMemoryDb::GetAll(saved);
  ASSERT_FALSE(CMarketMemoryDb::GetMarketFromStockID(Id(u"000001SZ"))->HistoryNames.empty());
  CStockDbMarket::Save();

  // The record's image, field by field.
  tag_STOCK_MARKET_STRUCT one = Raw(u"600000SH", "SH", -2, u"浦");
  one.StockID = 7;
  one.Pysm = u"P";
  one.StockType = 2;
  one.Short1 = 5;
  one.AvgMinuteVolume = 9;
  one.HistoryNames.emplace(u"x", u"X");
  const std::vector<uint8_t> image = store_test::ImageOf(one);
  // Key, type and id; five strings (units and a zero unit, then the byte count); then
  // Short1, ZhangDieRange, Byte1, PreClose, AvgMinuteVolume. No former names.
  ASSERT_EQ(image.size(), 12u + (18 + 4) + (4 + 4) + (4 + 4) + (2 + 4) + (2 + 4) + 15u);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 12),
            (std::vector<uint8_t>{'S', 'H', 0xFE, 0xFF, 2, 0, 0, 0, 7, 0, 0, 0}));

  CMarketMemoryDb::Clear();
  CStockNameHistoryMemoryDb::Clear();
  CStockDbMarket::Load();
  std::vector<tag_STOCK_MARKET_STRUCT> loaded;
  ASSERT_EQ(CMarketMemoryDb::GetAll(loaded), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(store_test::ImageOf(loaded[i]), store_test::ImageOf(saved[i]));
    EXPECT_TRUE(loaded[i].HistoryNames.empty());  // rebuilt, and the history is empty now
  }
  // Loaded without derivation, then put in the browse order.
  EXPECT_EQ(CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(Id(u"000001SZ"), true), Id(u"000002SZ"));

  // A damaged file changes nothing; an empty store is an 8-byte file that adds nothing.
  std::vector<uint8_t> bytes = vt::test::ReadBytes(path);
  bytes[bytes.size() / 2] ^= 0x40;
  vt::test::WriteBytes(path, bytes);
  CMarketMemoryDb::Clear();
  CStockDbMarket::Load();
  EXPECT_EQ(CMarketMemoryDb::size(), 0u);
  CStockDbMarket::Save();
  EXPECT_EQ(vt::test::ReadBytes(path).size(), 8u);
  AddDownloaded();
  CStockDbMarket::Load();
  EXPECT_EQ(CMarketMemoryDb::size(), saved.size());
}

// The quote driver adds and replaces records from its threads while the UI searches and
// reads through pointers it holds. Records must stay put and reads must see whole records.
TEST_F(MarketStore, ReadersOnOtherThreadsSeeRecordsStayPut) {
  AddDownloaded();
  std::vector<RecordPtr> held;
  CMarketMemoryDb::GetAll(held);
  const std::vector<int32_t> ids = Ids(held);
  std::atomic<bool> stop{false};

  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([w] {
      const std::vector<tag_STOCK_MARKET_STRUCT> list = Downloaded();
      for (int round = 0; round < 200; ++round) {
        for (const tag_STOCK_MARKET_STRUCT& raw : list) {
          tag_STOCK_MARKET_STRUCT record = raw;
          record.StockName += (round + w) % 2 == 0 ? u"甲" : u"乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙";
          CMarketMemoryDb::AddRecord(record, true);
        }
        // Stocks that come and go beside them.
        tag_STOCK_MARKET_STRUCT extra = Raw(u"688000", "SH", static_cast<int16_t>(5000 + w), u"临时");
        extra.StockCode.back() = static_cast<char16_t>(u'0' + w);
        CMarketMemoryDb::AddRecord(extra, true);
      }
    });
  }
  std::thread reader([&] {
    std::vector<tag_STOCK_KEY_INPUT_STRUCT> matches;
    while (!stop.load()) {
      CXStringT input = u"yh";
      CMarketMemoryDb::GetStockVectorFromInput(input, matches);
      const auto lock = CMarketMemoryDb::ReadLock();
      for (size_t i = 0; i < held.size(); ++i) {
        // The record a pointer was taken for is still there, whole.
        ASSERT_EQ(held[i]->StockID, ids[i]);
        ASSERT_GE(held[i]->StockName.size(), 2u);
        ASSERT_EQ(held[i]->StockCode.size(), 8u);
      }
      for (const tag_STOCK_KEY_INPUT_STRUCT& m : matches) ASSERT_EQ(m.Code->size(), 8u);
    }
  });
  for (std::thread& t : writers) t.join();
  stop = true;
  reader.join();

  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(CMarketMemoryDb::GetMarketFromStockID(ids[i]), held[i]);
  EXPECT_EQ(CMarketMemoryDb::size(), held.size() + 2);
}

}  // namespace

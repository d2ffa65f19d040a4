// Recent and locked stocks: the limit of 30 on both lists, moving entries between them,
// the lock message, and RecallStock.Dat rebuilding both lists from the current names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/recent/StockDbRecallStock.h"
#include "store/tests/ListsTestData.h"
#include "store/tests/QuoteTestData.h"

namespace {


// Drives the recent and locked stock lists through CRecallStockMemoryDb, and the file behind them
// through CStockDbRecallStock. SetUp lists 40 numbered stocks in the market store, ten more than
// either list is filled to, so tests can run past the limit of 30. Stocks enter the recent list
// first, move to the locked list by LockStock and go back by UnLockStock. Lists() turns both lists
// into stock numbers, so order and membership are compared at once. The stores are static and
// shared by the tests, hence the resets before and after each one.
constexpr int kStocks = 40;

// Stock n (0 to 39): 6001nnSH, named 股票n.
std::u16string Code(int n) {
  // Only the last two digits change: n = 35 gives 600135SH. Two digits are written, so n has to
  // stay below 100.
  std::u16string code = u"600100SH";
  code[4] = static_cast<char16_t>(u'0' + n / 10);
  code[5] = static_cast<char16_t>(u'0' + n % 10);
  return code;
}
int32_t Stock(int n) { return store_test::Id(Code(n).c_str()); }
std::u16string Name(int n) { return u"股票" + std::u16string(FromUtf8(std::to_string(n)).View()); }

class RecallStocks : public testing::Test {
 protected:
  void SetUp() override {
    store_test::ResetQuoteStores();
    store_test::ResetListStores();
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    for (int n = 0; n < kStocks; ++n) {
      // Raw takes the market apart from the code, so the SH suffix is cut off here.
      const std::u16string bare = Code(n).substr(0, 6);
      list.push_back(store_test::Raw(bare.c_str(), "SH", static_cast<int16_t>(n + 1), Name(n).c_str()));
    }
    CMarketMemoryDb::AddRecords(list, true);
    CreateDirectories(vt::test::HomeDir() + "/Data");
    // The missing-file test relies on this: its first Load must find no file left by an earlier
    // test.
    DeleteFile(store_test::DataPath("RecallStock.Dat"));
  }
  void TearDown() override {
    // One test's handler holds a reference to a local of its body, which is gone by now, so the
    // handler is removed before the resets touch the lists.
    CRecallStockMemoryDb::SetChangeHandler({});
    store_test::ResetListStores();
    store_test::ResetQuoteStores();
  }

  // The stock numbers of the locked and the recent list.
  static std::pair<std::vector<int>, std::vector<int>> Lists() {
    std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
    CRecallStockMemoryDb::LoadRecallStock(locked, recent);
    auto numbers = [](const std::vector<tag_RECALLSTOCK_STRUCT>& entries) {
      std::vector<int> out;
      for (const tag_RECALLSTOCK_STRUCT& entry : entries) {
        // An id outside the 40 stocks ends the search at n = 40, so a stray entry shows up as 40
        // in a failed comparison instead of vanishing.
        int n = 0;
        while (n < kStocks && Stock(n) != entry._StockId) ++n;
        out.push_back(n);
      }
      return out;
    };
    return {numbers(locked), numbers(recent)};
  }
  // Both ends are included, and a negative step counts down: Range(30, 1, -1) is 30, 29 .. 1,
  // thirty values.
  static std::vector<int> Range(int first, int last, int step = 1) {
    std::vector<int> out;
    for (int n = first; step > 0 ? n <= last : n >= last; n += step) out.push_back(n);
    return out;
  }

  CMessageBoxRecorder boxes;
};

TEST_F(RecallStocks, TheRecentListKeepsTheThirtyLatest) {
  EXPECT_EQ(CRecallStockMemoryDb::GetRecallMax(), 30);
  // With false an entry goes to the front. Stocks 0 to 30 are 31 entries, so 0, the oldest, drops
  // off the end and 30 leads.
  for (int n = 0; n <= 30; ++n) ASSERT_TRUE(CRecallStockMemoryDb::AddRecallStock(Stock(n), false));
  EXPECT_EQ(Lists().second, Range(30, 1, -1));

  // Again: moved to the front, the count kept.
  EXPECT_TRUE(CRecallStockMemoryDb::AddRecallStock(Stock(10), false));
  std::vector<int> expected = Range(30, 1, -1);
  expected.erase(std::find(expected.begin(), expected.end(), 10));
  expected.insert(expected.begin(), 10);
  EXPECT_EQ(Lists().second, expected);

  // At the end of a full list the new entry is the one cut again.
  EXPECT_TRUE(CRecallStockMemoryDb::AddRecallStock(Stock(35), true));
  // The call reported success although the list is as before: 35 was entry 31, past the limit.
  EXPECT_EQ(Lists().second, expected);

  EXPECT_FALSE(CRecallStockMemoryDb::AddRecallStock(store_test::Id(u"600999SH"), false));  // no market name
  const std::vector<tag_RECALLSTOCK_STRUCT>& all = CRecallStockMemoryDb::LoadRecallStock();
  ASSERT_EQ(all.size(), 30u);
  // The text is the market name with a space on either side.
  EXPECT_EQ(all.front()._Text, u" 股票10 ");
  EXPECT_FALSE(all.front()._IsLocked);

  CRecallStockMemoryDb::ClearRecentStock();
  EXPECT_TRUE(CRecallStockMemoryDb::LoadRecallStock().empty());
}

TEST_F(RecallStocks, LockingMovesEntriesAndStopsAtThirty) {
  // With true entries go to the end, leaving the recent list as 0 .. 29.
  for (int n = 0; n < 30; ++n) CRecallStockMemoryDb::AddRecallStock(Stock(n), true);
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(CRecallStockMemoryDb::LockStock(Stock(n)));
  // Locking needs a recent entry, so 30 is made recent first; otherwise the refusal below could
  // come from that rule and not from the limit.
  CRecallStockMemoryDb::AddRecallStock(Stock(30), false);
  EXPECT_TRUE(CRecallStockMemoryDb::IsLockNow(Stock(29)));
  EXPECT_TRUE(boxes.Requests().empty());

  // Kept to show that a refused lock takes nothing out of the recent list either: 30 must still be
  // there.
  const auto before = Lists();
  EXPECT_FALSE(CRecallStockMemoryDb::LockStock(Stock(30)));
  EXPECT_EQ(Lists(), before);
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, u"锁定的股票不能超过30支：");
  EXPECT_EQ(requests[0].caption, u"错误信息：");
  EXPECT_EQ(requests[0].type, MB_OK);
  EXPECT_EQ(requests[0].owner, 0u);

  // A locked stock stays out of the recent list.
  EXPECT_FALSE(CRecallStockMemoryDb::AddRecallStock(Stock(5), false));
  EXPECT_EQ(Lists(), before);
}

TEST_F(RecallStocks, LockingNeedsARecentEntryAndUnlockingPutsItInFront) {
  EXPECT_FALSE(CRecallStockMemoryDb::LockStock(Stock(0)));  // known to the market, but not recent
  for (int n = 0; n < 30; ++n) CRecallStockMemoryDb::AddRecallStock(Stock(n), true);
  EXPECT_TRUE(CRecallStockMemoryDb::LockStock(Stock(3)));
  EXPECT_TRUE(CRecallStockMemoryDb::LockStock(Stock(7)));
  // Stock 3 is locked already; a second lock is refused and must not list it twice.
  EXPECT_FALSE(CRecallStockMemoryDb::LockStock(Stock(3)));
  // The locked list keeps the order of locking, new entries last.
  EXPECT_EQ(Lists().first, (std::vector<int>{3, 7}));
  EXPECT_EQ(Lists().second.size(), 28u);

  EXPECT_FALSE(CRecallStockMemoryDb::UnLockStock(Stock(4)));
  // Two more bring the recent list from 28 back to exactly 30, so the unlock that follows has to
  // go past the limit.
  CRecallStockMemoryDb::AddRecallStock(Stock(30), true);
  CRecallStockMemoryDb::AddRecallStock(Stock(31), true);
  EXPECT_TRUE(CRecallStockMemoryDb::UnLockStock(Stock(3)));
  EXPECT_FALSE(CRecallStockMemoryDb::IsLockNow(Stock(3)));
  EXPECT_EQ(Lists().first, std::vector<int>{7});
  EXPECT_TRUE(CRecallStockMemoryDb::IsLockNow(Stock(7)));  // the index follows the shifted position
  // Unlocking puts the entry in front without cutting the list: 30 + 1 = 31.
  EXPECT_EQ(Lists().second.size(), 31u);
  EXPECT_EQ(Lists().second.front(), 3);

  // The next ordinary add does cut: 31 + 1 = 32 entries come down to 30, with the new one in
  // front.
  CRecallStockMemoryDb::AddRecallStock(Stock(32), false);
  EXPECT_EQ(Lists().second.size(), 30u);
  EXPECT_EQ(Lists().second.front(), 32);
  EXPECT_TRUE(CRecallStockMemoryDb::UnLockStock(Stock(7)));
  // No stock is locked any more, so all 31 entries are recent ones, again one over the limit.
  EXPECT_EQ(CRecallStockMemoryDb::LoadRecallStock().size(), 31u);
}

TEST_F(RecallStocks, TheFileRebuildsBothListsInTheirOrdersFromCurrentNames) {
  for (int n = 0; n < 8; ++n) CRecallStockMemoryDb::AddRecallStock(Stock(n), false);  // recent: 7 .. 0
  // Locked out of numeric order, so that a file which sorted the entries would be noticed.
  for (int n : {2, 6, 4}) CRecallStockMemoryDb::LockStock(Stock(n));
  const auto before = Lists();
  ASSERT_EQ(before.first, (std::vector<int>{2, 6, 4}));
  ASSERT_EQ(before.second, (std::vector<int>{7, 5, 3, 1, 0}));
  CStockDbRecallStock::Save();
  const std::vector<tag_RECALLSTOCK_STRUCT>& saved = CRecallStockMemoryDb::LoadRecallStock();
  ASSERT_EQ(saved.size(), 8u);
  // The joined list holds the locked entries first: 0 to 2 are locked, 3 to 7 recent.
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i]._IsLocked, i < 3) << i;

  // Emptied so that what Lists() shows next can only come from the file.
  store_test::ResetListStores();
  CStockDbRecallStock::Load();
  EXPECT_EQ(Lists(), before);
  EXPECT_TRUE(boxes.Requests().empty());

  // A renamed stock comes back under its new name; one no longer listed is dropped.
  store_test::ResetListStores();
  // 600107 is stock 7; it keeps its code and takes another name.
  tag_STOCK_MARKET_STRUCT renamed = store_test::Raw(u"600107", "SH", 8, u"新名字");
  CMarketMemoryDb::AddRecord(renamed, true);
  std::vector<tag_STOCK_MARKET_STRUCT> rest;
  CMarketMemoryDb::GetAll(rest);
  // Stock 5 is taken off the market by copying all records, clearing the store and adding back the
  // rest.
  CMarketMemoryDb::Clear();
  rest.erase(std::remove_if(rest.begin(), rest.end(), [](const auto& r) { return r.StockID == Stock(5); }), rest.end());
  CMarketMemoryDb::AddRecords(rest, false);
  CStockDbRecallStock::Load();
  EXPECT_EQ(Lists(), (std::pair<std::vector<int>, std::vector<int>>{{2, 6, 4}, {7, 3, 1, 0}}));
  // Index 3 is the first entry behind the three locked ones, stock 7.
  EXPECT_EQ(CRecallStockMemoryDb::LoadRecallStock()[3]._Text, u" 新名字 ");
}

// The program saves the lists a moment after each change it hears of: every change is
// heard, and neither a refusal, a stock opened again where it is, nor a load from the file.
TEST_F(RecallStocks, TheChangeHandlerHearsEachChangeAndNothingElse) {
  int heard = 0;
  CRecallStockMemoryDb::SetChangeHandler([&] { ++heard; });
  // The steps run in order and each builds on the lists the one before left. After the fourth the
  // recent list is 1, 2; locking 1 leaves 2, and unlocking puts 1 in front again, so the first
  // clear has something to remove and the second has not.
  const struct {
    const char* what;
    std::function<void()> step;
    int changes;
  } steps[] = {
      {"a stock opened", [] { CRecallStockMemoryDb::AddRecallStock(Stock(1), false); }, 1},
      {"the same stock, in front already", [] { CRecallStockMemoryDb::AddRecallStock(Stock(1), false); }, 0},
      {"another stock", [] { CRecallStockMemoryDb::AddRecallStock(Stock(2), false); }, 1},
      {"the first again, to the front", [] { CRecallStockMemoryDb::AddRecallStock(Stock(1), false); }, 1},
      {"a stock without a name", [] { CRecallStockMemoryDb::AddRecallStock(Stock(1) + 99, false); }, 0},
      {"locked", [] { CRecallStockMemoryDb::LockStock(Stock(1)); }, 1},
      {"a stock that is not recent locked", [] { CRecallStockMemoryDb::LockStock(Stock(5)); }, 0},
      {"unlocked", [] { CRecallStockMemoryDb::UnLockStock(Stock(1)); }, 1},
      {"the recent list cleared", [] { CRecallStockMemoryDb::ClearRecentStock(); }, 1},
      {"an empty recent list cleared", [] { CRecallStockMemoryDb::ClearRecentStock(); }, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    heard = 0;
    step.step();
    EXPECT_EQ(heard, step.changes);
  }
  // Leaves 3 locked and 4 recent, so the file holds an entry of each kind.
  for (int n : {3, 4}) CRecallStockMemoryDb::AddRecallStock(Stock(n), false);
  CRecallStockMemoryDb::LockStock(Stock(3));
  ASSERT_TRUE(CStockDbRecallStock::Save());
  const auto saved = Lists();
  store_test::ResetListStores();
  // Set to zero after the reset, so only calls made during Load count.
  heard = 0;
  CStockDbRecallStock::Load();
  EXPECT_EQ(Lists(), saved);
  EXPECT_EQ(heard, 0) << "the file loaded";
}

TEST_F(RecallStocks, AMissingOrDamagedFileChangesNothing) {
  CRecallStockMemoryDb::AddRecallStock(Stock(1), false);
  CStockDbRecallStock::Load();
  EXPECT_EQ(Lists().second, std::vector<int>{1});
  // Nine bytes that are no valid file: Load must leave stock 1 in place, as it did with no file at
  // all.
  vt::test::WriteBytes(store_test::DataPath("RecallStock.Dat"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  CStockDbRecallStock::Load();
  EXPECT_EQ(Lists().second, std::vector<int>{1});
}

}  // namespace

// The strategy record's image and the strategy library in memory.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::ArchiveOf;
using store_test::ImageOf;
using Bytes = std::vector<uint8_t>;
using store_test::Tail;

// Parses an image the way a loader would. The check that no bytes remain catches a reader that
// stops short, which comparing the records alone could miss.
template <class T>
T ReadBack(const Bytes& image) {
  CByteArchive ar = ArchiveOf(image);
  T record;
  ar >> record;
  EXPECT_EQ(ar.Size(), 0u);
  return record;
}


TEST(PolicyRecord, DefaultStrategyEndsWithItsStockTypes) {
  const Bytes image = ImageOf(tag_POLICY_LIBRARY_STRUCT{});
  // Lists are written elements first, count last, and integers lowest byte first. The 20 bytes are
  // a zero count for the empty directory list, three 4-byte types (0x0E is 14, 0x0F is 15) and
  // their count 3.
  const Bytes tail = {0, 0, 0, 0,                                             // no classification directories
                      2, 0, 0, 0, 0x0E, 0, 0, 0, 0x0F, 0, 0, 0, 3, 0, 0, 0};  // 2, 14, 15 and the count
  EXPECT_EQ(Tail(image, tail.size()), tail);
  EXPECT_EQ(ReadBack<tag_POLICY_LIBRARY_STRUCT>(image)._StockTypes, (std::vector<int32_t>{2, 14, 15}));
  // ImageSize works the length out apart from the writer, so a field added to one and not the
  // other shows up here.
  EXPECT_EQ(tag_POLICY_LIBRARY_STRUCT{}.ImageSize(), image.size());
}

TEST(PolicyRecord, ConditionLayoutAndRoundTrip) {
  tag_SEARCH_FORMULA_STRUCT condition;
  // One-letter names keep each triple at 20 bytes: an empty string takes 6, one UTF-16 unit adds
  // 2, then 4 for the integer and 8 for the double.
  condition._Params = {{u"N", 0, 5.0}, {u"M", 1, 2.5}};
  CByteArchive ar;
  ar << condition;
  const Bytes image(ar.Data(), ar.Data() + ar.Size());
  // id, empty name, type, then two (string 8, int32, double) triples and the count 2.
  const size_t params = 4 + 6 + 4;
  // With params at 14, the two triples fill bytes 14 to 53, the count sits at 54 and the next
  // field at 58. The whole image is 58 + 8 + 63 + 4 = 133 bytes.
  EXPECT_EQ(Bytes(image.begin() + params + 2 * 20, image.begin() + params + 2 * 20 + 4), (Bytes{2, 0, 0, 0}));
  // Then _KLineType 7 and _CompareOp 0, three default operands of 1 + 6 + 6 + 4 + 4 bytes
  // (the constant a 4-byte float) and _TradeSignal 1.
  const size_t after = params + 2 * 20 + 4;
  EXPECT_EQ(Bytes(image.begin() + after, image.begin() + after + 8), (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(image.size(), after + 8 + 3 * 21 + 4);
  EXPECT_EQ(Tail(image, 4), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(ReadBack<tag_SEARCH_FORMULA_STRUCT>(image), condition);

  // Groups, conditions and parameters come back in order; selection-result folders do not
  // come back at all.
  tag_POLICY_LIBRARY_STRUCT strategy;
  strategy._Id = 13030;
  strategy._Name = u"策略";
  strategy._SearchResultDirs = {u"自选结果"};
  tag_GROUP_CONDITION_STRUCT first;
  first._Conditions = {condition};
  tag_GROUP_CONDITION_STRUCT second;
  second._MatchMode = 1;
  second._IsUsePower = false;
  // The first group already holds its own copy of the condition, so the new name reaches the
  // second group only and a swap of the groups on reading would be noticed.
  condition._FormulaName = u"KDJ";
  second._Conditions = {condition, tag_SEARCH_FORMULA_STRUCT{}};
  strategy._Groups = {first, second};
  const Bytes full = ImageOf(strategy);
  // The size is compared while the result folders are still set, so ImageSize and the writer have
  // to treat that list alike.
  EXPECT_EQ(strategy.ImageSize(), full.size());
  tag_POLICY_LIBRARY_STRUCT expected = strategy;
  expected._SearchResultDirs.clear();
  EXPECT_EQ(ReadBack<tag_POLICY_LIBRARY_STRUCT>(full), expected);
}

// The library is static state shared by the whole process, so it is cleared on both sides of each
// test; the exact ids expected below depend on starting empty.
class PolicyLibrary : public testing::Test {
 protected:
  void SetUp() override { CPolicyLibraryMemoryDb::Clear(); }
  void TearDown() override { CPolicyLibraryMemoryDb::Clear(); }
  static tag_POLICY_LIBRARY_STRUCT Strategy(int id, int parent, const CXStringT& name) {
    tag_POLICY_LIBRARY_STRUCT record;
    record._Id = id;
    record._ParentId = parent;
    record._Name = name;
    return record;
  }
};

TEST_F(PolicyLibrary, IdsAndTheRulesOfAddPolicy) {
  // On an empty library numbering starts just above 13025. Asking for an id does not reserve it:
  // the directory added below still gets 13026.
  EXPECT_EQ(CPolicyLibraryMemoryDb::NewID(), 13026);
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetMaxID(), 13025);
  EXPECT_FALSE(CPolicyLibraryMemoryDb::IsExistID(0));

  EXPECT_EQ(CPolicyLibraryMemoryDb::AddDirectory(0, u"我的策略", false), 13026);
  CPolicyLibraryMemoryDb::AddRecord(Strategy(13030, 13026, u"旧策略"));
  tag_POLICY_LIBRARY_STRUCT fresh = Strategy(-1, -1, u"新策略");
  // A new number is the largest stored id plus one, so 13030 leads to 13031 and the gap from 13027
  // to 13029 stays unused. The parent argument replaces the -1 in the record.
  EXPECT_EQ(CPolicyLibraryMemoryDb::AddPolicy(13026, fresh), 13031);
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetRecordByID(13031)->_ParentId, 13026);

  // A stored id: overwritten in place, keeping the caller's parent.
  const tag_POLICY_LIBRARY_STRUCT* stored = CPolicyLibraryMemoryDb::GetRecordByID(13030);
  tag_POLICY_LIBRARY_STRUCT changed = Strategy(13030, 13026, u"改名");
  EXPECT_EQ(CPolicyLibraryMemoryDb::AddPolicy(0, changed), 13030);
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetRecordByID(13030), stored);
  EXPECT_EQ(stored->_Name, u"改名");
  EXPECT_EQ(stored->_ParentId, 13026);

  // The clash is found across parents: the strategy of that name lies under 13026, while the
  // directory is asked for under 0.
  EXPECT_EQ(CPolicyLibraryMemoryDb::AddDirectory(0, u"新策略", false), -1) << "a strategy's name";
  EXPECT_TRUE(CPolicyLibraryMemoryDb::Delete(13031));
  // Deleting the highest record frees its number, as the next id is again worked out from the
  // largest one left, 13030.
  EXPECT_EQ(CPolicyLibraryMemoryDb::NewID(), 13031);
}

// After the largest id no new record can be numbered: refused, logged, nothing stored.
TEST_F(PolicyLibrary, NoNewRecordAfterTheLargestId) {
  CPolicyLibraryMemoryDb::AddRecord(Strategy(INT_MAX, 0, u"末"));
  EXPECT_EQ(CPolicyLibraryMemoryDb::NewID(), -1);
  EXPECT_EQ(CPolicyLibraryMemoryDb::AddDirectory(0, u"新目录", false), -1);
  tag_POLICY_LIBRARY_STRUCT fresh = Strategy(-1, -1, u"新策略");
  EXPECT_EQ(CPolicyLibraryMemoryDb::AddPolicy(0, fresh), -1);
  EXPECT_EQ(CPolicyLibraryMemoryDb::Size(), 1);
  EXPECT_NE(vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt").find(u"策略库的编号已经用完"),
            std::u16string::npos);
}

TEST_F(PolicyLibrary, ListsKeepTheOrderRecordsEntered) {
  // Ids go in as 13040, 13041, 13030, so entry order and numeric order give different lists.
  CPolicyLibraryMemoryDb::AddRecord(Strategy(13040, 13026, u"B"));
  CPolicyLibraryMemoryDb::AddDirectory(0, u"目录", false);  // 13041
  CPolicyLibraryMemoryDb::AddRecord(Strategy(13030, 13026, u"A"));
  PolicyPtrVector list;
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetAllPolicy(13026, list), 2u);
  EXPECT_EQ(list[0]->_Id, 13040);
  EXPECT_EQ(list[1]->_Id, 13030);
  // The list still holds two entries from the call before; a query replaces the contents rather
  // than appending.
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetAllPolicy(13041, list), 0u);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetAllDirectory(0, list), 1u);

  CPolicyLibraryMemoryDb::SetPolicyUserful(13041, true);
  CPolicyLibraryMemoryDb::SetPolicyUserful(13030, true);
  CPolicyLibraryMemoryDb::SetPolicyUserful(9, true);  // no such record: nothing
  CPolicyLibraryMemoryDb::GetUserfulPolicy(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->_Id, 13041) << "directories are listed too";
  EXPECT_EQ(list[1]->_Id, 13030);
  CPolicyLibraryMemoryDb::GetAll(list);
  // GetAll does not follow entry order: 13030 went in last, yet it comes first.
  EXPECT_EQ(list.front()->_Id, 13030);
}

}  // namespace

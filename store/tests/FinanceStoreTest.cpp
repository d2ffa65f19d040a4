// The finance stores: a newer record replaces in place, an equal or older one does not,
// and Finance.Dat. The stores are never emptied, so each test uses stocks of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "store/finance/FinanceMemoryDb.h"
#include "store/finance/StockDbFinance.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/flatfile/DatFile.h"
#include "store/tests/MarketTestData.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::Id;

// Makes a record whose fields can be told apart: OtherDate is one hour after UpdateDate, and
// Values[0] is 2 where a default record has 1. Values[44] is always twice Values[7], the relation
// the threaded test uses to recognise a record mixed from two writes.
tag_DUV_FINANCE_STRUCT Finance(int32_t stockId, CAdvDateTime date, float value) {
  tag_DUV_FINANCE_STRUCT record;
  record.StockID = stockId;
  record.UpdateDate = date;
  record.OtherDate = CAdvDateTime(date.GetTime() + 3600);
  record.Values[0] = 2;
  record.Values[7] = value;
  record.Values[44] = value * 2;
  return record;
}

// Comparing the serialized bytes covers the dates and all 45 values at once.
std::vector<uint8_t> Image(const tag_DUV_FINANCE_STRUCT& record) { return store_test::ImageOf(record); }

TEST(FinanceStore, OnlyALaterUpdateDateReplacesTheRecordInPlace) {
  const int32_t id = Id(u"600100SH");
  const CAdvDateTime day(2024, 3, 31);
  CTDX_FinanceMemoryDb::AddRecord(Finance(id, day, 100));
  // This pointer leads into the store itself and is kept for the whole test, so the checks through
  // it see what later AddRecord calls do to the stored record.
  const tag_DUV_FINANCE_STRUCT* stored = CTDX_FinanceMemoryDb::GetFinance(id);
  ASSERT_NE(stored, nullptr);

  CTDX_FinanceMemoryDb::AddRecord(Finance(id, day, 999));  // same date, other values
  EXPECT_EQ(stored->Values[7], 100);
  CTDX_FinanceMemoryDb::AddRecord(Finance(id, CAdvDateTime(2023, 12, 31), 999));
  EXPECT_EQ(stored->Values[7], 100);

  const tag_DUV_FINANCE_STRUCT newer = Finance(id, CAdvDateTime(2024, 6, 30), 200);
  CTDX_FinanceMemoryDb::AddRecord(std::vector<tag_DUV_FINANCE_STRUCT>{newer});
  // Callers may hold on to the pointer across an update: the newer record is copied over the old
  // one at the same address.
  EXPECT_EQ(CTDX_FinanceMemoryDb::GetFinance(id), stored) << "replaced in place";
  EXPECT_EQ(Image(*stored), Image(newer)) << "every field, OtherDate included";

  EXPECT_EQ(CTDX_FinanceMemoryDb::GetFinance(Id(u"600199SH")), nullptr);

  // The two null entries must be gone after the call. If GetAll appended, the count would not show
  // it, but the sort check would run into the nulls.
  std::vector<const tag_DUV_FINANCE_STRUCT*> pointers = {nullptr, nullptr};
  EXPECT_EQ(CTDX_FinanceMemoryDb::GetAll(pointers), CTDX_FinanceMemoryDb::size());
  EXPECT_TRUE(std::is_sorted(pointers.begin(), pointers.end(),
                             [](auto* a, auto* b) { return a->StockID < b->StockID; }));
  EXPECT_NE(std::find(pointers.begin(), pointers.end(), stored), pointers.end());
}

// A download thread overwrites a record in place while another thread reads it: the
// copy form and reads under the lock see one whole record (ThreadSanitizer reports any
// read outside the lock).
TEST(FinanceStore, DownloadThreadOverwritesWhileOthersRead) {
  const int32_t id = Id(u"600110SH");
  CTDX_FinanceMemoryDb::AddRecord(Finance(id, CAdvDateTime(2000, 1, 1), 0));
  const tag_DUV_FINANCE_STRUCT* stored = CTDX_FinanceMemoryDb::GetFinance(id);
  ASSERT_NE(stored, nullptr);

  constexpr int kRounds = 2000;
  std::thread writer([&] {
    const int64_t start = CAdvDateTime(2000, 1, 1).GetTime();
    // Each round is dated one second after the one before, so every record counts as newer and is
    // really written; with equal dates the store would skip them and nothing would be overwritten.
    for (int i = 1; i <= kRounds; ++i) CTDX_FinanceMemoryDb::AddRecord(Finance(id, CAdvDateTime(start + i), static_cast<float>(i)));
  });
  // Round 3 writes 3 and 6, round 4 writes 4 and 8; a read that caught half of each would see 3
  // with 8. Whole numbers up to 4000 are exact in a float, so comparing with == is sound.
  auto whole = [](const tag_DUV_FINANCE_STRUCT& r) { return r.Values[44] == r.Values[7] * 2; };
  int torn = 0;
  for (int i = 0; i < kRounds; ++i) {
    tag_DUV_FINANCE_STRUCT copy;
    ASSERT_TRUE(CTDX_FinanceMemoryDb::GetFinance(id, copy));
    torn += whole(copy) ? 0 : 1;
    // The lock is held to the end of the loop body and so covers the read through the raw pointer,
    // which the writer may be overwriting. It is released before the next round, which lets the
    // writer go on.
    const auto lock = CTDX_FinanceMemoryDb::ReadLock();
    torn += whole(*stored) ? 0 : 1;
  }
  // After the join nobody writes any more, so the last check can read the record without the lock.
  // It expects the value of the final round, 2000.
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(stored->Values[7], kRounds);
}

TEST(FinanceStore, DefaultRecordHoldsOnlyTheQuarter) {
  const tag_DUV_FINANCE_STRUCT record;
  EXPECT_EQ(record.Values[0], 1.0f);
  // The loop starts at 1 because Values[0] is the one value that does not default to zero.
  for (int k = 1; k < tag_DUV_FINANCE_STRUCT::kValueCount; ++k) EXPECT_EQ(record.Values[k], 0.0f) << k;
  EXPECT_EQ(record.UpdateDate, CAdvDateTime(1971, 1, 1));
  EXPECT_EQ(record.OtherDate, CAdvDateTime(1971, 1, 1));
}

TEST(FinanceStore, FinanceFileRoundTripsAndKeepsNewerStoredRecords) {
  ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/Data"));
  const CXStringT path = FromUtf8(vt::test::HomeDir() + "/Data/Finance.Dat");

  // 200 bytes: id, two dates, then the 45 values in index order.
  const tag_DUV_FINANCE_STRUCT sample = Finance(9, CAdvDateTime(0x0102030405), 1.5f);
  const std::vector<uint8_t> image = Image(sample);
  // 4 bytes of id, 2 * 8 bytes of dates and 45 * 4 bytes of floats make 200.
  ASSERT_EQ(image.size(), 200u);
  // Id 9 and then the update date 0x0102030405, both with the lowest byte first; the date fills
  // eight bytes.
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 12),
            (std::vector<uint8_t>{9, 0, 0, 0, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0}));
  // The values start at 4 + 16 = 20, and Values[0] is 2.0f, or 0x40000000.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 20, image.begin() + 24), (std::vector<uint8_t>{0, 0, 0, 0x40}));
  // Values[7] lies at 20 + 7 * 4 = 48 and holds 1.5f, or 0x3FC00000. Together with the check
  // before it this fixes the index order.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 48, image.begin() + 52), (std::vector<uint8_t>{0, 0, 0xC0, 0x3F}));

  const int32_t a = Id(u"600200SH"), b = Id(u"600201SH");
  CTDX_FinanceMemoryDb::AddRecord(Finance(a, CAdvDateTime(2024, 6, 30), 10));
  CStockDbFinance::Save();
  std::vector<tag_DUV_FINANCE_STRUCT> inFile;
  ASSERT_TRUE(LoadDatFile(path, inFile));
  std::vector<tag_DUV_FINANCE_STRUCT> inStore;
  CTDX_FinanceMemoryDb::GetAll(inStore);
  // The store may also hold records of earlier tests in the same process, so the file is compared
  // with the whole store and not with an expected count.
  ASSERT_EQ(inFile.size(), inStore.size());
  for (size_t i = 0; i < inFile.size(); ++i) EXPECT_EQ(Image(inFile[i]), Image(inStore[i]));

  // A file with an older record of a and a new stock b: b arrives, a stays.
  ASSERT_TRUE(SaveDatFile(path, std::vector<tag_DUV_FINANCE_STRUCT>{Finance(a, CAdvDateTime(2024, 3, 31), 1),
                                                                     Finance(b, CAdvDateTime(2024, 3, 31), 2)}));
  // Load merges into the store instead of replacing it, and the date rule applies: the record of a
  // in the file is from March and the stored one from June, so the stored value 10 stays.
  CStockDbFinance::Load();
  EXPECT_EQ(CTDX_FinanceMemoryDb::GetFinance(a)->Values[7], 10);
  ASSERT_NE(CTDX_FinanceMemoryDb::GetFinance(b), nullptr);
  EXPECT_EQ(CTDX_FinanceMemoryDb::GetFinance(b)->Values[7], 2);

  // A damaged file adds nothing.
  const int32_t c = Id(u"600202SH");
  ASSERT_TRUE(SaveDatFile(path, std::vector<tag_DUV_FINANCE_STRUCT>{Finance(c, CAdvDateTime(2024, 3, 31), 3)}));
  std::vector<uint8_t> bytes = vt::test::ReadBytes(ToUtf8(path));
  // Byte 10 lies in the payload, behind the four CRC bytes, so the checksum no longer matches and
  // the load is dropped as a whole.
  bytes[10] ^= 1;
  vt::test::WriteBytes(ToUtf8(path), bytes);
  CStockDbFinance::Load();
  EXPECT_EQ(CTDX_FinanceMemoryDb::GetFinance(c), nullptr);
}

TEST(FinanceStore, OlderStoreUsesTheSameRule) {
  tag_FINANCE_STRUCT record;
  record.StockID = Id(u"600300SH");
  record.UpdateDate = CAdvDateTime(2024, 3, 31);
  record.Items[3].Text = u"first";
  CFinanceMemoryDb::AddRecord({record});
  const tag_FINANCE_STRUCT* stored = CFinanceMemoryDb::GetFinance(record.StockID);
  ASSERT_NE(stored, nullptr);
  // Only the text changes and the date stays, so this add must be ignored. The same text goes in
  // below once the date is later, which shows that the date alone decides.
  record.Items[3].Text = u"same date";
  CFinanceMemoryDb::AddRecord({record});
  EXPECT_EQ(stored->Items[3].Text, u"first");
  record.UpdateDate = CAdvDateTime(2024, 6, 30);
  CFinanceMemoryDb::AddRecord({record});
  EXPECT_EQ(stored->Items[3].Text, u"same date");
  EXPECT_EQ(CFinanceMemoryDb::GetFinance(Id(u"600399SH")), nullptr);
  std::vector<tag_FINANCE_STRUCT> all;
  EXPECT_EQ(CFinanceMemoryDb::GetAll(all), CFinanceMemoryDb::size());
}

}  // namespace

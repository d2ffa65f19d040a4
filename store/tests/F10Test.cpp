// F10.dat: records packed by an LZMA1 encoder unpack into their sixteen texts, the
// update stamp decides replacement, and stored records that do not unpack whole are
// refused with the outputs untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "store/f10/StockDbF10.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/LzmaPack.h"

namespace {

using bdb_test::BdbTest;
using Bytes = std::vector<uint8_t>;

const char16_t* const kPages[kF10TextCount] = {
    u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素", u"公司报道", u"行业分析",
    u"公司大事", u"港澳分析", u"经营分析", u"主力追踪", u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};

// The page title and the tag make each text distinct, so a swapped page or a stale record shows in
// a comparison. The repeated tail gives the packer something to compress.
CXStringT PageText(int page, const CXStringT& tag) {
  CXStringT text = CXStringT(kPages[page]) + u"：" + tag;
  for (int i = 0; i < 20; ++i) text += u" 浦发银行 600000 ";
  return text;
}

// The unpacked body: the stock id written first, then text 0 to text 15.
Bytes Body(int32_t stockId, const CXStringT& tag) {
  // The order of the writes is the format. The id takes the first four bytes, which the refusal
  // test cuts off to get a body without it.
  CByteArchive ar;
  ar.SetStoring(true);
  ar.WriteInt32(stockId);
  for (int i = 0; i < kF10TextCount; ++i) ar.WriteString(PageText(i, tag));
  return Bytes(ar.Data(), ar.Data() + ar.Size());
}

// A record as the data source sends it: the body packed without an end mark.
TAG_F10_STRUCT Packed(int32_t stockId, uint32_t stamp, const Bytes& body) {
  // With no end mark in the stream, UnpackedLength is what tells a reader where the body ends, so
  // it must be the exact size of the body before packing.
  const store_test::LzmaPacked packed = store_test::PackLzma(body, false);
  TAG_F10_STRUCT record;
  std::memcpy(record.LzmaProps, packed.properties.data(), sizeof(record.LzmaProps));
  record.StockID = stockId;
  record.Body.Assign(packed.stream.data(), static_cast<uint32_t>(packed.stream.size()));
  record.UnpackedLength = static_cast<int32_t>(body.size());
  record.UpdateStamp = stamp;
  return record;
}

constexpr int32_t kStock = 808333334;  // 600000SH

using F10Table = BdbTest;

TEST_F(F10Table, StoresARecordAndUnpacksItsSixteenTexts) {
  const TAG_F10_STRUCT record = Packed(kStock, 20240614, Body(kStock, u"v1"));
  EXPECT_FALSE(CStockDbF10::HasRecords());
  // The answer keeps the order of the question and is not sorted: kStock comes before 5 here, and
  // once kStock is stored, asking for {5, kStock, 6} leaves {5, 6}.
  EXPECT_EQ(CStockDbF10::StocksWithoutRecord({kStock, 5}), (std::vector<int32_t>{kStock, 5}));
  ASSERT_TRUE(CStockDbF10::AddF10(&record));
  EXPECT_TRUE(CStockDbF10::HasRecords());
  EXPECT_EQ(CStockDbF10::StocksWithoutRecord({5, kStock, 6}), (std::vector<int32_t>{5, 6}));

  const auto stored = bdb_test::TableContents("F10.dat");
  ASSERT_EQ(stored.size(), 1u);
  // The value is the packed body plus 21 bytes of other data, so the table holds the body still
  // packed, and unpacking is left to GetF10DetailRecord.
  EXPECT_EQ(stored[0].value.size(), record.Body.Size() + 21u);

  unsigned long stamp = 0;
  tag_F10_DETAIL_STRUCT detail;
  ASSERT_TRUE(CStockDbF10::GetF10DetailRecord(kStock, stamp, detail));
  EXPECT_EQ(stamp, 20240614u);
  EXPECT_EQ(detail.StockID, kStock);
  for (int i = 0; i < kF10TextCount; ++i) EXPECT_EQ(detail.Texts[i], PageText(i, u"v1")) << i;
}

TEST_F(F10Table, OnlyANewStampReplacesTheStoredRecord) {
  const TAG_F10_STRUCT first = Packed(kStock, 7, Body(kStock, u"first"));
  // The stamp equals the stored one but the body differs, so an overwrite would show in the text
  // read back.
  const TAG_F10_STRUCT sameStamp = Packed(kStock, 7, Body(kStock, u"other body"));
  const TAG_F10_STRUCT newStamp = Packed(kStock, 8, Body(kStock, u"second"));
  unsigned long stamp = 0;
  tag_F10_DETAIL_STRUCT detail;

  ASSERT_TRUE(CStockDbF10::AddF10(&first));
  // True does not mean that the record was taken: an equal stamp is skipped and still reported as
  // success.
  EXPECT_TRUE(CStockDbF10::AddF10(&sameStamp)) << "the table was reached";
  ASSERT_TRUE(CStockDbF10::GetF10DetailRecord(kStock, stamp, detail));
  EXPECT_EQ(detail.Texts[0], PageText(0, u"first"));

  EXPECT_TRUE(CStockDbF10::AddF10(&newStamp));
  ASSERT_TRUE(CStockDbF10::GetF10DetailRecord(kStock, stamp, detail));
  EXPECT_EQ(stamp, 8u);
  EXPECT_EQ(detail.Texts[15], PageText(15, u"second"));
  // The newer record took the place of the old one under the same stock; a second entry would make
  // the size 2.
  EXPECT_EQ(bdb_test::TableContents("F10.dat").size(), 1u);
}

TEST_F(F10Table, RecordsThatDoNotUnpackWholeAreRefusedWithOutputsUntouched) {
  const Bytes body = Body(kStock, u"x");
  struct Case {
    const char* what;
    TAG_F10_STRUCT record;
  };
  std::vector<Case> cases;
  cases.push_back({"empty body", TAG_F10_STRUCT{}});
  cases.push_back({"garbage body", Packed(kStock, 1, body)});
  // The properties and the length stay those of a good record; only the packed stream is replaced.
  cases.back().record.Body.Assign("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
  cases.push_back({"zero length", Packed(kStock, 1, body)});
  cases.back().record.UnpackedLength = 0;
  cases.push_back({"negative length", Packed(kStock, 1, body)});
  cases.back().record.UnpackedLength = -5;
  cases.push_back({"length over the cap", Packed(kStock, 1, body)});
  cases.back().record.UnpackedLength = kMaxF10UnpackedSize + 1;
  cases.push_back({"length past the stream", Packed(kStock, 1, body)});
  // The stream holds 64 bytes less than the record now claims, so output that stops early must
  // count as a failure and not as a shorter body.
  cases.back().record.UnpackedLength += 64;
  // Packed takes the length from the shortened body, so the LZMA stream itself unpacks completely;
  // the trouble only appears when the result is read as an id and sixteen texts.
  cases.push_back({"body without its stock id", Packed(kStock, 1, Bytes(body.begin() + 4, body.end()))});
  cases.push_back({"bad properties", Packed(kStock, 1, body)});
  // The first LZMA property byte encodes (pb * 5 + lp) * 9 + lc. With the largest values that is
  // (4 * 5 + 4) * 9 + 8 = 224, which makes 225 the first value out of range.
  cases.back().record.LzmaProps[0] = 225;

  int32_t stockId = 1000;
  for (Case& c : cases) {
    // Each case gets an id of its own. All of them carry stamp 99, so under a shared id the second
    // and later records would be skipped as already stored, and the first one would be read again
    // and again.
    c.record.StockID = stockId;
    c.record.UpdateStamp = 99;
    // Storing succeeds even for these records, because AddF10 does not check that a body unpacks;
    // the refusal comes at the read.
    ASSERT_TRUE(CStockDbF10::AddF10(&c.record));
    // The starting values differ from what the record holds (stamp 5 against 99, id -7), so an
    // output written before the failure is detected.
    unsigned long stamp = 5;
    tag_F10_DETAIL_STRUCT detail;
    detail.StockID = -7;
    detail.Texts[3] = u"kept";
    EXPECT_FALSE(CStockDbF10::GetF10DetailRecord(stockId, stamp, detail)) << c.what;
    EXPECT_EQ(stamp, 5u) << c.what;
    EXPECT_EQ(detail.StockID, -7) << c.what;
    EXPECT_EQ(detail.Texts[3], u"kept") << c.what;
    ++stockId;
  }

  unsigned long stamp = 5;
  tag_F10_DETAIL_STRUCT detail;
  EXPECT_FALSE(CStockDbF10::GetF10DetailRecord(kStock, stamp, detail)) << "never stored";
  EXPECT_EQ(stamp, 5u);
}

// Records arrive on the driver's worker threads while the window reads; the environment
// has no locking of its own, so the table store keeps them apart.
TEST_F(F10Table, WritersOnSeveralThreadsAndAReaderLeaveEveryRecordWhole) {
  constexpr int kThreads = 4;
  constexpr int kStocksEach = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kStocksEach; ++i) {
        // Each writer has its own block of 25 ids: thread 0 writes 1000 to 1024, thread 3 writes
        // 1075 to 1099. No two threads store the same stock, so the final count must be 4 * 25 =
        // 100.
        const int32_t stock = 1000 + t * kStocksEach + i;
        const TAG_F10_STRUCT record = Packed(stock, 1, Body(stock, u"t"));
        EXPECT_TRUE(CStockDbF10::AddF10(&record));
      }
    });
  }
  unsigned long stamp = 0;
  tag_F10_DETAIL_STRUCT detail;
  // The results are ignored on purpose: these 50 ids belong to the first two writers, and a record
  // may or may not be there yet. The loop only makes reads overlap with writes.
  for (int i = 0; i < 50; ++i) CStockDbF10::GetF10DetailRecord(1000 + i, stamp, detail);
  // The checks below need all the writers finished, or the count could still be growing.
  for (std::thread& writer : writers) writer.join();

  EXPECT_EQ(bdb_test::TableContents("F10.dat").size(), static_cast<size_t>(kThreads * kStocksEach));
  for (int32_t stock = 1000; stock < 1000 + kThreads * kStocksEach; ++stock) {
    ASSERT_TRUE(CStockDbF10::GetF10DetailRecord(stock, stamp, detail)) << stock;
    EXPECT_EQ(detail.StockID, stock);
  }
}

}  // namespace

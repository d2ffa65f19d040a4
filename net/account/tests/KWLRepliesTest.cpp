// The data replies as the client reads them: each body's fields land in the store's
// record, short bodies and counts past the body drop the reply, texts stay inside their
// fields, and each arrival is announced once.
#include "net/account/KWLReplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Coding.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "platform/core/Encoding.h"
#include "platform/core/Messages.h"
#include "store/account/AccountMemoryDb.h"
#include "store/frame/MemoryDb.h"
#include "store/market/MarketMemoryDb.h"

namespace {

// Takes the code with its market suffix, such as "600000SH", whereas the reply bodies carry the
// bare code. Comparing the two shows that the handler found the right market in the stock list.
int32_t Id(const char16_t* code) { return CalcStockId(CXStringT(code)); }

// Builds a body little-endian, texts in GBK.
class Body {
 public:
  // Pads with zeros or cuts so that the text takes exactly its field's bytes, which keeps the
  // offsets of later fields fixed. A text that fills the field gets no terminator.
  Body& Text(const std::u16string& text, size_t field) {
    std::string gbk;
    Utf16ToGbk(text, gbk);
    gbk.resize(field, '\0');
    m_bytes.insert(m_bytes.end(), gbk.begin(), gbk.end());
    return *this;
  }
  Body& I16(int16_t v) {
    uint8_t b[2];
    EncodeFixed16(b, static_cast<uint16_t>(v));
    m_bytes.insert(m_bytes.end(), b, b + 2);
    return *this;
  }
  Body& I32(int32_t v) {
    uint8_t b[4];
    EncodeFixed32(b, static_cast<uint32_t>(v));
    m_bytes.insert(m_bytes.end(), b, b + 4);
    return *this;
  }
  // Sends the float's bit pattern, not its value converted to an integer.
  Body& F32(float v) { return I32(std::bit_cast<int32_t>(v)); }
  Body& Zeros(size_t n) {
    m_bytes.insert(m_bytes.end(), n, 0);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  size_t Size() const { return m_bytes.size(); }

 private:
  std::vector<uint8_t> m_bytes;
};

class KWLRepliesTest : public testing::Test {
 protected:
  // Replies name stocks by bare code, so the handler needs this list to resolve them. Entries 0 to
  // 2 and 6 are Shanghai, 3 to 5 Shenzhen; the last, 1A0001, is an index. Names run from 股票A to
  // 股票G in the same order.
  static void AddStockList() {
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    const char16_t* codes[] = {u"600000", u"600036", u"601318", u"000001", u"000002", u"300750", u"1A0001"};
    for (int i = 0; i < 7; ++i) {
      tag_STOCK_MARKET_STRUCT record;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = (i < 3 || i == 6) ? 'H' : 'Z';
      record.MarketID.Index = static_cast<int16_t>(i);
      record.StockCode = codes[i];
      record.StockName = CXStringT(std::u16string(u"股票") + static_cast<char16_t>(u'A' + i));
      list.push_back(record);
    }
    CMarketMemoryDb::AddRecords(list, true);
  }
  void SetUp() override {
    AddStockList();  // each test starts with empty stores
    // Records each notification as its type, the message number less the base, and its wParam.
    // Lower numbers are ordinary window messages and are left out.
    m_window = CreateCoreWindow([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      if (message < kStockMessageBase) return 0;
      m_posts.emplace_back(message - kStockMessageBase, static_cast<int>(wParam));
      return 0;
    });
    for (StockMessageType type : {SMT_UpdateSocketZjlxHistoryMsg, SMT_UpdateSocketZjlxRealtimeMsg,
                                  SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg, SMT_UpdateSocketHumanMsg,
                                  SMT_UpdateSocketGgybMsg, SMT_UpdateSocketLgxgMsg}) {
      CRelayhub::RegisterMsg(m_window, type);
    }
  }
  // The window's callback captures this fixture, so the window has to go before the fixture does.
  void TearDown() override { DestroyWindow(m_window); }

  // The notifications posted so far: (type, wParam).
  std::vector<std::pair<int, int>> Posts() {
    // Notifications are posted, so they reach the callback only when the queue is pumped. Taking
    // the list empties it, and each call therefore returns just what arrived since the last one.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return std::exchange(m_posts, {});
  }

  HWND m_window = 0;
  std::vector<std::pair<int, int>> m_posts;
};

// One history day takes 52 bytes: the time and twelve floats that rise by one. Value n of the day
// is first + n - 1, which makes a value stored in the wrong place easy to spot.
Body Day(int32_t time, float first) {
  Body day;
  day.I32(time);
  for (int v = 0; v < 12; ++v) day.F32(first + static_cast<float>(v));
  return day;
}

TEST_F(KWLRepliesTest, HistoryDaysLandInOrderAndAnEmptyHistoryIsStoredAndAnnounced) {
  // The code (with leading spaces, trimmed), the count and two days.
  Body reply;
  reply.Text(u"  600000", 32).I32(2);
  std::vector<uint8_t> bytes = reply.Bytes();
  // The two times are 86,400 seconds apart with the later day first, so the checks below show that
  // the reply's order is kept and not sorted by date.
  for (const Body& day : {Day(1772409600, 1), Day(1772323200, 100)}) bytes.insert(bytes.end(), day.Bytes().begin(), day.Bytes().end());
  HandleKWLDataReply(33, bytes.data(), bytes.size());
  const tag_STOCK_ZJLX_STRUCT* stored = CZJLX_History_MemoryDb::GetRecord(Id(u"600000SH"));
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->m_DayVector.size(), 2u);
  EXPECT_EQ(stored->m_DayVector[0].m_Time.GetTime(), 1772409600);
  EXPECT_EQ(stored->m_DayVector[0].m_DayValue, 1);   // value 1
  EXPECT_EQ(stored->m_DayVector[0].m_fValue[1], 3);  // value 3, the main force's net flow
  // Value 1 goes to m_DayValue and value k + 2 to m_fValue[k]. Index 10 is thus value 12 of the
  // second day, 100 + 11 = 111.
  EXPECT_EQ(stored->m_DayVector[1].m_fValue[10], 111);
  EXPECT_EQ(stored->m_DayVector[1].m_fFlow[7], 0);   // values 13 to 20 stay 0
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{47, Id(u"600000SH")}}));

  Body empty;
  // A count of 0 is a valid answer: the record must exist with no days, which differs from having
  // no record, and its arrival is still announced.
  empty.Text(u"000001", 32).I32(0);
  HandleKWLDataReply(33, empty.Bytes().data(), empty.Size());
  ASSERT_NE(CZJLX_History_MemoryDb::GetRecord(Id(u"000001SZ")), nullptr);
  EXPECT_TRUE(CZJLX_History_MemoryDb::GetRecord(Id(u"000001SZ"))->m_DayVector.empty());
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{47, Id(u"000001SZ")}}));
}

TEST_F(KWLRepliesTest, ShortBodiesAndCountsPastTheBodyDropTheReplyWhole) {
  // Three days would need 36 + 3 * 52 = 192 bytes, but the body ends after 88. The one day that
  // did arrive must not be stored either.
  std::vector<uint8_t> bytes = Body().Text(u"000002", 32).I32(3).Bytes();
  const std::vector<uint8_t> day = Day(1772409600, 1).Bytes();
  bytes.insert(bytes.end(), day.begin(), day.end());  // one day of the three
  HandleKWLDataReply(33, bytes.data(), bytes.size());
  const std::vector<uint8_t> negative = Body().Text(u"000002", 32).I32(-1).Bytes();
  HandleKWLDataReply(33, negative.data(), negative.size());
  // This count times 52 does not fit in 32 bits, so a size check that multiplied in 32 bits could
  // wrap and let the reply through.
  const std::vector<uint8_t> huge = Body().Text(u"000002", 32).I32(0x7FFFFFFF).Bytes();
  HandleKWLDataReply(33, huge.data(), huge.size());
  EXPECT_EQ(CZJLX_History_MemoryDb::GetRecord(Id(u"000002SZ")), nullptr);
  // The body is 32 + 71 = 103 bytes, one short of the code and 18 floats that this reply needs.
  const std::vector<uint8_t> shortRealtime = Body().Text(u"000002", 32).Zeros(71).Bytes();
  HandleKWLDataReply(36, shortRealtime.data(), shortRealtime.size());
  EXPECT_EQ(CZJLX_Realtime_MemoryDb::GetRecord(Id(u"000002SZ")), nullptr);
  // The 88 bytes are too few for each of these types, whose full bodies are 250, 2200 and 480
  // bytes in the tests below.
  for (const uint16_t type : {38, 39, 256}) HandleKWLDataReply(type, bytes.data(), bytes.size());
  EXPECT_EQ(CZLKPD_MemoryDb::GetRecord(Id(u"000002SZ")), nullptr);
  // Each row takes 52 bytes, so the count of 2 claims one row more than the body holds. The second
  // call passes 7 bytes, less than the tag and count alone.
  const std::vector<uint8_t> lgxg = Body().I32(9).I32(2).Zeros(52).Bytes();
  HandleKWLDataReply(0xA010, lgxg.data(), lgxg.size());
  HandleKWLDataReply(0xA010, lgxg.data(), 7);
  // Nothing was pumped before this point, so the one check covers all the replies above.
  EXPECT_TRUE(Posts().empty());
}

// The body holds values 3 to 20 only, 32 + 18 * 4 = 104 bytes. Each float equals its own value
// number, so the expected figures below name the value they came from; values 1 and 2 are not sent
// and stay 0.
TEST_F(KWLRepliesTest, TheDaysFlowsAreAnnouncedOnlyWhenTheyChange) {
  Body body;
  body.Text(u"600036", 32);
  for (int v = 0; v < 18; ++v) body.F32(static_cast<float>(v + 3));
  HandleKWLDataReply(36, body.Bytes().data(), body.Size());
  const tag_ZJLX_DETAIL_STRUCT* stored = CZJLX_Realtime_MemoryDb::GetRecord(Id(u"600036SH"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->m_DayValue, 0);    // value 1
  EXPECT_EQ(stored->m_fValue[0], 0);   // value 2
  EXPECT_EQ(stored->m_fValue[1], 3);   // value 3 at body byte 32
  EXPECT_EQ(stored->m_fFlow[0], 13);   // value 13 at body byte 72
  EXPECT_EQ(stored->m_fFlow[7], 20);
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{48, Id(u"600036SH")}}));
  HandleKWLDataReply(36, body.Bytes().data(), body.Size());
  EXPECT_TRUE(Posts().empty()) << "the same values again";
}

TEST_F(KWLRepliesTest, ControlEntriesWithinAMillionthOfZeroAreLeftOut) {
  Body body;
  body.Text(u"601318", 32).I16(3).F32(60).F32(10.5f).F32(10.2f).F32(9.9f);
  // Zero itself and half a millionth on either side of it: all three fall under the threshold, so
  // the sign must not matter.
  const float values[3] = {0.0f, 0.0000005f, -0.0000005f};
  for (int i = 0; i < 20; ++i) {
    body.Text(u"260302", 6);
    body.F32(i < 3 ? values[i] : static_cast<float>(i));
  }
  // 32 for the code, 2 for the head, 16 for four floats and 20 entries of 10 bytes make 250.
  ASSERT_EQ(body.Size(), 250u);
  HandleKWLDataReply(38, body.Bytes().data(), body.Size());
  const tag_ZLKP_CBJG_JGCYD_STRUCT* stored = CZLKPD_MemoryDb::GetRecord(Id(u"601318SH"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->m_wHead, 3);
  EXPECT_EQ(stored->m_fValue[3], 9.9f);
  // Entries 0 to 2 are dropped and the other 17 move up, so the first one stored holds the value
  // 3.
  ASSERT_EQ(stored->m_ItemVector.size(), 17u);
  // The code fills its six bytes, so the string is built with an explicit length instead of
  // relying on a terminator.
  EXPECT_EQ(std::string(stored->m_ItemVector[0].m_Code, 6), "260302");
  EXPECT_EQ(stored->m_ItemVector[0].m_fValue, 3);
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{49, Id(u"601318SH")}}));
}

TEST_F(KWLRepliesTest, AReportSummaryTakesItsNamesYearsAndUsableDetails) {
  Body body;
  body.Text(u"300750", 32);
  // The 24 numbers are split into four groups of six, so the last of the last group is 23.
  for (int i = 0; i < 24; ++i) body.I32(i);
  // Names are separated by commas and trimmed. Three names for five summaries leave the last two
  // periods empty, while their figures are still stored.
  body.Text(u"2025A, 2026E ,2027E", 64);
  for (int i = 0; i < 5; ++i) body.F32(1.0f + static_cast<float>(i));
  for (int i = 0; i < 5; ++i) body.F32(10.0f + static_cast<float>(i));
  // The years in this heading label the detail values: three years make three values for each
  // detail, the last labelled 2027预测, though a detail carries six floats.
  body.Text(u"预测年度 2025 2026 2027", 128);
  // One detail takes 12 + 16 + 32 + 24 + 8 = 92 bytes.
  const auto detail = [](Body& b, const char16_t* institution, const char16_t* rating) {
    b.Text(u"2026-02-01", 12).Text(institution, 16).Text(u"王立", 32);
    for (int i = 0; i < 6; ++i) b.F32(0.5f + static_cast<float>(i));
    b.Text(rating, 8);
  };
  detail(body, u"远见证券", u"买入");
  detail(body, u"", u"买入");    // no institution: left out
  detail(body, u"南山证券", u"");  // no rating: kept
  // Seven zeroed details fill the first group up to ten, so the next one opens the second group,
  // which goes to m_JlrDetailVector. Zeroed details have no institution and are left out.
  body.Zeros(92 * 7);
  detail(body, u"恒信研究", u"增持");
  body.Zeros(92 * 9);
  ASSERT_EQ(body.Size(), 2200u);
  HandleKWLDataReply(39, body.Bytes().data(), body.Size());
  const tag_GGYB_STRUCT* stored = CGgyb_MemoryDb::GetRecord(Id(u"300750SZ"));
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->m_RatingVector.size(), 4u);
  EXPECT_EQ(stored->m_RatingVector[3][5], 23);
  ASSERT_EQ(stored->m_SummaryVector.size(), 5u);
  EXPECT_EQ(stored->m_SummaryVector[1].m_Period, u"2026E");
  EXPECT_EQ(stored->m_SummaryVector[1].m_fMgsy, 2);
  EXPECT_EQ(stored->m_SummaryVector[1].m_fJlr, 11);
  EXPECT_EQ(stored->m_SummaryVector[3].m_Period, u"");
  EXPECT_EQ(stored->m_SummaryVector[4].m_Period, u"");
  ASSERT_EQ(stored->m_MgsyDetailVector.size(), 2u);
  EXPECT_EQ(stored->m_MgsyDetailVector[0].m_Institution, u"远见证券");
  EXPECT_EQ(stored->m_MgsyDetailVector[1].m_Rating, u"");
  ASSERT_EQ(stored->m_MgsyDetailVector[0].m_ValueVector.size(), 3u);
  EXPECT_EQ(stored->m_MgsyDetailVector[0].m_ValueVector[2].first, u"2027预测");
  EXPECT_EQ(stored->m_MgsyDetailVector[0].m_ValueVector[2].second, 2.5f);
  ASSERT_EQ(stored->m_JlrDetailVector.size(), 1u);
  EXPECT_EQ(stored->m_JlrDetailVector[0].m_Rating, u"增持");
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{51, Id(u"300750SZ")}}));
}

// The body is four lists of ten rows, each an 8-byte code and a float. Rows with an empty code are
// skipped like those with an unknown one, so each list is as long as the number of stocks found.
TEST_F(KWLRepliesTest, PopularityRowsOfUnknownStocksAreSkippedAndTheValueIsAFloat) {
  Body body;
  const char16_t* lists[4][2] = {{u"600000", u"600036"}, {u"000001", u"999999"}, {u"601318", u""}, {u"300750", u""}};
  for (auto& list : lists) {
    for (int i = 0; i < 10; ++i) {
      body.Text(i < 2 ? list[i] : u"", 8).F32(i == 0 ? 12.75f : -3.5f);
    }
  }
  HandleKWLDataReply(256, body.Bytes().data(), body.Size());
  const tag_HUMAN_STOCK_TOP10_STRUCT* stored = MemoryDb.m_HumanTop10MemoryDb.GetData();
  ASSERT_EQ(stored->m_TopVector[0].size(), 2u);
  EXPECT_EQ(stored->m_TopVector[0][0].m_Code, u"600000");
  EXPECT_EQ(stored->m_TopVector[0][0].m_Name, u"股票A");
  EXPECT_EQ(stored->m_TopVector[0][0].m_fValue, 12.75f);
  EXPECT_EQ(stored->m_TopVector[1].size(), 1u) << "999999 is not in the stock list";
  EXPECT_EQ(stored->m_TopVector[2].size(), 1u);
  // The reply covers several stocks, so the notification carries 0 where the others carry a
  // stock's id.
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{50, 0}}));
}

TEST_F(KWLRepliesTest, TheRemotePickKeepsFoundStocksAndAnnouncesItsTagOnlyWhenOneIsFound) {
  // The body starts with the tag 77 and the count; each row then has a value, a time and a 44-byte
  // code. Values count up from 1, so a stored value tells which row it came from.
  const auto pick = [](std::initializer_list<const char16_t*> codes) {
    Body body;
    body.I32(77).I32(static_cast<int32_t>(codes.size()));
    int value = 1;
    for (const char16_t* code : codes) body.I32(value++).I32(1772409600).Text(code, 44);
    return body;
  };
  const Body none = pick({u"999999", u"888888"});
  HandleKWLDataReply(0xA010, none.Bytes().data(), none.Size());
  EXPECT_TRUE(Posts().empty());
  const Body some = pick({u"999999", u"000001", u"1A0001"});  // an index code is not a stock here
  HandleKWLDataReply(0xA010, some.Bytes().data(), some.Size());
  ASSERT_EQ(CLGSearchResultMemoryDb::GetAll().size(), 1u);
  EXPECT_EQ(CLGSearchResultMemoryDb::GetAll()[0].m_StockID, Id(u"000001SZ"));
  // The value 2 belongs to the second row, which shows that a skipped row does not shift the
  // fields of the one after it.
  EXPECT_EQ(CLGSearchResultMemoryDb::GetAll()[0].m_nValue, 2);
  EXPECT_EQ(CLGSearchResultMemoryDb::GetAll()[0].m_Time.GetTime(), 1772409600);
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{53, 77}}));
}

TEST_F(KWLRepliesTest, ARepliesStreamIsReadReplyByReplyAndStopsCleanlyOnBadFrames) {
  // The length is given apart from the body, so a frame can claim more bytes than it brings.
  const auto frame = [](uint16_t type, int32_t length, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes(6);
    EncodeFixed16(bytes.data(), type);
    EncodeFixed32(bytes.data() + 2, static_cast<uint32_t>(length));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  // The 20 bytes of an unknown type still have to be read, or the next call would take them for a
  // header.
  std::vector<uint8_t> stream = frame(7, 20, std::vector<uint8_t>(20, 0x5A));  // read and ignored
  const std::vector<uint8_t> empty = Body().Text(u"600000", 32).I32(0).Bytes();
  const std::vector<uint8_t> next = frame(33, static_cast<int32_t>(empty.size()), empty);
  stream.insert(stream.end(), next.begin(), next.end());
  // Only the header is there: the length, one past the limit, must be refused before any of the
  // body is asked for.
  const std::vector<uint8_t> tooLong = frame(33, kKWLMaxReplyLength + 1, {});
  stream.insert(stream.end(), tooLong.begin(), tooLong.end());
  size_t at = 0;
  // Hands out what is left of the stream, fewer bytes than asked for near its end and 0 once it is
  // used up, which is how a closed connection looks to the reader.
  const auto receive = [&](void* buffer, int length) {
    const size_t n = std::min(stream.size() - at, static_cast<size_t>(length));
    std::memcpy(buffer, stream.data() + at, n);
    at += n;
    return static_cast<int>(n);
  };
  EXPECT_EQ(ReadKWLReply(receive), KWLReadResult::Handled);
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(ReadKWLReply(receive), KWLReadResult::Handled);
  EXPECT_EQ(Posts(), (std::vector<std::pair<int, int>>{{47, Id(u"600000SH")}}));
  EXPECT_EQ(ReadKWLReply(receive), KWLReadResult::TooLong);
  // No byte of a new header arrives here, which is reported differently from a reply that breaks
  // off part way.
  EXPECT_EQ(ReadKWLReply(receive), KWLReadResult::NoReply);
  // A body cut short hands nothing on.
  stream = frame(36, 104, std::vector<uint8_t>(50, 0));
  at = 0;
  EXPECT_EQ(ReadKWLReply(receive), KWLReadResult::Dropped);
}

}  // namespace

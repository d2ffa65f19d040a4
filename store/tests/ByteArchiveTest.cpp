// The byte archive: exact images, stack order, every kind of value back as it went in,
// and pops that refuse to read outside the buffer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/archive/ByteArchive.h"
#include "store/tests/TestRecords.h"

namespace {

using store_test::ArchiveOf;
using store_test::BytesOf;
using store_test::ImageOf;
using store_test::IntAndText;
using Bytes = std::vector<uint8_t>;

// A small record nested inside the larger one below. The archive hands back the value written
// last, so the reading branch takes the fields in the reverse of the writing order. With a
// one-letter name its image is 20 bytes: 4 for the integer, 2 + 2 + 4 for the letter, its zero
// unit and the byte count, and 8 for the price.
struct Inner {
  int32_t m_nId = 0;
  CXStringT m_strName;
  double m_dPrice = 0;

  void Serialize(CByteArchive& ar) {
    if (ar.IsStoring()) {
      ar.WriteInt32(m_nId).WriteString(m_strName).Write(m_dPrice);
    } else {
      ar.Read(m_dPrice).ReadString(m_strName).ReadInt32(m_nId);
    }
  }
  // The price is compared exactly, with no tolerance, which works because the archive returns the
  // same double that was written.
  bool operator==(const Inner&) const = default;
};

using BandList = std::vector<std::pair<int32_t, int32_t>>;

// One field of every kind the format knows.
struct Everything {
  uint8_t m_cFlag = 0;
  bool m_bOn = false;
  int16_t m_sShort = 0;
  int32_t m_nInt = 0;
  float m_fFloat = 0;
  int64_t m_llBig = 0;
  CAdvDateTime m_Time;
  int32_t m_nTriple[3] = {};
  float m_fBook[10] = {};
  CXStringT m_strText;
  CXStringT m_strTexts[3];
  Inner m_Nested;
  std::pair<int32_t, CXStringT> m_Pair;
  std::vector<Inner> m_Records;
  // For the raw vectors the number stored after the data counts elements, not bytes, so the reader
  // multiplies it by the element size to find where the data starts.
  std::vector<int32_t> m_RawInts;
  std::vector<double> m_RawDoubles;
  std::set<int32_t> m_Ids;
  BandList m_Ascending;
  // The type is the same as that of the ascending list, and the image does not say which direction
  // was used. The reader has to supply the comparison itself.
  BandList m_Descending;
  std::map<CXStringT, std::set<int32_t>> m_Folders;
  std::map<CAdvDateTime, CXStringT> m_Names;
  CByteArchive m_Body;
  int32_t m_nCache = 42;  // not persisted

  // Both branches must name the same fields, one in the reverse order of the other. A new
  // persisted field goes at the end of the writing branch and at the start of the reading branch;
  // a mismatch makes the pops after it take bytes that belong to a different field.
  void Serialize(CByteArchive& ar) {
    if (ar.IsStoring()) {
      ar.WriteByte(m_cFlag).WriteByte(m_bOn).WriteInt16(m_sShort).WriteInt32(m_nInt).WriteFloat(m_fFloat);
      ar.WriteInt64(m_llBig).WriteTime(m_Time).WriteRaw(m_nTriple).WriteRaw(m_fBook).WriteString(m_strText);
      ar.WriteArray(m_strTexts).Write(m_Nested).WritePair(m_Pair).WriteVector(m_Records);
      ar.WriteRawVector(m_RawInts).WriteRawVector(m_RawDoubles).WriteSet(m_Ids);
      ar.WriteSorted(m_Ascending).WriteSorted(m_Descending).WriteMap(m_Folders).WriteMap(m_Names);
      ar.WriteBuffer(m_Body);
    } else {
      // Written last, so popped first: the count on top tells how many bytes belong to the inner
      // archive.
      ar.ReadBuffer(m_Body);
      // ReadSorted places each element by comparison. Without std::greater here the descending
      // list would come back in ascending order.
      ar.ReadMap(m_Names).ReadMap(m_Folders).ReadSorted(m_Descending, std::greater<>()).ReadSorted(m_Ascending);
      ar.ReadSet(m_Ids).ReadRawVector(m_RawDoubles).ReadRawVector(m_RawInts);
      ar.ReadVector(m_Records).ReadPair(m_Pair).Read(m_Nested).ReadArray(m_strTexts);
      ar.ReadString(m_strText).ReadRaw(m_fBook).ReadRaw(m_nTriple).ReadTime(m_Time).ReadInt64(m_llBig);
      ar.ReadFloat(m_fFloat).ReadInt32(m_nInt).ReadInt16(m_sShort).ReadByte(m_bOn).ReadByte(m_cFlag);
    }
  }
};

// The number 7 takes four bytes, low byte first. The text follows as three two-byte units and a
// zero unit, then its byte count: 4 units * 2 = 8, with the zero unit included.
TEST(ByteArchive, WorkedExampleByteForByte) {
  IntAndText record;
  record.m_nValue = 7;
  record.m_strText = u"abc";
  CByteArchive ar;
  ar << record;
  EXPECT_EQ(BytesOf(ar), (Bytes{0x07, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0x08, 0, 0, 0}));

  IntAndText back;
  ar >> back;
  EXPECT_EQ(back, record);
  // Popping moves the end of the archive back, so a size of zero shows that the reads took exactly
  // as many bytes as the writes added.
  EXPECT_EQ(ar.Size(), 0u) << "the position ends at the start";
}

// Exact images of the containers: stack order, counts after their elements.
TEST(ByteArchive, ImagesOfEachKind) {
  struct Case {
    const char* name;
    std::function<void(CByteArchive&)> write;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty string", [](CByteArchive& ar) { ar.WriteString(CXStringT()); }, {0, 0, 2, 0, 0, 0}},
      {"empty vector", [](CByteArchive& ar) { ar.WriteVector(std::vector<Inner>()); }, {0, 0, 0, 0}},
      {"vector in index order",
       [](CByteArchive& ar) {
         // Popping this image yields 3, 2, 1, so a reader has to put the elements back into index
         // order. The round trip test below checks that it does.
         ar.WriteVector(std::vector<int32_t>{1, 2, 3});
       },
       {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}},
      {"set from the largest down",
       [](CByteArchive& ar) {
         // Written from the largest down, the elements pop in ascending order: 3, 7, 9.
         ar.WriteSet(std::set<int32_t>{3, 7, 9});
       },
       {9, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}},
      {"sorted sequence from the last down",
       [](CByteArchive& ar) {
         ar.WriteSorted(BandList{{5, 1}, {30, 2}});
       },
       {30, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"map in ascending key order",
       [](CByteArchive& ar) {
         // The initializer names key 2 first, but std::map iterates by key, so key 1 leads the
         // image. Each value follows its key and is therefore popped before it.
         ar.WriteMap(std::map<int32_t, int16_t>{{2, 20}, {1, 10}});
       },
       {1, 0, 0, 0, 10, 0, 2, 0, 0, 0, 20, 0, 2, 0, 0, 0}},
      {"folder map: name, ids from the largest, their count, then the folder count",
       [](CByteArchive& ar) {
         // The stored numbers have different units: 4 is the byte length of "A" with its zero
         // unit, 2 is the number of ids, and 1 is the number of folders.
         ar.WriteMap(std::map<CXStringT, std::set<int32_t>>{{u"A", {3, 9}}});
       },
       {'A', 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}},
      {"pair: first, then second",
       [](CByteArchive& ar) { ar.WritePair(std::pair<int16_t, uint8_t>(0x0102, 3)); },
       {2, 1, 3}},
      {"bool as 0 or 1, float bits, time low half first",
       [](CByteArchive& ar) { ar.WriteByte(true).WriteFloat(1.0f).WriteTime(CAdvDateTime(int64_t{0x100000002})); },
       {1, 0, 0, 0x80, 0x3F, 2, 0, 0, 0, 1, 0, 0, 0}},
      {"buffer: bytes, then count",
       [](CByteArchive& ar) {
         CByteArchive inner;
         inner.WriteInt16(int16_t{0x0201});
         ar.WriteBuffer(inner);
       },
       {1, 2, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CByteArchive ar;
    // These cases call the Write methods directly instead of using <<. A new archive reports that
    // it is not storing, and a record's Serialize would then take its reading branch.
    ar.SetStoring(true);
    c.write(ar);
    EXPECT_EQ(BytesOf(ar), c.expected) << c.name;
  }
}

TEST(ByteArchive, EveryKindRoundTrips) {
  Everything out;
  out.m_cFlag = 0xFE;
  out.m_bOn = true;
  out.m_sShort = -12345;
  out.m_nInt = -7;
  out.m_fFloat = 3.25f;
  // The magnitude is above 32 bits and the low half is not zero, so losing or swapping a half
  // would change the value.
  out.m_llBig = -(int64_t{1} << 40) - 3;
  out.m_Time = CAdvDateTime(2024, 3, 15, 9, 30, 0);
  out.m_nTriple[0] = 1, out.m_nTriple[1] = -2, out.m_nTriple[2] = 3;
  for (int i = 0; i < 10; ++i) out.m_fBook[i] = 10.5f + static_cast<float>(i);
  out.m_strText = u"浦发银行";
  // Element 1 stays empty, which puts an empty string between two filled ones; it still occupies a
  // zero unit and a count in the image.
  out.m_strTexts[0] = u"一", out.m_strTexts[2] = u"三";
  out.m_Nested = {600000, u"内", 9.87};
  out.m_Pair = {808333328, u"600000SH"};
  out.m_Records = {{1, u"first", 1.5}, {2, u"", -2.5}, {3, u"third", 0}};
  out.m_RawInts = {5, -6, 7};
  out.m_RawDoubles = {0.5, -1e300};
  out.m_Ids = {3, 7, 9};
  // Equal keys keep the order they were added in, in either direction.
  out.m_Ascending = {{5, 1}, {5, 2}, {30, 3}, {30, 4}};
  out.m_Descending = {{120, 1}, {60, 2}, {60, 3}, {5, 4}};
  out.m_Folders = {{u"自选股", {600000, 1}}, {u"Empty", {}}};
  out.m_Names = {{CAdvDateTime(2001, 1, 2), u"old"}, {CAdvDateTime(1999, 5, 6), u"older"}};
  out.m_Body.WriteString(u"inner archive").WriteInt32(99);
  // Differs from the default of 42, so the check at the end would notice if the value travelled
  // through the archive.
  out.m_nCache = 7;

  CByteArchive ar;
  // Serialize picks its branch by IsStoring, and nothing here calls SetStoring. The operators have
  // to set the direction themselves: << to storing, >> back to reading.
  ar << out;
  Everything back;
  ar >> back;
  EXPECT_EQ(ar.Size(), 0u);

  EXPECT_EQ(back.m_cFlag, 0xFE);
  EXPECT_TRUE(back.m_bOn);
  EXPECT_EQ(back.m_sShort, -12345);
  EXPECT_EQ(back.m_nInt, -7);
  EXPECT_EQ(back.m_fFloat, 3.25f);
  EXPECT_EQ(back.m_llBig, out.m_llBig);
  EXPECT_EQ(back.m_Time, out.m_Time);
  // Built-in arrays would be compared by address, so the elements are copied into vectors first.
  EXPECT_EQ(std::vector<int32_t>(back.m_nTriple, back.m_nTriple + 3), (std::vector<int32_t>{1, -2, 3}));
  EXPECT_EQ(back.m_fBook[0], 10.5f);
  EXPECT_EQ(back.m_fBook[9], 19.5f);
  EXPECT_EQ(back.m_strText, u"浦发银行");
  EXPECT_EQ(back.m_strTexts[0], u"一");
  EXPECT_EQ(back.m_strTexts[1], u"");
  EXPECT_EQ(back.m_strTexts[2], u"三");
  EXPECT_EQ(back.m_Nested, out.m_Nested);
  EXPECT_EQ(back.m_Pair, out.m_Pair);
  EXPECT_EQ(back.m_Records, out.m_Records) << "a vector comes back in the order it was written in";
  EXPECT_EQ(back.m_RawInts, out.m_RawInts);
  EXPECT_EQ(back.m_RawDoubles, out.m_RawDoubles);
  EXPECT_EQ(back.m_Ids, out.m_Ids);
  EXPECT_EQ(back.m_Ascending, out.m_Ascending);
  EXPECT_EQ(back.m_Descending, out.m_Descending);
  EXPECT_EQ(back.m_Folders, out.m_Folders);
  EXPECT_EQ(back.m_Names, out.m_Names);
  EXPECT_EQ(BytesOf(back.m_Body), BytesOf(out.m_Body));
  EXPECT_EQ(back.m_nCache, 42) << "a field that is not persisted keeps its default";

  // The nested archive reads as one.
  CXStringT innerText;
  int32_t innerInt = 0;
  // The integer was written after the text, so it has to be popped before it, just as in the outer
  // archive.
  back.m_Body.ReadInt32(innerInt).ReadString(innerText);
  EXPECT_EQ(innerInt, 99);
  EXPECT_EQ(innerText, u"inner archive");
}

TEST(ByteArchive, ReadingReplacesWhatTheTargetHeld) {
  // Four zero bytes are the image of an empty vector: a count of 0 and no elements.
  CByteArchive ar = ArchiveOf({0, 0, 0, 0});
  std::vector<Inner> records = {{1, u"stale", 0}};
  ar.ReadVector(records);
  EXPECT_TRUE(records.empty());

  // Elements read into a sorted sequence land after equal keys, whatever the image order.
  CByteArchive bands;
  // The image holds {5, 1}, {30, 2}, {5, 3} and the count 3. Popping starts with {5, 3}, then
  // inserts {30, 2} after it, and finally puts {5, 1} behind the equal key already there. The old
  // {1, 1} is gone.
  bands.WriteInt32(5).WriteInt32(1).WriteInt32(30).WriteInt32(2).WriteInt32(5).WriteInt32(3).WriteInt32(3u);
  BandList sorted = {{1, 1}};
  bands.ReadSorted(sorted);
  EXPECT_EQ(sorted, (BandList{{5, 3}, {5, 1}, {30, 2}}));
}

TEST(ByteArchive, TextEndsAtItsFirstZeroUnitButThePositionMovesByTheCount) {
  CByteArchive ar;
  // The length of 5 is given explicitly because a view built from the literal alone would end at
  // the zero inside it. The integer below the text shows where the position lands: if the reader
  // moved back by the length of "ab" only, it would take its four bytes from inside the text.
  ar.WriteInt32(5).WriteString(CXStringT(std::u16string_view(u"ab\0cd", 5)));
  CXStringT text;
  int32_t before = 0;
  ar.ReadString(text).ReadInt32(before);
  EXPECT_EQ(text, u"ab");
  EXPECT_EQ(before, 5);

  // No zero unit at all: the text is the whole stored count.
  CByteArchive bare;
  // The image is built by hand, since WriteString adds a zero unit. The count of 4 covers just the
  // two units.
  bare.WriteInt16(uint16_t{'x'}).WriteInt16(uint16_t{'y'}).WriteInt32(4u);
  bare.ReadString(text);
  EXPECT_EQ(text, u"xy");
}

// A reader of one value of T, by the archive's own choice of encoding.
template <class T>
std::function<void(CByteArchive&)> Reads() {
  return [](CByteArchive& ar) {
    T value{};
    ar.Read(value);
  };
}

// A BandList is an ordinary vector to the type system, so the sorted reading has to be named here;
// Reads cannot select it from the type. The same holds for raw vectors below.
std::function<void(CByteArchive&)> ReadsSorted() {
  return [](CByteArchive& ar) {
    BandList bands;
    ar.ReadSorted(bands);
  };
}

std::function<void(CByteArchive&)> ReadsRawVector() {
  return [](CByteArchive& ar) {
    std::vector<int32_t> values;
    ar.ReadRawVector(values);
  };
}

// Damaged or mis-laid-out images: each pop refuses instead of reading outside the buffer
// (the sanitizer run checks that nothing is touched beyond it), and no count is trusted
// for an allocation before it is checked against what is left.
TEST(ByteArchive, PopsThatWouldPassTheStartThrow) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::function<void(CByteArchive&)> read;
  };
  // Builds a count as the archive stores it, low byte first.
  auto u32 = [](uint32_t v) {
    return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 24)};
  };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Some counts fail only under a particular check. 0x40000001 elements of 4 bytes make
  // 0x100000004 bytes, which cut to 32 bits is 4, exactly what is present. A count of 2 over one
  // Inner image fits the 20 bytes left, so the failure comes at the second element. In the last
  // case the record's text is popped first, and the 7 is taken as its byte count.
  const Case cases[] = {
      {"int32 from 3 bytes", {1, 2, 3}, Reads<int32_t>()},
      {"int64 from nothing", {}, Reads<int64_t>()},
      {"raw array longer than the image", Bytes(8, 1), [](CByteArchive& ar) { int32_t v[3]; ar.ReadRaw(v); }},
      {"string with an odd count", join({'a', 0, 0, 0}, u32(3)), Reads<CXStringT>()},
      {"string with count 0", join({0, 0}, u32(0)), Reads<CXStringT>()},
      {"string count past the start", join({0, 0}, u32(8)), Reads<CXStringT>()},
      {"string count near 4 GiB", join({0, 0}, u32(0xFFFFFFFE)), Reads<CXStringT>()},
      {"vector count of 4 billion", join(Bytes(4, 0), u32(0xFFFFFFFF)), Reads<std::vector<Inner>>()},
      {"vector elements run out", join(ImageOf(Inner{1, u"x", 2}), u32(2)), Reads<std::vector<Inner>>()},
      {"raw vector count past the start", join(Bytes(8, 0), u32(3)), ReadsRawVector()},
      {"raw vector count whose byte size wraps", join(Bytes(4, 0), u32(0x40000001)), ReadsRawVector()},
      {"set count past the start", join(Bytes(8, 0), u32(5)), Reads<std::set<int32_t>>()},
      {"sorted count past the start", join(Bytes(8, 0), u32(2)), ReadsSorted()},
      {"map count of 2 billion", join(Bytes(16, 0), u32(0x80000000)), Reads<std::map<CXStringT, CXStringT>>()},
      {"buffer count past the start", join({1, 2}, u32(3)), Reads<CByteArchive>()},
      {"record from too few bytes", u32(7), Reads<IntAndText>()},
  };
  for (const Case& c : cases) {
    CByteArchive ar = ArchiveOf(c.bytes);
    EXPECT_THROW(c.read(ar), CArchiveError) << c.name;
  }
}

// Growth is exact and zero-filled; a file loader sizes once and reads into Data().
TEST(ByteArchive, BufferGrowsExactlyAndZeroFilled) {
  CByteArchive ar;
  EXPECT_EQ(ar.Data(), nullptr);
  EXPECT_FALSE(ar.IsStoring());
  // 4 + 1 bytes give a capacity of exactly 5, with no room added for later writes.
  ar.WriteInt32(5).WriteByte(uint8_t{1});
  EXPECT_EQ(ar.Size(), 5u);
  EXPECT_EQ(ar.Capacity(), 5u);
  ar.Reserve(3);
  EXPECT_EQ(ar.Capacity(), 5u) << "reserve never shrinks";
  // Resize moves the end as well as growing the buffer: the five bytes written stay in front, and
  // bytes 5 to 63 must read as zero.
  ar.Resize(64);
  EXPECT_EQ(ar.Size(), 64u);
  EXPECT_EQ(ar.Capacity(), 64u);
  Bytes expected(64, 0);
  expected[0] = 5;
  expected[4] = 1;
  EXPECT_EQ(BytesOf(ar), expected);
  // Assign replaces the content and gives up the larger buffer, so the capacity falls from 64 to
  // 3, unlike with Reserve.
  ar.Assign("xyz", 3);
  EXPECT_EQ(ar.Size(), 3u);
  EXPECT_EQ(ar.Capacity(), 3u);
  ar.Clear();
  EXPECT_EQ(ar.Size(), 0u);
  EXPECT_EQ(ar.Capacity(), 0u);
  EXPECT_EQ(ar.Data(), nullptr);
}

}  // namespace

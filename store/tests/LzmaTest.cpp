// UnpackLzma over streams made by liblzma's LZMA1 encoder, and over broken ones.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "store/archive/ByteArchive.h"
#include "store/archive/Lzma.h"
#include "store/tests/LzmaPack.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::ArchiveOf;
using store_test::BytesOf;
using Bytes = std::vector<uint8_t>;

using Packed = store_test::LzmaPacked;

Packed Pack(const Bytes& input, bool endMark) { return store_test::PackLzma(input, endMark); }

Bytes Sample(size_t size) {
  const std::string text = "600000SH 浦发银行 10.25 10.30 10.18 ";
  Bytes bytes;
  for (size_t i = 0; bytes.size() < size; ++i) bytes.push_back(static_cast<uint8_t>(text[i % text.size()] + i / 97));
  return bytes;
}

std::string LogPath() { return vt::test::HomeDir() + "/AppLog.txt"; }

TEST(UnpackLzma, UnpacksAStreamOfTheEncoder) {
  const Bytes input = Sample(20000);
  for (bool endMark : {false, true}) {
    const Packed packed = Pack(input, endMark);
    CByteArchive ar = ArchiveOf(packed.stream);
    ar.SetStoring(true);
    ASSERT_TRUE(ar.UnpackLzma(packed.properties, static_cast<uint32_t>(input.size()))) << endMark;
    EXPECT_EQ(BytesOf(ar), input);
    EXPECT_EQ(ar.Capacity(), input.size());
    EXPECT_FALSE(ar.IsStoring()) << "ready to be read from the start";
  }
}

TEST(UnpackLzma, StreamEndingBeforeTheStatedSizeLeavesZerosAfterIt) {
  const Bytes input = Sample(1000);
  const Packed packed = Pack(input, true);
  CByteArchive ar = ArchiveOf(packed.stream);
  ASSERT_TRUE(ar.UnpackLzma(packed.properties, 1500));
  ASSERT_EQ(ar.Size(), 1500u);
  EXPECT_EQ(Bytes(ar.Data(), ar.Data() + 1000), input);
  EXPECT_EQ(Bytes(ar.Data() + 1000, ar.Data() + 1500), Bytes(500, 0));

  // An empty body: no block at all.
  const Packed empty = Pack({}, true);
  CByteArchive none = ArchiveOf(empty.stream);
  ASSERT_TRUE(none.UnpackLzma(empty.properties, 0));
  EXPECT_EQ(none.Size(), 0u);
}

// The stream ends where the block is full: what follows is never read. The dictionary
// size the properties state does not decide what is allocated.
TEST(UnpackLzma, DecodingStopsAtTheStatedSizeWhateverTheStreamStates) {
  const Bytes input = Sample(3000);
  Packed packed = Pack(input, false);
  packed.stream.insert(packed.stream.end(), {0xFF, 0x13, 0x37});
  CByteArchive ar = ArchiveOf(packed.stream);
  ASSERT_TRUE(ar.UnpackLzma(packed.properties, 2000));
  EXPECT_EQ(BytesOf(ar), Bytes(input.begin(), input.begin() + 2000));

  std::array<uint8_t, 5> huge = packed.properties;
  std::fill(huge.begin() + 1, huge.end(), 0xFF);  // a 4 GiB dictionary
  CByteArchive whole = ArchiveOf(packed.stream);
  ASSERT_TRUE(whole.UnpackLzma(huge, static_cast<uint32_t>(input.size())));
  EXPECT_EQ(BytesOf(whole), input);

  // Nothing wanted: only the start of the range coder is read.
  CByteArchive none = ArchiveOf(Bytes{0, 1, 2, 3, 4});
  ASSERT_TRUE(none.UnpackLzma(packed.properties, 0));
  EXPECT_EQ(none.Size(), 0u);
}

// A stated size is a number from outside: one above the cap (a record stating 4 GiB)
// is refused before any block is made, however well the stream would end.
TEST(UnpackLzma, AStatedSizeAboveTheCapIsRefused) {
  const Bytes input = Sample(1000);
  const Packed packed = Pack(input, true);
  for (const uint32_t stated : {uint32_t{0xFFFFFFFF}, kMaxLzmaUnpackedSize + 1}) {
    DeleteFile(LogPath());
    CByteArchive ar = ArchiveOf(packed.stream);
    EXPECT_FALSE(ar.UnpackLzma(packed.properties, stated)) << stated;
    EXPECT_EQ(BytesOf(ar), packed.stream) << "the archive is kept";
    EXPECT_NE(Utf16ToUtf8(vt::test::ReadUtf16(LogPath())).find("SZ_ERROR_MEM"), std::string::npos);
  }
  CByteArchive largest = ArchiveOf(packed.stream);
  ASSERT_TRUE(largest.UnpackLzma(packed.properties, kMaxLzmaUnpackedSize));
  EXPECT_EQ(Bytes(largest.Data(), largest.Data() + input.size()), input);
}

// A failed decode keeps the archive and writes one line naming the error as the LZMA SDK did.
TEST(UnpackLzma, BrokenStreamsFailWithTheirLogLine) {
  const Bytes input = Sample(4000);
  const Packed good = Pack(input, false);
  struct Case {
    const char* name;
    Packed packed;
    uint32_t wanted;
    const char* error;
  };
  const uint32_t all = static_cast<uint32_t>(input.size());
  Case cases[] = {
      {"range coder does not start with 0", good, all, "DATA"},
      {"properties out of range", good, all, "UNSUPPORTED"},
      {"literal context and position bits above 4 together", good, all, "UNSUPPORTED"},
      {"no output wanted, range coder does not start with 0", good, 0, "DATA"},
      {"shorter than the coder's start", good, all, "INPUT_EOF"},
      {"cut in the middle", good, all, "INPUT_EOF"},
  };
  cases[0].packed.stream[0] = 0x80;
  cases[1].packed.properties[0] = 9 * 5 * 5;
  cases[2].packed.properties[0] = 5 + 9 * 0 + 45 * 2;  // lc 5, lp 0, pb 2
  cases[3].packed.stream[0] = 0x80;
  cases[4].packed.stream.resize(4);
  cases[5].packed.stream.resize(good.stream.size() / 2);

  for (const Case& c : cases) {
    DeleteFile(LogPath());
    CByteArchive ar = ArchiveOf(c.packed.stream);
    EXPECT_FALSE(ar.UnpackLzma(c.packed.properties, c.wanted)) << c.name;
    EXPECT_EQ(BytesOf(ar), c.packed.stream) << c.name << ": the archive is kept";

    const std::u16string log = vt::test::ReadUtf16(LogPath());
    ASSERT_FALSE(log.empty()) << c.name;
    const std::string line = Utf16ToUtf8(log.substr(1));  // after the byte-order mark
    const std::regex expected(std::string(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]解压缩的时候出现 SZ_ERROR_)") + c.error +
                              " 错误!\r\n");
    EXPECT_TRUE(std::regex_match(line, expected)) << c.name << ": " << line;
  }
}

// The helper of the received buffers: an empty buffer fails without a log line, a broken
// one keeps its bytes and logs, a good one unpacks.
TEST(UnpackLzma, HelperUnpacksAndKeepsTheBufferOnErrors) {
  const Bytes input = Sample(3000);
  const Packed packed = Pack(input, false);
  DeleteFile(LogPath());

  CByteArchive empty;
  EXPECT_FALSE(UnpackLzma(empty, packed.properties.data(), 10));
  EXPECT_TRUE(vt::test::ReadBytes(LogPath()).empty());

  Bytes broken = packed.stream;
  broken[0] = 0x55;  // the range coder's first byte must be zero
  CByteArchive corrupt = ArchiveOf(broken);
  EXPECT_FALSE(UnpackLzma(corrupt, packed.properties.data(), 3000));
  EXPECT_EQ(BytesOf(corrupt), broken);
  EXPECT_FALSE(vt::test::ReadBytes(LogPath()).empty());

  CByteArchive ar = ArchiveOf(packed.stream);
  ASSERT_TRUE(UnpackLzma(ar, packed.properties.data(), 3000));
  EXPECT_EQ(BytesOf(ar), input);
  EXPECT_FALSE(ar.IsStoring());
}

// A stated size is a peer's word: past the cap nothing is allocated and the unpack fails.
TEST(UnpackLzma, SizesPastTheCapFailWithoutAllocating) {
  const Bytes input = Sample(1000);
  const Packed packed = Pack(input, true);
  for (uint32_t wanted : {kMaxLzmaUnpackedSize + 1, UINT32_MAX}) {
    DeleteFile(LogPath());
    CByteArchive ar = ArchiveOf(packed.stream);
    EXPECT_FALSE(ar.UnpackLzma(packed.properties, wanted)) << wanted;
    EXPECT_EQ(BytesOf(ar), packed.stream);
    EXPECT_NE(Utf16ToUtf8(vt::test::ReadUtf16(LogPath())).find("SZ_ERROR_MEM"), std::string::npos);
  }
  CByteArchive atCap = ArchiveOf(packed.stream);
  ASSERT_TRUE(atCap.UnpackLzma(packed.properties, kMaxLzmaUnpackedSize));
  EXPECT_EQ(Bytes(atCap.Data(), atCap.Data() + input.size()), input);
}

// The packer writes the level-0 properties (lc 3, lp 0, pb 2, 64 KiB dictionary) and a
// stream without an end mark that the unpacker reads back; a stream that does not fit the
// room given says so.
TEST(PackLzma, PacksWhatTheUnpackerReadsBack) {
  const Bytes input = Sample(20000);
  Bytes stream;
  std::array<uint8_t, 5> properties{};
  ASSERT_EQ(PackLzmaRaw(input, input.size(), stream, properties), LZMA_PACK_OK);
  EXPECT_EQ(properties, (std::array<uint8_t, 5>{0x5D, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_LT(stream.size(), input.size() / 2);
  CByteArchive ar = ArchiveOf(stream);
  ASSERT_TRUE(ar.UnpackLzma(properties, static_cast<uint32_t>(input.size())));
  EXPECT_EQ(BytesOf(ar), input);
  // Without an end mark, asking for more leaves zeros instead of stopping at a mark.
  CByteArchive longer = ArchiveOf(stream);
  EXPECT_FALSE(longer.UnpackLzma(properties, static_cast<uint32_t>(input.size()) + 10));

  const Bytes noise = {0x9C, 0x21, 0x7E, 0x03};
  EXPECT_EQ(PackLzmaRaw(noise, noise.size(), stream, properties), LZMA_PACK_ERROR_OUTPUT_EOF);
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(properties[0], 0x5D);
}

}  // namespace

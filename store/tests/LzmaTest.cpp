// UnpackLzma over streams made by the LZMA SDK's own encoder, and over broken ones.
#include <gtest/gtest.h>
#include <lzma/LzmaEnc.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "store/archive/ByteArchive.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::ArchiveOf;
using store_test::BytesOf;
using Bytes = std::vector<uint8_t>;

void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }

struct Packed {
  std::array<uint8_t, 5> properties{};
  Bytes stream;
};

Packed Pack(const Bytes& input, bool endMark) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = 5;
  props.dictSize = 1 << 16;
  Packed packed;
  packed.stream.resize(input.size() + input.size() / 2 + 64);
  SizeT streamSize = packed.stream.size();
  SizeT propertiesSize = packed.properties.size();
  ISzAlloc alloc = {Alloc, Free};
  const SRes result = LzmaEncode(packed.stream.data(), &streamSize, input.data(), input.size(), &props,
                                 packed.properties.data(), &propertiesSize, endMark ? 1 : 0, nullptr, &alloc, &alloc);
  EXPECT_EQ(result, SZ_OK);
  packed.stream.resize(streamSize);
  return packed;
}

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

// A failed decode keeps the archive and writes one line naming the SDK's error code.
TEST(UnpackLzma, BrokenStreamsFailWithTheirLogLine) {
  const Bytes input = Sample(4000);
  const Packed good = Pack(input, false);
  struct Case {
    const char* name;
    Packed packed;
    const char* error;
  };
  Case cases[] = {
      {"range coder does not start with 0", good, "DATA"},
      {"properties out of range", good, "UNSUPPORTED"},
      {"shorter than the coder's start", good, "INPUT_EOF"},
      {"cut in the middle", good, "INPUT_EOF"},
  };
  cases[0].packed.stream[0] = 0x80;
  cases[1].packed.properties[0] = 9 * 5 * 5;
  cases[2].packed.stream.resize(3);
  cases[3].packed.stream.resize(good.stream.size() / 2);

  for (const Case& c : cases) {
    DeleteFile(LogPath());
    CByteArchive ar = ArchiveOf(c.packed.stream);
    EXPECT_FALSE(ar.UnpackLzma(c.packed.properties, static_cast<uint32_t>(input.size()))) << c.name;
    EXPECT_EQ(BytesOf(ar), c.packed.stream) << c.name << ": the archive is kept";

    const std::u16string log = vt::test::ReadUtf16(LogPath());
    ASSERT_FALSE(log.empty()) << c.name;
    const std::string line = Utf16ToUtf8(log.substr(1));  // after the byte-order mark
    const std::regex expected(std::string(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]解压缩的时候出现 SZ_ERROR_)") + c.error +
                              " 错误!\r\n");
    EXPECT_TRUE(std::regex_match(line, expected)) << c.name << ": " << line;
  }
}

}  // namespace

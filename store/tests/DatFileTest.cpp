// Flat data files: the framing byte for byte, loads that fail without touching the
// object, and saves that fail without touching the previous file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/Coding.h"
#include "common/Crc32.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "store/flatfile/DatFile.h"
#include "store/setting/SystemSetting.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::ImageOf;
using store_test::IntAndText;
using Bytes = std::vector<uint8_t>;

// Builds a file by hand in the layout a save produces: four bytes of CRC over the payload, then
// the payload. Because the CRC is computed here, a test can put a correct one in front of whatever
// bytes it likes; an empty payload gives a file of exactly four bytes.
Bytes Framed(const Bytes& payload) {
  Bytes file(4);
  EncodeFixed32(file.data(), CCrc32::Of(payload.data(), payload.size()));
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

class DatFile : public testing::Test {
 protected:
  // The folder has to exist before a save, because SaveDatFile does not create it, as the end of
  // the last test checks. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    m_folder = vt::test::HomeDir() + "/Data";
    ASSERT_TRUE(CreateDirectories(m_folder));
  }
  std::string Path(const char* name) const { return m_folder + "/" + name; }
  static CXStringT Wide(const std::string& path) { return FromUtf8(path); }

  std::string m_folder;
};

TEST_F(DatFile, WorkedExampleFile) {
  IntAndText record;
  record.m_nValue = 7;
  record.m_strText = u"abc";
  const std::string path = Path("Example.Dat");
  ASSERT_TRUE(SaveDatFile(Wide(path), record));
  const Bytes file = vt::test::ReadBytes(path);
  // 4 bytes of CRC and 16 bytes of payload.
  ASSERT_EQ(file.size(), 20u);
  // The CRC is spelled out as literal bytes instead of computed with CCrc32, so a change of the
  // checksum or its byte order fails here even while save and load still agree with each other.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0xBD, 0xC8, 0x77, 0xEC}));
  EXPECT_EQ(Bytes(file.begin() + 4, file.end()), ImageOf(record));

  IntAndText back;
  ASSERT_TRUE(LoadDatFile(Wide(path), back));
  EXPECT_EQ(back, record);
}

TEST_F(DatFile, EmptyContainerIsAnEightByteFile) {
  const std::string path = Path("Empty.Dat");
  ASSERT_TRUE(SaveDatFile(Wide(path), std::vector<IntAndText>()));
  // The payload is a bare four-byte count of zero; with the CRC in front that makes 4 + 4 = 8
  // bytes.
  EXPECT_EQ(vt::test::ReadBytes(path), Framed({0, 0, 0, 0}));

  // Two records are in the vector beforehand, so an empty result shows that a load replaces the
  // contents and does not append.
  std::vector<IntAndText> records(2);
  ASSERT_TRUE(LoadDatFile(Wide(path), records));
  EXPECT_TRUE(records.empty());
}

// Every kind of bad file: the load answers false and both objects keep what they held.
TEST_F(DatFile, BadFilesLeaveTheObjectAsItWas) {
  std::vector<IntAndText> good = {{1, u"one", 0}, {2, u"two", 0}, {3, u"three", 0}};
  const Bytes goodPayload = ImageOf(good);

  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(20240315);
  Bytes noise(300);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());

  Bytes oneByteChanged = Framed(goodPayload);
  // Index 10 is payload byte 6, behind the four CRC bytes; the stored CRC still belongs to the
  // unchanged payload.
  oneByteChanged[10] ^= 0x01;
  Bytes truncated = Framed(goodPayload);
  truncated.pop_back();

  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"one payload byte changed", oneByteChanged},
      {"truncated", truncated},
      {"empty", {}},
      {"one byte", {0x00}},
      {"four bytes: a CRC and nothing", Framed({})},
      {"random bytes behind a correct CRC", Framed(noise)},
      {"a count far past the end, correct CRC", Framed({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})},
  };
  const std::string path = Path("Bad.Dat");
  for (const Case& c : cases) {
    vt::test::WriteBytes(path, c.file);

    // The objects are filled anew for each case, so a load that clears or half fills its target
    // before failing is noticed.
    std::vector<IntAndText> records = {{9, u"kept", 0}};
    EXPECT_FALSE(LoadDatFile(Wide(path), records)) << c.name;
    EXPECT_EQ(records, (std::vector<IntAndText>{{9, u"kept", 0}})) << c.name;

    tag_STOCK_SYSTEMSETTING_STRUCT setting;
    setting.m_nCurTemplateID = 12;
    setting.m_strLoginAccount = u"kept";
    const Bytes before = ImageOf(setting);
    EXPECT_FALSE(LoadDatFile(Wide(path), setting)) << c.name;
    EXPECT_EQ(ImageOf(setting), before) << c.name;
  }

  // A sound file of another layout: the vector of records read as the setting record.
  vt::test::WriteBytes(path, Framed(goodPayload));
  // The CRC matches here, so the refusal has to come from reading the payload as the wrong type.
  tag_STOCK_SYSTEMSETTING_STRUCT setting;
  setting.m_nGapMode = 2;
  const Bytes before = ImageOf(setting);
  EXPECT_FALSE(LoadDatFile(Wide(path), setting));
  EXPECT_EQ(ImageOf(setting), before);

  EXPECT_FALSE(LoadDatFile(Wide(Path("Missing.Dat")), setting));
  EXPECT_EQ(ImageOf(setting), before);
}

// A file size limit makes the payload write fail after the CRC went out: a save that
// breaks half-way, even for root.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, because its default action would kill the process; ignored, the
  // write past the limit returns an error instead. Only the soft limit is lowered, so the
  // destructor can raise it again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    ::signal(SIGXFSZ, m_oldHandler);
  }
  bool IsSet() const { return m_set; }

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
  bool m_set = false;
};

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST_F(DatFile, SaveThatFailsHalfWayLeavesThePreviousFile) {
  const std::string path = Path("Kept.Dat");
  const std::vector<IntAndText> previous = {{1, u"previous", 0}};
  ASSERT_TRUE(SaveDatFile(Wide(path), previous));
  const Bytes before = vt::test::ReadBytes(path);
  const size_t files = FilesIn(m_folder);

  std::vector<IntAndText> bigger;
  for (int i = 0; i < 500; ++i) bigger.push_back({i, u"a record that makes the payload long", 0});
  {
    // 64 bytes leave room for the CRC but not for 500 records, which need 2000 bytes for their
    // integers alone. The inner scope restores the limit before the checks below.
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_FALSE(SaveDatFile(Wide(path), bigger));
  }
  // The old bytes survive only if a save does not write into the existing file before the new
  // content is complete.
  EXPECT_EQ(vt::test::ReadBytes(path), before);
  EXPECT_EQ(FilesIn(m_folder), files) << "no temporary file is left behind";

  std::vector<IntAndText> back;
  ASSERT_TRUE(LoadDatFile(Wide(path), back));
  EXPECT_EQ(back, previous);

  // Without its folder a save writes nothing at all.
  EXPECT_FALSE(SaveDatFile(Wide(vt::test::HomeDir() + "/NoData/Kept.Dat"), previous));
  EXPECT_FALSE(DirectoryExists(vt::test::HomeDir() + "/NoData"));
}

}  // namespace

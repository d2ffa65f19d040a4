// The formula record's image: the defaults, the raw period flags, the header words of the
// compiled code in their stored order, the groups of the compiled code with their counts,
// the computed image length, and damaged images.
#include <gtest/gtest.h>

#include <vector>

#include "store/formulalib/FormulaRecord.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/TestRecords.h"

namespace {

using store_test::ArchiveOf;
using store_test::ImageOf;
using Bytes = std::vector<uint8_t>;
using store_test::Tail;
using Record = tag_STOCK_FORMULALIBRARY_STRUCT;

Record ReadBack(const Bytes& image) {
  CByteArchive ar = ArchiveOf(image);
  Record record;
  ar >> record;
  EXPECT_EQ(ar.Size(), 0u) << "the whole image is read";
  return record;
}


TEST(FormulaRecord, DefaultRecordIsADirectoryAndEndsWithItsFlagsAndType) {
  const Bytes image = ImageOf(Record{});
  Bytes tail(13, 0x01);
  tail.insert(tail.end(), {0, 0, 0, 0});
  EXPECT_EQ(Tail(image, 17), tail);
  const Record back = ReadBack(image);
  EXPECT_EQ(back, Record{});
  EXPECT_TRUE(back._IsDirectory && back._IsSystem && back._IsVice);
  EXPECT_FALSE(back._IsUserful || back._IsEncrypted);
  EXPECT_EQ(back._Id, -1);
  EXPECT_EQ(back._ParentId, -1);
  EXPECT_EQ(Record{}.ImageSize(), image.size());
}

TEST(FormulaRecord, PeriodFlagsAreThirteenRawBytes) {
  Record record;
  for (bool& flag : record._PeriodEnabled) flag = false;
  record._PeriodEnabled[1] = true;
  record._FormulaType = FORMULA_TYPE_COLORK;
  const Bytes image = ImageOf(record);
  Bytes tail = {0x00, 0x01};
  tail.resize(13, 0x00);
  tail.insert(tail.end(), {4, 0, 0, 0});
  EXPECT_EQ(Tail(image, 17), tail);
  EXPECT_EQ(ReadBack(image), record);
}

TEST(FormulaRecord, CompiledCodeKeepsItsHeaderWordsAndWritesEachGroupWithItsCount) {
  Record record;
  MACHINE_TYPE& m = record._Machine;
  // w0 to w7 = 10 to 17; stored in the order w2, w0, w1, w3 ... w7.
  m.OutputLineCount = 10;
  m.ValuelessOutputCount = 11;
  m.SlotCount = 12;
  m.InputCount = 13;
  m.ReferenceCallCount = 14;
  m.DrawLineCallCount = 15;
  m.FormulaCallCount = 16;
  m.ExplainOutputCount = 17;
  m.Code.resize(3);
  m.Code[2].Opcode = 15;
  m.Code[0].Style[5] = 1;
  m.RefLines = {1.5, 2.5};
  m.Strings = {u"s"};

  CByteArchive image;
  image.SetStoring(true);
  image.Write(m);
  const Bytes bytes(image.Data(), image.Data() + image.Size());
  const Bytes header = {12, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 13, 0, 0, 0,
                        14, 0, 0, 0, 15, 0, 0, 0, 16, 0, 0, 0, 17, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 32), header);
  EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.begin() + 36), (Bytes{0, 0, 0, 0})) << "no variables";
  // After the three instructions (102 bytes each with empty texts): their count, the two
  // doubles and their count, the string and its count.
  const size_t afterCode = 36 + 3 * 102;
  EXPECT_EQ(Bytes(bytes.begin() + afterCode, bytes.begin() + afterCode + 4), (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + afterCode + 20, bytes.begin() + afterCode + 24), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(Tail(bytes, 4), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(MachineImageSize(m), bytes.size());

  EXPECT_EQ(ReadBack(ImageOf(record)), record);
}

TEST(FormulaRecord, FullRecordRoundTripsAndKnowsItsLength) {
  const Record record = bdb_test::SampleFormula(3100, u"均线MA");
  const Bytes image = ImageOf(record);
  EXPECT_EQ(record.ImageSize(), image.size());
  EXPECT_EQ(ReadBack(image), record);
  EXPECT_EQ(ImageOf(ReadBack(image)), image);
}

TEST(FormulaRecord, ImagesCutShortFailToRead) {
  const Bytes image = ImageOf(bdb_test::SampleFormula(3100, u"MA"));
  // The reader pops from the end, so every image missing its first bytes runs out.
  for (size_t cut = 1; cut <= image.size(); ++cut) {
    CByteArchive ar = ArchiveOf(Bytes(image.begin() + static_cast<std::ptrdiff_t>(cut), image.end()));
    Record record;
    EXPECT_THROW(ar >> record, CArchiveError) << cut;
  }
}

}  // namespace

// Formula export files: record-number tables in an environment of their own, written and
// read back in order; an export that fails leaving the old file; files that are missing
// or not such tables; and the checks that an imported formula's compiled code passes,
// with and without a compiler installed.
#include <db_cxx.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/formulaexport/StockDbFormulaExpImp.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/FileSizeLimit.h"
#include "store/tests/TestRecords.h"

namespace {

using bdb_test::BdbTest;
using store_test::ImageOf;
using Bytes = std::vector<uint8_t>;
using Record = tag_STOCK_FORMULALIBRARY_STRUCT;
namespace fs = std::filesystem;

std::string ExportDir() { return vt::test::HomeDir() + "/export/"; }
CXStringT Folder() { return FromUtf8(ExportDir()); }

std::vector<Bytes> Images(const std::vector<Record>& records) {
  std::vector<Bytes> images;
  for (const Record& record : records) images.push_back(ImageOf(record));
  return images;
}

std::vector<Record> Three() {
  Record second = bdb_test::SampleFormula(3100, u"KDJ", 3030);
  second._Machine.Strings.push_back(u"第二");
  return {bdb_test::SampleFormula(3200, u"MA"), second, bdb_test::Directory(3030, u"我的指标", 0)};
}

FormulaPtrVector Pointers(const std::vector<Record>& records) {
  FormulaPtrVector pointers;
  for (const Record& record : records) pointers.push_back(&record);
  return pointers;
}

std::vector<Record> Import(const CXStringT& name, std::vector<Record> into = {}) {
  CStockDbFormulaExpImp().LoadToFile(Folder(), name, into);
  return into;
}

class FormulaExport : public BdbTest {
 protected:
  void SetUp() override {
    BdbTest::SetUp();
    fs::remove_all(ExportDir());
    fs::create_directories(ExportDir());
    CStockDbFormulaExpImp::SetCompileHook(nullptr);
  }
  void TearDown() override {
    CStockDbFormulaExpImp::SetCompileHook(nullptr);
    BdbTest::TearDown();
  }
};

TEST_F(FormulaExport, ExportedFormulasComeBackInOrderByteForByte) {
  const std::vector<Record> three = Three();
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"我的公式.dat", Pointers(three));
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(ExportDir())) files.insert(entry.path().filename().string());
  EXPECT_EQ(files, std::set<std::string>{"我的公式.dat"}) << "nothing but the table in the folder";

  EXPECT_EQ(Images(Import(u"我的公式.dat")), Images(three));

  // Importing appends after what the vector holds.
  const std::vector<Record> more = Import(u"我的公式.dat", {bdb_test::Directory(1, u"x")});
  ASSERT_EQ(more.size(), 4u);
  EXPECT_EQ(more[0]._Name, u"x");
  EXPECT_EQ(ImageOf(more[3]), ImageOf(three[2]));
}

TEST_F(FormulaExport, ExportReplacesAnExistingFileAndMayBeEmpty) {
  const std::vector<Record> three = Three();
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers(three));
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers({three[1]}));
  EXPECT_EQ(Images(Import(u"f.dat")), Images({three[1]}));

  vt::test::WriteBytes(ExportDir() + "e.dat", Bytes(5000, 0x42));
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"e.dat", FormulaPtrVector{});
  EXPECT_TRUE(Import(u"e.dat").empty());
  // The environment of the export never touched the storage core's.
  EXPECT_FALSE(fs::exists(bdb_test::DataFile("f.dat")));
}

TEST_F(FormulaExport, AnExportThatFailsLeavesTheExistingFileAsItWas) {
  const std::vector<Record> three = Three();
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers(three));
  const Bytes old = vt::test::ReadBytes(ExportDir() + "f.dat");

  // The new export outgrows what the disk takes.
  Record big = bdb_test::SampleFormula(3300, u"BIG");
  big._Source = CXStringT(std::u16string(256 * 1024, u'x'));
  {
    FileSizeLimit limit(64 * 1024);
    EXPECT_THROW(CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers({three[0], big})), DbException);
  }
  EXPECT_EQ(vt::test::ReadBytes(ExportDir() + "f.dat"), old);
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(ExportDir())) files.insert(entry.path().filename().string());
  EXPECT_EQ(files, std::set<std::string>{"f.dat"}) << "no temporary file is left behind";
  EXPECT_EQ(Images(Import(u"f.dat")), Images(three));
}

TEST_F(FormulaExport, FilesThatAreNotRecordNumberTablesImportNothing) {
  const std::vector<Record> kept = {bdb_test::Directory(1, u"kept")};
  EXPECT_EQ(Import(u"missing.dat", kept).size(), 1u);

  vt::test::WriteBytes(ExportDir() + "garbage.dat", Bytes(8192, 0x5A));
  EXPECT_EQ(Import(u"garbage.dat", kept).size(), 1u);

  // A B-tree table: the library's own file.
  const Record ma = bdb_test::SampleFormula(3030, u"MA");
  CStockDbFormula::AddRecord(&ma);
  CStockDbBase::CloseDb();
  fs::copy_file(bdb_test::DataFile("FormulaLib.dat"), ExportDir() + "btree.dat");
  EXPECT_EQ(Import(u"btree.dat", kept).size(), 1u);

  // A record-number table whose pages were damaged after it was written.
  const std::vector<Record> three = Three();
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"damaged.dat", Pointers(three));
  Bytes bytes = vt::test::ReadBytes(ExportDir() + "damaged.dat");
  ASSERT_GT(bytes.size(), 4096u);
  for (size_t i = 4096 + 26; i < 4096 + 64; ++i) bytes[i] ^= 0xA5;
  vt::test::WriteBytes(ExportDir() + "damaged.dat", bytes);
  EXPECT_LE(Import(u"damaged.dat", kept).size(), 4u);
}

// A DB_CONFIG lying beside an imported file configures nothing: the file is read as it
// would be without it.
TEST_F(FormulaExport, ADbConfigBesideTheFileIsNotRead) {
  const std::vector<Record> three = Three();
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers(three));
  fs::create_directories(ExportDir() + "elsewhere");
  const std::string config = "set_data_dir elsewhere\nset_cachesize 4 0 1\n";
  vt::test::WriteBytes(ExportDir() + "DB_CONFIG", Bytes(config.begin(), config.end()));
  EXPECT_EQ(Images(Import(u"f.dat")), Images(three));
  EXPECT_TRUE(fs::is_empty(ExportDir() + "elsewhere"));
}

TEST_F(FormulaExport, AMissingFolderReachesTheCaller) {
  const CXStringT folder = FromUtf8(vt::test::HomeDir() + "/no-such-folder/");
  std::vector<Record> records;
  EXPECT_THROW(CStockDbFormulaExpImp().SaveToFile(folder, u"f.dat", Pointers(Three())), DbException);
  EXPECT_NO_THROW(CStockDbFormulaExpImp().LoadToFile(folder, u"f.dat", records)) << "no file there";
  EXPECT_TRUE(records.empty());
}

TEST_F(FormulaExport, WithoutACompilerImportedCodeMustBeConsistent) {
  std::vector<Record> records = Three();
  Record broken = bdb_test::SampleFormula(3300, u"BROKEN");
  broken._Machine.Code[1].Slot[SLOT_VAR_SLOT] = 40;  // a slot the formula does not have
  Record badType = bdb_test::SampleFormula(3301, u"TYPE");
  badType._FormulaType = static_cast<FORMULA_TYPE>(9);
  records.insert(records.begin() + 1, broken);
  records.push_back(badType);
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"mixed.dat", Pointers(records));

  const std::vector<Record> imported = Import(u"mixed.dat");
  EXPECT_EQ(Images(imported), Images(Three())) << "the others come through in order";
}

// A stand-in for the formula compiler: the compiled form names the source it came from;
// a source containing "ERROR" does not compile.
int g_compiles = 0;
bool FakeCompile(FORMULA_TYPE type, const CXStringT& name, const CXStringT& source, MACHINE_TYPE& machine) {
  ++g_compiles;
  if (source.find(u"ERROR") != CXStringT::npos) return false;
  machine = bdb_test::SampleMachine();
  machine.Strings = {name, source, CXStringT(1, static_cast<char16_t>(u'0' + type))};
  return true;
}

TEST_F(FormulaExport, WithACompilerImportedFormulasAreCompiledFromTheirSource) {
  Record stale = bdb_test::SampleFormula(3200, u"MA");
  stale._Machine.Code[1].Slot[SLOT_VAR_SLOT] = 40;  // whatever it brought is replaced
  Record failing = bdb_test::SampleFormula(3201, u"BAD");
  failing._Source = u"ERROR";
  Record locked = bdb_test::SampleFormula(3202, u"LOCKED");  // enciphered: checked, not compiled
  locked._IsEncrypted = true;
  Record lockedBroken = locked;
  lockedBroken._Id = 3203;
  lockedBroken._Machine.OutputLineCount = 5;
  const Record dir = bdb_test::Directory(3030, u"目录");
  const std::vector<Record> records = {stale, failing, locked, lockedBroken, dir};
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"hook.dat", Pointers(records));

  g_compiles = 0;
  CStockDbFormulaExpImp::SetCompileHook(FakeCompile);
  const std::vector<Record> imported = Import(u"hook.dat");
  EXPECT_EQ(g_compiles, 2) << "the two plain formulas";
  ASSERT_EQ(imported.size(), 3u);
  Record expected = stale;
  expected._Machine = bdb_test::SampleMachine();
  expected._Machine.Strings = {u"MA", stale._Source, u"1"};
  EXPECT_EQ(imported[0], expected) << "the source is kept, the code recompiled";
  EXPECT_EQ(imported[1], locked);
  EXPECT_EQ(imported[2], dir);
}

}  // namespace

// Formula export files: record-number tables in an environment of their own, written and
// read back in order; an export that fails leaving the old file; files that are missing,
// damaged or not such tables, read by a reader program that may crash, hang or talk
// nonsense; the record limit; and the checks that an imported formula's compiled code
// passes, with and without a compiler installed.
#include <db_cxx.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Coding.h"
#include "store/formulaexport/ExportFileReader.h"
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

// An import that must fail: its kind and reason; `into` must come back untouched.
struct Failure {
  CFormulaImportError::Kind kind = CFormulaImportError::kFailed;
  std::u16string reason;
};
std::optional<Failure> ImportFailure(const CXStringT& name, uint32_t most = 10000) {
  std::vector<Record> into = {bdb_test::Directory(1, u"kept")};
  CFormulaImportOptions options;
  options.maxRecords = most;
  try {
    CStockDbFormulaExpImp().LoadToFile(Folder(), name, into, options);
  } catch (const CFormulaImportError& error) {
    EXPECT_EQ(into.size(), 1u) << "nothing is appended";
    return Failure{error.GetKind(), std::u16string(error.GetReason().View())};
  }
  return std::nullopt;
}

// A shell script standing in for the reader program.
std::string FakeReader(const std::string& name, const std::string& body) {
  const std::string path = vt::test::HomeDir() + "/" + name;
  const std::string text = "#!/bin/sh\n" + body + "\n";
  vt::test::WriteBytes(path, Bytes(text.begin(), text.end()));
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

class FormulaExport : public BdbTest {
 protected:
  void SetUp() override {
    BdbTest::SetUp();
    fs::remove_all(ExportDir());
    fs::create_directories(ExportDir());
    CStockDbFormulaExpImp::SetCompileHook(nullptr);
    CStockDbFormulaExpImp::SetReaderProgram(FORMULA_EXP_READER);
  }
  void TearDown() override {
    CStockDbFormulaExpImp::SetCompileHook(nullptr);
    CStockDbFormulaExpImp::SetReaderProgram({});
    CStockDbFormulaExpImp::SetReaderDeadline(std::chrono::minutes(1));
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

// Files that Berkeley DB refuses import nothing and say why.
TEST_F(FormulaExport, FilesThatAreNotRecordNumberTablesFailWithAReason) {
  const std::vector<Record> kept = {bdb_test::Directory(1, u"kept")};
  EXPECT_EQ(Import(u"missing.dat", kept).size(), 1u) << "a missing file is no failure";

  vt::test::WriteBytes(ExportDir() + "garbage.dat", Bytes(8192, 0x5A));
  // A B-tree table: the library's own file.
  const Record ma = bdb_test::SampleFormula(3030, u"MA");
  CStockDbFormula::AddRecord(&ma);
  CStockDbBase::CloseDb();
  fs::copy_file(bdb_test::DataFile("FormulaLib.dat"), ExportDir() + "btree.dat");
  // A record-number table whose pages were damaged after it was written.
  const std::vector<Record> three = Three();
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"damaged.dat", Pointers(three));
  Bytes bytes = vt::test::ReadBytes(ExportDir() + "damaged.dat");
  ASSERT_GT(bytes.size(), 4096u);
  for (size_t i = 4096 + 26; i < 4096 + 64; ++i) bytes[i] ^= 0xA5;
  vt::test::WriteBytes(ExportDir() + "damaged.dat", bytes);

  for (const char16_t* name : {u"garbage.dat", u"btree.dat", u"damaged.dat"}) {
    const std::optional<Failure> failure = ImportFailure(name);
    ASSERT_TRUE(failure.has_value()) << Utf16ToUtf8(name);
    EXPECT_EQ(failure->kind, CFormulaImportError::kRefused) << Utf16ToUtf8(name);
    EXPECT_EQ(failure->reason, u"文件已损坏，或不是公式导出文件");
  }
}

// A path that is no regular file is never read, so never waited on: a FIFO without a
// writer, a link to a device. A missing file imports nothing, or fails when the caller
// chose a file that existed.
TEST_F(FormulaExport, APathThatIsNoRegularFileCannotBeRead) {
  ASSERT_EQ(mkfifo((ExportDir() + "fifo.exp").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", ExportDir() + "zero.exp");
  fs::create_directory(ExportDir() + "folder.exp");
  for (const char16_t* name : {u"fifo.exp", u"zero.exp", u"folder.exp"}) {
    const std::optional<Failure> failure = ImportFailure(name);
    ASSERT_TRUE(failure.has_value()) << Utf16ToUtf8(name);
    EXPECT_EQ(failure->kind, CFormulaImportError::kUnreadable);
    EXPECT_EQ(failure->reason, u"无法读取文件：它不是普通文件");
  }
  std::vector<Record> into;
  CFormulaImportOptions options;
  options.missingFails = true;
  try {
    CStockDbFormulaExpImp().LoadToFile(Folder(), u"gone.exp", into, options);
    ADD_FAILURE() << "a chosen file that is gone fails";
  } catch (const CFormulaImportError& error) {
    EXPECT_EQ(error.GetKind(), CFormulaImportError::kUnreadable);
    EXPECT_EQ(error.GetReason(), u"无法读取文件：文件已不存在");
  }
}

// Whatever the reader program does wrong ends as a failed import with its reason, and the
// program goes on.
TEST_F(FormulaExport, AReaderThatCrashesHangsOrTalksNonsenseFailsTheImport) {
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers(Three()));
  struct Case {
    const char* script;
    CFormulaImportError::Kind kind;
    const char16_t* reason;
  };
  const Case cases[] = {
      {"kill -SEGV $$", CFormulaImportError::kCrashed, u"文件已损坏，读取程序异常终止（信号11）"},
      {"exec sleep 600", CFormulaImportError::kTimedOut, u"读取文件超时"},
      {"exit 9", CFormulaImportError::kFailed, u"读取程序异常退出（退出码9）"},
      // A length past every bound.
      {"printf '\\377\\377\\377\\177'; exec sleep 600", CFormulaImportError::kFailed, u"读取程序的输出已损坏"},
      // A frame whose bytes are no record.
      {"printf '\\003\\000\\000\\000abc'", CFormulaImportError::kFailed, u"读取程序的输出已损坏"},
      // An end that counts records never sent.
      {"printf '\\377\\377\\377\\377\\005\\000\\000\\000\\000\\000\\000\\000'", CFormulaImportError::kFailed,
       u"读取程序的输出已损坏"},
      // No end at all.
      {"exit 0", CFormulaImportError::kFailed, u"读取程序的输出不完整"},
  };
  // Only the hanging reader meets the deadline; the others end long before it.
  CStockDbFormulaExpImp::SetReaderDeadline(std::chrono::milliseconds(500));
  for (const Case& c : cases) {
    CStockDbFormulaExpImp::SetReaderProgram(FakeReader("reader.sh", c.script));
    const std::optional<Failure> failure = ImportFailure(u"f.dat");
    ASSERT_TRUE(failure.has_value()) << c.script;
    EXPECT_EQ(failure->kind, c.kind) << c.script;
    EXPECT_EQ(failure->reason, c.reason) << c.script;
  }
  CStockDbFormulaExpImp::SetReaderProgram(vt::test::HomeDir() + "/no-such-reader");
  EXPECT_EQ(ImportFailure(u"f.dat")->reason,
            Utf8ToUtf16("找不到读取程序" + vt::test::HomeDir() + "/no-such-reader"));
}

// The reader works in a scratch folder under TMPDIR, which goes when it is done.
TEST_F(FormulaExport, TheScratchFolderIsUnderTmpdirAndGoesAway) {
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers(Three()));
  const std::string tmp = vt::test::HomeDir() + "/tmp";
  fs::create_directories(tmp);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  const std::string seen = vt::test::HomeDir() + "/scratch.txt";
  CStockDbFormulaExpImp::SetReaderProgram(
      FakeReader("reader.sh", "printf '%s' \"$2\" > " + seen + "; printf '\\377\\377\\377\\377\\000\\000\\000\\000\\000\\000\\000\\000'"));
  EXPECT_TRUE(Import(u"f.dat").empty());
  CStockDbFormulaExpImp::SetReaderProgram(FORMULA_EXP_READER);
  EXPECT_EQ(Images(Import(u"f.dat")), Images(Three()));
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  const Bytes scratch = vt::test::ReadBytes(seen);
  const std::string folder(scratch.begin(), scratch.end());
  EXPECT_EQ(folder.rfind(tmp + "/vantora-import-", 0), 0u) << folder;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(tmp)) << "nothing is left in TMPDIR";
}

// The limit stops the reading at the first record past it: the records before it are all
// that was sent, and no end follows.
TEST_F(FormulaExport, TheRecordLimitIsCheckedWhileReading) {
  std::vector<Record> many;
  for (int i = 0; i < 30; ++i) many.push_back(bdb_test::SampleFormula(3200 + i, u"F"));
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"many.dat", Pointers(many));

  const std::string scratch = vt::test::HomeDir() + "/scratch";
  fs::create_directories(scratch);
  const std::string out = vt::test::HomeDir() + "/stream.bin";
  const int fd = open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(formula_export::ReadExportFile(ExportDir() + "many.dat", scratch, 10, fd), formula_export::kReaderTooMany);
  close(fd);
  const Bytes stream = vt::test::ReadBytes(out);
  formula_export::CExportStreamReader reader;
  EXPECT_TRUE(reader.Feed(stream.data(), stream.size()));
  EXPECT_EQ(reader.Records().size(), 10u);
  EXPECT_FALSE(reader.Complete());

  const std::optional<Failure> failure = ImportFailure(u"many.dat", 29);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, CFormulaImportError::kTooMany);
  EXPECT_EQ(failure->reason, u"文件中的公式多于29个");
  EXPECT_FALSE(ImportFailure(u"many.dat", 30).has_value());
}

// The program holds a reader to the limit too: the stream fails as the first record past
// it begins, before its bytes come, so a reader that sends without end is not read on.
TEST_F(FormulaExport, TheStreamRefusesTheRecordPastTheLimitBeforeReadingIt) {
  CByteArchive image;
  bdb_detail::EncodeRecord(bdb_test::SampleFormula(3200, u"F"), image);
  Bytes frame(4);
  EncodeFixed32(frame.data(), image.Size());
  frame.insert(frame.end(), image.Data(), image.Data() + image.Size());
  Bytes two = frame;
  two.insert(two.end(), frame.begin(), frame.end());
  Bytes end(12, 0);
  EncodeFixed32(end.data(), formula_export::kEndOfRecords);
  EncodeFixed32(end.data() + 4, 2);

  formula_export::CExportStreamReader atLimit(2);
  Bytes whole = two;
  whole.insert(whole.end(), end.begin(), end.end());
  EXPECT_TRUE(atLimit.Feed(whole.data(), whole.size()));
  EXPECT_TRUE(atLimit.Complete());

  formula_export::CExportStreamReader past(2);
  Bytes third = two;
  third.insert(third.end(), frame.begin(), frame.begin() + 4);  // a length, and no record yet
  EXPECT_FALSE(past.Feed(third.data(), third.size()));
  EXPECT_TRUE(past.TooMany());
  EXPECT_EQ(past.Records().size(), 2u);

  // A reader that repeats one record for ever is stopped by the limit, not by its deadline.
  const std::string framePath = vt::test::HomeDir() + "/frame.bin";
  vt::test::WriteBytes(framePath, frame);
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"f.dat", Pointers(Three()));
  CStockDbFormulaExpImp::SetReaderProgram(FakeReader("endless.sh", "while cat " + framePath + "; do :; done"));
  const std::optional<Failure> failure = ImportFailure(u"f.dat", 5);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, CFormulaImportError::kTooMany);
  EXPECT_EQ(failure->reason, u"文件中的公式多于5个");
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
// a source containing "ERROR" does not compile, nor one holding "CALL:<name>;" when the
// file's formulas accepted so far have none of that name (the library is empty here).
int g_compiles = 0;
bool FakeCompile(FORMULA_TYPE type, const CXStringT& name, const CXStringT& source,
                 const ImportedFormulaLookup& alsoCallable, MACHINE_TYPE& machine, CXStringT& error) {
  ++g_compiles;
  if (source.find(u"ERROR") != CXStringT::npos) {
    error = u"错误(Line 1): 语法错误";
    return false;
  }
  for (size_t at = source.find(u"CALL:"); at != CXStringT::npos; at = source.find(u"CALL:", at + 1)) {
    const size_t end = source.find(u';', at);
    CXStringT called(source.substr(at + 5, end - at - 5));
    for (char16_t& c : called) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    if (alsoCallable(called) == nullptr) {
      error = u"错误(Line 1): 调用的公式<" + called + u">不存在！";
      return false;
    }
  }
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

// Formulas of one file that call each other come in together, whatever their order in the
// file; one that calls a formula neither the file nor the library has stays out, and so
// does one that calls it. Each record is compiled again only once what it missed arrived.
TEST_F(FormulaExport, FormulasOfOneFileMayCallEachOtherInAnyOrder) {
  auto formula = [](int id, const char16_t* name, const char16_t* source) {
    Record record = bdb_test::SampleFormula(id, name);
    record._Source = source;
    return record;
  };
  const std::vector<Record> records = {
      formula(3200, u"C", u"CALL:b;"),       formula(3201, u"B", u"CALL:A;"),
      formula(3202, u"A", u"X:CLOSE;"),      formula(3203, u"D", u"CALL:MISSING;"),
      formula(3204, u"E", u"CALL:D;CALL:A;"), formula(3205, u"F", u"CALL:A;ERROR"),
  };
  CStockDbFormulaExpImp().SaveToFile(Folder(), u"calls.exp", Pointers(records));
  g_compiles = 0;
  CStockDbFormulaExpImp::SetCompileHook(FakeCompile);
  std::vector<Record> imported;
  CFormulaImportRefusals refusals;
  refusals.damaged = 7;  // cleared by the import
  CFormulaImportOptions options;
  options.refusals = &refusals;
  CStockDbFormulaExpImp().LoadToFile(Folder(), u"calls.exp", imported, options);
  std::vector<std::u16string> names;
  for (const Record& record : imported) names.push_back(std::u16string(record._Name.View()));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"C", u"B", u"A"})) << "in file order";
  EXPECT_EQ(g_compiles, 6 + 2) << "B and C once more each";

  // What stayed out is told by name, with the compiler's first line, in file order.
  std::vector<std::u16string> told;
  for (const auto& refused : refusals.formulas) {
    told.push_back(std::u16string(refused.name.View()) + u" " + std::u16string(refused.reason.View()));
  }
  EXPECT_EQ(told, (std::vector<std::u16string>{u"D 错误(Line 1): 调用的公式<MISSING>不存在！",
                                               u"E 错误(Line 1): 调用的公式<D>不存在！",
                                               u"F 错误(Line 1): 语法错误"}));
  EXPECT_EQ(refusals.damaged, 0u);
}

// Records that cannot be used are told too: one whose type is no formula type and one whose
// code is damaged by name, one that does not decode by count (it has no name to give).
TEST_F(FormulaExport, RecordsThatCannotBeUsedAreToldByNameOrCount) {
  Record badType = bdb_test::SampleFormula(3300, u"TYPE");
  badType._FormulaType = static_cast<FORMULA_TYPE>(9);
  Record broken = bdb_test::SampleFormula(3301, u"BROKEN");
  broken._Machine.Code[1].Slot[SLOT_VAR_SLOT] = 40;
  const Record good = bdb_test::SampleFormula(3302, u"GOOD");
  {
    bdb_detail::CEnvHandle env(bdb_detail::OpenEnvironment(ExportDir()));
    bdb_detail::CTableHandle table(bdb_detail::OpenTable(env.get(), "odd.exp", true, true));
    CByteArchive image;
    for (const Record* record : std::vector<const Record*>{&badType, &broken, &good}) {
      bdb_detail::EncodeRecord(*record, image);
      bdb_detail::AppendValue(table.get(), image);
      if (record == &broken) {
        image.Assign("\x01\x02\x03", 3);  // no record ends this soon
        bdb_detail::AppendValue(table.get(), image);
      }
    }
    table.Close();
    env.Close();
  }
  std::vector<Record> imported;
  CFormulaImportRefusals refusals;
  CFormulaImportOptions options;
  options.refusals = &refusals;
  CStockDbFormulaExpImp().LoadToFile(Folder(), u"odd.exp", imported, options);
  EXPECT_EQ(Images(imported), Images({good}));
  ASSERT_EQ(refusals.formulas.size(), 2u);
  EXPECT_EQ(refusals.formulas[0].name, u"TYPE");
  EXPECT_EQ(refusals.formulas[0].reason, u"公式类型无效");
  EXPECT_EQ(refusals.formulas[1].name, u"BROKEN");
  EXPECT_EQ(refusals.formulas[1].reason, u"公式的编译代码已损坏");
  EXPECT_EQ(refusals.damaged, 1u);
}

}  // namespace

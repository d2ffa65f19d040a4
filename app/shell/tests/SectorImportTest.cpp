// The sector import tool over a fixture of the vendor's files: BLOCK.DEF in the system code
// page with its groups, and .BLK files of 12-byte records. Checked: the exact UTF-16LE bytes
// of both init texts, the refused sources, names that would leave the source folder, and
// command 340 of the main frame writing into the program folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/shell/tools/SectorImport.h"
#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "store/market/MarketMemoryDb.h"
#include "testsupport/FolderSyncFailure.h"
#include "testsupport/TestSupport.h"

namespace sector_import_test {

std::string Ansi(const char16_t* text) {
  std::string out;
  Utf16ToGbk(text, out);
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// File names on disk are UTF-8, whatever code page BLOCK.DEF names them in.
// A .BLK file: a 4-byte header, then per code 8 bytes "SH600000" and 4 bytes not read.
std::vector<uint8_t> Blk(const std::vector<std::string>& codes) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4};
  for (const std::string& code : codes) {
    std::string record = code;
    record.resize(8, '\0');
    record += "\x7F\x7F\x7F\x7F";
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// FF FE, the text as UTF-16LE, one NUL character.
std::vector<uint8_t> Utf16File(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t c : text + u'\0') {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

void AddStock(const char16_t* code) {
  static int16_t next = 0;
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Index = next++;
  record.MarketID.Market[0] = static_cast<char>(code[6]);
  record.MarketID.Market[1] = static_cast<char>(code[7]);
  record.StockID = CalcStockId(code);
  record.StockType = 2;
  record.StockCode = code;
  record.StockName = u"测试";
  CMarketMemoryDb::AddRecord(record, false);
}

class SectorImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = vt::test::HomeDir() + "/dzh-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    out = vt::test::HomeDir() + "/out-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(CreateDirectories(source));
    ASSERT_TRUE(CreateDirectories(out));
    CMarketMemoryDb::Clear();
    // Eleven known stocks: 600000SH .. 600009SH and 000001SZ.
    for (int i = 0; i < 10; ++i) {
      const CXStringT code = CXStringT(u"60000") + static_cast<char16_t>(u'0' + i) + u"SH";
      AddStock(code.c_str());
    }
    AddStock(u"000001SZ");
  }
  void TearDown() override { CMarketMemoryDb::Clear(); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    vt::test::WriteBytes(source + "/" + name, bytes);
  }
  CBlockFileImporter Importer() const { return CBlockFileImporter(FromUtf8(source), FromUtf8(out)); }

  std::string source;
  std::string out;
  CMessageBoxRecorder boxes;
};

TEST_F(SectorImportTest, AFixtureOfGroupsAndSectorsWritesTheExactUtf16Files) {
  // Group 行业 with two sectors around a blank line, a Hong Kong group left out, group 概念
  // naming 银行 again, and a last name without CR LF that is not taken.
  Write("BLOCK.DEF", Bytes(Ansi(u"[行业]\r\n银行\r\n\r\n钢铁\r\n[香港板块]\r\n恒指\r\n[概念]\r\n银行\r\n空板\r\n末尾")));
  Write(Utf16ToUtf8(u"银行.BLK"), Blk({"SH600000", "SH600001", "SH600002", "SH600003", "SH600004", "SH600005", "SH600006",
                               "SH600007", "SH600008", "SH600009"}));
  // An unknown stock and a record whose code is cut short are dropped.
  Write(Utf16ToUtf8(u"钢铁.BLK"), Blk({"SZ000001", "SH688888", "SH60"}));
  Write(Utf16ToUtf8(u"恒指.BLK"), Blk({"SH600000"}));
  // 空板 has no .BLK file.

  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  importer.WriteClassifyTexts();
  EXPECT_TRUE(boxes.Texts().empty());

  EXPECT_EQ(vt::test::ReadBytes(out + "/InitDirectory_Unicode.txt"),
            Utf16File(u"<root>[系统模板]\r\n<root>[自定义模板]\r\n"
                      u"<系统模板>[行业]\r\n<系统模板>[概念]\r\n"
                      u"<行业>[银行]\r\n<行业>[钢铁]\r\n<概念>[银行]\r\n<概念>[空板]\r\n"));
  // 银行 is read twice (two groups name it); ten codes end with an empty line.
  const std::u16string ten =
      u"600000SH,600001SH,600002SH,600003SH,600004SH,600005SH,600006SH,600007SH,600008SH,600009SH\r\n\r\n";
  EXPECT_EQ(vt::test::ReadBytes(out + "/InitFile_Unicode.txt"),
            Utf16File(u"[银行]\r\n" + ten + u"[钢铁]\r\n000001SZ\r\n[银行]\r\n" + ten));

  // A second run gives the same files.
  const std::vector<uint8_t> first = vt::test::ReadBytes(out + "/InitFile_Unicode.txt");
  CBlockFileImporter again = Importer();
  ASSERT_TRUE(again.Import());
  again.WriteClassifyTexts();
  EXPECT_EQ(vt::test::ReadBytes(out + "/InitFile_Unicode.txt"), first);
}

TEST_F(SectorImportTest, ElevenCodesFillOneLineOfTenAndStartTheNext) {
  Write("BLOCK.DEF", Bytes(Ansi(u"[行业]\r\n大盘\r\n")));
  Write(Utf16ToUtf8(u"大盘.BLK"), Blk({"SH600000", "SH600001", "SH600002", "SH600003", "SH600004", "SH600005", "SH600006",
                               "SH600007", "SH600008", "SH600009", "SZ000001"}));
  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  EXPECT_EQ(importer.BuildStockText(),
            u"[大盘]\r\n600000SH,600001SH,600002SH,600003SH,600004SH,600005SH,600006SH,600007SH,600008SH,600009SH,"
            u"\r\n000001SZ\r\n");
}

TEST_F(SectorImportTest, RefusedSourcesSayWhyAndWriteNothing) {
  struct Case {
    const char* label;
    std::vector<uint8_t> blockDef;  // empty: no file
    const char16_t* message;
  };
  const Case cases[] = {
      {"missing", {}, u"大智慧板块文件<BLOCK.DEF>不存在，读取失败!"},
      {"utf-16", {0xFF, 0xFE, '[', 0}, u"大智慧板块文件<BLOCK.DEF>的文件字符编码已经变为UNICODE，需要改变程序读取代码，读取失败!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    boxes.Clear();
    DeleteFile(source + "/BLOCK.DEF");
    if (!c.blockDef.empty()) Write("BLOCK.DEF", c.blockDef);
    CBlockFileImporter importer = Importer();
    EXPECT_FALSE(importer.Import());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], c.message);
    EXPECT_FALSE(FileExists(out + "/InitDirectory_Unicode.txt"));
  }
}

TEST_F(SectorImportTest, AnEmptyBlockDefGivesOnlyTheTwoRootLines) {
  Write("BLOCK.DEF", {});
  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  importer.WriteClassifyTexts();
  EXPECT_EQ(vt::test::ReadBytes(out + "/InitDirectory_Unicode.txt"),
            Utf16File(u"<root>[系统模板]\r\n<root>[自定义模板]\r\n"));
  EXPECT_EQ(vt::test::ReadBytes(out + "/InitFile_Unicode.txt"), Utf16File(u""));
}

TEST_F(SectorImportTest, SectorNamesThatWouldLeaveTheSourceFolderAreRefused) {
  // A .BLK file outside the source folder that a name with ".." or a separator would reach.
  vt::test::WriteBytes(vt::test::HomeDir() + "/secret.BLK", Blk({"SH600000"}));
  ASSERT_TRUE(CreateDirectories(source + "/sub"));
  Write("sub/inner.BLK", Blk({"SH600001"}));
  Write("BLOCK.DEF", Bytes("[G]\r\n../secret\r\n..\\secret\r\nsub/inner\r\n" + std::string("a\0b", 3) +
                           "\r\n" + Ansi(u"正常") + "\r\n"));
  Write(Utf16ToUtf8(u"正常.BLK"), Blk({"SH600002"}));
  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  ASSERT_EQ(importer.m_groups.size(), 1u);
  EXPECT_EQ(importer.m_groups[0].items, std::vector<std::string>{Ansi(u"正常")});
  EXPECT_EQ(importer.BuildStockText(), u"[正常]\r\n600002SH\r\n");

  for (const char* name : {"..", "a/b", "a\\b", "x..y", ""}) EXPECT_FALSE(CBlockFileImporter::IsPlainFileName(name)) << name;
  EXPECT_TRUE(CBlockFileImporter::IsPlainFileName(Ansi(u"银行")));
}

TEST_F(SectorImportTest, AGroupNamedTwiceIsTakenOnceWithTheSectorsOfItsFirstHeader) {
  Write("BLOCK.DEF", Bytes(Ansi(u"[A]\r\n甲\r\n[B]\r\n乙\r\n[A]\r\n丙\r\n")));
  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  ASSERT_EQ(importer.m_groups.size(), 2u);
  EXPECT_EQ(importer.m_groups[0].items, std::vector<std::string>{Ansi(u"甲")});
  EXPECT_EQ(importer.m_groups[1].items, std::vector<std::string>{Ansi(u"乙")});

  // One header repeated thousands of times after a long section names that section once.
  std::string text = "[A]\r\n";
  for (int i = 0; i < 2000; ++i) text += "s" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 5000; ++i) text += "[A]\r\n";
  const std::vector<tag_BLOCK_LIST_STRUCT> groups = ParseBlockDef(text);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].items.size(), 2000u);

  // Names past the bound are left out.
  std::string many = "[A]\r\n";
  for (size_t i = 0; i < kMaxSectorNames + 5; ++i) many += "s" + std::to_string(i) + "\r\n";
  many += "[B]\r\nlate\r\n";
  const std::vector<tag_BLOCK_LIST_STRUCT> bounded = ParseBlockDef(many);
  ASSERT_EQ(bounded.size(), 2u);
  EXPECT_EQ(bounded[0].items.size(), kMaxSectorNames);
  EXPECT_TRUE(bounded[1].items.empty());
}

// Headers side by side on one line: each but the line's last has an empty section; groups
// past their bound are left out; a file of refused names logs a few of them, then a count.
TEST_F(SectorImportTest, HeadersOnOneLineAndRefusedNamesStayWithinTheirBounds) {
  const std::vector<tag_BLOCK_LIST_STRUCT> side = ParseBlockDef("[x][y] [z]\r\n\r\nn\r\n[w]");
  ASSERT_EQ(side.size(), 4u);
  EXPECT_TRUE(side[0].items.empty());
  EXPECT_TRUE(side[1].items.empty());
  EXPECT_EQ(side[2].items, std::vector<std::string>{"n"});
  EXPECT_TRUE(side[3].items.empty()) << "a last line without CR LF names nothing";

  std::string line = "[first]\r\na\r\n";
  for (size_t i = 0; i < kMaxSectorGroups + 5; ++i) line += "[g" + std::to_string(i) + "]";
  const std::vector<tag_BLOCK_LIST_STRUCT> groups = ParseBlockDef(line + "\r\nb\r\n");
  ASSERT_EQ(groups.size(), kMaxSectorGroups);
  EXPECT_EQ(groups[0].items, std::vector<std::string>{"a"});
  EXPECT_EQ(groups.back().name, "g" + std::to_string(kMaxSectorGroups - 2));
  EXPECT_TRUE(groups.back().items.empty());

  const std::string log = vt::test::HomeDir() + "/AppLog.txt";
  DeleteFile(log);
  std::string refused = "[G]\r\n";
  for (int i = 0; i < 500; ++i) refused += "../x" + std::to_string(i) + "\r\n";
  EXPECT_TRUE(ParseBlockDef(refused + "ok\r\n")[0].items == std::vector<std::string>{"ok"});
  const std::string text = Utf16ToUtf8(vt::test::ReadUtf16(log));
  size_t lines = 0;
  for (size_t at = text.find("refused the sector name"); at != std::string::npos;
       at = text.find("refused the sector name", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 10u);
  EXPECT_NE(text.find("refused 490 more sector names"), std::string::npos) << text;
}

TEST_F(SectorImportTest, SourceFilesPastSixteenMegabytesAreNotRead) {
  const std::vector<uint8_t> huge(kMaxSectorFileBytes + 1, 'a');
  Write("BLOCK.DEF", huge);
  EXPECT_FALSE(Importer().Import());
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"大智慧板块文件<BLOCK.DEF>超过16MB，不是大智慧的板块文件，读取失败!"});

  // A .BLK that large leaves its sector without codes; the others are read.
  boxes.Clear();
  Write("BLOCK.DEF", Bytes(Ansi(u"[行业]\r\n大\r\n小\r\n")));
  std::vector<uint8_t> big = Blk({"SH600000"});
  big.resize(kMaxSectorFileBytes + 1, 0);
  Write(Utf16ToUtf8(u"大.BLK"), big);
  Write(Utf16ToUtf8(u"小.BLK"), Blk({"SH600001"}));
  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  EXPECT_EQ(importer.BuildStockText(), u"[小]\r\n600001SH\r\n");
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(SectorImportTest, AFailedWriteIsReportedAndLeavesBothFilesAsTheyWere) {
  Write("BLOCK.DEF", Bytes(Ansi(u"[行业]\r\n银行\r\n")));
  Write(Utf16ToUtf8(u"银行.BLK"), Blk({"SH600000"}));
  vt::test::WriteBytes(out + "/InitDirectory_Unicode.txt", Bytes("old"));
  CBlockFileImporter importer = Importer();
  ASSERT_TRUE(importer.Import());
  // The stock file cannot be written: the directory file goes back to what it was.
  importer.m_strStockFile = FromUtf8(out + "/no/such/folder/InitFile_Unicode.txt");
  EXPECT_FALSE(importer.WriteClassifyTexts());
  EXPECT_EQ(importer.m_strFailedFile, importer.m_strStockFile);
  EXPECT_EQ(vt::test::ReadBytes(out + "/InitDirectory_Unicode.txt"), Bytes("old"));
  importer.m_strDirectoryFile = FromUtf8(out + "/no/such/folder/InitDirectory_Unicode.txt");
  EXPECT_FALSE(importer.WriteClassifyTexts());
  EXPECT_EQ(importer.m_strFailedFile, importer.m_strDirectoryFile);

  // The command says so instead of its success.
  const std::string programFolder = ToFsPath(GetModuleDirectory());
  CBoxRecorder dialogs;
  dialogs.QueueAnswer(FromUtf8(source));
  {
    vt::test::CFolderSyncFailure failing;
    RunSectorImport(nullptr);
  }
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(CXStringT(boxes.Texts()[0]), u"写入板块文件<" + GetModuleDirectory() + u"/InitDirectory_Unicode.txt>失败，板块数据没有更新!");
  EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(SectorImportTest, TheWriterReplacesAFileAndFailsCleanlyOnAMissingFolder) {
  const CXStringT path = FromUtf8(out + "/w.txt");
  vt::test::WriteBytes(out + "/w.txt", std::vector<uint8_t>(100, 'x'));
  ASSERT_TRUE(WriteUnicodeTextFile({u"a", u"", u"中"}, path));
  EXPECT_EQ(vt::test::ReadBytes(out + "/w.txt"), (std::vector<uint8_t>{0xFF, 0xFE, 'a', 0, 0x2D, 0x4E}));
  EXPECT_FALSE(WriteUnicodeTextFile({u"a"}, FromUtf8(out + "/no/such/folder/w.txt")));
}

TEST_F(SectorImportTest, TheCommandImportsFromTheChosenFolderIntoTheProgramFolder) {
  Write("BLOCK.DEF", Bytes(Ansi(u"[行业]\r\n银行\r\n")));
  Write(Utf16ToUtf8(u"银行.BLK"), Blk({"SH600000"}));
  const std::string programFolder = ToFsPath(GetModuleDirectory());
  DeleteFile(programFolder + "/InitFile_Unicode.txt");
  {
    // Cancelled: nothing happens.
    CBoxRecorder dialogs;
    RunSectorImport(nullptr);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, BoxRequest::kFolder);
    EXPECT_EQ(dialogs.Requests()[0].initialDirectory, GetModuleDirectory());
    EXPECT_FALSE(FileExists(programFolder + "/InitFile_Unicode.txt"));
    EXPECT_TRUE(boxes.Texts().empty());
  }
  CBoxRecorder dialogs;
  dialogs.QueueAnswer(FromUtf8(source));
  RunSectorImport(nullptr);
  EXPECT_EQ(vt::test::ReadBytes(programFolder + "/InitFile_Unicode.txt"), Utf16File(u"[银行]\r\n600000SH\r\n"));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], u"读取大智慧板块数据完毕，并已写入文件!");
}

}  // namespace sector_import_test

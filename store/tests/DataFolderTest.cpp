// The whole Data folder: written by every store as the program leaves it, then loaded by
// a fresh program run (DataFolderProgram.cpp, a process of its own, so that its stores
// start empty) in the start-up order and saved back. Every flat file and K-line file must
// come back byte for byte, and every Berkeley DB table record for record (a rewritten
// table is a new file, whose page bytes differ).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/classify/StockClassify.h"
#include "store/f10/StockDbF10.h"
#include "store/finance/StockDbFinance.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/StockDbMarket.h"
#include "store/namehistory/StockDbStockNameHistory.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/policy/StockDbPolicy.h"
#include "store/power/PowerMemoryDb.h"
#include "store/power/StockDbPower.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/stat/StockDbHxtj.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/KLineTestData.h"
#include "store/tests/ListsTestData.h"
#include "store/watch/CustomChoiceMemoryDb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bdb_test::DataDir;
using kline_test::Bar;
using kline_test::DayBar;
using kline_test::MinuteBar;
using kline_test::Tick;
using store_test::At;
using store_test::Id;

const char* const kTables[] = {"FormulaLib.dat", "PolicyLib.dat", "Hxtj.dat", "F10.dat"};

// A table, or a log file of the tables' environment.
bool IsTable(const fs::path& path) {
  if (path.filename().string().starts_with("log.")) return true;
  for (const char* table : kTables) {
    if (path.filename() == table) return true;
  }
  return false;
}

// Every file of the folder that is no table, by its path below the folder.
std::map<std::string, std::vector<uint8_t>> FlatFiles() {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(DataDir())) {
    if (!entry.is_regular_file() || IsTable(entry.path())) continue;
    files[fs::relative(entry.path(), DataDir()).string()] = vt::test::ReadBytes(entry.path().string());
  }
  return files;
}

std::map<std::string, std::vector<bdb_test::StoredRecord>> Tables() {
  std::map<std::string, std::vector<bdb_test::StoredRecord>> tables;
  EXPECT_TRUE(DatavaultStart());
  for (const char* table : kTables) tables[table] = bdb_test::TableContents(table);
  DatavaultStop();
  return tables;
}

bool SameRecords(const std::vector<bdb_test::StoredRecord>& a, const std::vector<bdb_test::StoredRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].value != b[i].value) return false;
  }
  return true;
}

// Fills every store the way the program and its peers do, and saves each as the program
// does: the reference sets after their downloads, the trees after an import, the
// libraries as they change, the K-line files as bars arrive, the rest at exit.
void WriteDataFolder() {
  for (const char* folder : {"/Day", "/Min5", "/Pankou"}) ASSERT_TRUE(fs::create_directories(DataDir() + folder));
  ASSERT_TRUE(DatavaultStart());
  const int32_t pufa = Id(u"600000SH");
  const int32_t pingan = Id(u"000001SZ");

  tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  setting.m_nCurTemplateID = 1;
  setting.m_nDefaultStockID = pufa;
  setting.m_bRememberLogin = true;
  setting.m_strLoginAccount = u"trader";
  setting.m_LastDownloadQxDate = CAdvDateTime(2024, 6, 14, 9, 0);
  setting.m_nExtendWndDefaultButtonID[1] = 3;
  CStockDbSystemSetting::Save();

  CStockNameHistoryMemoryDb::AddRecord(pufa, CAdvDateTime(2001, 3, 5), u"浦东发展");
  CStockNameHistoryMemoryDb::AddRecord(pingan, CAdvDateTime(2012, 8, 2), u"深发展A");
  CStockDbStockNameHistory::Save();
  store_test::AddMarketList();
  CStockDbMarket::Save();
  tag_POWERSTRUCT power;
  power.StockID = pufa;
  power.Records.push_back({CAdvDateTime(2024, 6, 12), 1, 0.3f, 0, 0.1f, 0});
  CPowerMemoryDb::AddRecord({power});
  CStockDbPower::Save();
  store_test::AddPufaFinance();
  CStockDbFinance::Save();

  CStockClassifySystem::AddRecordFromDb(store_test::Directory(50, 0, u"沪深A股"));
  tag_STOCKCLASSIFY_STRUCT type = store_test::Entry(51, 50, u"600000SH");
  type._StockId = 2;  // the system tree lists stock types
  CStockClassifySystem::AddRecordFromDb(type);
  CStockClassifyCustom::AddRecordFromDb({store_test::Directory(50, 0, u"行业"), store_test::Directory(51, 50, u"银行"),
                                         store_test::Entry(52, 51, u"600000SH"), store_test::Entry(53, 51, u"600036SH"),
                                         store_test::Directory(54, 0, u"我的板块"),
                                         store_test::Entry(55, 54, u"000001SZ")});
  CStockDbFile::SaveClassifyTrees();
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();

  const tag_STOCK_FORMULALIBRARY_STRUCT directory = bdb_test::Directory(3026, u"指标");
  CStockDbFormula::AddRecord(&directory);
  const tag_STOCK_FORMULALIBRARY_STRUCT formula = bdb_test::SampleFormula(3027, u"MA");
  CStockDbFormula::AddRecord(&formula);
  tag_POLICY_LIBRARY_STRUCT strategy;
  strategy._Id = 13026;
  strategy._ParentId = 0;
  strategy._Name = u"我的策略";
  CStockDbPolicy::AddRecord(&strategy);
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  statistic._Name = u"涨幅统计";
  CStockDbHxtj::AddOrReplaceRecord(statistic);
  TAG_F10_STRUCT f10;
  f10.StockID = pufa;
  f10.UpdateStamp = 7;
  const uint8_t body[] = {0x5D, 0, 0, 1, 0, 1, 2, 3};
  f10.Body.Assign(body, sizeof(body));
  ASSERT_TRUE(CStockDbF10::AddF10(&f10));

  // The day's quotes, then the user's lists and pages.
  std::vector<tag_REALTIME_STRUCT> quotes = {store_test::Quote(u"600000SH", At(10, 0), 10, 10.2f),
                                             store_test::Quote(u"000001SZ", At(10, 0), 11, 10.9f),
                                             store_test::Quote(u"1A0001SH", At(10, 0), 3000, 3010)};
  CRealtimeMemoryDb::AddRecord(quotes, true);
  CCustomChoiceMemoryDb::InitData();
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"银行股"));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行股", pufa, true));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行股", pingan, true));
  ASSERT_TRUE(CSearchResultMemoryDb::AddDirectory(u"放量"));
  ASSERT_TRUE(CSearchResultMemoryDb::AddStock(u"放量", pingan));
  CRecallStockMemoryDb::AddRecallStock(pufa, true);
  CRecallStockMemoryDb::AddRecallStock(pingan, true);
  CRecallStockMemoryDb::LockStock(pingan);
  const int32_t scheme = CStockTemplateMemoryDb::NewTemplate(u"我的方案");
  ASSERT_GT(scheme, 0);
  ASSERT_GT(CStockTemplateMemoryDb::NewPage(scheme, u" 行情 "), 0);

  // A chart of 600000: bars and ticks delivered by the driver.
  ASSERT_TRUE(CKLMemoryDb::SetActived(pufa));
  CStockDbKL::BaseVector days = {DayBar(6, 12, 9.8f), DayBar(6, 13, 10.0f)};
  CKLMemoryDb::UpdateKLineDays(pufa, days, false);
  CKLMemoryDb::UpdateKLineMins(
      pufa, {MinuteBar(At(9, 35), 10, 10.1f, 9.9f, 10.05f), MinuteBar(At(9, 40), 10.05f, 10.2f, 10, 10.2f)}, false);
  tag_KLINE_STRUCT ticks = kline_test::Ticks({Tick(At(9, 31), 10.1f, 100), Tick(At(9, 32, 30), 10.2f, 300)});
  CKLMemoryDb::UpdatePK(pufa, ticks, false);

  CStockDbFile::SaveAtExit();
  DatavaultStop();
}

int RunProgram() {
  const char* program = DATA_FOLDER_PROGRAM;
  char* const argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(DataFolder, AFreshRunLoadsEveryStoreAndSavesItBackUnchanged) {
  WriteDataFolder();
  const auto files = FlatFiles();
  const auto tables = Tables();
  // Every file the stores write is there, with data in it.
  for (const char* name : {"CustomChoiceLib.Dat", "SearchResultLib.Dat", "SystemClassfy.Dat", "CustomClassfy.Dat",
                           "Finance.Dat", "Market.Dat", "Today.Dat", "Power.Dat", "SystemSetting.Dat",
                           "TemplateManager.Dat", "RecallStock.Dat", "NameHisory.Dat"}) {
    ASSERT_TRUE(files.count(name)) << name;
    EXPECT_GT(files.at(name).size(), 8u) << name;
  }
  const std::string pufa = std::to_string(Id(u"600000SH"));
  for (const std::string& name : {"Day/" + pufa + ".day", "Min5/" + pufa + ".min", "Pankou/" + pufa + ".pk"}) {
    ASSERT_TRUE(files.count(name)) << name;
    EXPECT_GT(files.at(name).size(), 8u) << name;
  }
  for (const char* table : kTables) EXPECT_FALSE(tables.at(table).empty()) << table;

  ASSERT_EQ(RunProgram(), 0);

  const auto filesAfter = FlatFiles();
  std::vector<std::string> names;
  std::vector<std::string> namesAfter;
  for (const auto& [name, bytes] : files) names.push_back(name);
  for (const auto& [name, bytes] : filesAfter) namesAfter.push_back(name);
  ASSERT_EQ(namesAfter, names);
  for (const auto& [name, bytes] : files) EXPECT_EQ(filesAfter.at(name), bytes) << name;
  const auto tablesAfter = Tables();
  for (const char* table : kTables) EXPECT_TRUE(SameRecords(tablesAfter.at(table), tables.at(table))) << table;
}

}  // namespace

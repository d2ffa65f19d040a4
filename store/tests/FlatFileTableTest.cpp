// The flat-file table: the start-up loads in the order their dependencies need, the
// reference sets loaded or downloaded (a failed download keeping the good files), the
// exit saves in their order, and a save that fails part-way through the exit leaving
// every file whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Encoding.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Module.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/flatfile/DatFile.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/tests/FileSizeLimit.h"
#include "store/tests/ListsTestData.h"
#include "store/tests/QuoteTestData.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

using store_test::At;
using store_test::DataPath;
using store_test::Directory;
using store_test::Entry;
using store_test::Id;
using store_test::Quote;

constexpr int32_t kBanks = 51;
constexpr int32_t kFinance = 54;

// The files of the exit save, in its order.
const char* const kExitFiles[] = {"Today.Dat",           "SystemSetting.Dat",   "TemplateManager.Dat",
                                  "CustomChoiceLib.Dat", "SearchResultLib.Dat", "RecallStock.Dat"};

class FlatFileTable : public testing::Test {
 protected:
  void SetUp() override {
    ResetStores();
    store_test::AddMarketList();
    CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT{});
    CStockNameHistoryMemoryDb::Clear();
    std::filesystem::remove_all(vt::test::HomeDir() + "/Data");
    CreateDirectories(vt::test::HomeDir() + "/Data");
  }
  void TearDown() override { ResetStores(); }

  static void ResetStores() {
    klstore_detail::ResetForTests();
    store_test::ResetQuoteStores();
    store_test::ResetListStores();
  }

  // A session's worth of every store the library files hold: two flagged boards, quotes,
  // a template, watch lists, a selection result and recent stocks.
  static void FillStores() {
    CStockClassifyCustom::AddRecordFromDb({
        Directory(50, 0, u"行业"),
        Directory(kBanks, 50, u"银行"),
        Directory(53, 0, u"概念"),
        Directory(kFinance, 53, u"大金融"),
        Entry(55, kBanks, u"600000SH"),
        Entry(56, kBanks, u"600036SH"),
        Entry(57, kFinance, u"600000SH"),
    });
    CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
    std::vector<tag_REALTIME_STRUCT> quotes = {Quote(u"600000SH", At(10, 0), 10, 10.2f),
                                               Quote(u"000001SZ", At(10, 0), 10, 11)};
    CRealtimeMemoryDb::AddRecord(quotes, true);
    CStockTemplateMemoryDb::NewTemplate(CXStringT(u"默认"));
    CCustomChoiceMemoryDb::InitData();
    CCustomChoiceMemoryDb::AddStock(CXStringT(u"<我的自选*>"), Id(u"600036SH"), true);
    CSearchResultMemoryDb::AddStock(CXStringT(u"放量"), Id(u"000001SZ"));
    CRecallStockMemoryDb::AddRecallStock(Id(u"601398SH"), false);
    CRecallStockMemoryDb::AddRecallStock(Id(u"600000SH"), false);
    CRecallStockMemoryDb::LockStock(Id(u"601398SH"));
    CStockSystemSettingMemoryDb::SetCurTemplateID(1);
  }

  // A new session: every store empty but the stock list.
  static void Restart() {
    std::vector<tag_STOCK_MARKET_STRUCT> market;
    CMarketMemoryDb::GetAll(market);
    ResetStores();
    CMarketMemoryDb::AddRecords(market, false);
  }
};

TEST_F(FlatFileTable, LibraryFilesLoadInTheOrderTheirDependenciesNeed) {
  FillStores();
  CStockDbFile::SaveClassifyTrees();
  CStockDbFile::SaveAtExit();
  for (const char* name : kExitFiles) EXPECT_TRUE(FileExists(DataPath(name))) << name;
  Restart();

  bool called = false;
  CStockDbFile::LoadLibraryFiles([&] {
    called = true;
    // The trees and templates are in; the boards, quotes and lists come after.
    std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
    EXPECT_EQ(CStockTemplateMemoryDb::GetAll(templates), 4u);
    EXPECT_GT(CStockClassifyCustom::Size(), 0u);
    EXPECT_EQ(CHotBKMemoryDb::Size(), 0u);
    EXPECT_EQ(CRealtimeMemoryDb::size(), 0u);
    EXPECT_EQ(CCustomChoiceMemoryDb::GetDirectoryCount(), 0u);
  });
  EXPECT_TRUE(called);

  // Today's quotes found their boards, which were built from the loaded tree ...
  EXPECT_EQ(CHotBKMemoryDb::Size(), 2u);
  const tag_REALTIME_STRUCT* pufa = CRealtimeMemoryDb::ExistRealTime(Id(u"600000SH"));
  ASSERT_NE(pufa, nullptr);
  EXPECT_EQ(pufa->m_BKVector.size(), 2u);
  // ... the watch lists' board index saw the tree too, and the filter asks the lists.
  EXPECT_TRUE(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(kBanks));
  EXPECT_FALSE(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(kFinance));
  EXPECT_TRUE(IsWatchedStock(Id(u"600036SH")));
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_EQ(locked[0]._Text, u" 工商银行 ");
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(CSearchResultMemoryDb::GetStockCountUnderDir(CXStringT(u"放量")), 1u);
}

TEST_F(FlatFileTable, WithoutFilesOnlyTheWatchListsChange) {
  CMessageBoxRecorder boxes;
  CStockDbFile::LoadLibraryFiles();
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  EXPECT_EQ(CStockTemplateMemoryDb::GetAll(templates), 0u);
  EXPECT_EQ(CStockClassifyCustom::Size(), 0u);
  EXPECT_EQ(CRealtimeMemoryDb::size(), 0u);
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 0u);
  EXPECT_TRUE(CRecallStockMemoryDb::LoadRecallStock().empty());
  std::vector<CXStringT> folders;
  CCustomChoiceMemoryDb::GetAllDirectory(folders);
  EXPECT_EQ(folders, std::vector<CXStringT>{CXStringT(u"<我的自选*>")});
  EXPECT_TRUE(boxes.Requests().empty());
  // Loading wrote nothing.
  EXPECT_TRUE(std::filesystem::is_empty(vt::test::HomeDir() + "/Data"));
}

TEST_F(FlatFileTable, ReferenceSetsComeFromTheirFilesUnlessADownloadIsDue) {
  std::vector<std::string> calls;
  const ReferenceDownloads downloads = {
      [&] {
        calls.push_back("names");
        CStockNameHistoryMemoryDb::AddRecord(Id(u"600000SH"), CAdvDateTime(2010, 1, 1), CXStringT(u"浦东发展"));
        return true;
      },
      [&] {
        calls.push_back("market");
        store_test::AddMarketList();
        return true;
      },
      [&] {
        calls.push_back("power");
        tag_POWERSTRUCT power;
        power.StockID = Id(u"600000SH");
        power.Records.resize(1);
        CPowerMemoryDb::AddRecord({power});
        return true;
      },
      [&] {
        calls.push_back("finance");
        store_test::AddPufaFinance();
        return true;
      },
  };

  // A first start: every set is due, downloaded in order, dated and saved; the stock list
  // is never saved.
  ASSERT_TRUE(CStockDbFile::LoadReferenceFiles(downloads));
  EXPECT_EQ(calls, (std::vector<std::string>{"names", "market", "power", "finance"}));
  for (const char* name : {"NameHisory.Dat", "Power.Dat", "Finance.Dat"}) EXPECT_TRUE(FileExists(DataPath(name))) << name;
  EXPECT_FALSE(FileExists(DataPath("Market.Dat")));
  EXPECT_FALSE(CStockNameHistoryMemoryDb::IsNeedReDownload());
  EXPECT_FALSE(CPowerMemoryDb::IsNeedReDownload());
  EXPECT_FALSE(CTDX_FinanceMemoryDb::IsNeedReDownload());
  EXPECT_FALSE(CMarketMemoryDb::IsNeedReDownload());

  // Later the same day: only the stock list is downloaded, the rest read from files.
  calls.clear();
  CStockNameHistoryMemoryDb::Clear();
  ASSERT_TRUE(CStockDbFile::LoadReferenceFiles(downloads));
  EXPECT_EQ(calls, std::vector<std::string>{"market"});
  EXPECT_EQ(CStockNameHistoryMemoryDb::size(), 1u);

  // A file that gives nothing means a download, due or not.
  calls.clear();
  CStockNameHistoryMemoryDb::Clear();
  DeleteFile(DataPath("NameHisory.Dat"));
  ASSERT_TRUE(CStockDbFile::LoadReferenceFiles(downloads));
  EXPECT_EQ(calls, (std::vector<std::string>{"names", "market"}));
  EXPECT_TRUE(FileExists(DataPath("NameHisory.Dat")));

  // No stock list: the start-up cannot go on, and ex-rights and finance are not touched.
  calls.clear();
  CMarketMemoryDb::Clear();
  const std::vector<uint8_t> power = vt::test::ReadBytes(DataPath("Power.Dat"));
  EXPECT_FALSE(CStockDbFile::LoadReferenceFiles({{}, [&] {
                                                   calls.push_back("market");
                                                   return true;
                                                 },
                                                 {}, {}}));
  EXPECT_EQ(calls, std::vector<std::string>{"market"});
  EXPECT_EQ(vt::test::ReadBytes(DataPath("Power.Dat")), power);
}

// The quote server's reference downloads come from a plug-in; the sinks put each record
// it hands over into its store, as the socket library does.
class DownloadDriver {
 public:
  using RecordSink = void (*)(int index, void* context);
  using Entry = bool (*)(RecordSink sink, void* context);

  DownloadDriver() : m_module(LoadLibrary(DOWNLOAD_DRIVER_PATH)) {}
  ~DownloadDriver() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  DownloadDriver(const DownloadDriver&) = delete;
  DownloadDriver& operator=(const DownloadDriver&) = delete;

  bool Loaded() const { return m_module != nullptr; }

  ReferenceDownloads Downloads() const {
    return {Bind("DownloadStockNameHistory", &AddName), [] { return true; }, Bind("DownloadQX", &AddPower),
            Bind("DownloadFinance", &AddFinance)};
  }

 private:
  static constexpr const char16_t* kStocks[] = {u"600000SH", u"600036SH", u"000001SZ"};

  static void AddName(int index, void*) {
    CStockNameHistoryMemoryDb::AddRecord(Id(kStocks[index % 3]), CAdvDateTime(2010, 1, 1 + index % 28),
                                         CXStringT(u"旧名"));
  }
  static void AddPower(int index, void*) {
    tag_POWERSTRUCT power;
    power.StockID = Id(kStocks[index % 3]);
    power.Records.resize(1);
    CPowerMemoryDb::AddRecord({power});
  }
  static void AddFinance(int index, void*) {
    tag_DUV_FINANCE_STRUCT finance;
    finance.StockID = Id(kStocks[index % 3]);
    finance.Values[0] = 3;
    CTDX_FinanceMemoryDb::AddRecord(finance);
  }

  std::function<bool()> Bind(const char* name, RecordSink sink) const {
    const Entry entry = GetProc<Entry>(m_module, name);
    return [entry, sink] { return entry != nullptr && entry(sink, nullptr); };
  }

  HMODULE m_module;
};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(m_name); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
};

TEST_F(FlatFileTable, AFailedReferenceDownloadKeepsTheGoodFilesAndTheSetDue) {
  DownloadDriver driver;
  ASSERT_TRUE(driver.Loaded()) << GetModuleError();
  const char* const kFiles[] = {"NameHisory.Dat", "Power.Dat", "Finance.Dat"};
  const auto due = [] {
    return std::vector<bool>{CStockNameHistoryMemoryDb::IsNeedReDownload(), CPowerMemoryDb::IsNeedReDownload(),
                             CTDX_FinanceMemoryDb::IsNeedReDownload()};
  };
  const auto failures = [](const char* file) {
    const std::u16string log = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
    const std::u16string line = Utf8ToUtf16(file) + u" 未更新";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::u16string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  };

  // A good start: every set downloaded whole, dated and saved.
  ASSERT_TRUE(CStockDbFile::LoadReferenceFiles(driver.Downloads()));
  std::vector<std::vector<uint8_t>> good;
  for (const char* name : kFiles) good.push_back(vt::test::ReadBytes(DataPath(name)));
  for (const auto& bytes : good) ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(due(), std::vector<bool>(3, false));

  const auto unchanged = [&] {
    for (size_t i = 0; i < std::size(kFiles); ++i) {
      EXPECT_EQ(vt::test::ReadBytes(DataPath(kFiles[i])), good[i]) << kFiles[i];
    }
  };

  // The sets are due again, and the connection drops after the first record of each: the
  // files stay byte for byte, the dates where they were, and each failure is logged.
  CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT{});
  CStockNameHistoryMemoryDb::Clear();
  {
    ScopedEnv failing("TEST_DOWNLOAD_FAIL_AFTER", "1");
    EXPECT_TRUE(CStockDbFile::LoadReferenceFiles(driver.Downloads())) << "the start-up goes on";
  }
  unchanged();
  EXPECT_EQ(due(), std::vector<bool>(3, true));
  EXPECT_EQ(failures("NameHisory.Dat"), 1u);
  EXPECT_EQ(failures("Power.Dat"), 1u);
  EXPECT_EQ(failures("Finance.Dat"), 1u);

  // A download that completes with nothing leaves the store empty: no better.
  CStockNameHistoryMemoryDb::Clear();
  {
    ScopedEnv empty("TEST_DOWNLOAD_RECORDS", "0");
    EXPECT_TRUE(CStockDbFile::LoadReferenceFiles(driver.Downloads()));
  }
  unchanged();
  EXPECT_TRUE(CStockNameHistoryMemoryDb::IsNeedReDownload());
  EXPECT_EQ(failures("NameHisory.Dat"), 2u);

  // Back on line: downloaded, dated and saved again.
  CStockNameHistoryMemoryDb::Clear();
  ASSERT_TRUE(CStockDbFile::LoadReferenceFiles(driver.Downloads()));
  EXPECT_EQ(due(), std::vector<bool>(3, false));
  EXPECT_EQ(CStockNameHistoryMemoryDb::size(), 3u);
}

// The names renamed into the watched folders, in the order it happened: every save
// ends by renaming its finished temporary over the file.
class RenameWatch {
 public:
  explicit RenameWatch(const std::vector<std::string>& folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders) EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO), 0);
  }
  ~RenameWatch() { close(m_fd); }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(m_fd, buffer, sizeof(buffer));
      if (n <= 0) return names;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        names.emplace_back(event->len > 0 ? event->name : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int m_fd;
};

TEST_F(FlatFileTable, TheExitSaveRunsInItsOrder) {
  FillStores();
  CreateDirectories(vt::test::HomeDir() + "/Data/Pankou");
  const int32_t pufa = Id(u"600000SH");
  CKLMemoryDb::GetKlData(pufa, KLINE_TYPE_PK);  // a stock of the chart cache, with its index
  std::vector<int32_t> cached;
  CKLMemoryDb::GetStockIDVector(cached);
  ASSERT_FALSE(cached.empty());

  RenameWatch watch({vt::test::HomeDir() + "/Data", vt::test::HomeDir() + "/Data/Pankou"});
  CStockDbFile::SaveAtExit();
  std::vector<std::string> expected = {"Today.Dat"};
  for (int32_t id : cached) expected.push_back(std::to_string(id) + ".pk");
  expected.insert(expected.end(), std::begin(kExitFiles) + 1, std::end(kExitFiles));
  EXPECT_EQ(watch.Names(), expected);
}

TEST_F(FlatFileTable, ASaveThatFailsPartWayThroughTheExitLeavesEveryFileWhole) {
  FillStores();
  CStockDbFile::SaveAtExit();
  const std::vector<uint8_t> oldTemplates = vt::test::ReadBytes(DataPath("TemplateManager.Dat"));

  // The templates grow past what the disk will take; the stores saved after them change.
  CStockTemplateMemoryDb::SetLayoutString(2, false, CXStringT(std::u16string(64 * 1024, u'x')));
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"<我的自选*>"), Id(u"000001SZ"), true);
  CSearchResultMemoryDb::AddStock(CXStringT(u"新"), Id(u"600000SH"));
  {
    FileSizeLimit limit(16 * 1024);
    CStockDbFile::SaveAtExit();
  }

  // Every file reads whole; the one that failed is the old one, and no temporary is left.
  for (const char* name : kExitFiles) {
    CByteArchive payload;
    EXPECT_TRUE(ReadDatFile(FromUtf8(DataPath(name)), payload)) << name;
  }
  EXPECT_EQ(vt::test::ReadBytes(DataPath("TemplateManager.Dat")), oldTemplates);
  for (const auto& file : std::filesystem::directory_iterator(vt::test::HomeDir() + "/Data")) {
    EXPECT_EQ(file.path().filename().string().find(".tmp-"), std::string::npos) << file.path();
  }

  Restart();
  CStockDbFile::LoadLibraryFiles();
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(2, false), u"");
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(Id(u"000001SZ")));
  EXPECT_TRUE(CSearchResultMemoryDb::ExistDirectory(CXStringT(u"新")));
}

}  // namespace

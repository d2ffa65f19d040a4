// The start-up loader: the account-server path with fake services (login, settings text,
// quote-server set-up and downloads), the step list it moves, the re-download rules, and
// the direct connect types.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "app/shell/startup/AccountLogin.h"
#include "app/shell/startup/ExtendedDataClient.h"
#include "app/shell/startup/InstalledF10Writer.h"
#include "app/shell/startup/SplashWnd.h"
#include "app/shell/startup/StartupLoader.h"
#include "app/shell/startup/VantoraApp.h"
#include "app/shell/startup/WebPageSettings.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/info/f10/StockHtmlWnd.h"
#include "net/account/Wirebridge.h"
#include "standins/webpages/WebPageServer.h"
#include "net/extended/Plusfeed.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "standins/quotewire/TDXSocket.h"
#include "standins/simmarket/SimMarket.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/f10/StockDbF10.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/tests/QuoteTestData.h"
#include "store/timeaxis/KFruZidido.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::Id;

constexpr char16_t kLoaderSettings[] =
    u"[F10_setup]\r\nF10_address = https://f10.example.com/s?code=%s\r\n"
    u"[news_setup]\r\nnumber_of_newsgroup=1\r\ngroupid_1=7\r\ngroupname_1=要闻\r\ngroup_1_ask_count=0\r\n";

std::string LoaderDataPath(const char* name) { return vt::test::HomeDir() + "/Data/" + name; }

class StartupLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CreateDataFolders();
    DatavaultStart();
    StartupServices() = {};
    for (tag_STARTUP_STEP_STRUCT& step : StartupStep) step.m_nState = 0;  // as a new start-up finds them
    UseFakes();
  }
  void TearDown() override {
    StopExtendedDataClient();
    StopInstalledF10Writer();
    StopSimulatedWebServer();
    StartupServices() = {};
    DatavaultStop();
  }

  // The step states now, row 0 first, as digits.
  static std::string Steps() {
    std::string states;
    for (const tag_STARTUP_STEP_STRUCT& step : StartupStep) states += static_cast<char>('0' + step.m_nState);
    return states;
  }

  // Every service records its call with the step states at that moment.
  void UseFakes() {
    tag_STARTUP_SERVICES_STRUCT& services = StartupServices();
    const auto note = [this](const char* name) { calls.push_back(std::string(name) + ":" + Steps()); };
    services.OpenKWLLoginDialog = [this, note] {
      note("login");
      return loginAccepted;
    };
    services.CloseKWLSocket = [note] { note("close"); };
    services.DownloadSettingsText = [note] {
      note("settings");
      return CXStringT(kLoaderSettings);
    };
    services.SetupDUVServerFromInternet = [this, note](const CXStringT& text) {
      note("setup");
      setupText = text;
    };
    services.ChoiceAndConnectToServer = [note] {
      note("quote");
      return true;
    };
    services.ChoiceAndConnectTo_NEWS_Server = [note] {
      note("news");
      return false;
    };
    services.Downloads.StockNameHistory = [note] {
      note("names");
      CStockNameHistoryMemoryDb::AddRecord(Id(u"600000SH"), CAdvDateTime(2020, 1, 2, 0, 0, 0), CXStringT(u"浦发"));
      return true;
    };
    services.Downloads.StockMarket = [this, note] {
      note("market");
      if (marketFills) store_test::AddMarketList();
      return true;
    };
    services.Downloads.Power = [this, note] {
      note("power");
      if (!powerWorks) return false;
      tag_POWERSTRUCT power;
      power.StockID = Id(u"600000SH");
      power.Records.resize(1);
      CPowerMemoryDb::AddRecord({power});
      return true;
    };
    services.Downloads.Finance = [note] {
      note("finance");
      store_test::AddPufaFinance();
      return true;
    };
    services.PlusfeedLogin = [note] { note("plusfeed"); };
  }

  std::vector<std::string> calls;
  CXStringT setupText;
  bool loginAccepted = true;
  bool marketFills = true;
  bool powerWorks = true;
};

TEST_F(StartupLoaderTest, TheAccountServerPathMovesTheStepsInOrderAndTakesTheSettingsText) {
  CMessageBoxRecorder boxes;
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_EQ(calls, (std::vector<std::string>{"login:00000", "settings:10000", "setup:10000", "quote:10000",
                                             "news:10000", "names:21000", "market:22100", "power:22210",
                                             "finance:22221", "plusfeed:22222"}));
  EXPECT_EQ(Steps(), "22222");
  EXPECT_EQ(setupText, CXStringT(kLoaderSettings));
  EXPECT_EQ(CVersionControler::GetF10Address(Id(u"600000SH")), CXStringT(u"https://f10.example.com/s?code=600000"));
  {
    const auto lock = CNEWSMemoryDb::ReadLock();
    ASSERT_EQ(CNEWSMemoryDb::GetNEWSContainer().size(), 1u);
    EXPECT_EQ(CNEWSMemoryDb::GetNEWSContainer()[0].m_GroupID, 7);
  }
  // No driver is installed here: connecting the driver at position 0 was tried and failed.
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"链接到服务器失败！"});
}

TEST_F(StartupLoaderTest, ReferenceSetsAreDownloadedWhenDueOrEmptyAndTheStockListAlways) {
  CMessageBoxRecorder boxes;
  const auto downloads = [this] {
    std::vector<std::string> names;
    for (const std::string& call : calls) {
      const std::string name = call.substr(0, call.find(':'));
      if (name == "names" || name == "market" || name == "power" || name == "finance") names.push_back(name);
    }
    calls.clear();
    return names;
  };
  // First start: everything is due.
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_EQ(downloads(), (std::vector<std::string>{"names", "market", "power", "finance"}));
  for (const char* file : {"NameHisory.Dat", "Power.Dat", "Finance.Dat"}) {
    EXPECT_TRUE(FileExists(LoaderDataPath(file))) << file;
  }
  CStockDbSystemSetting::Save();  // as the exit does; the loader reads the setting first

  // Later the same day, everything on disk: only the stock list.
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_EQ(downloads(), std::vector<std::string>{"market"});

  // A former-names file that gives nothing is downloaded although its date is current.
  CStockNameHistoryMemoryDb::Clear();
  ASSERT_TRUE(ReplaceFileAtomically(LoaderDataPath("NameHisory.Dat"), std::vector<uint8_t>{}));
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_EQ(downloads(), (std::vector<std::string>{"names", "market"}));
  EXPECT_GT(CStockNameHistoryMemoryDb::size(), 0u);
}

TEST_F(StartupLoaderTest, AFailedDownloadIsNeitherDatedNorSavedSoTheNextStartTriesAgain) {
  CMessageBoxRecorder boxes;
  powerWorks = false;
  const CAdvDateTime before = CStockSystemSettingMemoryDb::GetLastDownloadQxDate();
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER)) << "the start-up goes on without the set";
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetLastDownloadQxDate().GetTime(), before.GetTime());
  EXPECT_FALSE(FileExists(LoaderDataPath("Power.Dat")));
  EXPECT_TRUE(CPowerMemoryDb::IsNeedReDownload());
  CStockDbSystemSetting::Save();

  calls.clear();
  powerWorks = true;
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "power:22212"), calls.end()) << "tried again";
  EXPECT_TRUE(FileExists(LoaderDataPath("Power.Dat")));
  EXPECT_FALSE(CPowerMemoryDb::IsNeedReDownload());
}

TEST_F(StartupLoaderTest, ARefusedLoginOrAnEmptyStockListEndsTheStartup) {
  CMessageBoxRecorder boxes;
  loginAccepted = false;
  EXPECT_FALSE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_EQ(calls, (std::vector<std::string>{"login:00000", "close:00000"}));

  calls.clear();
  loginAccepted = true;
  marketFills = false;
  EXPECT_FALSE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "market:22100") << "ex-rights, finance and the libraries are not reached";
  EXPECT_TRUE(boxes.Texts().empty()) << "no message of its own, no driver connection";
}

TEST_F(StartupLoaderTest, DirectConnectTypesShowNoStepsAndOnlyTheirDriverIsTried) {
  // The call-auction flag of the setting reaches the time axis with the libraries.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj = false;
  CStockDbSystemSetting::Save();
  const struct {
    int connectType;
    size_t connectMessages;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {4, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connectType);
    CMessageBoxRecorder boxes;
    calls.clear();
    CKFruZidido::SetIsUseJhjj(true);
    ASSERT_TRUE(LoadStartupData(c.connectType));
    EXPECT_EQ(calls, std::vector<std::string>{"plusfeed:00000"});
    EXPECT_EQ(boxes.Texts().size(), c.connectMessages);
    EXPECT_FALSE(CKFruZidido::GetIsUseJhjj());
  }
}

// A first start killed (or closed) before its worker had written the installed company
// information of every stock: the next start writes the stocks still without a record, and
// leaves those that have one as they are.
TEST_F(StartupLoaderTest, TheNextStartWritesTheCompanyInformationThatAKilledStartDidNotReach) {
  store_test::AddMarketList();
  std::vector<int32_t> stocks;
  {
    std::vector<tag_STOCK_MARKET_STRUCT> records;
    CMarketMemoryDb::GetAll(records);
    for (const tag_STOCK_MARKET_STRUCT& record : records) stocks.push_back(record.StockID);
  }
  const int32_t index = Id(u"1A0001SH");
  // What the killed run wrote: its first two stocks, one record since updated by the server.
  for (const auto& [stock, stamp] : {std::pair{Id(u"600000SH"), 9u}, std::pair{Id(u"600036SH"), 7u}}) {
    TAG_F10_STRUCT record;
    record.StockID = stock;
    record.UpdateStamp = stamp;
    ASSERT_TRUE(CStockDbF10::AddF10(&record));
  }
  std::mutex mutex;
  std::vector<int32_t> asked;
  StartupServices().InstalledF10 = [&](int stock, TAG_F10_STRUCT& record) {
    std::lock_guard lock(mutex);
    asked.push_back(stock);
    record.StockID = stock;
    record.UpdateStamp = 7;
    return true;
  };

  LoadLibraries();
  ASSERT_TRUE(WaitInstalledF10Writer());
  EXPECT_EQ(CStockDbF10::StocksWithoutRecord(stocks), std::vector<int32_t>{index});
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked.size(), stocks.size() - 3) << "neither the stocks that had a record nor the index are asked for";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Id(u"600000SH")), 0);
    asked.clear();
  }

  // A complete table: the next start asks for nothing.
  LoadLibraries();
  ASSERT_TRUE(WaitInstalledF10Writer());
  std::lock_guard lock(mutex);
  EXPECT_TRUE(asked.empty());
}

// The system refuses the writer's thread: the start-up goes on, the refusal is logged, and
// the next start writes the records.
TEST_F(StartupLoaderTest, ARefusedCompanyInformationThreadLeavesTheRecordsToTheNextStart) {
  store_test::AddMarketList();
  std::atomic<int> asked{0};
  StartupServices().InstalledF10 = [&](int stock, TAG_F10_STRUCT& record) {
    ++asked;
    record.StockID = stock;
    return true;
  };
  SetInstalledF10ThreadStarter([](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  LoadLibraries();
  SetInstalledF10ThreadStarter(nullptr);
  EXPECT_FALSE(WaitInstalledF10Writer());
  EXPECT_EQ(asked.load(), 0);
  EXPECT_NE(Utf16ToUtf8(vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt")).find("写入安装的公司资料的线程无法启动"),
            std::string::npos);

  LoadLibraries();
  EXPECT_TRUE(WaitInstalledF10Writer());
  EXPECT_GT(asked.load(), 0);
}

// Where the start-up below is killed: the new formula table written, not yet renamed over
// the old one.
std::function<void()> g_formulaTableMark;
void MarkBeforeTheFormulaTable(const std::string& path) {
  if (path.ends_with("/FormulaLib.dat")) g_formulaTableMark();
}

// A first start killed while it installs the built-in indicators: the formula table is
// replaced whole, so the kill leaves it as it was (empty) and the next start installs every
// one of them. Written one by one, the first ones kept the next start from adding the rest.
TEST_F(StartupLoaderTest, AStartKilledWhileInstallingTheBuiltInIndicatorsLeavesThemAllToTheNextStart) {
  DatavaultStop();
  ASSERT_TRUE(vt::test::KillForkedChildAtItsMark([](const std::function<void()>& mark) {
    g_formulaTableMark = mark;
    SetBeforeReplaceHookForTests(&MarkBeforeTheFormulaTable);
    DatavaultStart();
    LoadLibraries();
  })) << "the start never replaced the formula table";

  DatavaultStart();
  CStockDbFormula::Load();
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 0) << "the killed install left the table as it was";
  LoadLibraries();
  FormulaPtrVector installed;
  const unsigned count = CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, installed);
  ASSERT_GT(count, 4u);
  CFormulaLibraryMemoryDb::Clear();
  CStockDbFormula::Load();
  EXPECT_EQ(CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, installed), count);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsExistName(u"MACD"));
}

TEST_F(StartupLoaderTest, TheProgramsServicesTakeTheInstalledSettingsAndFillTheStoresFromTheMarket) {
  const simmarket::SimOptions options = shelltest::MarketOptions();
  // The process's market is built once: a later run of this test finds it built from these options.
  if (!shelltest::ConfigureMarket()) {
    const simmarket::SimOptions& built = simmarket::CSimMarket::Get().Options();
    ASSERT_EQ(std::tie(built.seed, built.stockCount, built.sessionDate, built.historyDays),
              std::tie(options.seed, options.stockCount, options.sessionDate, options.historyDays));
  }
  for (const char* file : {"/NewsSettings.txt", "/SettingsServer.txt"}) {
    ASSERT_TRUE(ReplaceFileAtomically(vt::test::HomeDir() + file,
                                      vt::test::ReadBytes(std::string(VANTORA_PROGRAM_DIR) + file)));
  }
  CVersionControler profile;  // the built-in profile, as the start-up fills it
  StartupServices() = ProgramStartupServices();
  CMessageBoxRecorder boxes;
  // The login dialog comes up over the simulated account server the start-up runs; the
  // demo account logs in as a user would.
  QTimer login;
  login.setInterval(20);
  QObject::connect(&login, &QTimer::timeout, [&login] {
    CWnd* dialog = qtlayer::WndOfWidget(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->GetDlgItem(1054) == nullptr) return;
    login.stop();
    dialog->GetDlgItem(1054)->SetWindowText(u"800001");
    dialog->GetDlgItem(1055)->SetWindowText(u"vantora");
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  login.start();
  ASSERT_TRUE(LoadStartupData(CONNECT_ACCOUNT_SERVER));
  EXPECT_TRUE(CWirebridge::IsConnected()) << "logged in to the simulated account server";
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount, u"800001");
  EXPECT_EQ(Steps(), "22222");
  EXPECT_NE(CTDXSocket::SetupText().find(u"[news_setup]"), CXStringT::npos);
  // The installed settings name the simulated page server, which served the settings text
  // with its own F10 page; a fresh folder's web-page settings name it for the finance site
  // and the shareholder page too.
  const webpages::CWebPageServer* pages = GetSimulatedWebServer();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->Requests(), std::vector<std::string>{"/NewsSettings.txt"});
  const CXStringT origin = pages->Origin();
  EXPECT_EQ(CVersionControler::GetF10Address(Id(u"600000SH")), origin + u"/f10.jsp?symbol=600000");
  EXPECT_EQ(CVersionControler::GetGDJZDAddress(Id(u"600000SH")),
            origin + u"/f10Detail?symbol=600000&category=gdhjgdrs");
  EXPECT_EQ(u"http://" + GetWebPageEndpoints().FinanceHost, origin);
  EXPECT_TRUE(FileExists(vt::test::HomeDir() + "/WebPages.txt"));
  // 40 stocks, the indexes and two B shares of each exchange.
  EXPECT_EQ(CMarketMemoryDb::size(), 40u + simmarket::CSimMarket::kIndexCount + 4);
  // The B shares fill the lists of 上证B股 and 深证B股.
  for (const int32_t type : {3, 16}) {
    std::vector<CMarketMemoryDb::RecordPtr> bShares;
    EXPECT_EQ(CMarketMemoryDb::GetStocksByStockType(type, bShares), 2u) << type;
  }
  // Before the session's first round the last trading day is its first day.
  EXPECT_EQ(CTDXSocket::GetLastTradeTime().GetTime(), CAdvDateTime(2026, 3, 2, 0, 0, 0).GetTime());
  EXPECT_GT(CTDX_FinanceMemoryDb::size(), 0u);
  EXPECT_GT(CPowerMemoryDb::size(), 0u);
  EXPECT_GT(CStockNameHistoryMemoryDb::size(), 0u);
  for (const char* file : {"NameHisory.Dat", "Power.Dat", "Finance.Dat", "CustomClassfy.Dat", "SystemClassfy.Dat"}) {
    EXPECT_TRUE(FileExists(LoaderDataPath(file))) << file;
  }

  // The fresh folder got the installed board tree: every stock in one industry board, in
  // one regulator's category and in at least one concept board, each board flagged and
  // known to the board index store.
  std::vector<const tag_STOCKCLASSIFY_STRUCT*> boards;
  ASSERT_GT(CStockClassifyCustom::Get_NeedSSJCBK(boards), 0u);
  std::map<int32_t, int> entries;  // by root
  const int32_t industryRoot = CStockClassifyCustom::GetDirectoryIdByName(u"行业");
  const int32_t conceptRoot = CStockClassifyCustom::GetDirectoryIdByName(u"概念");
  const int32_t regulatorRoot = CStockClassifyCustom::GetDirectoryIdByName(u"证监会行业");
  for (const tag_STOCKCLASSIFY_STRUCT* board : boards) {
    ASSERT_TRUE(board->_ParentId == industryRoot || board->_ParentId == conceptRoot || board->_ParentId == regulatorRoot)
        << ToUtf8(board->_Name);
    entries[board->_ParentId] += board->_NumOfStocks;
    EXPECT_NE(CHotBKMemoryDb::GetBKRecord(board->_Id), nullptr) << ToUtf8(board->_Name);
  }
  EXPECT_EQ(entries[industryRoot], 44);  // the 40 stocks and the 4 B shares
  EXPECT_EQ(entries[regulatorRoot], 44);
  EXPECT_GE(entries[conceptRoot], 44);
  // And it got the installed stock-type tree, with the markets of the quote menus.
  const int32_t shanghai = CStockClassifySystem::GetDirectoryIdByName(u"上海证券");
  ASSERT_GE(shanghai, 0);
  EXPECT_GE(CStockClassifySystem::GetDirectoryIdByName(u"深圳证券"), 0);
  const int32_t shares = CStockClassifySystem::GetDirectoryIdByName(u"上证A股");
  std::vector<const tag_STOCKCLASSIFY_STRUCT*> types;
  ASSERT_EQ(CStockClassifySystem::GetStockTypeUnderDir(shares, types), 1u);
  EXPECT_EQ(types[0]->_StockId, 2);
  EXPECT_EQ(CStockClassifySystem::GetSystemRecordByID(shares)->_ParentId, shanghai);

  // And, written on a worker, the company information of every listed stock.
  ASSERT_TRUE(WaitInstalledF10Writer());
  unsigned long stamp = 0;
  tag_F10_DETAIL_STRUCT detail;
  ASSERT_TRUE(CStockDbF10::GetF10DetailRecord(Id(u"600000SH"), stamp, detail));
  EXPECT_EQ(stamp, 20260302u);
  EXPECT_EQ(detail.StockID, Id(u"600000SH"));
  EXPECT_TRUE(detail.Texts[0].starts_with(u"【最新提示】")) << ToUtf8(detail.Texts[0]);
  EXPECT_FALSE(CStockDbF10::GetF10DetailRecord(Id(u"1A0001SH"), stamp, detail)) << "an index has none";

  // A folder that has its trees and company information keeps them: a second start adds
  // nothing and asks the quote server for nothing.
  const size_t records = CStockClassifyCustom::Size();
  std::vector<const tag_STOCKCLASSIFY_STRUCT*> all;
  const size_t stockTypes = CStockClassifySystem::GetAll(all);
  const int64_t requests = CTDXSocket::RequestCount();
  LoadLibraries();
  EXPECT_EQ(CStockClassifyCustom::Size(), records);
  EXPECT_EQ(CStockClassifySystem::GetAll(all), stockTypes);
  EXPECT_EQ(CTDXSocket::RequestCount(), requests);

  // The fresh folder names the simulated extended-data server, which the start-up ran on a
  // loopback port and logged the client in to.
  EXPECT_TRUE(IsSimulatedServer(LoadPlusfeedSettings()));
  EXPECT_TRUE(vt::test::WaitUntil([] { return CPlusfeed::IsLoggedIn(); }));
  StopAccountServer();
}

}  // namespace

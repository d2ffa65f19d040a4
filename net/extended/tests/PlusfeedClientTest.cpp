// The client against the simulated extended-data server on a loopback port: the login,
// every request and its reply in the stores and the windows, the heartbeat, and each of
// the server's fault switches ending in a clean state.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VT_SANITIZER_ALLOCATOR 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "net/extended/EasyTcpClient.h"
#include "net/extended/ExternClientSocket.h"
#include "net/extended/Plusfeed.h"
#include "net/extended/tests/PlusfeedTestSupport.h"
#include "platform/core/Files.h"
#include "standins/varnholt/VarnholtReplies.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/extended/ExtendedMemoryDb.h"
#include "store/setting/SystemSetting.h"

namespace {

using plusfeed_test::CRecordingWindow;
using plusfeed_test::LogText;
using plusfeed_test::Occurrences;
using plusfeed_test::PumpUntil;
using varnholt::CVarnholtServer;
using varnholt::VarnholtFault;

constexpr char kDisconnected[] = "与Varnholt断开连接\r\n";

class PlusfeedClientTest : public testing::Test {
 protected:
  void SetUp() override {
    plusfeed_test::Market();
    CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount.clear();
    server = plusfeed_test::StartServer(settings);
    ASSERT_NE(server, nullptr);
    DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
  }
  // The window goes first: the client's thread may be sending to it, and joining that
  // thread while it waits for this one would never end.
  void TearDown() override {
    window.reset();
    CPlusfeed::Shutdown();
    server.reset();
  }

  void LogIn() {
    CPlusfeed::LoginTo(settings);
    ASSERT_TRUE(PumpUntil([] { return CPlusfeed::IsLoggedIn(); })) << "no login";
  }
  // Messages of the type the window has had.
  bool Arrived(int type, int count = 1) {
    return PumpUntil([&] { return window->Count(type) >= count; });
  }
  int32_t StockId(int n) const { return plusfeed_test::Market().StockId(plusfeed_test::ListedStock(n)); }
  // The server's answer to an integer request for this stock, read by the server's data.
  const varnholt::CVarnholtData& Data() const { return server->Data(); }

  tag_PLUSFEED_SETTING_STRUCT settings;
  std::unique_ptr<CVarnholtServer> server;
  std::unique_ptr<CRecordingWindow> window = std::make_unique<CRecordingWindow>();
};

TEST_F(PlusfeedClientTest, TheLoginIsTheFirstPacketAndRequestsQueuedMeanwhileFollowIt) {
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount = u"张三";
  CPlusfeed::LoginTo(settings);
  CPlusfeed::AskDDX(StockId(0));  // while the connection is still being made
  ASSERT_TRUE(PumpUntil([] { return CPlusfeed::IsLoggedIn(); }));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX));
  const std::vector<int32_t> ids = server->ReceivedIds();
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[0], 10000);
  EXPECT_EQ(ids[1], 10120);
  EXPECT_EQ(server->LastUserName(), CXStringT(u"张三"));
  EXPECT_EQ(server->LoginsAccepted(), 1);

  // Requests before any login, or after the link is gone, go nowhere.
  CPlusfeed::Shutdown();
  CPlusfeed::AskDDX(StockId(0));
  EXPECT_FALSE(CPlusfeed::IsConnected());
}

// The server answers nothing but a login until one is accepted.
TEST_F(PlusfeedClientTest, AWrongKeyIsRefusedAndTheLinkStaysOpenUnanswered) {
  tag_PLUSFEED_SETTING_STRUCT wrong = settings;
  wrong.LoginKey = u"NOT_THE_KEY_THE_SERVER_KNOWS_XYZ";
  CPlusfeed::LoginTo(wrong);
  ASSERT_TRUE(PumpUntil([&] { return server->LoginsRefused() == 1; }));
  CPlusfeed::AskDDX(StockId(1));
  // The server takes a connection's packets one after another: once it has the one after
  // the ask, the ask is done with, and what it answered has been sent.
  CPlusfeed::AskDDX(StockId(2));
  ASSERT_TRUE(PumpUntil([&] { return server->ReceivedIds().size() == 3; }));
  EXPECT_TRUE(window->Messages().empty());
  EXPECT_TRUE(server->SentReplies().empty());
  EXPECT_FALSE(CPlusfeed::IsLoggedIn());
  EXPECT_TRUE(CPlusfeed::IsConnected());
}

// A DDX page is packed and carries GBK texts; the window registered for type 78 gets the
// stored records of the page in the server's order while the client waits.
TEST_F(PlusfeedClientTest, ADdxPageReachesTheWindowWithItsRows) {
  LogIn();
  std::vector<tag_DDX_INFO> shown;
  int total = -1;
  window->onMessage = [&](const CRecordingWindow::Message& m) {
    if (m.type != SMT_UpdateExtendServer_DDX_Sort) return;
    for (const tag_DDX_INFO* row : *reinterpret_cast<const std::vector<const tag_DDX_INFO*>*>(m.wParam)) {
      shown.push_back(*row);
    }
    total = static_cast<int>(m.lParam);
  };
  tag_ASK_DNGW_DDX_SORT ask;
  ask.ColumnType = 8;  // DDX of the day, descending
  ask.sPos = 2;
  ask.AskCount = 10;
  CPlusfeed::AskDDXSort(ask);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX_Sort));

  EXPECT_EQ(server->SentReplies(), (std::vector<std::pair<int32_t, bool>>{{10130, true}})) << "the page went packed";
  int32_t following = 0;
  const std::vector<tag_DDX_INFO> expected = Data().DdxPage(8, false, 2, 10, following);
  EXPECT_EQ(total, following);
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].StockID, expected[i].StockID) << i;
    EXPECT_EQ(shown[i].No, static_cast<int32_t>(3 + i)) << i;
    EXPECT_EQ(shown[i].StockCode, expected[i].StockCode) << i;
    EXPECT_EQ(shown[i].m_fDDXval[0], expected[i].m_fDDXval[0]) << i;
    EXPECT_EQ(shown[i].m_fLiuTongPan, expected[i].m_fLiuTongPan) << i;
    ASSERT_NE(shown[i].pMarket, nullptr);
    const auto lock = CDDXMemoryDb::ReadLock();
    EXPECT_EQ(CDDXMemoryDb::GetRecord(shown[i].StockID)->m_fNewPrice, expected[i].m_fNewPrice) << i;
  }
  EXPECT_GE(shown.front().m_fDDXval[0], shown.back().m_fDDXval[0]);
  // The page's figures are the market's: the price is the data day's close.
  const int stock = plusfeed_test::Market().FindStock(shown.front().StockID);
  EXPECT_EQ(shown.front().m_fNewPrice, plusfeed_test::Market().LastClose(stock, Data().DataDay() + 1));
}

// Each page announcement tells the windows which request it answers, in the order the
// requests went; outside an announcement nothing is told. The server sees the sort codes and
// pages as they were asked.
TEST_F(PlusfeedClientTest, EachPageIsAnnouncedWithTheRequestItAnswers) {
  LogIn();
  std::vector<std::pair<int, tag_PAGE_ASK_STRUCT>> answered;
  window->onMessage = [&](const CRecordingWindow::Message& m) {
    tag_PAGE_ASK_STRUCT ask;
    ask.SortKey = -99;
    const bool known = CPlusfeed::GetAnsweredAsk(m.type, ask);
    answered.emplace_back(m.type, known ? ask : tag_PAGE_ASK_STRUCT{-1, -1, -1, false});
  };
  tag_ASK_DNGW_DDX_SORT ddx;
  ddx.ColumnType = 8;
  ddx.AskCount = 5;
  CPlusfeed::AskDDXSort(ddx);
  ddx.sPos = 5;
  ddx.IsAscending = true;
  CPlusfeed::AskDDXSort(ddx);
  tag_ASK_THS_NXZG_SORT nxzg;
  nxzg.ZDType = 1;
  nxzg.sPos = 3;
  nxzg.AskCount = 4;
  CPlusfeed::AskTHSNxzgInduce(nxzg);
  tag_ASK_UPCHINA_SDFX sdfx;
  sdfx.ReportType = 2;
  sdfx.AskCount = 3;
  CPlusfeed::AskUpchinaSdfxReport(sdfx);
  tag_ASK_DFCF_YJDQ_SORT yjdq;
  yjdq.ColumnType = 7;
  yjdq.sPos = 2;
  yjdq.AskCount = 6;
  CPlusfeed::AskDFCFYjdqSort(yjdq);
  ASSERT_TRUE(PumpUntil([&] { return answered.size() == 5; }));

  const auto is = [](const tag_PAGE_ASK_STRUCT& a, int key, int start, int count, bool ascending) {
    return a.SortKey == key && a.sPos == start && a.AskCount == count && a.IsAscending == ascending;
  };
  EXPECT_EQ(answered[0].first, SMT_UpdateExtendServer_DDX_Sort);
  EXPECT_TRUE(is(answered[0].second, 8, 0, 5, false));
  EXPECT_EQ(answered[1].first, SMT_UpdateExtendServer_DDX_Sort);
  EXPECT_TRUE(is(answered[1].second, 8, 5, 5, true));
  EXPECT_TRUE(is(answered[2].second, 1, 3, 4, false));
  EXPECT_TRUE(is(answered[3].second, 2, 0, 3, false));
  EXPECT_TRUE(is(answered[4].second, 7, 2, 6, false));
  tag_PAGE_ASK_STRUCT after;
  EXPECT_FALSE(CPlusfeed::GetAnsweredAsk(SMT_UpdateExtendServer_DDX_Sort, after));

  std::vector<varnholt::tag_VARNHOLT_SEEN_REQUEST_STRUCT> seen = server->ReceivedRequests();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1].MsgId, 10130);
  EXPECT_EQ(seen[1].Request.SortCode, 8);
  EXPECT_EQ(seen[1].Request.Start, 5);
  EXPECT_TRUE(seen[1].Request.Ascending);
  EXPECT_EQ(seen[4].MsgId, 10110);
  EXPECT_EQ(seen[4].Request.SortCode, 7);
}

// A page dropped for its CRC or its unpacking was still the answer to its request: the
// next page is announced as the answer to its own request, not to the lost one.
TEST_F(PlusfeedClientTest, ADamagedPageStillAnswersItsRequest) {
  LogIn();
  std::vector<tag_PAGE_ASK_STRUCT> answered;
  window->onMessage = [&](const CRecordingWindow::Message& m) {
    tag_PAGE_ASK_STRUCT ask{-1, -1, -1, false};
    if (m.type == SMT_UpdateExtendServer_DDX_Sort && CPlusfeed::GetAnsweredAsk(m.type, ask)) answered.push_back(ask);
  };
  for (VarnholtFault damage : {VarnholtFault::FlippedByte, VarnholtFault::HugeRawLength}) {
    SCOPED_TRACE(static_cast<int>(damage));
    answered.clear();
    server->SetFault(damage, 1);
    tag_ASK_DNGW_DDX_SORT ask;
    ask.AskCount = 4;
    CPlusfeed::AskDDXSort(ask);  // its page is dropped
    ask.sPos = 8;
    CPlusfeed::AskDDXSort(ask);
    ASSERT_TRUE(PumpUntil([&] { return answered.size() == 1; }));
    EXPECT_EQ(answered[0].sPos, 8);
  }
}

// A page brings no more rows than it asked for, however many the server sends.
TEST_F(PlusfeedClientTest, APageKeepsTheRowsItAskedFor) {
  LogIn();
  size_t ddxRows = 0;
  size_t nxzgRows = 0;
  window->onMessage = [&](const CRecordingWindow::Message& m) {
    if (m.type == SMT_UpdateExtendServer_DDX_Sort) {
      ddxRows = reinterpret_cast<const std::vector<const tag_DDX_INFO*>*>(m.wParam)->size();
    }
    if (m.type == SMT_UpdateExtendServer_THS_Nxzg_Induce) {
      nxzgRows = reinterpret_cast<const THS_NXZG_SORT_PAGE*>(m.wParam)->second.size();
    }
  };
  server->SetFault(VarnholtFault::ExtraRows, 2);
  tag_ASK_DNGW_DDX_SORT ddx;
  ddx.AskCount = 3;
  CPlusfeed::AskDDXSort(ddx);
  tag_ASK_THS_NXZG_SORT nxzg;
  nxzg.AskCount = 4;
  CPlusfeed::AskTHSNxzgInduce(nxzg);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_Nxzg_Induce));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX_Sort));
  EXPECT_EQ(ddxRows, 3u);
  EXPECT_EQ(nxzgRows, 4u);
}

TEST_F(PlusfeedClientTest, EachRequestFillsItsStoreAndTellsTheWindows) {
  LogIn();
  const int32_t stock = StockId(2);
  const int position = plusfeed_test::ListedStock(2);
  UPCHINA_SDFX_REPORT_PAGE sdfx;
  THS_NXZG_SORT_PAGE nxzg;
  std::vector<tag_YJDQ_STRUCT> yjdq;
  int yjdqCount = -1;
  window->onMessage = [&](const CRecordingWindow::Message& m) {
    if (m.type == SMT_UpdateExtendServer_UPCHINA_SDFX_Report) sdfx = *reinterpret_cast<const UPCHINA_SDFX_REPORT_PAGE*>(m.wParam);
    if (m.type == SMT_UpdateExtendServer_THS_Nxzg_Induce) nxzg = *reinterpret_cast<const THS_NXZG_SORT_PAGE*>(m.wParam);
    if (m.type == SMT_UpdateExtendServer_DFCF_YjdqSort) {
      yjdq = *reinterpret_cast<const std::vector<tag_YJDQ_STRUCT>*>(m.wParam);
      yjdqCount = static_cast<int>(m.lParam);
    }
  };

  CPlusfeed::AskTHSGgyb(stock);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_GgybTitle));
  EXPECT_EQ(window->Messages().back().wParam, static_cast<WPARAM>(stock));
  std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> reports;
  ASSERT_TRUE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(stock, reports));
  ASSERT_EQ(reports.size(), Data().Reports(position).size());
  EXPECT_EQ(reports[0]->ReportTitle, Data().Reports(position)[0].ReportTitle);

  const int32_t reportId = reports[0]->ReportID;
  CPlusfeed::AskTHSGgybContent(reportId);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_GgybContent));
  EXPECT_EQ(window->Messages().back().wParam, static_cast<WPARAM>(reportId));
  CXStringT text;
  ASSERT_TRUE(Data().ReportText(reportId, text));
  ASSERT_TRUE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(stock, reports));
  EXPECT_EQ(reports[0]->ReportContent, text);
  EXPECT_NE(text.find(u"\r\n\r\n"), CXStringT::npos) << "several paragraphs";

  CPlusfeed::AskTHSNxzg(stock);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_Nxzg));
  const auto diagnosis = CTHS_NXZG_MemoryDb::GetNXZGInfo(stock);
  ASSERT_NE(diagnosis, nullptr);
  EXPECT_EQ(diagnosis->m_fZhpfval, Data().Diagnosis(position).m_fZhpfval);
  EXPECT_EQ(diagnosis->m_ZhzdDescribe, Data().Diagnosis(position).m_ZhzdDescribe);
  EXPECT_EQ(diagnosis->m_ZDClassArray[4].m_fZdDescribe, Data().Diagnosis(position).m_ZDClassArray[4].m_fZdDescribe);

  CPlusfeed::AskUPCHINASdfxInduce(stock);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_UPCHINA_SDFX_Induce));
  const auto induce = CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(stock);
  ASSERT_NE(induce, nullptr);
  for (size_t t = 0; t < 7; ++t) {
    EXPECT_EQ(induce->InduceInfoArray[t].size(), Data().Induce(position).InduceInfoArray[t].size()) << t;
  }

  CPlusfeed::AskDFCFYjdq(stock);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DFCF_Yjdq));
  const tag_YJDQ_STRUCT* earnings = CYjdqMemoryDb::GetRecord(stock);
  ASSERT_NE(earnings, nullptr);
  ASSERT_EQ(earnings->ItemVector.size(), 8u);
  EXPECT_EQ(earnings->ItemVector[0].fMgsy, Data().Earnings(position)[0].fMgsy);
  EXPECT_EQ(earnings->ItemVector[0].Jzrq, CAdvDateTime(Data().Earnings(position)[0].Jzrq).FormatDate());

  tag_ASK_UPCHINA_SDFX askSdfx{1, 0, 5};
  CPlusfeed::AskUpchinaSdfxReport(askSdfx);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_UPCHINA_SDFX_Report));
  const varnholt::tag_VARNHOLT_SDFX_PAGE_STRUCT sdfxExpected = Data().SdfxPage(1, 0, 5);
  EXPECT_EQ(sdfx.first, sdfxExpected.Count);
  EXPECT_EQ(sdfx.second.ReportType, 1);
  EXPECT_EQ(sdfx.second.FieldInfo, sdfxExpected.FieldInfo);
  ASSERT_EQ(sdfx.second.DataInfo.size(), 5u);
  EXPECT_EQ(sdfx.second.DataInfo[4].RecordVector, sdfxExpected.Rows[4].Cells);

  tag_ASK_THS_NXZG_SORT askNxzg{1, 3, 4, false};
  CPlusfeed::AskTHSNxzgInduce(askNxzg);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_Nxzg_Induce));
  int32_t following = 0;
  const auto nxzgExpected = Data().DiagnosisPage(1, false, 3, 4, following);
  EXPECT_EQ(nxzg.first, following);
  ASSERT_EQ(nxzg.second.size(), 4u);
  EXPECT_EQ(nxzg.second[0].StockID, nxzgExpected[0].StockID);
  EXPECT_EQ(nxzg.second[0].m_fZjmpfval, nxzgExpected[0].Facets[1]);

  tag_ASK_DFCF_YJDQ_SORT askYjdq{2, 0, 6, true};
  CPlusfeed::AskDFCFYjdqSort(askYjdq);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DFCF_YjdqSort));
  const auto yjdqExpected = Data().EarningsPage(2, true, 0, 6, following);
  EXPECT_EQ(yjdqCount, following);
  ASSERT_EQ(yjdq.size(), 6u);
  for (size_t i = 0; i < yjdq.size(); ++i) {
    EXPECT_EQ(yjdq[i].StockID, yjdqExpected[i].StockID) << i;
    EXPECT_EQ(yjdq[i].ItemVector[0].fMgsy, yjdqExpected[i].Items[0].fMgsy) << i;
  }
  EXPECT_LE(yjdq.front().ItemVector[0].fMgsy, yjdq.back().ItemVector[0].fMgsy) << "ascending";
}

// Report titles are kept for listed stocks only, the latest kMaxReportsPerStock of a stock,
// each title within its bound.
TEST_F(PlusfeedClientTest, AFloodOfReportTitlesIsKeptWithinBounds) {
  LogIn();
  const int32_t stock = StockId(4);
  server->SetFault(VarnholtFault::FloodReports, 1);
  CPlusfeed::AskTHSGgyb(stock);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_GgybTitle));
  std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> reports;
  ASSERT_TRUE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(stock, reports));
  ASSERT_EQ(reports.size(), CTHS_StockYBZXReportMemoryDb::kMaxReportsPerStock);
  EXPECT_EQ(reports.back()->ReportID, varnholt::FloodedReportId(stock, 149)) << "the latest are kept";
  for (const auto& report : reports) EXPECT_EQ(report->ReportTitle.size(), CTHS_StockYBZXReportMemoryDb::kMaxTitleLength);
  EXPECT_FALSE(CTHS_StockYBZXReportMemoryDb::ExistReportByStockID(987654)) << "a stock nobody lists";
  EXPECT_EQ(window->Messages().back().wParam, static_cast<WPARAM>(stock));
}

// The memory the process holds, in bytes: its heap in use under a sanitizer (whose
// allocator keeps freed blocks a while, so the resident set grows with what was freed),
// its resident set otherwise.
size_t ResidentBytes() {
#ifdef VT_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Report texts that nobody asked for are not kept: however many come, the store's bytes
// and the process's memory stay flat. A text asked for is taken, and of the texts asked
// for only the latest few are kept.
TEST_F(PlusfeedClientTest, ReportTextsNobodyAskedForAreNotKept) {
  LogIn();
  // A report of another stock, whose text is asked for after the flood.
  CPlusfeed::AskTHSGgyb(StockId(3));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_GgybTitle));
  std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> other;
  ASSERT_TRUE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(StockId(3), other));
  const int32_t asked = other[0]->ReportID;
  std::vector<int32_t> ids;
  for (const int n : {4, 5}) {
    server->SetFault(VarnholtFault::FloodReports, 1);
    CPlusfeed::AskTHSGgyb(StockId(n));
    ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_GgybTitle, static_cast<int>(ids.size() / 100) + 2));
    std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> reports;
    ASSERT_TRUE(CTHS_StockYBZXReportMemoryDb::GetReportByStockID(StockId(n), reports));
    for (const auto& report : reports) ids.push_back(report->ReportID);
  }
  ASSERT_EQ(ids.size(), 200u);
  const size_t bytes = CTHS_StockYBZXReportMemoryDb::Bytes();
  const size_t resident = ResidentBytes();
  // 200 texts of 64 K characters: 26 MB if they were kept.
  server->SendReportTexts(ids, CTHS_StockYBZXReportMemoryDb::kMaxContentLength);
  // Asked for after them, answered after them.
  CPlusfeed::AskTHSGgybContent(asked);
  // The answer comes after the 26 MB before it: an instrumented build on a crowded machine
  // took more than the usual deadline to read them.
  ASSERT_TRUE(plusfeed_test::PumpUntil(
      [&] {
        const auto& messages = window->Messages();
        return std::any_of(messages.begin(), messages.end(), [&](const CRecordingWindow::Message& m) {
          return m.type == SMT_UpdateExtendServer_THS_GgybContent && m.wParam == static_cast<WPARAM>(asked);
        });
      },
      4 * vt::test::kWaitDeadline));
  EXPECT_EQ(window->Count(SMT_UpdateExtendServer_THS_GgybContent), 1) << "the texts nobody asked for are not announced";
  const size_t oneText = 2 * CTHS_StockYBZXReportMemoryDb::kMaxContentLength;
  EXPECT_LE(CTHS_StockYBZXReportMemoryDb::Bytes(), bytes + oneText) << "only the text asked for is stored";
  const size_t grown = ResidentBytes() > resident ? ResidentBytes() - resident : 0;
  EXPECT_LT(grown, size_t{8} << 20) << grown << " bytes more resident";

  // Texts asked for one after another: the latest few keep theirs.
  for (size_t i = 1; i <= 12; ++i) {
    CPlusfeed::AskTHSGgybContent(ids[i]);
    ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_GgybContent, static_cast<int>(i) + 1));
  }
  size_t withText = 0;
  for (const int n : {3, 4, 5}) {
    std::vector<CTHS_StockYBZXReportMemoryDb::ReportPtr> reports;
    CTHS_StockYBZXReportMemoryDb::GetReportByStockID(StockId(n), reports);
    for (const auto& report : reports) withText += !report->ReportContent.empty();
  }
  EXPECT_EQ(withText, CTHS_StockYBZXReportMemoryDb::kMaxKeptContents);
  EXPECT_LE(CTHS_StockYBZXReportMemoryDb::Bytes(), bytes + CTHS_StockYBZXReportMemoryDb::kMaxKeptContents * oneText);
}

// Replies about stocks the market does not know are neither stored nor announced: a panel
// that asks again on every announcement would otherwise ask without end.
TEST_F(PlusfeedClientTest, RepliesAboutUnknownStocksAreNotAnnounced) {
  LogIn();
  const int32_t index = plusfeed_test::Market().StockId(0);  // an index has no extended data
  ASSERT_TRUE(plusfeed_test::Market().Stocks()[0].index);
  const int induces = CUPCHINA_SDFX_Report_Induce_MemoryDb::Size();
  for (int32_t id : {index, -1, 0}) {
    CPlusfeed::AskTHSNxzg(id);
    CPlusfeed::AskUPCHINASdfxInduce(id);
    CPlusfeed::AskDFCFYjdq(id);
    CPlusfeed::AskDDX(id);
    CPlusfeed::AskTHSGgyb(id);
  }
  CPlusfeed::AskTHSNxzg(StockId(3));  // answered after all of those
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_Nxzg));
  EXPECT_EQ(window->Messages().size(), 1u);
  for (int32_t id : {index, -1, 0}) {
    EXPECT_EQ(CTHS_NXZG_MemoryDb::GetNXZGInfo(id), nullptr) << id;
    EXPECT_EQ(CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(id), nullptr) << id;
    EXPECT_EQ(CYjdqMemoryDb::GetRecord(id), nullptr) << id;
    EXPECT_EQ(CDDXMemoryDb::GetRecord(id), nullptr) << id;
  }
  EXPECT_EQ(CUPCHINA_SDFX_Report_Induce_MemoryDb::Size(), induces);
}

TEST_F(PlusfeedClientTest, HeartbeatsGoOutAtTheirPeriodAndTheServersAreConsumed) {
  settings.HeartbeatMs = 40;
  LogIn();
  server->SendHeartbeat();
  ASSERT_TRUE(PumpUntil([&] {
    const auto ids = server->ReceivedIds();
    return std::count(ids.begin(), ids.end(), 9000) >= 3;
  }));
  CPlusfeed::AskDDX(StockId(0));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX)) << "the stream is still in step";
  EXPECT_EQ(server->ReceivedIds().front(), 10000);
}

TEST_F(PlusfeedClientTest, StoppingTheServerLogsTheDisconnection) {
  LogIn();
  server->Stop();
  ASSERT_TRUE(PumpUntil([] { return Occurrences(LogText(), kDisconnected) == 1; }));
  EXPECT_FALSE(CPlusfeed::IsConnected());
  EXPECT_FALSE(CPlusfeed::IsLoggedIn());
}

TEST_F(PlusfeedClientTest, PacketsFromTwoThreadsArriveWholeAndInOrder) {
  LogIn();
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) CPlusfeed::AskDDX(StockId(i % 5));
  });
  for (int i = 0; i < 20; ++i) CPlusfeed::AskTHSNxzg(StockId(i % 5));
  other.join();
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX, 20));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_Nxzg, 20));
  const auto ids = server->ReceivedIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 10120), 20);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 10080), 20);
  EXPECT_TRUE(CPlusfeed::IsConnected());
}

// Each fault switch: the damaged reply either drops that one packet (and the next reply is
// handled) or closes the link (logged); nothing else is stored or announced.
TEST_F(PlusfeedClientTest, EveryFaultSwitchEndsInACleanState) {
  struct Case {
    VarnholtFault fault;
    bool closes;
    const char* logged;  // a line the client writes for it, if any
  };
  const Case cases[] = {
      {VarnholtFault::BadMagic, true, kDisconnected},
      {VarnholtFault::FlippedByte, false, "核对CRC校验码失败，包被丢弃！"},
      {VarnholtFault::UnknownId, false, nullptr},
      {VarnholtFault::HeaderOnly, false, nullptr},
      {VarnholtFault::TruncateThenClose, true, kDisconnected},
      {VarnholtFault::InvalidJson, false, nullptr},
      {VarnholtFault::IntegerOutOfRange, false, nullptr},
      {VarnholtFault::TinyBodyLength, true, kDisconnected},
      {VarnholtFault::HugeBodyLength, true, kDisconnected},
      {VarnholtFault::NegativeBodyLength, true, kDisconnected},
      {VarnholtFault::TinyRawLength, false, nullptr},
      {VarnholtFault::HugeRawLength, false, "解压缩数据包失败，包被丢弃！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    window->Clear();
    LogIn();
    DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
    server->SetFault(c.fault);
    tag_ASK_DNGW_DDX_SORT ask;
    ask.AskCount = 5;
    CPlusfeed::AskDDXSort(ask);
    if (c.closes) {
      ASSERT_TRUE(PumpUntil([] { return Occurrences(LogText(), kDisconnected) == 1; }));
      // The client's thread writes the line first and lets the connection go after it.
      EXPECT_TRUE(PumpUntil([] { return !CPlusfeed::IsConnected() && !CPlusfeed::IsLoggedIn(); }));
    } else {
      // The next reply, undamaged, is handled: the stream stayed in step.
      CPlusfeed::AskDDX(StockId(4));
      ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX));
      EXPECT_TRUE(CPlusfeed::IsConnected());
    }
    EXPECT_EQ(window->Count(SMT_UpdateExtendServer_DDX_Sort), 0);
    if (c.logged != nullptr) {
      EXPECT_EQ(Occurrences(LogText(), c.logged), 1) << LogText();
    } else {
      EXPECT_EQ(LogText(), "");
    }
  }
}

// Fixed arrays longer than the record's keep to the record's own entries.
TEST_F(PlusfeedClientTest, LongArraysFillOnlyTheRecordsEntries) {
  LogIn();
  const int32_t stock = StockId(5);
  server->SetFault(VarnholtFault::LongArrays, 2);
  CPlusfeed::AskDDX(stock);
  CPlusfeed::AskTHSNxzg(stock);
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_THS_Nxzg));
  const tag_DDX_INFO expected = Data().Ddx(plusfeed_test::ListedStock(5));
  {
    const auto lock = CDDXMemoryDb::ReadLock();
    const tag_DDX_INFO* stored = CDDXMemoryDb::GetRecord(stock);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_fDDXval[5], expected.m_fDDXval[5]);
    EXPECT_EQ(stored->m_fZhuDongLv[5], expected.m_fZhuDongLv[5]);
    EXPECT_EQ(stored->m_fLiuTongPan, expected.m_fLiuTongPan) << "the member after the arrays is whole";
  }
  EXPECT_EQ(CTHS_NXZG_MemoryDb::GetNXZGInfo(stock)->m_ZDClassArray[4].m_fZdval,
            Data().Diagnosis(plusfeed_test::ListedStock(5)).m_ZDClassArray[4].m_fZdval);
}

TEST_F(PlusfeedClientTest, SplitAndCoalescedWritesArriveWhole) {
  for (VarnholtFault mode : {VarnholtFault::SplitWrites, VarnholtFault::CoalescedWrites}) {
    SCOPED_TRACE(static_cast<int>(mode));
    window->Clear();
    server->SetFault(mode, -1);
    LogIn();
    tag_ASK_DNGW_DDX_SORT ask;
    ask.AskCount = 3;
    CPlusfeed::AskDDXSort(ask);
    CPlusfeed::AskDDX(StockId(6));
    ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX_Sort));
    ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX));
    EXPECT_TRUE(CPlusfeed::IsConnected());
    server->SetFault(VarnholtFault::None);
  }
}

TEST_F(PlusfeedClientTest, ASilentServerLeavesEverythingAsItWas) {
  server->SetFault(VarnholtFault::Silent, -1);
  CPlusfeed::LoginTo(settings);
  ASSERT_TRUE(PumpUntil([] { return CPlusfeed::IsConnected(); }));
  CPlusfeed::AskDDX(StockId(7));
  // The server has taken the login and read the request, and sends nothing for either.
  ASSERT_TRUE(PumpUntil([&] { return server->LoginsAccepted() == 1 && server->ReceivedRequests().size() == 1; }));
  EXPECT_FALSE(CPlusfeed::IsLoggedIn());
  EXPECT_TRUE(window->Messages().empty());
  // Shutting down does not wait for the server: the stopped I/O thread ends by itself, long
  // before the fall-back (made longer than the tests' deadline) would stop it.
  SetIoThreadStopGrace(2 * std::chrono::duration_cast<std::chrono::milliseconds>(vt::test::kWaitDeadline));
  const auto start = std::chrono::steady_clock::now();
  CPlusfeed::Shutdown();
  const auto took = std::chrono::steady_clock::now() - start;
  SetIoThreadStopGrace(kIoThreadStopGrace);
  EXPECT_LT(took, vt::test::kWaitDeadline) << "the thread was left to the fall-back";
  EXPECT_EQ(LogText(), "");
}

// An ExtendedServer.txt that asks for TLS gets the protocol inside TLS, the server's
// certificate checked the way the account server's is: the simulated server's own
// certificate is trusted, another's is not.
TEST_F(PlusfeedClientTest, AServerThatSpeaksTlsIsVerifiedAndSpokenTo) {
  varnholt::tag_VARNHOLT_OPTIONS_STRUCT options;
  options.LoginKey = settings.LoginKey;
  options.LoginMarker = settings.LoginMarker;
  options.Tls = true;
  CVarnholtServer secure(options);
  ASSERT_TRUE(secure.Start());
  ASSERT_NE(secure.CertificatePem().find("BEGIN CERTIFICATE"), std::string::npos);
  tag_PLUSFEED_SETTING_STRUCT tls = settings;
  tls.Port = secure.Port();
  tls.Tls = true;
  tls.TrustPem = secure.CertificatePem();
  CPlusfeed::LoginTo(tls);
  ASSERT_TRUE(PumpUntil([] { return CPlusfeed::IsLoggedIn(); }));
  CPlusfeed::AskDDX(StockId(2));
  ASSERT_TRUE(Arrived(SMT_UpdateExtendServer_DDX));
  EXPECT_EQ(secure.LoginsAccepted(), 1);

  // A certificate nobody said to trust: no connection, nothing sent.
  CVarnholtServer other(options);
  ASSERT_TRUE(other.Start());
  tls.TrustPem = other.CertificatePem();
  DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
  CPlusfeed::LoginTo(tls);
  ASSERT_TRUE(PumpUntil([] { return Occurrences(LogText(), kDisconnected) == 1; }));
  EXPECT_FALSE(CPlusfeed::IsConnected());
  EXPECT_EQ(secure.LoginsAccepted(), 1);
  // Plain TCP to a TLS server does not get in either.
  tls.Tls = false;
  CPlusfeed::LoginTo(tls);
  ASSERT_TRUE(PumpUntil([] { return Occurrences(LogText(), kDisconnected) == 2; })) << "the server dropped the link";
  EXPECT_FALSE(CPlusfeed::IsLoggedIn());
  EXPECT_EQ(secure.LoginsAccepted(), 1);
  CPlusfeed::Shutdown();
}

// A client connected again closes its old connection only: the new one stays and logs in.
TEST_F(PlusfeedClientTest, ConnectingAgainKeepsTheNewConnection) {
  const std::shared_ptr<CExternClientSocket> client =
      CExternClientSocket::Create(settings, CXStringT(), CVersionControler::GetAppName());
  for (int round = 1; round <= 10; ++round) {
    client->ConnectToServer();
    ASSERT_TRUE(PumpUntil([&] { return server->LoginsAccepted() == round && client->IsLoggedIn(); })) << round;
  }
  // Every old connection has been closed, and a heartbeat sent after that still reaches the
  // server over the new one.
  const auto heartbeats = [&] {
    const auto ids = server->ReceivedIds();
    return std::count(ids.begin(), ids.end(), 9000);
  };
  ASSERT_TRUE(PumpUntil([&] { return server->OpenConnections() == 1; }));
  const auto before = heartbeats();
  client->SendHeartbeat();
  ASSERT_TRUE(PumpUntil([&] { return heartbeats() > before; }));
  EXPECT_TRUE(client->IsConnected());
  EXPECT_TRUE(client->IsLoggedIn());
  client->Stop();
}

// A plain connection to a stand-in's port, for what the terminal's client would never do.
class CRawConnection {
 public:
  explicit CRawConnection(uint16_t port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const timeval wait{static_cast<time_t>(vt::test::kWaitDeadline.count()), 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    EXPECT_EQ(connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  ~CRawConnection() { close(m_fd); }
  CRawConnection(const CRawConnection&) = delete;
  CRawConnection& operator=(const CRawConnection&) = delete;
  void Send(const std::vector<uint8_t>& bytes) { send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Whether the server closed the connection (within the tests' deadline), reading past
  // whatever it sent first.
  bool ClosedByServer() {
    uint8_t byte[256];
    for (;;) {
      const ssize_t got = recv(m_fd, byte, sizeof(byte), 0);
      if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
      if (got < 0) return false;
    }
  }

 private:
  int m_fd = -1;
};

std::vector<uint8_t> PacketBytes(int32_t msgId, const std::vector<uint8_t>& body) {
  CDbArchive archive;
  archive.Assign(body.data(), static_cast<uint32_t>(body.size()));
  CDbArchive packet;
  BuildPacket(packet, msgId, archive);
  return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

// The simulated server serves only this program's user, a few connections at a time, each
// with small requests and a login in good time, and keeps only its latest traffic.
TEST_F(PlusfeedClientTest, TheSimulatedServerKeepsAHostileNeighbourOut) {
  varnholt::tag_VARNHOLT_OPTIONS_STRUCT options;
  options.LoginKey = settings.LoginKey;
  options.LoginMarker = settings.LoginMarker;
  options.MaxConnections = 2;
  // Long enough for two connections to meet on a busy machine.
  options.LoginWithinMs = 5000;
  CVarnholtServer guarded(options);
  ASSERT_TRUE(guarded.Start());

  // Another user's process gets nothing, not even the answer to a login attempt.
  const auto stranger = vt::test::ExchangeAsOtherUser(guarded.Port(), PacketBytes(10000, {1, 2, 3, 4}));
  if (stranger) {
    EXPECT_TRUE(stranger->empty());
    EXPECT_EQ(guarded.LoginsRefused(), 0);
  }

  {
    // A request past the size bound ends its connection.
    CRawConnection big(guarded.Port());
    std::vector<uint8_t> noise(8192);
    uint32_t seed = 12345;
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    big.Send(PacketBytes(10130, noise));  // does not pack smaller
    EXPECT_TRUE(big.ClosedByServer());
  }
  ASSERT_TRUE(PumpUntil([&] { return guarded.OpenConnections() == 0; })) << "closed connections are reaped";
  {
    // Two connections at a time; one that does not log in goes when its time is up.
    const int before = guarded.Connections();
    CRawConnection first(guarded.Port());
    CRawConnection second(guarded.Port());
    ASSERT_TRUE(PumpUntil([&] { return guarded.OpenConnections() == 2; }));
    CRawConnection third(guarded.Port());
    EXPECT_TRUE(third.ClosedByServer());
    EXPECT_TRUE(first.ClosedByServer()) << "no login in time";
    EXPECT_EQ(guarded.Connections(), before + 2) << "the third was not served";
  }

  // What it keeps of its traffic is a bounded ring: 1100 heartbeats and a login attempt
  // leave the latest 1024 ids, the attempt last.
  CRawConnection chatty(guarded.Port());
  std::vector<uint8_t> burst;
  CDbArchive heartbeat;
  MakeHeartbeatPacket(heartbeat);
  for (int i = 0; i < 1100; ++i) burst.insert(burst.end(), heartbeat.Data(), heartbeat.Data() + heartbeat.Size());
  const std::vector<uint8_t> attempt = PacketBytes(10000, {1, 2, 3, 4});
  burst.insert(burst.end(), attempt.begin(), attempt.end());
  chatty.Send(burst);
  ASSERT_TRUE(PumpUntil([&] { return guarded.LoginsRefused() == 1; }));
  const std::vector<int32_t> ids = guarded.ReceivedIds();
  EXPECT_EQ(ids.size(), 1024u);
  EXPECT_EQ(ids.back(), 10000);
}

TEST_F(PlusfeedClientTest, AnAddressThatIsNoServerFailsTheConnect) {
  for (const char16_t* address : {u"sim", u"not an address", u"127.0.0.1"}) {
    DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
    tag_PLUSFEED_SETTING_STRUCT nowhere = settings;
    nowhere.Address = address;
    nowhere.Port = 1;  // nothing listens there
    CPlusfeed::LoginTo(nowhere);
    ASSERT_TRUE(PumpUntil([] { return plusfeed_test::Occurrences(LogText(), kDisconnected) == 1; }));
    EXPECT_FALSE(CPlusfeed::IsConnected());
  }
}

}  // namespace

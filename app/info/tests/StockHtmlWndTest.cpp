// The web page windows on the real engine, against the simulated page server on loopback:
// each window's address for the selected stock, the blank page for stocks the finance site
// does not cover, the pages shown, and the navigation allow-list (a page linking elsewhere
// stays where it is).
#include <gtest/gtest.h>

#include <algorithm>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/info/f10/StockHtmlWnd.h"
#include "app/info/tests/InfoTestSupport.h"
#include "platform/core/Files.h"
#include "standins/webpages/WebPageServer.h"
#include "store/profile/VersionControler.h"

namespace {

using info_test::ListedId;

// Keeps the first six characters, which is the form of the code used in the page addresses and
// titles.
CXStringT CodeOf(int stockId) {
  CXStringT code;
  CMarketMemoryDb::GetStockCode(stockId, code);
  return code.Left(6);
}

class StockHtmlWndTest : public info_test::InfoFixture {
 protected:
  // The environment has to be set before the engine first starts in this process, since it is read
  // at start-up. The server runs before its addresses are handed to the program, and all of them
  // are in place before any window is made.
  void SetUp() override {
    // Chromium runs here as root, offscreen, without a GPU.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-ipc-flooding-protection", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    InfoFixture::SetUp();
    CVersionControler profile;  // the built-in profile: no filtering of the shareholder page
    pages = std::make_unique<webpages::CWebPageServer>(webpages::tag_WEB_PAGE_SERVER_OPTIONS_STRUCT{});
    ASSERT_TRUE(pages->Start());
    // These setters are static, so the addresses stay in force after the local profile object is
    // gone at the end of SetUp.
    CVersionControler::SetF10Address(pages->F10Template());
    CVersionControler::SetGDJZDAddress(pages->ShareholderTemplate());
    tag_WEB_PAGE_ENDPOINTS_STRUCT endpoints;
    // Cuts the seven characters of the http scheme prefix, because this field takes a bare host
    // with its port, whereas AllowedOrigins below takes the scheme as well.
    endpoints.FinanceHost = pages->Origin().substr(7);
    endpoints.AllowedOrigins = {u"http://www.vantora.example"};
    SetWebPageEndpoints(endpoints);
  }
  // The windows go first, while the server their pages came from is still running, and the pump
  // lets their closing finish. The endpoints are shared by the whole process, so they are emptied
  // for the tests that follow.
  void TearDown() override {
    for (CStockHtmlWndBase* wnd : made) wnd->DestroyWindow();
    vt::test::PumpPending();
    InfoFixture::TearDown();
    pages.reset();
    SetWebPageEndpoints({});
  }

  template <class Wnd>
  Wnd& Make() {
    // Recorded twice on purpose: owned frees the object when the fixture ends, and made is the
    // list TearDown uses to destroy the windows before that.
    auto* wnd = new Wnd;
    owned.emplace_back(wnd);
    made.push_back(wnd);
    // An EXPECT because the function returns a reference, and a fatal assertion is only allowed in
    // a function returning void.
    EXPECT_TRUE(wnd->Create(&host, -1, 5));
    wnd->MoveWindow(0, 0, 1000, 400);
    wnd->ShowWindow(SW_SHOW);
    vt::test::PumpPending();
    return *wnd;
  }
  // Pages load in the background, so the title is the sign that the expected one has arrived. The
  // result is false when it does not come in time.
  static bool ShowsTitle(CStockHtmlWndBase& wnd, const QString& title) {
    return vt::test::PumpUntil([&] { return wnd.GetHtmlCtrl().GetBrowser()->title() == title; });
  }
  // Waits until the engine has painted the page: something on it is not white.
  static bool Painted(CStockHtmlWndBase& wnd) {
    // Looks at every fourth pixel in both directions, one in sixteen, to keep each try cheap. An
    // empty image has no pixel to find and so counts as not painted yet.
    return vt::test::PumpUntil([&] {
      const QImage image = wnd.GetHtmlCtrl().GetBrowser()->grab().toImage();
      for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
          if (image.pixel(x, y) != 0xFFFFFFFFu) return true;
        }
      }
      return false;
    });
  }
  // Builds the title the simulated pages carry: the stock's name, its code in brackets, a space
  // and the page's own name, which is passed as UTF-8.
  static QString Title(int stockId, const char* what) {
    CXStringT name;
    CMarketMemoryDb::GetStockName(stockId, name);
    const CXStringT code = CodeOf(stockId);
    return QString::fromStdU16String(std::u16string(name.View())) + "(" +
           QString::fromStdU16String(std::u16string(code.View())) + ") " + QString::fromUtf8(what);
  }

  // Held by pointer so that TearDown can stop the server at a chosen moment, after the windows are
  // gone.
  std::unique_ptr<webpages::CWebPageServer> pages;
  // Outlives made's use in TearDown: the objects are freed only with the fixture, after their
  // windows have been destroyed.
  std::vector<std::unique_ptr<CStockHtmlWndBase>> owned;
  std::vector<CStockHtmlWndBase*> made;
};

TEST_F(StockHtmlWndTest, EachWindowShowsTheSimulatedSitesPageOfTheSelectedStock) {
  const int stock = ListedId(0);
  const CXStringT code = CodeOf(stock);
  // Each row creates its window, so all four are open together and later follow the same
  // selection. The outer two addresses come from the templates set in SetUp, the middle two from
  // the finance host.
  const struct {
    CStockHtmlWndBase* wnd;
    CXStringT address;
    const char* title;
  } windows[] = {
      {&Make<CF10HtmlWnd>(), pages->Origin() + u"/f10.jsp?symbol=" + code, "个股资料"},
      {&Make<CZYSRHtmlWnd>(), pages->Origin() + u"/finance/gdhj_yysr.aspx?stockid=" + code, "主营收入"},
      {&Make<CSYYLHtmlWnd>(), pages->Origin() + u"/finance/gdhj_syqk.aspx?stockid=" + code, "收益一览"},
      {&Make<CGDFXHtmlWnd>(), pages->Origin() + u"/f10Detail?symbol=" + code + u"&category=gdhjgdrs", "股东户数"},
  };
  for (const auto& w : windows) {
    // The asked address is known as soon as the window has chosen it, so it is checked without
    // waiting; the title after it shows that the page really arrived.
    EXPECT_EQ(w.wnd->GetAskedAddress(), w.address) << ToUtf8(w.wnd->GetDescription());
    ASSERT_TRUE(ShowsTitle(*w.wnd, Title(stock, w.title))) << w.title;
    EXPECT_TRUE(w.wnd->GetHtmlCtrl().GetRefused().empty());
  }
  // Only these two windows are drawn to pictures below, so only they have to be painted.
  for (int i : {0, 1}) ASSERT_TRUE(Painted(*windows[i].wnd));
  vt::test::RenderToPng(*windows[0].wnd, "html_f10_page");
  vt::test::RenderToPng(*windows[1].wnd, "html_income_page");

  // Another stock selected: every window follows it.
  const int next = ListedId(1);
  SelectAndAnnounce(next);
  // A window busy with the page it is loading may take the selection a little later.
  const auto follows = [&](const CStockHtmlWndBase& wnd) { return wnd.GetAskedAddress().find(CodeOf(next)) != CXStringT::npos; };
  // The result is not checked here: the loop after it tests each window separately, so a failure
  // names the one that did not follow.
  vt::test::PumpUntil([&] { return std::all_of(std::begin(windows), std::end(windows), [&](const auto& w) { return follows(*w.wnd); }); });
  for (const auto& w : windows) EXPECT_TRUE(follows(*w.wnd)) << ToUtf8(w.wnd->GetDescription());
  // An asked address does not prove a loaded page, so one window is also followed to its new
  // title.
  ASSERT_TRUE(ShowsTitle(*windows[0].wnd, Title(next, "个股资料")));
}

TEST_F(StockHtmlWndTest, TheFinanceSiteWindowsShowTheBlankPageForAnIndexAndF10KeepsItsPageWithoutAnAddress) {
  CZYSRHtmlWnd& income = Make<CZYSRHtmlWnd>();
  CSYYLHtmlWnd& earnings = Make<CSYYLHtmlWnd>();
  CGDFXHtmlWnd& holders = Make<CGDFXHtmlWnd>();
  CF10HtmlWnd& f10 = Make<CF10HtmlWnd>();

  SelectAndAnnounce(info_test::IndexId());
  // Both finance site windows swap to the blank page as soon as the selection is announced, while
  // the shareholder window below asks with the index's own code.
  EXPECT_EQ(income.GetAskedAddress(), BlankPageAddress());
  EXPECT_EQ(earnings.GetAskedAddress(), BlankPageAddress());
  EXPECT_NE(holders.GetAskedAddress().find(u"symbol=" + CodeOf(info_test::IndexId())), CXStringT::npos)
      << "without filtering the shareholder page is asked for every stock";
  // The page's text, asked for again until it is the blank page's (the answer comes later,
  // so it lands in a value that outlives each question).
  auto loaded = std::make_shared<bool>(false);
  // Each turn of the wait queues another question. The flag is only ever set, so a later answer
  // without the sentence cannot undo an earlier one that had it.
  ASSERT_TRUE(vt::test::PumpUntil(
      [&] {
        income.GetHtmlCtrl().GetBrowser()->page()->toHtml([loaded](const QString& html) {
          if (html.contains(QStringLiteral("底色为黑色的空白网页。"))) *loaded = true;
        });
        return *loaded;
      }))
      << "the program's blank page";
  // The blank page is black, so it passes the test for something that is not white.
  ASSERT_TRUE(Painted(income));
  vt::test::RenderToPng(income, "html_blank_page");

  // A stock the list does not hold has no F10 address: the page shown stays.
  const CXStringT f10Page = f10.GetAskedAddress();
  SelectAndAnnounce(12345);
  EXPECT_EQ(f10.GetAskedAddress(), f10Page);
  // The unknown stock leaves the finance window on the blank page too, so the two windows react
  // differently: one keeps its page, the other has none to show.
  EXPECT_EQ(income.GetAskedAddress(), BlankPageAddress());
}

TEST_F(StockHtmlWndTest, APageLinkingElsewhereStaysWhereItIs) {
  // Served by the simulated server itself, so the page is allowed and only what it links to is
  // judged. The near link has no host and therefore stays on the same server.
  pages->AddPage("/links.html",
                 "<html><head><meta charset='utf-8'><title>Links</title></head><body>"
                 "<a id='away' href='http://elsewhere.example/x'>away</a>"
                 "<a id='file' href='file:///etc/passwd'>file</a>"
                 "<a id='data' href='data:text/html,<title>D</title>'>data</a>"
                 "<iframe src='http://framed.example/'></iframe>"
                 "<a id='near' href='/finance/gdhj_syqk.aspx?stockid=" +
                     ToUtf8(CodeOf(ListedId(0))) + "'>near</a></body></html>");
  CF10HtmlWnd& wnd = Make<CF10HtmlWnd>();
  CStockHtmlCtrl& ctrl = wnd.GetHtmlCtrl();
  // Replaces the F10 page the window loaded when it was made, so the title waited for next can
  // only be this page's.
  ctrl.Navigate2(pages->Origin() + u"/links.html");
  ASSERT_TRUE(ShowsTitle(wnd, QStringLiteral("Links")));
  // Runs inside the page and returns at once, so the effect of a click has to be waited for.
  const auto click = [&](const char* id) {
    ctrl.GetBrowser()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(id));
  };
  // Fetches a fresh copy of the refused addresses on every call, as the wait below repeats it
  // while the list grows. The whole address must match.
  const auto refused = [&](const CXStringT& url) {
    const std::vector<CXStringT> all = ctrl.GetRefused();
    return std::find(all.begin(), all.end(), url) != all.end();
  };
  // Needs no click: the frame is requested as the page loads.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return refused(u"http://framed.example/"); }))
      << "a frame from another host";
  click("away");
  ASSERT_TRUE(vt::test::PumpUntil([&] { return refused(u"http://elsewhere.example/x"); }));
  // An allowed link after two others shows the page's clicks are being handled: neither the
  // file nor a document the page made was shown on the way.
  std::vector<CXStringT> shown;
  // Connected only now, so the list starts after the page itself was shown and holds just the
  // addresses the following clicks lead to.
  QObject::connect(ctrl.GetBrowser()->page(), &QWebEnginePage::urlChanged,
                   [&](const QUrl& url) { shown.push_back(CXStringT(url.toString().toStdU16String())); });
  // The scripts are run in the order given, so by the time the near link's page is up the other
  // two clicks have been dealt with. The near click must stay last.
  click("file");
  click("data");
  click("near");
  ASSERT_TRUE(ShowsTitle(wnd, Title(ListedId(0), "收益一览")));
  // The near page may well be in this list; only the two schemes that must not be shown are ruled
  // out.
  for (const CXStringT& url : shown) {
    EXPECT_FALSE(url.starts_with(u"file:") || url.starts_with(u"data:")) << ToUtf8(url);
  }
}

// A listener on this machine's address outside loopback (a host the windows may not
// reach), noting every connection that sent it anything.
class CSecondHost {
 public:
  // Takes the first interface that is up, has an IPv4 address and is not loopback. The address is
  // stored only after every socket call has succeeded, so a non-empty address means that the
  // listener is ready.
  CSecondHost() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return;
    for (const ifaddrs* a = all; a != nullptr && m_address.empty(); a = a->ifa_next) {
      // The null test comes first because an interface may have no address at all, and the family
      // is read through that pointer.
      if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) != 0 ||
          (a->ifa_flags & IFF_UP) == 0) {
        continue;
      }
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof(text));
      sockaddr_in at = *reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      // Port 0 lets the system pick a free one; getsockname then writes the chosen port back into
      // the same structure, in network byte order.
      at.sin_port = 0;
      m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      socklen_t size = sizeof(at);
      if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 && listen(m_fd, 16) == 0 &&
          getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &size) == 0) {
        m_address = std::string(text) + ":" + std::to_string(ntohs(at.sin_port));
      }
    }
    // The list belongs to this function after getifaddrs succeeds. The text and the socket address
    // were copied out of it, so nothing refers to it any more.
    freeifaddrs(all);
    // Without an address no thread is started, and the destructor then finds nothing to join.
    if (m_address.empty()) return;
    // Started last, once the socket is listening and all members have their initial values.
    m_thread = std::thread([this] {
      while (!m_stop) {
        pollfd ready{m_fd, POLLIN, 0};
        // Waits 50 ms at most, so the loop looks at the stop flag regularly even when nobody
        // connects.
        if (poll(&ready, 1, 50) <= 0) continue;
        const int client = accept(m_fd, nullptr, nullptr);
        if (client < 0) continue;
        pollfd data{client, POLLIN, 0};
        char byte;
        // A connection counts only if at least one byte arrives within 500 ms. One that is opened
        // and says nothing is closed without being counted.
        if (poll(&data, 1, 500) > 0 && recv(client, &byte, 1, 0) > 0) ++m_requests;
        close(client);
      }
    });
  }
  // The thread is stopped and joined before the socket is closed, because it still polls and
  // accepts on that descriptor until it ends.
  ~CSecondHost() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  // "address:port"; empty when this machine has no address outside loopback.
  const std::string& Address() const { return m_address; }
  // May be called while the thread is still counting, which is why the counter is atomic.
  int Requests() const { return m_requests; }

 private:
  // -1 means no socket, and the destructor then has nothing to close.
  int m_fd = -1;
  std::string m_address;
  std::thread m_thread;
  // Written by the destructor's thread and read by the listener's, hence atomic.
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
};

// A hostile page on an allowed host asks a host it may not reach for frames, scripts,
// styles, images, a fetch and a WebSocket: that host sees nothing, and each refusal is
// kept; the log names each origin once.
TEST_F(StockHtmlWndTest, AHostilePagesSecondHostSeesNothing) {
  CSecondHost second;
  // Loopback is always allowed, so it cannot play the forbidden host; a machine without another
  // address has nothing to test here.
  if (second.Address().empty()) GTEST_SKIP() << "no address outside loopback";
  const std::string other = second.Address();
  // The title changes in the last statement of the script, so once it reads Asked the fetch and
  // the WebSocket have been attempted. The two catches keep a refusal from ending the script
  // before that.
  pages->AddPage("/hostile.html",
                 "<html><head><meta charset='utf-8'><title>Hostile</title>"
                 "<link rel='stylesheet' href='http://" + other + "/c.css'>"
                 "<script src='http://" + other + "/s.js'></script></head><body>"
                 "<img src='http://" + other + "/i.png'>"
                 "<iframe src='http://" + other + "/frame.html'></iframe>"
                 "<script>fetch('http://" + other + "/f').catch(function(){});"
                 "try { new WebSocket('ws://" + other + "/ws'); } catch (e) {}"
                 "document.title = 'Asked';</script></body></html>");
  CF10HtmlWnd& wnd = Make<CF10HtmlWnd>();
  // Removed before the page is opened, so that the counts at the end cover this page's refusals
  // alone.
  DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
  wnd.GetHtmlCtrl().Navigate2(pages->Origin() + u"/hostile.html");
  ASSERT_TRUE(ShowsTitle(wnd, QStringLiteral("Asked")));
  // Reads the list kept for the whole program rather than one window's, which the test above uses.
  const auto refused = [&](const char* scheme, const char* path) {
    const CXStringT url = FromUtf8(std::string(scheme) + "://" + other + path);
    const std::vector<CXStringT> all = GetRefusedWebRequests();
    return std::find(all.begin(), all.end(), url) != all.end();
  };
  // The frame is left out of this list; the other four http requests are each waited for, up to
  // twenty seconds.
  for (const char* path : {"/c.css", "/s.js", "/i.png", "/f"}) {
    EXPECT_TRUE(vt::test::PumpUntil([&] { return refused("http", path); }, std::chrono::seconds(20))) << path;
  }
  EXPECT_TRUE(vt::test::PumpUntil([&] { return refused("ws", "/ws"); }, std::chrono::seconds(20)));
  // Checked only after the refusals have been seen, since a zero read earlier could simply mean
  // that nothing had been tried yet.
  EXPECT_EQ(second.Requests(), 0);
  const std::u16string log = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
  // Counts how often the origin appears in the log. The mark includes the scheme, so the http and
  // ws entries do not count for each other.
  const auto lines = [&log](const std::string& origin) {
    const std::u16string mark(FromUtf8(origin).View());
    size_t n = 0;
    for (size_t at = log.find(mark); at != std::u16string::npos; at = log.find(mark, at + 1)) ++n;
    return n;
  };
  // Five http requests went to this host, the frame included, yet the origin is logged once; ws is
  // an origin of its own and gets its own entry.
  EXPECT_EQ(lines("http://" + other), 1u) << "one line for the origin";
  EXPECT_EQ(lines("ws://" + other), 1u);
}

TEST(WebPageAllowList, RefusalsAreKeptBoundedAndLoggedOncePerOrigin) {
  DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
  // One origin with a hundred paths: every path is a refusal to keep, but only p0, the first, is
  // news for the log.
  for (int i = 0; i < 100; ++i) NoteRefusedWebAddress(FromUtf8("http://tracker.example/p" + std::to_string(i)));
  NoteRefusedWebAddress(u"https://tracker.example/q");
  const std::vector<CXStringT> kept = GetRefusedWebRequests();
  // With 101 refusals noted, the list is exactly at its limit. The newest is at the back, so it is
  // the older ones that make room.
  EXPECT_EQ(kept.size(), kKeptRefusals);
  EXPECT_EQ(kept.back(), u"https://tracker.example/q");
  const std::u16string log = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
  EXPECT_NE(log.find(u"http://tracker.example/p0"), std::u16string::npos);
  // As a plain text search this also rules out p10 to p19.
  EXPECT_EQ(log.find(u"http://tracker.example/p1"), std::u16string::npos) << "the origin was logged already";
  EXPECT_NE(log.find(u"https://tracker.example/q"), std::u16string::npos) << "another scheme is another origin";
}

TEST(WebPageAllowList, OnlyLoopbackAndTheConfiguredHostsWithTheirSchemes) {
  tag_WEB_PAGE_ENDPOINTS_STRUCT endpoints;
  // Written with capitals while the table asks in lower case, so the row for this host passes only
  // if case is ignored.
  endpoints.FinanceHost = u"Finance.Example:8080";
  endpoints.AllowedOrigins = {u"http://www.vantora.example"};
  SetWebPageEndpoints(endpoints);
  // The two page templates open their own origins without being listed above, each with its own
  // scheme: the F10 host is allowed over https and refused over http.
  CVersionControler::SetF10Address(u"https://f10.example/f10.jsp?symbol=%s");
  CVersionControler::SetGDJZDAddress(u"http://holders.example/s?c=%s");
  // Loopback passes with any port. The configured site passes on another port too, but not with
  // another scheme: ws goes with http, while wss would need https. The host must match as a whole,
  // so one that merely begins with the allowed name is refused, as is an address without a host.
  const struct {
    const char16_t* url;
    bool allowed;
  } cases[] = {
      {u"https://anywhere.example/page", false},
      {u"http://127.0.0.1:5123/f10.jsp", true},
      {u"https://127.0.0.1:5123/f10.jsp", true},
      {u"http://localhost/x", true},
      {u"ws://127.0.0.1:5123/ws", true},
      {u"http://www.vantora.example:8080/f10.jsp?symbol=600000", true},
      {u"https://www.vantora.example/x", false},
      {u"ws://www.vantora.example/socket", true},
      {u"wss://www.vantora.example/socket", false},
      {u"http://finance.example:8080/finance/gdhj_yysr.aspx", true},
      {u"https://f10.example/f10.jsp?symbol=600000", true},
      {u"http://f10.example/f10.jsp?symbol=600000", false},
      {u"http://holders.example/s?c=600000", true},
      {u"http://elsewhere.example/", false},
      {u"http://www.vantora.example.evil.com/", false},
      {u"ftp://www.vantora.example/", false},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"https:///nohost", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllowedWebPageAddress(c.url), c.allowed) << ToUtf8(c.url);
  // Puts the shared setting back to empty, as the fixture's TearDown does.
  SetWebPageEndpoints({});
}

}  // namespace

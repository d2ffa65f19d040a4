// The web-page stand-in over real loopback HTTP: the settings text naming its own F10 page,
// each stock page of a listed stock, 404 for unknown stocks and paths, 405 for other
// methods, and a request too large refused.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <string>

#include "platform/core/Encoding.h"
#include "standins/simmarket/SimF10.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/tests/CompanyInfoTestMarket.h"
#include "standins/webpages/WebPageServer.h"
#include "standins/webpages/WebPages.h"
#include "testsupport/TestSupport.h"

namespace {

using company_info_test::Market;

using boost::asio::ip::tcp;
using simmarket::CSimMarket;

struct Reply {
  // Stays 0 when no whole answer came back, which is how the tests below recognise a refused
  // connection.
  int status = 0;
  std::string head;
  std::string body;
};

// One request as written, the whole answer read until the server closes.
Reply Ask(uint16_t port, const std::string& request) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port));
  boost::asio::write(socket, boost::asio::buffer(request));
  // The read runs until the connection ends, so it finishes with an error even when all went well.
  // The error is ignored on purpose, and whatever arrived is judged below.
  std::string answer;
  boost::system::error_code error;
  boost::asio::read(socket, boost::asio::dynamic_buffer(answer), error);
  Reply reply;
  const size_t split = answer.find("\r\n\r\n");
  // Twelve bytes are the least that hold "HTTP/1.1 200". The version and its space take nine
  // characters, so the status digits are at 9 to 11.
  if (answer.size() < 12 || split == std::string::npos) return reply;
  reply.status = std::stoi(answer.substr(9, 3));
  reply.head = answer.substr(0, split);
  // Skips the four bytes of the blank line that ends the head.
  reply.body = answer.substr(split + 4);
  return reply;
}

// The target goes into the request line as it stands, so it must hold no spaces.
Reply Get(uint16_t port, const std::string& target) {
  return Ask(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// The first listed stock's code.
std::string ListedCode(const CSimMarket& market) {
  for (const simmarket::SimStock& stock : market.Stocks()) {
    if (!stock.index) return stock.code;
  }
  return {};
}

class WebPageServerTest : public testing::Test {
 protected:
  // Each test gets a server of its own, so added pages and recorded requests do not pass from one
  // test to the next. A failed assertion here keeps the test body from running.
  void SetUp() override {
    webpages::tag_WEB_PAGE_SERVER_OPTIONS_STRUCT options;
    // The address given here is an outside one, so the settings test can tell that the server has
    // put its own in its place.
    options.SettingsText = u"[F10_setup]\r\nF10_address=http://www.vantora.example:8080/f10.jsp?symbol=%s\r\n"
                           u"[news_setup]\r\nnumber_of_newsgroup=1\r\ngroupname_1=财经要闻\r\n";
    server = std::make_unique<webpages::CWebPageServer>(options);
    ASSERT_TRUE(server->Start());
    port = server->Port();
  }

  CSimMarket& market = Market();
  std::unique_ptr<webpages::CWebPageServer> server;
  uint16_t port = 0;
};

TEST_F(WebPageServerTest, TheSettingsTextNamesTheServersOwnF10Page) {
  const Reply reply = Get(port, "/NewsSettings.txt");
  ASSERT_EQ(reply.status, 200);
  std::u16string text;
  // The settings text travels as GBK, unlike the stock pages, which are UTF-8.
  ASSERT_TRUE(GbkToUtf16(reply.body, text));
  // The address line alone may differ from the text given in SetUp. The other sections and the
  // Chinese group name must come through unchanged.
  const std::u16string expected = u"[F10_setup]\r\nF10_address=" + std::u16string(server->F10Template().View()) +
                                  u"\r\n[news_setup]\r\nnumber_of_newsgroup=1\r\ngroupname_1=财经要闻\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(server->F10Template(), server->Origin() + u"/f10.jsp?symbol=%s");

  // A text without the key or without the section gets them.
  const struct {
    // In order, the cases are a section without the key, which gains it as its last line; no
    // section, which is put in front; and names in another case with spaces around them, where the
    // section line stays as written and the key's line is replaced whole.
    const char16_t* given;
    const char16_t* served;  // $ stands for the F10 address
  } cases[] = {
      {u"[F10_setup]\r\nother=1\r\n[news_setup]\r\n", u"[F10_setup]\r\nother=1\r\nF10_address=$\r\n[news_setup]\r\n"},
      {u"[news_setup]\r\nx=1\r\n", u"[F10_setup]\r\nF10_address=$\r\n[news_setup]\r\nx=1\r\n"},
      {u"[f10_SETUP]\r\n f10_address = old \r\n", u"[f10_SETUP]\r\nF10_address=$\r\n"},
  };
  for (const auto& c : cases) {
    webpages::tag_WEB_PAGE_SERVER_OPTIONS_STRUCT options;
    options.SettingsText = c.given;
    webpages::CWebPageServer other(options);
    ASSERT_TRUE(other.Start());
    std::u16string expected = c.served;
    // Each served text holds one $. Without it, find would give npos and replace would throw.
    expected.replace(expected.find(u'$'), 1, other.F10Template().View());
    EXPECT_EQ(std::u16string(other.ServedSettingsText().View()), expected);
  }
}

TEST_F(WebPageServerTest, EachStockPageOfAListedStockNamesItAndAnUnknownOneIsNotFound) {
  const std::string code = ListedCode(market);
  const int stock = webpages::FindListedStock(market, code);
  // The stock number is used for the name lookup next, so a failed search has to stop the test
  // here.
  ASSERT_GE(stock, 0);
  // The name is asked for on the session day, since Name takes the day as well as the stock.
  const std::string name = Utf16ToUtf8(market.Name(stock, market.SessionDay()));
  const struct {
    std::string target;
    std::string mark;
  } pages[] = {
      {"/f10.jsp?symbol=" + code, "个股资料"},
      {"/f10Detail?symbol=" + code + "&category=gdhjgdrs", "股东户数"},
      {"/finance/gdhj_yysr.aspx?stockid=" + code, "主营收入"},
      {"/finance/gdhj_syqk.aspx?stockid=" + code, "收益一览"},
  };
  for (const auto& page : pages) {
    const Reply reply = Get(port, page.target);
    EXPECT_EQ(reply.status, 200) << page.target;
    EXPECT_NE(reply.head.find("text/html; charset=utf-8"), std::string::npos) << page.target;
    EXPECT_NE(reply.body.find("<title>" + name + "(" + code + ") " + page.mark + "</title>"), std::string::npos)
        << page.target;
  }
  // The first page is fetched again to look for its section captions, which the loop above does
  // not check.
  const Reply f10 = Get(port, pages[0].target);
  for (const char16_t* caption : simmarket::F10SectionCaptions()) {
    EXPECT_NE(f10.body.find(Utf16ToUtf8(caption)), std::string::npos) << "every section";
  }

  // Two codes that are not listed stocks, a page without its symbol, and a listed code on an
  // unknown path all give the same status.
  for (const std::string& target : {std::string("/f10.jsp?symbol=999999"), std::string("/f10.jsp?symbol=1A0001"),
                                     std::string("/f10.jsp"), "/nothing?symbol=" + code}) {
    EXPECT_EQ(Get(port, target).status, 404) << target;
  }
  // Requests come back in the order they were made, each with its query string.
  EXPECT_EQ(server->Requests().front(), pages[0].target);
}

// The sites the program's link list names have their pages here, under the links' titles.
TEST_F(WebPageServerTest, TheLinkListsPagesAreServedUnderTheirTitles) {
  const struct {
    std::string target;
    std::string title;
    std::string mark;  // something the page shows
  } pages[] = {
      {"/followme?action=611&account=demo", "股民学堂", "第1课"},
      {"/stock/dde/searchDDELine.php?t=1399", "大盘BBD", "<td>" + std::string("2026-02-27") + "</td>"},
      {"/stock/dde/jdtj.php?t=1399", "DDX排名", "<tr><td>20</td>"},
      {"/jgld/index.html", "机构雷达", "调研机构(家)"},
      {"/soft/tfpxx/index.html", "停牌复牌", "<h2>复牌</h2>"},
  };
  for (const auto& page : pages) {
    const Reply reply = Get(port, page.target);
    EXPECT_EQ(reply.status, 200) << page.target;
    EXPECT_NE(reply.body.find("<title>" + page.title + "</title>"), std::string::npos) << page.target;
    EXPECT_NE(reply.body.find(page.mark), std::string::npos) << page.target << "\n" << reply.body;
  }
}

TEST_F(WebPageServerTest, OtherMethodsAndOversizedRequestsAreRefused) {
  const std::string code = ListedCode(market);
  // The target is a page that GET serves, so it is the method alone that brings the 405.
  EXPECT_EQ(Ask(port, "POST /f10.jsp?symbol=" + code + " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab").status,
            405);
  // The 9000 filler bytes sit in a header. The expected 0 is the status Ask gives when no answer
  // arrives.
  EXPECT_EQ(Ask(port, "GET /f10.jsp?symbol=" + code + " HTTP/1.1\r\nX-Fill: " + std::string(9000, 'a') + "\r\n\r\n")
                .status,
            0)
      << "a head past the limit gets no answer";
  EXPECT_EQ(Get(port, "/f10.jsp?symbol=" + code).status, 200) << "and the server goes on";
}

// Only this program's user is served, a bounded number of connections at a time, each
// with its request in good time; the targets kept are the latest 1024.
TEST_F(WebPageServerTest, AHostileNeighbourIsKeptWithinBounds) {
  // A second server with tight limits, so the fixture's own keeps its defaults.
  webpages::tag_WEB_PAGE_SERVER_OPTIONS_STRUCT options;
  options.MaxConnections = 2;
  // Long enough for the three connections to meet on a busy machine.
  options.RequestWithinMs = 5000;
  webpages::CWebPageServer guarded(options);
  ASSERT_TRUE(guarded.Start());
  const std::string get = "GET /f10.jsp?symbol=" + ListedCode(market) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // When the helper has no result to give, this check is passed over.
  if (const auto stranger = vt::test::ExchangeAsOtherUser(guarded.Port(), std::vector<uint8_t>(get.begin(), get.end()))) {
    EXPECT_TRUE(stranger->empty()) << "another user's process is not served";
  }
  {
    // Two silent connections fill the server; a third is closed unserved, and the silent
    // ones go when their time is up.
    boost::asio::io_context io;
    const tcp::endpoint at(boost::asio::ip::make_address_v4("127.0.0.1"), guarded.Port());
    tcp::socket first(io);
    tcp::socket second(io);
    // Both connect before Ask does and send nothing, so they hold the two places when the third
    // connection arrives.
    first.connect(at);
    second.connect(at);
    const timeval wait{static_cast<time_t>(vt::test::kWaitDeadline.count()), 0};
    setsockopt(first.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    EXPECT_EQ(Ask(guarded.Port(), get).status, 0) << "one connection too many";
    std::string rest;
    boost::system::error_code error;
    boost::asio::read(first, boost::asio::dynamic_buffer(rest), error);
    // End of file means an orderly close by the server. A reset would show as a different error.
    EXPECT_EQ(error, boost::asio::error::eof) << "closed for want of a request";
  }
  // The places come free a little after the time limit, so the request is repeated until it is
  // answered. A 404 is enough to show that the server is answering again.
  ASSERT_TRUE(vt::test::WaitUntil([&] { return Get(guarded.Port(), "/nothing").status == 404; }));
  // With 1030 requests against 1024 kept, the oldest drop out, the 404 requests above among them,
  // and the newest stays last.
  for (int i = 0; i < 1030; ++i) guarded.AddPage("/p" + std::to_string(i), "x");
  for (int i = 0; i < 1030; ++i) Get(guarded.Port(), "/p" + std::to_string(i));
  const std::vector<std::string> targets = guarded.Requests();
  EXPECT_EQ(targets.size(), 1024u);
  EXPECT_EQ(targets.back(), "/p1029");
}

TEST_F(WebPageServerTest, APageOfATestIsServedAsItStands) {
  server->AddPage("/away.html", "<a href=\"http://example.org/\">away</a>");
  // The page was added by its path alone and is still found with a query behind it.
  const Reply reply = Get(port, "/away.html?x=1");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "<a href=\"http://example.org/\">away</a>");
}

TEST(WebPagesTest, QueryValuesAndCodes) {
  // The value ends where the fragment begins.
  EXPECT_EQ(webpages::QueryValue("/f?a=1&symbol=600000#x", "symbol"), std::optional<std::string>("600000"));
  // A longer name that merely starts with the one asked for does not count.
  EXPECT_EQ(webpages::QueryValue("/f?symbolx=1", "symbol"), std::nullopt);
  EXPECT_EQ(webpages::QueryValue("/f", "symbol"), std::nullopt);
  // A name without "=" is present with an empty value, which differs from being absent.
  EXPECT_EQ(webpages::QueryValue("/f?symbol", "symbol"), std::optional<std::string>(""));
  EXPECT_EQ(webpages::TargetPath("/finance/gdhj_yysr.aspx?stockid=1"), "/finance/gdhj_yysr.aspx");
  const CSimMarket& market = Market();
  // Empty, too short, too long, not all digits, and a path: each must be turned down rather than
  // matched in part.
  for (const char* code : {"", "60000", "6000000", "60000a", "../../"}) {
    EXPECT_EQ(webpages::FindListedStock(market, code), -1) << code;
  }
  EXPECT_EQ(webpages::EscapeHtml("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

}  // namespace

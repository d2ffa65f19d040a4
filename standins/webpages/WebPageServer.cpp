/*
 * Serves small HTTP pages on the loopback interface, one request to a connection. A connection
 * passes from Accept through Read and Respond to Drop; Answer chooses the page for a GET or HEAD,
 * and a timer drops a connection whose request is not whole in time. The connections are handled
 * on the server's thread, while the added pages, the list of requests and the settings text are
 * shared with callers under a mutex. Start has to bind the port before it rewrites the settings
 * text, because the address written there contains the port.
 */
#include "standins/webpages/WebPageServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "common/AppLog.h"
#include "platform/core/Encoding.h"
#include "standins/LoopbackListen.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/webpages/WebPages.h"

namespace webpages {

namespace {

using boost::asio::ip::tcp;
namespace http = boost::beast::http;

// In bytes, and applied separately to the read buffer, the request's header and its body.
constexpr size_t kLimit = 8 * 1024;

// The result is a view into the caller's characters, which must outlive it. A line feed is not
// stripped: the caller cuts it off first, and the carriage return left at the end is removed here.
std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r')) text.remove_suffix(1);
  return text;
}

// Folds only A to Z; other characters must match exactly.
bool SameAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The text with the value of `key` in `section` set (the section and key added when absent).
CXStringT WithSettingValue(const CXStringT& text, std::u16string_view section, std::u16string_view key,
                           const CXStringT& value) {
  const CXStringT line = CXStringT(key) + u"=" + value + u"\r\n";
  CXStringT out;
  bool inSection = false, done = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    // One past the line feed, or the end of the text when the last line has none, so each pass
    // moves forward and an unreplaced line is copied with its own line ending.
    end = end == CXStringT::npos ? text.size() : end + 1;
    const std::u16string_view current(text.data() + start, end - start);
    const std::u16string_view content = Trimmed(current.substr(0, current.find(u'\n')));
    start = end;
    if (!content.empty() && content.front() == u'[') {
      // The wanted section ends here without the key, so the new line goes in before the next
      // header.
      if (inSection && !done) {
        out += line;
        done = true;
      }
      // A lone "[" fails the test of its last character first, so size() - 2 is not worked out for
      // a size of 1, where it would wrap around.
      inSection = content.back() == u']' && SameAscii(Trimmed(content.substr(1, content.size() - 2)), section);
      out.append(current);
      continue;
    }
    const size_t equals = content.find(u'=');
    // Only the first match is replaced. Once done is set, a later line with the same key is copied
    // as it stands.
    if (inSection && !done && equals != std::u16string_view::npos && SameAscii(Trimmed(content.substr(0, equals)), key)) {
      out += line;
      done = true;
      continue;
    }
    out.append(current);
  }
  // The section was the last in the text and lacked the key. Without the added line break the new
  // line would be joined to an unfinished last line.
  if (inSection && !done) {
    if (!out.empty() && out.back() != u'\n') out += u"\r\n";
    out += line;
    done = true;
  }
  // The section was not found, so it goes in front of the whole text.
  if (!done) out = CXStringT(u"[") + CXStringT(section) + u"]\r\n" + line + out;
  return out;
}

}  // namespace

// Handlers hold the server by plain pointer: Stop joins the thread before the server goes,
// and handlers still queued then are destroyed with the service, unrun.
struct CWebPageServer::Impl {
  // Owned by the open set and by the handler of the read or write in progress, so the buffer,
  // parser and response outlive the operation that uses them.
  struct Connection : std::enable_shared_from_this<Connection> {
    explicit Connection(tcp::socket s) : socket(std::move(s)), buffer(kLimit), deadline(socket.get_executor()) {
      parser.header_limit(kLimit);
      parser.body_limit(kLimit);
    }
    tcp::socket socket;
    boost::beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    http::response<http::string_body> response;
    boost::asio::steady_timer deadline;  // the request must be whole by it
  };

  explicit Impl(const tag_WEB_PAGE_SERVER_OPTIONS_STRUCT& settings)
      : options(settings), acceptor(io), acceptRetry(io) {}

  tag_WEB_PAGE_SERVER_OPTIONS_STRUCT options;
  // Declared before acceptor and acceptRetry, which are constructed from it and must be destroyed
  // before it.
  boost::asio::io_context io;
  tcp::acceptor acceptor;
  CAcceptRetry acceptRetry;
  std::thread thread;
  std::set<std::shared_ptr<Connection>> open;  // the server's thread only
  uint16_t port = 0;

  mutable std::mutex lock;  // the added pages and the observations
  std::map<std::string, std::string> pages;
  CRecentRing<std::string> requests{1024};
  CXStringT settingsText;  // as served, made once the port is known

  void Accept() {
    acceptor.async_accept([self = this](boost::system::error_code error, tcp::socket socket) {
      if (error) {
        self->acceptRetry.After(error, [self] { self->Accept(); });
        return;
      }
      // The next accept is started before this socket is judged, so a refused peer does not end
      // the accepting.
      self->Accept();
      // Another user's process, or one connection too many, is closed unserved.
      if (!IsOwnUserPeer(socket.native_handle()) || static_cast<int>(self->open.size()) >= self->options.MaxConnections) {
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
      }
      auto connection = std::make_shared<Connection>(std::move(socket));
      self->open.insert(connection);
      connection->deadline.expires_after(std::chrono::milliseconds(self->options.RequestWithinMs));
      // The weak pointer keeps the timer from holding a finished connection alive. A cancelled
      // wait arrives with an error in late and does nothing.
      connection->deadline.async_wait([self, weak = std::weak_ptr<Connection>(connection)](boost::system::error_code late) {
        if (const std::shared_ptr<Connection> slow = weak.lock(); !late && slow != nullptr) self->Drop(slow);
      });
      self->Read(connection);
    });
  }

  void Read(const std::shared_ptr<Connection>& connection) {
    http::async_read(connection->socket, connection->buffer, connection->parser,
                     [self = this, connection](boost::system::error_code error, size_t) {
                       if (error) {
                         // A request over a limit, a peer that hangs up and a socket closed by the
                         // deadline all end here, without a reply.
                         self->Drop(connection);
                         return;
                       }
                       self->Respond(connection);
                     });
  }

  void Respond(const std::shared_ptr<Connection>& connection) {
    const http::request<http::string_body>& request = connection->parser.get();
    const std::string target(request.target());
    // The deadline is for reading the request; left running, it could cut off a slow write.
    connection->deadline.cancel();
    {
      // The guard's block must end before Answer is called, since Answer locks the same mutex and
      // std::mutex is not recursive.
      std::lock_guard<std::mutex> guard(lock);
      requests.Push(target);
    }
    http::response<http::string_body>& response = connection->response;
    response.version(request.version());
    response.keep_alive(false);
    response.set(http::field::server, "Vantora simulated pages");
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      response.result(http::status::method_not_allowed);
      response.set(http::field::allow, "GET, HEAD");
      response.set(http::field::content_type, "text/html; charset=utf-8");
      response.body() = NotFoundPage("只接受 GET 请求");
    } else {
      Answer(target, response);
    }
    response.prepare_payload();
    // HEAD must report the length GET would have, so the body is emptied only after
    // prepare_payload has set Content-Length from it.
    if (request.method() == http::verb::head) response.body().clear();
    http::async_write(connection->socket, response, [self = this, connection](boost::system::error_code, size_t) {
      boost::system::error_code ignored;
      connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
      self->Drop(connection);
    });
  }

  // The order of the lookups decides: added pages, the settings text, site pages, then stock
  // pages. An added page therefore replaces a built-in one at the same path.
  void Answer(const std::string& target, http::response<http::string_body>& response) {
    const std::string path(TargetPath(target));
    response.result(http::status::ok);
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    {
      std::lock_guard<std::mutex> guard(lock);
      if (const auto page = pages.find(path); page != pages.end()) {
        response.body() = page->second;
        return;
      }
      // An empty settings text falls through to the lookups below.
      if (path == kSettingsPath && !settingsText.empty()) {
        std::string gbk;
        Utf16ToGbk(settingsText.View(), gbk);
        response.set(http::field::content_type, "text/plain; charset=gbk");
        response.body() = std::move(gbk);
        return;
      }
    }
    // The finance site names the stock "stockid", the makers' pages "symbol". The market is
    // the process's, taken on the first page asked for (so that starting the server leaves
    // it unmade).
    const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
    if (std::optional<std::string> page = SitePage(market, path)) {
      response.body() = std::move(*page);
      return;
    }
    // "symbol" wins when both names are present, even with an empty value, which then matches no
    // stock.
    std::optional<std::string> code = QueryValue(target, "symbol");
    if (!code) code = QueryValue(target, "stockid");
    const int stock = code ? FindListedStock(market, *code) : -1;
    if (stock >= 0) {
      if (std::optional<std::string> page = StockPage(market, path, stock)) {
        response.body() = std::move(*page);
        return;
      }
    }
    // Replaces the ok status set at the top. The message names the code if one was given and not
    // found, otherwise the path.
    response.result(http::status::not_found);
    response.body() = NotFoundPage(stock < 0 && code ? "没有这只股票：" + *code : "没有这个页面：" + path);
  }

  // May run twice for one connection, as when the deadline closes the socket and the pending read
  // then fails; the second run changes nothing. The caller's own pointer keeps the connection
  // alive past the erase.
  void Drop(const std::shared_ptr<Connection>& connection) {
    boost::system::error_code ignored;
    connection->socket.close(ignored);
    connection->deadline.cancel();
    open.erase(connection);
  }
};

CWebPageServer::CWebPageServer(const tag_WEB_PAGE_SERVER_OPTIONS_STRUCT& options)
    : m_impl(std::make_unique<Impl>(options)) {}

CWebPageServer::~CWebPageServer() { Stop(); }

bool CWebPageServer::Start() {
  // Already running: a second call leaves the listener and the settings text alone.
  if (m_impl->thread.joinable()) return true;
  if (!ListenOnLoopback(m_impl->acceptor, m_impl->options.Port)) {
    GetAppLog().Printf(u"模拟网页服务器无法监听端口 %d\r\n", static_cast<int>(m_impl->options.Port));
    return false;
  }
  boost::system::error_code error;
  // Read back from the socket, because option 0 lets the system choose the port. F10Template below
  // depends on it through Origin.
  m_impl->port = m_impl->acceptor.local_endpoint(error).port();
  if (!m_impl->options.SettingsText.empty()) {
    const CXStringT served = WithSettingValue(m_impl->options.SettingsText, u"F10_setup", u"F10_address", F10Template());
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->settingsText = served;
  }
  RunLoopbackServer(m_impl.get());
  return true;
}

void CWebPageServer::Stop() {
  StopLoopbackServer(m_impl.get());
}

uint16_t CWebPageServer::Port() const { return m_impl->port; }

CXStringT CWebPageServer::Origin() const {
  CXStringT origin;
  return origin.Format(u"http://127.0.0.1:%d", static_cast<int>(m_impl->port));
}

// The "%s" is appended after Origin has done its formatting, so it stays in the result as the
// place for a stock code.
CXStringT CWebPageServer::F10Template() const { return Origin() + u"/f10.jsp?symbol=%s"; }

CXStringT CWebPageServer::ShareholderTemplate() const { return Origin() + u"/f10Detail?symbol=%s&category=gdhjgdrs"; }

CXStringT CWebPageServer::ServedSettingsText() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->settingsText;
}

void CWebPageServer::AddPage(const std::string& path, const std::string& html) {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  // A second page at the same path replaces the first. Answer copies the page under the same lock,
  // so this may be called while the server is running.
  m_impl->pages[path] = html;
}

std::vector<std::string> CWebPageServer::Requests() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->requests.Entries();
}

}  // namespace webpages

/*
 * Serves loopback HTTP clients on one thread, with built-in replies drawn from the simulated
 * market. An accepted socket passes the owner and count checks, joins the open set under a
 * deadline, and is read up to the blank line that ends the headers; its target is then logged and
 * answered, and the socket closed after the write. The sockets and the open set belong to the
 * server's thread, while the logged targets and the connection count are shared with callers under
 * one mutex.
 */
#include "standins/lingfeng/LingfengServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <istream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "standins/LoopbackListen.h"
#include "standins/lingfeng/LingfengData.h"

namespace lingfeng {

namespace {

using boost::asio::ip::tcp;

// A request line and headers longer than this are not a client's.
constexpr size_t kMaxRequestBytes = 8192;
constexpr size_t kKeptTargets = 1000;

// The query's parameters (no percent decoding: the client sends plain ASCII values).
std::map<std::string, std::string> Parameters(const std::string& target) {
  std::map<std::string, std::string> out;
  const size_t question = target.find('?');
  if (question == std::string::npos) return out;
  size_t start = question + 1;
  // A start equal to the size still gets one pass, over an empty pair that is skipped. For
  // "/clientsender?request=search&B=true" the pairs begin at 14 and 29, and the next start, 36,
  // lies past the size of 35.
  while (start <= target.size()) {
    size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(start, end - start);
    const size_t equals = pair.find('=');
    // Split at the first '=', so a value may hold more of them; a pair without one is skipped, and
    // of a repeated name the last value stays.
    if (equals != std::string::npos) out[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }
  return out;
}

}  // namespace

// Handlers hold the server by plain pointer: Stop joins the thread before the server goes,
// and handlers still queued then are destroyed with the service, unrun.
struct CLingfengServer::Impl {
  // The request buffer has a fixed maximum, so a read that fills it without finding the end of the
  // headers fails instead of growing.
  struct Connection {
    explicit Connection(boost::asio::io_context& io) : socket(io), request(kMaxRequestBytes), deadline(io) {}
    tcp::socket socket;
    boost::asio::streambuf request;
    std::string reply;
    boost::asio::steady_timer deadline;  // the request must be read and answered by it
  };

  Impl(Handler h, const tag_LINGFENG_SERVER_OPTIONS_STRUCT& settings)
      : handler(std::move(h)), options(settings), acceptor(io), acceptRetry(io) {}

  void Accept() {
    acceptor.async_accept([self = this](boost::system::error_code error, tcp::socket socket) {
      if (error) {
        self->acceptRetry.After(error, [self] { self->Accept(); });
        return;
      }
      // Waiting for the next client starts before this one is judged, so the early return below
      // cannot end the accept loop.
      self->Accept();
      // Another user's process, or one connection too many, is closed unserved.
      if (!IsOwnUserPeer(socket.native_handle()) || static_cast<int>(self->open.size()) >= self->options.MaxConnections) {
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
      }
      auto connection = std::make_shared<Connection>(self->io);
      connection->socket = std::move(socket);
      self->open.insert(connection);
      self->Counted();
      connection->deadline.expires_after(std::chrono::milliseconds(self->options.RequestWithinMs));
      // The timer holds the connection weakly, so it does not keep a finished one alive; a
      // cancelled wait arrives with an error and drops nothing.
      connection->deadline.async_wait([self, weak = std::weak_ptr<Connection>(connection)](boost::system::error_code late) {
        if (const std::shared_ptr<Connection> slow = weak.lock(); !late && slow != nullptr) self->Drop(slow);
      });
      self->Serve(connection);
    });
  }

  void Serve(const std::shared_ptr<Connection>& connection) {
    boost::asio::async_read_until(
        connection->socket, connection->request, "\r\n\r\n",
        [this, connection](boost::system::error_code error, size_t) {
          if (error) return Drop(connection);  // closed, too long, or not a request
          std::istream head(&connection->request);
          std::string method, target;
          head >> method >> target;
          {
            // The lock ends before the handler is called, so a handler may itself call Targets or
            // OpenConnections without a deadlock.
            std::lock_guard<std::mutex> guard(mutex);
            targets.Push(target);
          }
          const Reply reply = handler ? handler(target) : CLingfengServer::Answer(target);
          if (reply.stall) {
            connection->deadline.cancel();  // open and unanswered until the server stops
            return;
          }
          // The text lives in the connection because the write only refers to its bytes, which
          // must outlast this handler.
          connection->reply = reply.raw ? reply.body : CLingfengServer::Compose(reply.status, reply.body);
          boost::asio::async_write(connection->socket, boost::asio::buffer(connection->reply),
                                   [this, connection](boost::system::error_code, size_t) {
                                     boost::system::error_code ignored;
                                     connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                     Drop(connection);
                                   });
        });
  }

  // May run twice for one connection: closing the socket at the deadline makes the pending read or
  // write end with an error, which comes here again. The second close and erase then do nothing.
  void Drop(const std::shared_ptr<Connection>& connection) {
    boost::system::error_code ignored;
    connection->socket.close(ignored);
    connection->deadline.cancel();
    open.erase(connection);
    Counted();
  }

  // The count of open connections the tests read, after each change (the server's thread).
  void Counted() {
    std::lock_guard<std::mutex> guard(mutex);
    openCount = static_cast<int>(open.size());
  }

  Handler handler;
  tag_LINGFENG_SERVER_OPTIONS_STRUCT options;
  // Declared ahead of the acceptor and the open set so that it is destroyed after them, as their
  // sockets depend on it.
  boost::asio::io_context io;
  tcp::acceptor acceptor;
  CAcceptRetry acceptRetry;
  std::set<std::shared_ptr<Connection>> open;  // the server's thread only
  std::thread thread;
  uint16_t port = 0;
  mutable std::mutex mutex;  // what follows
  CRecentRing<std::string> targets{kKeptTargets};
  int openCount = 0;
};

CLingfengServer::CLingfengServer(Handler handler, const tag_LINGFENG_SERVER_OPTIONS_STRUCT& options)
    : m_impl(std::make_unique<Impl>(std::move(handler), options)) {}

CLingfengServer::~CLingfengServer() { Stop(); }

// A second call while the thread runs returns true and ignores its port. The port number is stored
// before the thread starts, so Port gives the real one even when 0 was asked for.
bool CLingfengServer::Start(uint16_t port) {
  if (m_impl->thread.joinable()) return true;
  if (!ListenOnLoopback(m_impl->acceptor, port)) return false;
  boost::system::error_code error;
  m_impl->port = m_impl->acceptor.local_endpoint(error).port();
  RunLoopbackServer(m_impl.get());
  return true;
}

void CLingfengServer::Stop() { StopLoopbackServer(m_impl.get()); }

uint16_t CLingfengServer::Port() const { return m_impl->port; }

std::vector<std::string> CLingfengServer::Targets() const {
  std::lock_guard<std::mutex> guard(m_impl->mutex);
  return m_impl->targets.Entries();
}

void CLingfengServer::ClearTargets() {
  std::lock_guard<std::mutex> guard(m_impl->mutex);
  m_impl->targets = CRecentRing<std::string>(kKeptTargets);
}

int CLingfengServer::OpenConnections() const {
  std::lock_guard<std::mutex> guard(m_impl->mutex);
  return m_impl->openCount;
}

int CLingfengServer::AcceptPauses() const { return m_impl->acceptRetry.Pauses(); }

std::string CLingfengServer::Compose(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Needs no running server. Another path gives 404, an unknown request or a bad date 400, and the
// handshake a 200 with an empty body.
CLingfengServer::Reply CLingfengServer::Answer(const std::string& target) {
  if (target.rfind("/clientsender?", 0) != 0) return Reply{404, std::string()};
  const std::map<std::string, std::string> parameters = Parameters(target);
  const auto value = [&parameters](const char* name) {
    const auto found = parameters.find(name);
    return found != parameters.end() ? found->second : std::string();
  };
  const std::string request = value("request");
  if (request == "handshake") return Reply{};
  if (request == "pool") return Reply{200, PoolReply()};
  if (request == "search") {
    const int first = FirstDayFrom(value("from"));
    if (first < 0) return Reply{400, std::string()};
    const std::string side = value("B");
    // A side that is missing, or is neither "true" nor "false", asks for both kinds.
    return Reply{200, SearchReply(first, side == "true" ? 1 : (side == "false" ? 0 : -1))};
  }
  if (request == "point") return Reply{200, PointReply(value("symbol"))};
  return Reply{400, std::string()};
}

}  // namespace lingfeng

#include "standins/lingfeng/LingfengServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <thread>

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
  while (start <= target.size()) {
    size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(start, end - start);
    const size_t equals = pair.find('=');
    if (equals != std::string::npos) out[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }
  return out;
}

}  // namespace

struct CLingfengServer::Impl {
  struct Connection {
    explicit Connection(boost::asio::io_context& io) : socket(io), request(kMaxRequestBytes) {}
    tcp::socket socket;
    boost::asio::streambuf request;
    std::string reply;
  };

  explicit Impl(Handler h) : handler(std::move(h)) {}

  void Accept() {
    auto connection = std::make_shared<Connection>(io);
    acceptor->async_accept(connection->socket, [this, connection](boost::system::error_code error) {
      if (error) return;
      Serve(connection);
      Accept();
    });
  }

  void Serve(const std::shared_ptr<Connection>& connection) {
    boost::asio::async_read_until(
        connection->socket, connection->request, "\r\n\r\n", [this, connection](boost::system::error_code error, size_t) {
          if (error) return;  // closed, too long, or not a request: dropped
          std::istream head(&connection->request);
          std::string method, target;
          head >> method >> target;
          {
            std::lock_guard<std::mutex> guard(mutex);
            targets.push_back(target);
            if (targets.size() > kKeptTargets) targets.pop_front();
          }
          const Reply reply = handler ? handler(target) : CLingfengServer::Answer(target);
          if (reply.stall) {
            stalled.push_back(connection);  // open and unanswered until the server stops
            return;
          }
          connection->reply = reply.raw ? reply.body : CLingfengServer::Compose(reply.status, reply.body);
          boost::asio::async_write(connection->socket, boost::asio::buffer(connection->reply),
                                   [connection](boost::system::error_code, size_t) {
                                     boost::system::error_code ignored;
                                     connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
                                     connection->socket.close(ignored);
                                   });
        });
  }

  Handler handler;
  boost::asio::io_context io;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::vector<std::shared_ptr<Connection>> stalled;
  std::thread thread;
  uint16_t port = 0;
  mutable std::mutex mutex;
  std::deque<std::string> targets;
};

CLingfengServer::CLingfengServer(Handler handler) : m_impl(std::make_unique<Impl>(std::move(handler))) {}

CLingfengServer::~CLingfengServer() { Stop(); }

bool CLingfengServer::Start(uint16_t port) {
  if (m_impl->thread.joinable()) return true;
  boost::system::error_code error;
  auto acceptor = std::make_unique<tcp::acceptor>(m_impl->io);
  const tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
  acceptor->open(endpoint.protocol(), error);
  if (!error) acceptor->set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor->bind(endpoint, error);
  if (!error) acceptor->listen(boost::asio::socket_base::max_listen_connections, error);
  if (error) return false;
  m_impl->port = acceptor->local_endpoint(error).port();
  m_impl->acceptor = std::move(acceptor);
  m_impl->Accept();
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
  return true;
}

void CLingfengServer::Stop() {
  if (!m_impl->thread.joinable()) return;
  m_impl->io.stop();
  m_impl->thread.join();
  m_impl->stalled.clear();
  m_impl->acceptor.reset();
}

uint16_t CLingfengServer::Port() const { return m_impl->port; }

std::vector<std::string> CLingfengServer::Targets() const {
  std::lock_guard<std::mutex> guard(m_impl->mutex);
  return std::vector<std::string>(m_impl->targets.begin(), m_impl->targets.end());
}

void CLingfengServer::ClearTargets() {
  std::lock_guard<std::mutex> guard(m_impl->mutex);
  m_impl->targets.clear();
}

std::string CLingfengServer::Compose(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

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
    return Reply{200, SearchReply(first, side == "true" ? 1 : (side == "false" ? 0 : -1))};
  }
  if (request == "point") return Reply{200, PointReply(value("symbol"))};
  return Reply{400, std::string()};
}

}  // namespace lingfeng

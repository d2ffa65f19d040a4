// A trade-model service on loopback for the client's tests: it accepts connections on an
// ephemeral port of 127.0.0.1, records the target of every request and answers each as
// the test's handler says, with a whole reply, raw bytes, or no answer at all (a stalled
// connection, held open until the server is destroyed).
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt::test {

class CFakeLfcsServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool stall = false;  // read the request, never answer
    bool raw = false;    // send `body` as the whole reply, then close
  };
  using Handler = std::function<Reply(const std::string& target)>;

  explicit CFakeLfcsServer(Handler handler)
      : m_handler(std::move(handler)),
        m_acceptor(m_io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    Accept();
    m_thread = std::thread([this] { m_io.run(); });
  }
  ~CFakeLfcsServer() {
    m_io.stop();
    m_thread.join();
  }
  CFakeLfcsServer(const CFakeLfcsServer&) = delete;
  CFakeLfcsServer& operator=(const CFakeLfcsServer&) = delete;

  uint16_t Port() const { return m_acceptor.local_endpoint().port(); }
  std::vector<std::string> Targets() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_targets;
  }
  void ClearTargets() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_targets.clear();
  }

  // A whole HTTP/1.1 reply with a Content-Length.
  static std::string Compose(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  struct Connection {
    explicit Connection(boost::asio::io_context& io) : socket(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::streambuf request;
    std::string reply;
  };

  void Accept() {
    auto connection = std::make_shared<Connection>(m_io);
    m_acceptor.async_accept(connection->socket, [this, connection](boost::system::error_code error) {
      if (error) return;
      Serve(connection);
      Accept();
    });
  }

  void Serve(const std::shared_ptr<Connection>& connection) {
    boost::asio::async_read_until(
        connection->socket, connection->request, "\r\n\r\n",
        [this, connection](boost::system::error_code error, size_t) {
          if (error) return;
          std::istream head(&connection->request);
          std::string method, target;
          head >> method >> target;
          {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_targets.push_back(target);
          }
          const Reply reply = m_handler(target);
          if (reply.stall) {
            m_stalled.push_back(connection);  // kept open, unanswered, until the server stops
            return;
          }
          connection->reply = reply.raw ? reply.body : Compose(reply.status, reply.body);
          boost::asio::async_write(connection->socket, boost::asio::buffer(connection->reply),
                                   [connection](boost::system::error_code, size_t) {
                                     boost::system::error_code ignored;
                                     connection->socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
                                     connection->socket.close(ignored);
                                   });
        });
  }

  Handler m_handler;
  boost::asio::io_context m_io;
  boost::asio::ip::tcp::acceptor m_acceptor;
  std::vector<std::shared_ptr<Connection>> m_stalled;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_targets;
  std::thread m_thread;
};

}  // namespace vt::test

// The stand-in servers' listening socket: an acceptor on 127.0.0.1 only, so nothing off the
// machine reaches a simulated server.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <cstdint>
#include <thread>

// Opens, binds and listens on 127.0.0.1:port (0: a free port the system picks); false, with
// the acceptor closed again, when any step fails.
inline bool ListenOnLoopback(boost::asio::ip::tcp::acceptor& acceptor, uint16_t port) {
  using boost::asio::ip::tcp;
  boost::system::error_code error;
  const tcp::endpoint endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
  if (!error) return true;
  boost::system::error_code ignored;
  acceptor.close(ignored);
  return false;
}

// A stand-in's server thread over its state: `io`, `acceptor`, the `open` connections,
// `Accept()` to take the next one and `Drop(connection)` to close one, and the `thread`.
// Starts taking connections on the thread.
template <class Impl>
void RunLoopbackServer(Impl* impl) {
  impl->io.restart();
  impl->Accept();
  impl->thread = std::thread([impl] { impl->io.run(); });
}

// Closes the listener and every connection on the server's own thread, then waits for it.
template <class Impl>
void StopLoopbackServer(Impl* impl) {
  if (!impl->thread.joinable()) return;
  boost::asio::post(impl->io, [impl] {
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
    const auto open = impl->open;
    for (const auto& connection : open) impl->Drop(connection);
    impl->io.stop();
  });
  impl->thread.join();
}

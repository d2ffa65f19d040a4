// The stand-in servers' listening socket: an acceptor on 127.0.0.1 only, so nothing off the
// machine reaches a simulated server.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>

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

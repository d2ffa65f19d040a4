/*
 * Performs one GET as a chain of asynchronous steps (connect, send, receive) driven to its end by
 * a private io_context on the calling thread. Each handler starts the next step only on success,
 * so a failure leaves no work pending, io.run() returns and `complete` stays false. The request,
 * buffer and parser are locals that the operations use by reference, so the chain must have ended
 * before the function returns.
 */
#include "formula/engines/LfcsHttpSession.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <exception>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr std::chrono::milliseconds kCancelCheck{25};

}  // namespace

bool CLfcsHttpSession::Get(const std::string& host, uint16_t port, const std::string& target, std::string* body,
                           const std::atomic<bool>* cancel) const {
  if (body != nullptr) body->clear();
  try {
    asio::io_context io;
    beast::error_code error;
    tcp::resolver resolver(io);
    const tcp::resolver::results_type endpoints = resolver.resolve(host, std::to_string(port), error);
    if (error) return false;

    beast::tcp_stream stream(io);
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, port == 80 ? host : host + ":" + std::to_string(port));
    request.set(http::field::connection, "close");
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(kMaxBodyBytes);
    const std::chrono::milliseconds receiveTimeout = GetReceiveTimeout();
    bool complete = false;

    // One chain of steps, each with its own deadline; io.run() returns when it ends.
    stream.expires_after(GetConnectTimeout());
    stream.async_connect(endpoints, [&](beast::error_code step, const tcp::endpoint&) {
      if (step) return;
      stream.expires_after(kSendTimeout);
      http::async_write(stream, request, [&](beast::error_code step, size_t) {
        if (step) return;
        // Set once for the whole reply, so a host that sends it in small pieces does not extend
        // the limit.
        stream.expires_after(receiveTimeout);
        auto done = [&](beast::error_code step, size_t) { complete = !step; };
        if (body != nullptr) {
          http::async_read(stream, buffer, parser, done);
        } else {
          http::async_read_header(stream, buffer, parser, done);
        }
      });
    });
    if (cancel == nullptr) {
      io.run();
    } else {
      // In slices, so that a cancel ends the chain (its step fails as aborted).
      while (!io.stopped()) {
        io.run_for(kCancelCheck);
        if (cancel->load() && !io.stopped()) {
          stream.cancel();
          // Lets the aborted handler run and io stop before the locals it refers to are destroyed.
          io.run();
        }
      }
    }

    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
    // A cancel wins even over a reply that arrived complete; `body` was emptied at the start and
    // stays so.
    if (cancel != nullptr && cancel->load()) return false;
    if (!complete || parser.get().result_int() != 200) return false;
    if (body != nullptr) *body = std::move(parser.get().body());
    return true;
  } catch (const std::exception&) {
    // Allocation failures and the like end the request as any other failure does.
    if (body != nullptr) body->clear();
    return false;
  }
}

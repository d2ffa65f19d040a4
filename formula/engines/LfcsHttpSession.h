// The HTTP session of the trade-model client: plain GET requests over one TCP connection
// each, with a time limit on every step and a bound on the reply body. Every call is
// synchronous on the caller's thread (its own I/O context), so callers on different
// threads never share a connection.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "reckoner_export.h"

class RECKONER_EXPORT CLfcsHttpSession {
 public:
  // Limits of the platform's internet session: the longest connect and send steps. The
  // client sets its own, shorter connect time-out and the receive time-out.
  static constexpr std::chrono::milliseconds kConnectTimeout{60000};
  static constexpr std::chrono::milliseconds kSendTimeout{30000};
  // The largest reply body taken; a longer one fails the request.
  static constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;

  // How long the whole reply (status line, headers and body) may take to arrive after the
  // request went out.
  void SetReceiveTimeout(std::chrono::milliseconds timeout) { m_receiveMs.store(timeout.count()); }
  std::chrono::milliseconds GetReceiveTimeout() const { return std::chrono::milliseconds(m_receiveMs.load()); }
  // How long the connection may take to come up (at most kConnectTimeout).
  void SetConnectTimeout(std::chrono::milliseconds timeout) {
    m_connectMs.store(std::min(timeout, kConnectTimeout).count());
  }
  std::chrono::milliseconds GetConnectTimeout() const { return std::chrono::milliseconds(m_connectMs.load()); }

  // GET `target` (starting with '/') from host:port. True only for a complete reply of
  // status 200, whose body is then in `body` (when `body` is not null; otherwise the
  // body is not read). Resolution, connection, time-out, a malformed reply, another
  // status or a body over kMaxBodyBytes give false and an empty `body`.
  // A request in flight ends early, as a failure, once `cancel` (when given) is set; it
  // is looked at every few tens of milliseconds.
  bool Get(const std::string& host, uint16_t port, const std::string& target, std::string* body,
           const std::atomic<bool>* cancel = nullptr) const;

 private:
  std::atomic<int64_t> m_receiveMs{5000};
  std::atomic<int64_t> m_connectMs{kConnectTimeout.count()};
};

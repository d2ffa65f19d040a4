// CLingfengServer: a stand-in for the remote trade-model service (岭峰测算). A real HTTP
// server on 127.0.0.1 that answers the client's GET requests "/clientsender?request=..."
// (handshake, pool, search, point) with the records of LingfengData, which come from the
// process's simulated market; every reply closes its connection.
//
// A test may give a handler of its own instead: it then answers every request as the
// handler says, with a whole reply, raw bytes, or no answer at all (a stalled connection,
// held open until the server stops). Requests are read up to a bounded size; a longer or
// malformed one is dropped with its connection.
//
// Against a hostile neighbour (LoopbackListen.h): only connections from a process of this
// program's user are served, at most MaxConnections at a time; a connection whose request
// is not read and answered within RequestWithinMs is closed; short of descriptors, the
// acceptor waits a moment and accepts again.
//
// Threading: Start and Stop on one thread; every other member from any thread. The server
// runs on a thread of its own; the handler is called there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lingfeng_export.h"

namespace lingfeng {

struct tag_LINGFENG_SERVER_OPTIONS_STRUCT {
  int MaxConnections = 32;
  int RequestWithinMs = 10'000;
};

class LINGFENG_EXPORT CLingfengServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool stall = false;  // read the request, never answer
    bool raw = false;    // send `body` as the whole reply, then close
  };
  using Handler = std::function<Reply(const std::string& target)>;

  // The simulated service (no handler), or the handler's answers.
  explicit CLingfengServer(Handler handler = nullptr, const tag_LINGFENG_SERVER_OPTIONS_STRUCT& options = {});
  ~CLingfengServer();
  CLingfengServer(const CLingfengServer&) = delete;
  CLingfengServer& operator=(const CLingfengServer&) = delete;

  // Listens on 127.0.0.1 (`port` 0: an ephemeral one) and starts the thread; false when
  // the port cannot be had.
  bool Start(uint16_t port = 0);
  // Closes every connection and the listener, and ends the thread.
  void Stop();
  uint16_t Port() const;

  // The targets of the requests read, oldest first (the last 1,000).
  std::vector<std::string> Targets() const;
  void ClearTargets();
  // The connections being served now; how often accepting waited for a free descriptor.
  int OpenConnections() const;
  int AcceptPauses() const;

  // A whole HTTP/1.1 reply with a Content-Length.
  static std::string Compose(int status, const std::string& body);
  // The simulated service's answer to a request target.
  static Reply Answer(const std::string& target);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace lingfeng

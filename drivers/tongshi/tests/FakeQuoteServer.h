// A quote server on loopback for the client's tests, written from the protocol: a link
// port that accepts connections and keeps them, and a quote port that answers each
// request with one reply (count replies plain, list and 1324 replies compressed). A test
// can replace the answer to any request, hold answers back, and start with ports that
// refuse connections.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/tongshi/DuvPacket.h"
#include "drivers/tongshi/Settings.h"

namespace vt::test {

class CFakeQuoteServer {
 public:
  struct Request {
    int connection = 0;  // 1 for the first quote connection, and so on
    uint32_t sequence = 0;
    uint16_t command = 0;
    uint16_t market = 0;
    uint16_t start = 0;  // list requests only
    std::vector<uint8_t> bytes;
  };

  // What the server writes for one request: each segment in a write of its own, then it
  // may close the connection. No segment leaves the request unanswered.
  struct Answer {
    std::vector<std::vector<uint8_t>> segments;
    bool close = false;
    // Runs on the server's thread after each segment but the last, with the bytes written
    // so far; a test waits there until the client has read them.
    std::function<void(size_t)> afterSegment;
  };
  using Handler = std::function<Answer(const Request&)>;
  static Answer Send(std::vector<std::vector<uint8_t>> segments) {
    Answer answer;
    answer.segments = std::move(segments);
    return answer;
  }
  static Answer Close() {
    Answer answer;
    answer.close = true;
    return answer;
  }

  // Markets 0 and 1 list `count0` and `count1` securities. Without `listening`, both
  // ports refuse connections until Listen.
  CFakeQuoteServer(uint16_t count0, uint16_t count1, bool listening = true);
  ~CFakeQuoteServer();
  CFakeQuoteServer(const CFakeQuoteServer&) = delete;
  CFakeQuoteServer& operator=(const CFakeQuoteServer&) = delete;

  // Replaces the standard answers; set before the client connects.
  void SetHandler(Handler handler);
  // While held, requests are recorded but answered only when released.
  void HoldAnswers(bool hold);
  void Listen();

  // What a sound server answers.
  Answer Standard(const Request& request) const;
  std::vector<uint8_t> StandardReply(const Request& request) const;
  // A reply with the given body, compressed or plain.
  static std::vector<uint8_t> Reply(uint16_t command, const std::vector<uint8_t>& body, bool compress);

  // The listed security `index` of a market: its code, and its name as it comes over the
  // wire (padded with blanks to 8 bytes) and as the client keeps it (trimmed).
  static std::string CodeOf(uint16_t market, uint16_t index);
  static std::string WireNameOf(uint16_t index);
  static std::string NameOf(uint16_t index);

  tag_DUV_ENDPOINT_STRUCT LinkEndpoint() const { return {"127.0.0.1", m_linkPort}; }
  tag_DUV_ENDPOINT_STRUCT QuoteEndpoint() const { return {"127.0.0.1", m_quotePort}; }
  // "127.0.0.1:port" texts for Stock.xml.
  std::string LinkServerText() const;
  std::string QuoteServerText() const;

  std::vector<Request> Requests() const;
  std::vector<Request> Requests(int connection) const;
  int LinkConnections() const;
  int QuoteConnections() const;
  int OpenConnections() const;

 private:
  struct Connection {
    bool quote = false;
    int number = 0;
    std::vector<uint8_t> received;
  };

  void Run();
  void Wake();
  void TakeRequests(int fd, Connection& connection);
  // Writes an answer; false when the connection is to be closed.
  bool Write(int fd, const Answer& answer);

  uint16_t m_count[2];
  int m_linkListen = -1;
  int m_quoteListen = -1;
  uint16_t m_linkPort = 0;
  uint16_t m_quotePort = 0;
  int m_wakeFd = -1;
  std::thread m_thread;
  bool m_stop = false;

  mutable std::mutex m_lock;
  Handler m_handler;
  bool m_listening;
  bool m_hold = false;
  std::vector<std::pair<int, Request>> m_held;  // fd and request
  std::vector<Request> m_requests;
  std::map<int, Connection> m_connections;
  int m_linkConnections = 0;
  int m_quoteConnections = 0;
};

}  // namespace vt::test

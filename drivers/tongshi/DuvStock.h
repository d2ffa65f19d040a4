// The library's own quote-server client: a worker thread and two TCP connections (the
// link and the quote connection). On every new quote connection it runs one request
// cycle: the security count and the full list of market 0, the same for market 1, then
// one 1324 request. The lists are kept in two tables; nothing is delivered to receivers.
//
// Threads: Start and Stop are called by the library's entry points; the worker thread
// sends; the socket kit's notification thread takes replies. The request state is shared
// by the two under m_lock, so a reply is always handled after its request has been
// counted as sent.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/tongshi/AsyncSocket.h"
#include "drivers/tongshi/DuvPacket.h"
#include "drivers/tongshi/ManagedThread.h"
#include "drivers/tongshi/Settings.h"

class CDuvStock;

// The quote connection: receive buffer, ready flag (a request may be sent) and sequence
// number. Its handlers run on the notification thread.
class CDuvSocket : public CTCPSocketAsync {
 public:
  // Replies longer than the buffer are refused.
  static constexpr size_t kBufferSize = 40960;

  CDuvSocket(CSocketThreadManager& manager, CDuvStock& owner);
  ~CDuvSocket() override;

  // Clears the ready flag, stamps the packet with the sequence number, dumps it when the
  // client keeps no record of its kind, and sends it. The kit's send result.
  int SendRequest(CDuvPacket& packet);

  bool IsReady() const { return m_ready; }
  uint32_t GetSequence() const { return m_sequence; }
  size_t GetBufferedBytes() const { return m_held; }

 protected:
  void OnSocketConnect(int error) override;
  void OnSocketClose(int error) override;
  void OnSocketReceive(int error) override;

 private:
  friend class CDuvStock;

  CDuvStock& m_owner;
  std::vector<uint8_t> m_buffer;
  std::atomic<size_t> m_held{0};
  std::atomic<bool> m_ready{false};
  std::atomic<uint32_t> m_sequence{1};
};

// The link connection: the client only keeps it open.
class CRtSocket : public CTCPSocketAsync {
 public:
  CRtSocket(CSocketThreadManager& manager, CDuvStock& owner);
  ~CRtSocket() override;

 protected:
  void OnSocketConnect(int error) override;
  void OnSocketClose(int error) override;

 private:
  CDuvStock& m_owner;
};

// What the client has reached, for its callers and tests.
struct tag_DUV_STATUS_STRUCT {
  int nState = 0;  // 0 to 9, see Step
  bool bDone = false;
  uint16_t wCount[2] = {0, 0};  // announced security counts of markets 0 and 1
  size_t nTable[2] = {0, 0};    // entries held for markets 0 and 1
  uint32_t dwSequence = 0;      // the quote connection's next sequence number
  size_t nBuffered = 0;         // bytes held of a reply not yet whole
  int nQuoteConnects = 0;       // quote connections made since the client was made
  int nQuoteAttempts = 0;       // quote connections tried since the client was made
};

class CDuvStock {
 public:
  CDuvStock();
  virtual ~CDuvStock();
  CDuvStock(const CDuvStock&) = delete;
  CDuvStock& operator=(const CDuvStock&) = delete;

  // Set before Start; a running client takes them at its next start.
  void SetServers(const tag_DUV_ENDPOINT_STRUCT& link, const tag_DUV_ENDPOINT_STRUCT& quote);
  // Folder for dumps of the packets the client keeps no record of; empty: no dumps.
  void SetDumpFolder(const std::string& folder);
  // How long a sent request may wait for its reply before the quote connection is made
  // anew (30 s). Test hook: tests of a stalled server set it short.
  void SetReplyTimeout(std::chrono::milliseconds timeout);

  // 1 when the client runs or was started; 0 when a socket or a thread could not be made.
  int Start();
  // Ends the worker, then closes and destroys both sockets. Returns 1.
  int Stop();
  bool IsStarted() const { return m_started; }

  // One pass of the request cycle and one send attempt; on the worker, m_lock held.
  virtual void Step();

  tag_DUV_STATUS_STRUCT GetStatus() const;
  bool FindSecurity(int market, const std::string& code, tag_DUV_SECURITY_STRUCT& entry) const;

 private:
  friend class CDuvSocket;
  friend class CRtSocket;
  using Clock = std::chrono::steady_clock;

  void WorkerMain();
  void Wake();
  void TearDown();
  void ResetCycle();
  void QueueList(uint16_t market);
  void Dump(const CDuvPacket& packet) const;

  // Events of the quote connection, on the notification thread.
  void OnQuoteConnected(CDuvSocket& socket);
  void OnQuoteClosed(CDuvSocket& socket);
  // False when the reply's body cannot be read: it then counts as no reply.
  bool OnQuoteReply(CDuvSocket& socket, CDuvPacket& reply);

  // Start and Stop, and what they make.
  mutable std::mutex m_startStopLock;
  std::atomic<bool> m_started{false};
  std::unique_ptr<CSocketThreadManager> m_manager;
  std::unique_ptr<CRtSocket> m_link;
  std::unique_ptr<CDuvSocket> m_quote;
  std::unique_ptr<CManagedThread> m_thread;
  // What the setters give, taken into m_run at each start.
  struct Options {
    tag_DUV_ENDPOINT_STRUCT link;
    tag_DUV_ENDPOINT_STRUCT quote;
    std::string dumpFolder;
    std::chrono::milliseconds replyTimeout{30000};
  };
  Options m_options;
  // Written only while no thread of the client runs.
  Options m_run;

  // The worker's wake-up event.
  std::mutex m_wakeLock;
  std::condition_variable m_wake;
  bool m_wakeFlag = false;
  std::atomic<bool> m_stopRequest{false};

  // The request cycle.
  mutable std::mutex m_lock;
  std::deque<std::shared_ptr<CDuvPacket>> m_queue;
  bool m_done = false;
  int m_state = 0;
  uint16_t m_count[2] = {0, 0};
  std::map<std::string, tag_DUV_SECURITY_STRUCT> m_tables[2];
  bool m_inFlight = false;  // a request was sent and its reply has not come
  Clock::time_point m_sentAt;
  int m_quoteConnects = 0;
  std::atomic<int> m_quoteAttempts{0};
};

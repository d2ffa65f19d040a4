/*
 * Keeps a link and a quote connection and loads the security tables of markets 0 and 1 over the
 * latter. A worker thread connects both sockets and runs Step while both are up; the notification
 * thread hands replies to OnQuoteReply, which stores the data, moves m_state and wakes the worker.
 * One request is out at a time: SendRequest clears the ready flag, and an accepted reply sets it
 * again. m_lock guards the state, queue and tables that both threads use. Each new quote
 * connection starts the cycle again from state 0.
 */
#include "drivers/tongshi/DuvStock.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr auto kThreadStartTimeout = std::chrono::milliseconds(500);
constexpr auto kConnectRetry = std::chrono::milliseconds(10);
constexpr uint32_t kSequenceModulus = 5000;

}  // namespace

CDuvSocket::CDuvSocket(CSocketThreadManager& manager, CDuvStock& owner)
    : CTCPSocketAsync(manager), m_owner(owner), m_buffer(kBufferSize) {}

CDuvSocket::~CDuvSocket() { Detach(); }

// The sequence number moves on only with an accepted reply, so the first request after a lost
// reply carries the same number again, even on a new connection.
int CDuvSocket::SendRequest(CDuvPacket& packet) {
  m_ready = false;
  packet.Stamp(m_sequence);
  const uint16_t command = packet.GetCommand();
  if (command != kDuvCmdCount && command != kDuvCmdList) m_owner.Dump(packet);
  return Send(packet.GetData(), packet.GetLength());
}

void CDuvSocket::OnSocketConnect(int error) {
  // Bytes left from the previous connection are discarded here too, because a close asked for by
  // this side raises no close event that would do it.
  m_held = 0;
  if (error == 0) {
    m_owner.OnQuoteConnected(*this);
  } else {
    m_owner.Wake();
  }
}

void CDuvSocket::OnSocketClose(int) {
  m_held = 0;
  m_owner.OnQuoteClosed(*this);
}

void CDuvSocket::OnSocketReceive(int) {
  const int got = Receive(m_buffer.data() + m_held, kBufferSize - m_held);
  if (got <= 0) return;
  size_t held = m_held + static_cast<size_t>(got);

  // Replies are framed by their headers: each whole one is taken in turn, bytes that do
  // not begin a reply are dropped, and the rest waits for the next read.
  size_t used = 0;
  CDuvPacket reply;
  while (used < held) {
    const tag_DUV_FRAME_STRUCT frame = ScanDuvReply(m_buffer.data() + used, held - used, kBufferSize);
    if (frame.kind == tag_DUV_FRAME_STRUCT::kNeedMore) break;
    if (frame.kind == tag_DUV_FRAME_STRUCT::kTooLong) {
      // The stream cannot be followed past a reply that does not fit: start over.
      m_held = 0;
      Close();
      // Close raises no close event, so the owner is told directly.
      m_owner.OnQuoteClosed(*this);
      return;
    }
    // A framed reply that does not parse is skipped without telling the owner, so a request it
    // belonged to stays in flight.
    if (frame.kind == tag_DUV_FRAME_STRUCT::kReply && reply.Parse(m_buffer.data() + used, frame.size) != 0) {
      m_owner.OnQuoteReply(*this, reply);
    }
    used += frame.size;
  }
  if (used > 0) std::memmove(m_buffer.data(), m_buffer.data() + used, held - used);
  m_held = held - used;
}

CRtSocket::CRtSocket(CSocketThreadManager& manager, CDuvStock& owner) : CTCPSocketAsync(manager), m_owner(owner) {}

CRtSocket::~CRtSocket() { Detach(); }

// The link connection carries nothing the client reads; its events only tell the worker
// to look at the connections again.
void CRtSocket::OnSocketConnect(int) { m_owner.Wake(); }

void CRtSocket::OnSocketClose(int) { m_owner.Wake(); }

CDuvStock::CDuvStock() {
  CStkSettings defaults;
  m_options.link = defaults.GetLinkServer();
  m_options.quote = defaults.GetQuoteServer();
}

CDuvStock::~CDuvStock() { Stop(); }

void CDuvStock::SetServers(const tag_DUV_ENDPOINT_STRUCT& link, const tag_DUV_ENDPOINT_STRUCT& quote) {
  std::lock_guard guard(m_startStopLock);
  m_options.link = link;
  m_options.quote = quote;
}

void CDuvStock::SetDumpFolder(const std::string& folder) {
  std::lock_guard guard(m_startStopLock);
  m_options.dumpFolder = folder;
}

void CDuvStock::SetReplyTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard guard(m_startStopLock);
  m_options.replyTimeout = timeout;
}

int CDuvStock::Start() {
  std::lock_guard guard(m_startStopLock);
  if (m_started) return 1;
  m_stopRequest = false;
  // The setters change only m_options, so a new setting counts from the next Start. The worker and
  // Dump read this copy without a lock, which works because it is written only before the threads
  // start.
  m_run = m_options;
  m_manager = std::make_unique<CSocketThreadManager>();
  m_link = std::make_unique<CRtSocket>(*m_manager, *this);
  m_quote = std::make_unique<CDuvSocket>(*m_manager, *this);
  m_thread = std::make_unique<CManagedThread>(kThreadStartTimeout);
  if (!m_manager->Start() || !m_link->Create() || !m_quote->Create() || !m_thread->Start([this] { WorkerMain(); })) {
    TearDown();
    return 0;
  }
  m_started = true;
  return 1;
}

int CDuvStock::Stop() {
  std::lock_guard guard(m_startStopLock);
  if (!m_started) return 1;
  m_started = false;
  TearDown();
  return 1;
}

// Runs with m_startStopLock held and waits for the worker and the handlers, so neither may take
// that lock. It also cleans up after a Start that failed halfway.
void CDuvStock::TearDown() {
  // The worker ends first, then the sockets it uses go (each waits for a handler that is
  // running), then the notification thread.
  m_stopRequest = true;
  Wake();
  m_thread.reset();
  m_link.reset();
  m_quote.reset();
  m_manager.reset();
  m_stopRequest = false;
}

void CDuvStock::Wake() {
  {
    std::lock_guard lock(m_wakeLock);
    m_wakeFlag = true;
  }
  m_wake.notify_all();
}

void CDuvStock::WorkerMain() {
  Clock::time_point lastAttempt[2] = {Clock::time_point::min(), Clock::time_point::min()};
  CTCPSocketAsync* const sockets[2] = {m_link.get(), m_quote.get()};
  const tag_DUV_ENDPOINT_STRUCT* const servers[2] = {&m_run.link, &m_run.quote};

  while (!m_stopRequest) {
    const Clock::time_point now = Clock::now();
    Clock::time_point wakeAt = Clock::time_point::max();
    bool connected = true;
    bool attempted = false;
    for (int i = 0; i < 2; ++i) {
      if (sockets[i]->IsConnected()) continue;
      connected = false;
      if (sockets[i]->IsConnecting()) continue;
      if (lastAttempt[i] == Clock::time_point::min() || now >= lastAttempt[i] + kConnectRetry) {
        lastAttempt[i] = now;
        if (i == 1) ++m_quoteAttempts;
        sockets[i]->Connect(servers[i]->strAddress, servers[i]->wPort);
        attempted = true;
      } else {
        wakeAt = std::min(wakeAt, lastAttempt[i] + kConnectRetry);
      }
    }
    // The states are read again before any wait, since Connect can fail at once and the socket
    // then needs its retry time in wakeAt.
    if (attempted) continue;

    if (connected) {
      // The lock is held over Step and its send, so that even a fast reply is not handled before
      // m_state and m_inFlight record the request.
      std::lock_guard lock(m_lock);
      Step();
      if (m_inFlight) {
        const Clock::time_point due = m_sentAt + m_run.replyTimeout;
        if (now >= due) {
          // The reply is lost; a new connection starts the cycle again.
          m_inFlight = false;
          m_quote->Close();
          continue;
        }
        wakeAt = std::min(wakeAt, due);
      }
    }

    std::unique_lock lock(m_wakeLock);
    // The flag is set and cleared under m_wakeLock, so a Wake that came after the checks above is
    // not lost: the predicate finds it set and the wait ends at once.
    const auto woken = [this] { return m_wakeFlag || m_stopRequest; };
    if (wakeAt == Clock::time_point::max()) {
      m_wake.wait(lock, woken);
    } else {
      m_wake.wait_until(lock, wakeAt, woken);
    }
    m_wakeFlag = false;
  }
}

void CDuvStock::QueueList(uint16_t market) {
  // The index is 32 bits wide so that the loop ends: for a count of 65535 it reaches 66000, where
  // 16 bits would wrap to 464 and go on. A count of 2500 queues the starts 0, 1000 and 2000. A
  // count of 0 still queues one request, whose reply moves the state on.
  uint32_t start = 0;
  do {
    m_queue.push_back(CDuvPacket::MakeListRequest(market, static_cast<uint16_t>(start)));
    start += kDuvListPage;
  } while (start < m_count[market]);
}

// For market 0, states 0 and 2 queue requests, sending turns them into 1 and 3, and replies lead
// to 2 and 4; market 1 goes from 4 to 8 in the same way. Sending further list pages leaves 3 or 7
// as it is. State 8 queues the quote request and sets 9, where the cycle is done. The caller holds
// m_lock.
void CDuvStock::Step() {
  if (!m_done && m_queue.empty()) {
    switch (m_state) {
      case 0:
        m_queue.push_back(CDuvPacket::MakeCountRequest(0));
        break;
      case 2:
        QueueList(0);
        break;
      case 4:
        m_queue.push_back(CDuvPacket::MakeCountRequest(1));
        break;
      case 6:
        QueueList(1);
        break;
      case 8:
        m_queue.push_back(CDuvPacket::MakeQuoteRequest());
        m_state = 9;
        m_done = true;
        break;
      default:
        break;
    }
  }

  if (!m_quote->IsReady() || m_queue.empty()) return;
  if (m_quote->SendRequest(*m_queue.front()) == 0) {
    // A request that did not go out whole leaves the stream unusable.
    m_quote->Close();
    return;
  }
  m_queue.pop_front();
  if (!m_done && m_state != 3 && m_state != 7) ++m_state;
  m_inFlight = true;
  m_sentAt = Clock::now();
}

void CDuvStock::ResetCycle() {
  m_queue.clear();
  m_done = false;
  m_state = 0;
  m_count[0] = m_count[1] = 0;
  m_tables[0].clear();
  m_tables[1].clear();
  m_inFlight = false;
}

void CDuvStock::OnQuoteConnected(CDuvSocket& socket) {
  {
    std::lock_guard lock(m_lock);
    // A request lost with the old connection will not be answered on this one.
    ResetCycle();
    ++m_quoteConnects;
    socket.m_ready = true;
  }
  Wake();
}

void CDuvStock::OnQuoteClosed(CDuvSocket& socket) {
  {
    std::lock_guard lock(m_lock);
    socket.m_ready = false;
    m_inFlight = false;
  }
  Wake();
}

// A body that does not decode returns false before the lines that free the socket, so the request
// stays in flight until the reply timeout closes the connection and a new one restarts the cycle.
bool CDuvStock::OnQuoteReply(CDuvSocket& socket, CDuvPacket& reply) {
  {
    std::lock_guard lock(m_lock);
    switch (reply.GetCommand()) {
      case kDuvCmdCount: {
        uint16_t count = 0;
        if (!ReadDuvCount(reply, count)) return false;
        if (m_state == 1) {
          m_count[0] = count;
          m_state = 2;
        } else {
          if (m_state == 5) m_count[1] = count;
          ++m_state;
        }
        break;
      }
      case kDuvCmdList: {
        const int market = m_state == 3 ? 0 : m_state == 7 ? 1 : -1;
        if (market < 0) break;
        std::vector<tag_DUV_SECURITY_STRUCT> records;
        if (!ReadDuvList(reply, records)) return false;
        for (tag_DUV_SECURITY_STRUCT& record : records) m_tables[market].emplace(record.strCode, std::move(record));
        // For a count of 2500 with distinct codes, the pages bring the table to 1000, 2000 and
        // 2500 entries, and only the last one moves the state on.
        if (m_tables[market].size() >= m_count[market]) ++m_state;
        break;
      }
      case kDuvCmdQuote:
        if (!ReadDuvQuote(reply)) return false;
        Dump(reply);
        break;
      default:
        Dump(reply);
        break;
    }
    m_inFlight = false;
    socket.m_sequence = (socket.m_sequence + 1) % kSequenceModulus;
    socket.m_ready = true;
  }
  Wake();
  return true;
}

void CDuvStock::Dump(const CDuvPacket& packet) const {
  if (!m_run.dumpFolder.empty()) packet.Dump(m_run.dumpFolder, NextDuvDumpCounter(), std::time(nullptr));
}

tag_DUV_STATUS_STRUCT CDuvStock::GetStatus() const {
  // Keeps Stop from destroying m_quote while it is read below. When the client is stopped m_quote
  // is null, and the sequence and buffer figures keep their defaults.
  std::lock_guard guard(m_startStopLock);
  std::lock_guard lock(m_lock);
  tag_DUV_STATUS_STRUCT status;
  status.nState = m_state;
  status.bDone = m_done;
  status.wCount[0] = m_count[0];
  status.wCount[1] = m_count[1];
  status.nTable[0] = m_tables[0].size();
  status.nTable[1] = m_tables[1].size();
  if (m_quote) {
    status.dwSequence = m_quote->GetSequence();
    status.nBuffered = m_quote->GetBufferedBytes();
  }
  status.nQuoteConnects = m_quoteConnects;
  status.nQuoteAttempts = m_quoteAttempts;
  return status;
}

// The tables outlive a lost connection and Stop. They are cleared when a new quote connection
// comes up, so a code found earlier can be missing until its page has arrived again.
bool CDuvStock::FindSecurity(int market, const std::string& code, tag_DUV_SECURITY_STRUCT& entry) const {
  if (market != 0 && market != 1) return false;
  std::lock_guard lock(m_lock);
  const auto found = m_tables[market].find(code);
  if (found == m_tables[market].end()) return false;
  entry = found->second;
  return true;
}

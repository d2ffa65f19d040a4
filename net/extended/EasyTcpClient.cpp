/*
 * Drives one TCP connection as a chain of completions on a strand: connect, optional TLS
 * handshake, then a read loop and a write loop that each start their next operation from the
 * completion of the last. The read loop asks for a fixed-size header, then for the body it
 * announces, and returns to the header once the packet is dealt with. The write loop sends the
 * front packet of the queue and goes on until the queue is empty. m_socket marks the connection in
 * use: Close moves it out, and read and write completions compare their own transport with it
 * before they touch anything. Timers can be armed only between a successful connect and the close.
 */
#include "net/extended/EasyTcpClient.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <exception>
#include <utility>
#include <vector>

#include "common/AppLog.h"
#include "platform/core/Encoding.h"

namespace {

using boost::asio::ip::tcp;

// Every I/O thread a Connect started, with its service, until shut-down joins them.
struct IoThreads {
  std::mutex lock;
  // The service is held weakly, so this list alone does not keep one alive. Each Connect adds an
  // entry, so five reconnects leave five entries until JoinRetiredIoThreads takes them.
  std::vector<std::pair<std::shared_ptr<boost::thread>, std::weak_ptr<IoService>>> threads;
};

IoThreads& RetiredIoThreads() {
  static IoThreads* threads = new IoThreads;  // outlives every client, even at exit
  return *threads;
}

}  // namespace

// ---- CSendTaskManager

void CSendTaskManager::Push(std::shared_ptr<CDbArchive> packet) {
  CShareSectionGuard guard(&m_lock);
  m_packets.push_back(std::move(packet));
}

// With A in flight and B waiting, a new packet L gives A, L, B; with nothing in flight it gives L,
// A, B. Putting L before A would make OnSent pop L, unsent, when A's write completes.
void CSendTaskManager::PushFront(std::shared_ptr<CDbArchive> packet) {
  CShareSectionGuard guard(&m_lock);
  // A write in flight keeps its place at the front.
  m_packets.insert(m_sending && !m_packets.empty() ? m_packets.begin() + 1 : m_packets.begin(), std::move(packet));
}

void CSendTaskManager::Clear() {
  CShareSectionGuard guard(&m_lock);
  m_packets.clear();
  // The flag goes with the packets: left set, it would make BeginSend answer null for the whole
  // next connection.
  m_sending = false;
}

std::shared_ptr<CDbArchive> CSendTaskManager::BeginSend() {
  CShareSectionGuard guard(&m_lock);
  if (m_sending || m_packets.empty()) return nullptr;
  m_sending = true;
  // The packet stays in the queue while it is written; OnSent removes it. Until then the set flag
  // makes further calls return null, which keeps writes from overlapping.
  return m_packets.front();
}

std::shared_ptr<CDbArchive> CSendTaskManager::OnSent() {
  CShareSectionGuard guard(&m_lock);
  // The queue may have been cleared since the write began, so an empty one is accepted here.
  if (!m_packets.empty()) m_packets.pop_front();
  if (m_packets.empty()) {
    m_sending = false;
    return nullptr;
  }
  // The flag stays set, so a BeginSend before the next write completes still gets null. The caller
  // must write the returned packet.
  return m_packets.front();
}

size_t CSendTaskManager::Size() {
  CShareSectionGuard guard(&m_lock);
  return m_packets.size();
}

// ---- CEasyTcpClient_General

CEasyTcpClient_General::CEasyTcpClient_General() : m_sendQueue(std::make_shared<CSendTaskManager>()) {}

CEasyTcpClient_General::~CEasyTcpClient_General() = default;

// The setting is read in OnTcpConnected, once TCP is up, so a change made while a connect is still
// pending already applies to that connection.
void CEasyTcpClient_General::SetTls(const SocketTlsClient& tls) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_tls = tls;
}

// The object must already be owned by a shared pointer, since the completions capture
// shared_from_this. Service, strand and transport are new for each call and are published together
// under the lock, so other methods see one connection's set and never a mix.
void CEasyTcpClient_General::Connect(const CXStringT& address, uint16_t port) {
  Stop();
  std::shared_ptr<IoService> io = std::make_shared<IoService>();
  auto strand = std::make_shared<IoService::strand>(*io);
  auto socket = std::make_shared<CTcpTransport>(*io);
  // Packets still queued for the previous connection are discarded before the new one is
  // published.
  m_sendQueue->Clear();
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_io = io;
    m_strand = strand;
    m_socket = socket;
    m_connected = false;
  }

  boost::system::error_code error;
  const boost::asio::ip::address_v4 ip =
      boost::asio::ip::make_address_v4(Utf16ToUtf8(std::u16string_view(address.data(), address.size())), error);
  std::shared_ptr<CEasyTcpClient_General> self = shared_from_this();
  const auto done = boost::asio::bind_executor(
      *strand, [self](const boost::system::error_code& result) { self->OnConnectDone(result); });
  // Either branch gives the service work before its thread starts; run() on a service with nothing
  // to do would return at once and no completion would be delivered.
  if (error) {
    // An address that is no numeric IPv4 address fails like a refused connect.
    boost::asio::post(*strand, [self, error] { self->OnConnectDone(error); });
  } else {
    socket->socket.async_connect(tcp::endpoint(ip, port), done);
  }

  // A new thread runs the service until it has no more work; the previous one was stopped
  // and ends by itself.
  auto thread = std::make_shared<boost::thread>([io] {
    try {
      io->run();
    } catch (const std::exception& e) {
      // OnRead catches what packet handlers throw, but an exception from another callback, such as
      // OnTimer or OnConnected, ends up here. run() is not entered again, so that connection gets
      // no further completions.
      GetAppLog().Printf(u"Plusfeed: I/O thread ended on an error: %S\r\n", e.what());
    }
  });
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_thread = thread;
  }
  IoThreads& threads = RetiredIoThreads();
  std::lock_guard<std::mutex> guard(threads.lock);
  threads.threads.emplace_back(thread, io);
}

// A socket option that cannot be set turns a successful connect into a failed one, because its
// error code replaces the result. A missing m_socket means the connection was closed while the
// connect was pending.
void CEasyTcpClient_General::OnConnectDone(const boost::system::error_code& error) {
  boost::system::error_code result = error;
  std::shared_ptr<CTcpTransport> transport;
  if (!result) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    transport = m_socket;
    if (transport) {
      // Keep-alive, and a close that resets at once instead of lingering. (The zero send and
      // receive buffers of the design meant "no copy" on its platform; here they would only
      // shrink the TCP window, so the system's sizes stay.)
      transport->socket.set_option(tcp::socket::keep_alive(true), result);
      if (!result) transport->socket.set_option(boost::asio::socket_base::linger(true, 0), result);
    } else {
      result = boost::asio::error::operation_aborted;
    }
  }
  if (result) {
    OnReady(result);
    return;
  }
  OnTcpConnected(std::move(transport));
}

void CEasyTcpClient_General::OnTcpConnected(std::shared_ptr<CTcpTransport> transport) {
  SocketTlsClient tls;
  std::shared_ptr<IoService::strand> strand;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    tls = m_tls;
    strand = m_strand;
  }
  if (tls.host.empty() || !strand) {
    OnReady({});
    return;
  }
  // The program's one TLS client path: its context, its trust and its name check.
  ssl_ctx_st* native = NewTlsClientContext(tls);
  if (native == nullptr) {
    GetAppLog().Printf(u"Plusfeed: 无法建立 TLS 连接的信任设置\r\n");
    OnReady(boost::asio::error::access_denied);
    return;
  }
  // The context takes ownership of the native handle. The stream refers to both the context and
  // the socket of the same transport, so all three live in one object, and the stream is made last
  // and destroyed first.
  transport->context = std::make_unique<boost::asio::ssl::context>(native);
  transport->tls = std::make_unique<boost::asio::ssl::stream<tcp::socket&>>(transport->socket, *transport->context);
  // The expected host name has to be set before the handshake starts, because the peer is verified
  // during the handshake.
  if (!SetTlsPeerName(transport->tls->native_handle(), tls.host)) {
    OnReady(boost::asio::error::access_denied);
    return;
  }
  std::shared_ptr<CEasyTcpClient_General> self = shared_from_this();
  // The completion holds the transport, so the stream outlives the handshake even if Close has
  // already dropped m_socket.
  transport->tls->async_handshake(
      boost::asio::ssl::stream_base::client,
      boost::asio::bind_executor(*strand, [self, transport](const boost::system::error_code& result) {
        if (result) GetAppLog().Printf(u"Plusfeed: TLS 握手失败：%S\r\n", result.message().c_str());
        self->OnReady(result);
      }));
}

// Every connect attempt that reaches a result ends here, whichever step decided it. On failure the
// order is OnClose, OnConnect(false), OnError; on success m_connected is set before
// OnConnect(true) runs.
void CEasyTcpClient_General::OnReady(const boost::system::error_code& error) {
  boost::system::error_code result = error;
  if (!result) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_socket) {
      m_connected = true;
    } else {
      result = boost::asio::error::operation_aborted;
    }
  }
  if (result) {
    // A failed option or handshake is a failed connect: the connection is not used.
    Close();
    OnConnect(false);
    OnError(result);
    return;
  }
  // OnConnect comes before TrySend so that a record added with SendFirst leads the packets queued
  // while connecting: with B and C waiting, L goes out first, then B, then C.
  OnConnect(true);
  TrySend();
}

// Moving m_socket out under the lock makes IsCurrent false for pending reads and writes, so their
// aborted completions are ignored and a deliberate close leads to OnClose without OnError. OnClose
// is called even when there was no socket. The service and strand stay in place; only Stop takes
// them.
void CEasyTcpClient_General::Close() {
  std::shared_ptr<CTcpTransport> socket;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Stops recursion when OnClose, or something it calls, closes again.
    if (m_closing) return;
    m_closing = true;
    socket = std::move(m_socket);
    m_connected = false;
  }
  if (socket) {
    boost::system::error_code ignored;
    socket->socket.cancel(ignored);
    socket->socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket->socket.close(ignored);
  }
  m_sendQueue->Clear();
  OnClose();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_closing = false;
}

void CEasyTcpClient_General::CloseTransport(const std::shared_ptr<CTcpTransport>& transport) {
  {
    // The lock is held through the nested Close, which takes it again, so the mutex must be
    // recursive. Released earlier, it would let a Connect replace m_socket between the comparison
    // and the close, and the new connection would be closed instead.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Still the current connection: closed as any other.
    if (transport == m_socket) {
      Close();
      return;
    }
  }
  if (!transport) return;
  boost::system::error_code ignored;
  transport->socket.cancel(ignored);
  transport->socket.shutdown(tcp::socket::shutdown_both, ignored);
  transport->socket.close(ignored);
}

void CEasyTcpClient_General::Stop() {
  std::shared_ptr<IoService> io;
  std::shared_ptr<IoService::strand> strand;
  std::shared_ptr<CTcpTransport> transport;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Connect sets the service and the strand together and they are taken together here, so a
    // non-null service implies a strand. A second Stop finds no service and only closes. With
    // m_strand gone, Send drops its packets from now on.
    io = std::move(m_io);
    strand = std::move(m_strand);
    transport = m_socket;
    m_connected = false;
  }
  if (!io) {
    Close();
    return;
  }
  // The socket belongs to the I/O thread: it is closed there, and the service stops after.
  // A service that has run out of work has no thread left to race with.
  if (strand->running_in_this_thread() || io->stopped()) {
    CloseTransport(transport);
    io->stop();
    return;
  }
  // The task closes this connection's transport only: by the time it runs, a Connect may
  // have put a new one in its place. It holds the service weakly: a service that never
  // runs it must not keep itself.
  std::shared_ptr<CEasyTcpClient_General> self = shared_from_this();
  boost::asio::post(*strand, [self, transport, weakIo = std::weak_ptr<IoService>(io)] {
    // Closing comes before stopping because a stopped service runs no further handlers, so a close
    // posted after the stop would not happen.
    self->CloseTransport(transport);
    if (std::shared_ptr<IoService> running = weakIo.lock()) running->stop();
  });
}

// The push is posted to the strand, so it cannot overlap a write completion that is moving the
// queue on, and packets sent from one thread keep their order.
void CEasyTcpClient_General::Send(std::shared_ptr<CDbArchive> packet) {
  std::shared_ptr<IoService::strand> strand;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_strand || !m_socket || !packet) return;  // no connection under way: dropped
    strand = m_strand;
  }
  std::shared_ptr<CEasyTcpClient_General> self = shared_from_this();
  boost::asio::post(*strand, [self, packet = std::move(packet)]() mutable {
    self->m_sendQueue->Push(std::move(packet));
    self->TrySend();
  });
}

// Only queues the packet and starts no write. Called from within OnConnect, it relies on the
// TrySend that OnReady makes right afterwards.
void CEasyTcpClient_General::SendFirst(std::shared_ptr<CDbArchive> packet) {
  if (packet) m_sendQueue->PushFront(std::move(packet));
}

bool CEasyTcpClient_General::IsConnected() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_connected;
}

// Null before the first Connect and after Stop.
std::shared_ptr<IoService> CEasyTcpClient_General::GetIoService() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_io;
}

void CEasyTcpClient_General::TrySend() {
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Packets queued while connecting wait for the connection.
    if (!m_connected || !m_socket || !m_strand) return;
  }
  if (std::shared_ptr<CDbArchive> packet = m_sendQueue->BeginSend()) Write(std::move(packet));
}

namespace {

// The connection's stream: through TLS when it speaks TLS.
template <class Operation>
void OnStream(CTcpTransport& transport, Operation operation) {
  // The two streams have different types, so the operation is a generic callable compiled for
  // both. It runs before OnStream returns, which is why callers may capture their locals by
  // reference.
  if (transport.tls) {
    operation(*transport.tls);
  } else {
    operation(transport.socket);
  }
}

}  // namespace

void CEasyTcpClient_General::Write(std::shared_ptr<CDbArchive> packet) {
  std::shared_ptr<CTcpTransport> socket;
  std::shared_ptr<IoService::strand> strand;
  if (!Channel(socket, strand)) return;
  std::shared_ptr<CEasyTcpClient_General> self = shared_from_this();
  OnStream(*socket, [&](auto& stream) {
    // async_write does not copy the bytes, so the completion holds the packet as well as the
    // transport until the write has ended. It completes only when the whole packet is written or
    // an error occurs.
    boost::asio::async_write(
        stream, boost::asio::buffer(packet->Data(), packet->Size()),
        boost::asio::bind_executor(*strand, [self, packet, socket](const boost::system::error_code& error, size_t) {
          if (self->IsCurrent(socket)) self->OnWritten(error);  // else a stopped connection's
        }));
  });
}

bool CEasyTcpClient_General::Channel(std::shared_ptr<CTcpTransport>& socket,
                                     std::shared_ptr<IoService::strand>& strand) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_socket || !m_strand) return false;
  socket = m_socket;
  strand = m_strand;
  return true;
}

bool CEasyTcpClient_General::IsCurrent(const std::shared_ptr<CTcpTransport>& transport) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Compares identity, not state: after a reconnect m_socket points to another transport, so a
  // late completion of the old one is recognised even though a connection is up.
  return transport != nullptr && transport == m_socket;
}

void CEasyTcpClient_General::OnWritten(const boost::system::error_code& error) {
  if (error) {
    // Close empties the queue and clears the in-flight flag, so packets behind the failed one are
    // discarded and not carried over to a later connection.
    Close();
    OnError(error);
    return;
  }
  // The next packet, if any, is written at once: the in-flight flag stays set.
  if (std::shared_ptr<CDbArchive> next = m_sendQueue->OnSent()) Write(std::move(next));
}

// Starts one read and returns; without a connection it does nothing, and OnRead is not called. The
// buffer is sized first and held by the completion, since the read writes straight into it. A
// count of 0 would complete with nothing read and so close the connection, which means callers
// must ask for at least one byte.
void CEasyTcpClient_General::ReadPacket(uint32_t count, int state, std::shared_ptr<CDbArchive> header) {
  std::shared_ptr<CTcpTransport> socket;
  std::shared_ptr<IoService::strand> strand;
  if (!Channel(socket, strand)) return;
  auto data = std::make_shared<CDbArchive>();
  data->Resize(count);
  std::shared_ptr<CEasyTcpClient_General> self = shared_from_this();
  OnStream(*socket, [&](auto& stream) {
    boost::asio::async_read(stream, boost::asio::buffer(data->Data(), count),
                            boost::asio::bind_executor(*strand, [self, data, state, header, socket](
                                                                    const boost::system::error_code& error, size_t read) {
                              if (!self->IsCurrent(socket)) return;  // closed or replaced meanwhile
                              // The peer closing the connection arrives here as an end-of-file
                              // error and is handled like any other failure.
                              if (error || read == 0) {
                                self->Close();
                                self->OnError(error);
                                return;
                              }
                              self->OnRead(data, state, header);
                            }));
  });
}

// ---- CAsioEventTimer

CAsioEventTimer::~CAsioEventTimer() = default;

void CAsioEventTimer::SetIoService(std::shared_ptr<IoService> io) {
  CShareSectionGuard guard(&m_lock);
  m_io = std::move(io);
}

void CAsioEventTimer::StartTimer() { Arm(1, m_period); }

// Without a service this does nothing, so StartTimer has an effect only after SetIoService and
// before KillAllTimers. Arming an id that is already running reuses its timer: the pending wait is
// cancelled and the period starts afresh.
void CAsioEventTimer::Arm(int id, std::chrono::milliseconds period) {
  std::shared_ptr<CAsioEventTimer> owner = TimerOwner();
  CShareSectionGuard guard(&m_lock);
  if (!m_io) return;
  Entry& entry = m_timers[id];
  if (!entry.timer) entry.timer = std::make_shared<boost::asio::deadline_timer>(*m_io);
  entry.period = period;
  boost::system::error_code ignored;
  entry.timer->cancel(ignored);
  entry.timer->expires_from_now(boost::posix_time::milliseconds(period.count()), ignored);
  std::shared_ptr<boost::asio::deadline_timer> timer = entry.timer;
  // The wait holds the owner, so the object cannot go away before the completion has run or been
  // discarded.
  timer->async_wait([owner, id, timer](const boost::system::error_code& error) { owner->OnExpired(id, timer, error); });
}

// The lock is released around OnTimer so that it may arm or kill timers itself, which is why the
// entry is looked up again afterwards. When OnTimer answers false the entry stays without a
// pending wait, and a later Arm can restart it.
void CAsioEventTimer::OnExpired(int id, std::shared_ptr<boost::asio::deadline_timer> timer,
                                const boost::system::error_code& error) {
  // Cancelling cannot recall a completion that is already queued with success, so the map is
  // checked below as well.
  if (error) return;  // cancelled
  std::chrono::milliseconds period{0};
  {
    CShareSectionGuard guard(&m_lock);
    const auto it = m_timers.find(id);
    // Killed, or replaced by a newer timer of the id, meanwhile.
    if (!m_io || it == m_timers.end() || it->second.timer != timer) return;
    period = it->second.period;
  }
  if (!OnTimer(id)) return;
  std::shared_ptr<CAsioEventTimer> owner = TimerOwner();
  CShareSectionGuard guard(&m_lock);
  const auto it = m_timers.find(id);
  if (!m_io || it == m_timers.end() || it->second.timer != timer) return;
  boost::system::error_code ignored;
  // The next period counts from the end of OnTimer: with 300 seconds and a callback that takes 2,
  // expiries are about 302 seconds apart. Setting the expiry also cancels a wait that OnTimer
  // armed on this timer, so only one remains.
  timer->expires_from_now(boost::posix_time::milliseconds(period.count()), ignored);
  timer->async_wait([owner, id, timer](const boost::system::error_code& result) { owner->OnExpired(id, timer, result); });
}

bool CAsioEventTimer::OnTimer(int) { return true; }

void CAsioEventTimer::KillAllTimers() {
  CShareSectionGuard guard(&m_lock);
  for (auto& [id, entry] : m_timers) {
    boost::system::error_code ignored;
    if (entry.timer) entry.timer->cancel(ignored);
  }
  // The timers are bound to the service being left, so both go together; an entry kept here would
  // be reused by Arm on the next connection and wait on the old service.
  m_timers.clear();
  m_io.reset();
}

// ---- CEasyTcpClient

void CEasyTcpClient::RegisterHandler(int32_t msgId, Handler handler) { m_handlers[msgId] = std::move(handler); }

void CEasyTcpClient::OnConnect(bool connected) {
  if (connected) {
    // The service is handed over before OnConnected so that an override can already start timers
    // there.
    SetIoService(GetIoService());
    ReadHeader();
  }
  OnConnected(connected);
}

void CEasyTcpClient::ReadHeader() { ReadPacket(kPacketHeadSize, kReadHeaderState, nullptr); }

// Each path must end in exactly one of ReadHeader, ReadPacket or FramingError: with none of them
// reading would stop, and with two reads pending the stream would be split between them. A
// malformed header ends the connection because the start of the next packet can no longer be
// found, whereas a bad body only costs that packet.
void CEasyTcpClient::OnRead(std::shared_ptr<CDbArchive> data, int state, std::shared_ptr<CDbArchive> header) {
  tag_PACKET_HEAD_STRUCT head;
  if (state == kReadHeaderState) {
    if (!data || !ParsePacketHead(std::span<const uint8_t>(data->Data(), data->Size()), head) ||
        head.Magic != kPacketMagic || !IsAcceptedBodyLength(head.BodyLength)) {
      FramingError();
      return;
    }
    if (IsHeaderOnly(head)) {
      const auto it = m_handlers.find(head.MsgID);
      if (it != m_handlers.end() && it->second) {
        try {
          // No body follows, so the handler gets null for both header and body and must not
          // dereference them.
          it->second(nullptr, nullptr, nullptr);
        } catch (const std::exception& e) {
          GetAppLog().Printf(u"Plusfeed: packet %d dropped: %S\r\n", head.MsgID, e.what());
        }
      }
      ReadHeader();
      return;
    }
    // The raw header archive travels along with the body read and comes back as the header
    // argument, so no per-packet state is kept in the object.
    ReadPacket(static_cast<uint32_t>(head.BodyLength), kReadBodyState, data);
    return;
  }
  if (state != kReadBodyState || !header || !data ||
      !ParsePacketHead(std::span<const uint8_t>(header->Data(), header->Size()), head) ||
      head.Magic != kPacketMagic || !IsAcceptedBodyLength(head.BodyLength) || head.BodyLength == 0 ||
      data->Size() != static_cast<uint32_t>(head.BodyLength)) {
    FramingError();
    return;
  }
  // A body without a handler has still been read in full, so it is skipped without being verified
  // and the stream stays aligned on the next header.
  const auto it = m_handlers.find(head.MsgID);
  if (it != m_handlers.end() && it->second) {
    CDbArchive body;
    if (VerifyAndUnpackBody(head, data->Data(), body)) {
      try {
        it->second(&head, &body, nullptr);
      } catch (const std::exception& e) {
        // A body that does not read as its reply is dropped; the stream goes on.
        GetAppLog().Printf(u"Plusfeed: packet %d dropped: %S\r\n", head.MsgID, e.what());
      }
    } else {
      OnBodyDropped(head);
    }
  }
  // If the handler closed the connection, this read finds no transport and does nothing.
  ReadHeader();
}

// Reports a code with value 0, as no system call failed; an OnDisconnected override must not take
// 0 to mean that the connection is still up.
void CEasyTcpClient::FramingError() {
  Close();
  OnDisconnected(boost::system::error_code(0, boost::system::system_category()));
}

// Cancelling the waits also releases the references to this object that they hold.
void CEasyTcpClient::OnClose() { KillAllTimers(); }

void CEasyTcpClient::OnError(const boost::system::error_code& error) { OnDisconnected(error); }

std::shared_ptr<CAsioEventTimer> CEasyTcpClient::TimerOwner() {
  // Shares ownership with the client's own shared pointer, so a pending timer wait keeps the whole
  // client alive and not just its timer base.
  return std::static_pointer_cast<CEasyTcpClient>(shared_from_this());
}

void JoinRetiredIoThreads() {
  std::vector<std::pair<std::shared_ptr<boost::thread>, std::weak_ptr<IoService>>> threads;
  {
    IoThreads& all = RetiredIoThreads();
    std::lock_guard<std::mutex> guard(all.lock);
    // The list is taken out under the lock and joined without it, so a Connect on another thread
    // is not blocked meanwhile. Threads registered after the swap need another call.
    threads.swap(all.threads);
  }
  for (auto& [thread, weakIo] : threads) {
    // A thread cannot join itself, so a call from an I/O thread skips its own entry.
    if (thread->get_id() == boost::this_thread::get_id() || !thread->joinable()) continue;
    // A stopped client's thread closes its socket and ends on its own; one that does not
    // within a while has its service stopped under it.
    if (thread->try_join_for(boost::chrono::seconds(2))) continue;
    if (std::shared_ptr<IoService> io = weakIo.lock()) io->stop();
    // The waits run one after another, so three stuck threads take at least six seconds. This join
    // has no limit: stopping the service does not interrupt a handler that is already running, so
    // it must return first.
    thread->join();
  }
}

// The transport of the extended-data client: an asynchronous TCP client over Boost.Asio
// that connects to one endpoint, writes queued packets one at a time and whole, reads
// packets as header then body, hands each verified body to the handler of its message id,
// and runs repeating timers.
//
// Threading: each Connect starts one I/O thread; every completion, callback, handler and
// timer expiry runs on it. Send, Close and Stop may be called from any thread; Connect from
// one thread at a time. The client is always owned through a shared pointer, and every
// pending operation holds one, so an object lives until its last operation has ended.
//
// I/O threads are never joined where they might be waiting for the caller: a reconnect
// stops the old service and leaves its thread to end by itself (closing only the old
// connection, never the one that replaced it); JoinRetiredIoThreads joins them all at
// shut-down, once nothing they send to can be waiting for the joining thread.
//
// With a TLS setting (SetTls, before Connect) the connection makes the TLS handshake once
// the TCP connection is up and verifies the peer the way every TLS connection of the
// program does (platform/core/TlsClient.h); a failed handshake is a failed connect.
#pragma once

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "common/ShareSection.h"
#include "common/XString.h"
#include "net/extended/PacketFrame.h"
#include "platform/core/TlsClient.h"

using IoService = boost::asio::io_context;

// The send queue: packets in order, and whether a write is in flight.
class CSendTaskManager {
 public:
  void Push(std::shared_ptr<CDbArchive> packet);
  void PushFront(std::shared_ptr<CDbArchive> packet);
  void Clear();
  // Takes the front packet for writing when none is in flight; null otherwise.
  std::shared_ptr<CDbArchive> BeginSend();
  // The written front packet leaves; the next one to write, or null (the flag then clears).
  std::shared_ptr<CDbArchive> OnSent();
  size_t Size();

 private:
  CShareSection m_lock;
  std::deque<std::shared_ptr<CDbArchive>> m_packets;
  bool m_sending = false;
};

// One connection's socket, and its TLS layer when the connection speaks TLS.
struct CTcpTransport {
  explicit CTcpTransport(IoService& io) : socket(io) {}
  boost::asio::ip::tcp::socket socket;
  std::unique_ptr<boost::asio::ssl::context> context;
  std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>> tls;  // goes before the socket
};

class CEasyTcpClient_General : public std::enable_shared_from_this<CEasyTcpClient_General> {
 public:
  virtual ~CEasyTcpClient_General();

  // The TLS setting of the next connections; an empty host speaks plain TCP.
  void SetTls(const SocketTlsClient& tls);

  // (Re)connects to the numeric IPv4 address on the port: the previous connection is
  // stopped, the queue emptied, and a new I/O thread runs the connect.
  void Connect(const CXStringT& address, uint16_t port);
  void Close();
  // Close, then the I/O service stops; its thread ends by itself.
  void Stop();
  // Queues one complete packet. Without a connection under way the packet is dropped;
  // while connecting it waits in the queue until the connection is up.
  void Send(std::shared_ptr<CDbArchive> packet);
  bool IsConnected() const;

 protected:
  CEasyTcpClient_General();

  // Called on the I/O thread, in this order of slots.
  virtual void OnConnect(bool connected) = 0;
  virtual void OnRead(std::shared_ptr<CDbArchive> data, int state, std::shared_ptr<CDbArchive> header) = 0;
  virtual void OnClose() {}
  virtual void OnError(const boost::system::error_code&) {}

  // Puts a packet ahead of those waiting (the login record of a new connection).
  void SendFirst(std::shared_ptr<CDbArchive> packet);
  // Reads exactly `count` bytes, then OnRead with the state and the header archive.
  void ReadPacket(uint32_t count, int state, std::shared_ptr<CDbArchive> header);
  std::shared_ptr<IoService> GetIoService() const;

 private:
  void OnConnectDone(const boost::system::error_code& error);
  // The TCP connection is up: the TLS handshake when one is asked for, then the connection
  // is in use.
  void OnTcpConnected(std::shared_ptr<CTcpTransport> transport);
  void OnReady(const boost::system::error_code& error);
  void TrySend();
  void Write(std::shared_ptr<CDbArchive> packet);
  // Whether the transport is the connection in use (not closed, not replaced).
  bool IsCurrent(const std::shared_ptr<CTcpTransport>& transport) const;
  // The transport and its strand while a connection is under way; false once closed.
  bool Channel(std::shared_ptr<CTcpTransport>& transport, std::shared_ptr<IoService::strand>& strand) const;
  void OnWritten(const boost::system::error_code& error);
  // Closes one transport only: a stopped connection's, which a newer one may have replaced.
  void CloseTransport(const std::shared_ptr<CTcpTransport>& transport);

  mutable std::recursive_mutex m_lock;  // the members below and every use of the socket
  std::shared_ptr<IoService> m_io;
  std::shared_ptr<IoService::strand> m_strand;
  std::shared_ptr<CTcpTransport> m_socket;
  SocketTlsClient m_tls;
  bool m_connected = false;
  bool m_closing = false;
  std::shared_ptr<CSendTaskManager> m_sendQueue;
  std::shared_ptr<boost::thread> m_thread;
};

// Timers by id on the I/O service: each repeats its period until OnTimer answers false or
// the timers are killed.
class CAsioEventTimer {
 public:
  virtual ~CAsioEventTimer();
  void SetIoService(std::shared_ptr<IoService> io);
  // Arms timer 1 with the heartbeat period.
  void StartTimer();
  void KillAllTimers();
  void SetTimerPeriod(std::chrono::milliseconds period) { m_period = period; }

 protected:
  // True keeps the timer repeating.
  virtual bool OnTimer(int id);
  // The object that keeps this one alive while a wait is pending.
  virtual std::shared_ptr<CAsioEventTimer> TimerOwner() = 0;

 private:
  struct Entry {
    std::chrono::milliseconds period{0};
    std::shared_ptr<boost::asio::deadline_timer> timer;
  };
  void Arm(int id, std::chrono::milliseconds period);
  void OnExpired(int id, std::shared_ptr<boost::asio::deadline_timer> timer, const boost::system::error_code& error);

  std::shared_ptr<IoService> m_io;
  CShareSection m_lock;
  std::map<int, Entry> m_timers;
  std::chrono::milliseconds m_period{300'000};
};

// The reader states.
inline constexpr int kReadHeaderState = 199;
inline constexpr int kReadBodyState = 299;

class CEasyTcpClient : public CEasyTcpClient_General, public CAsioEventTimer {
 public:
  // A handler gets the header, the verified body (both null for a header-only packet) and
  // an error pointer, always null.
  using Handler =
      std::function<void(const tag_PACKET_HEAD_STRUCT* head, CDbArchive* body, const boost::system::error_code* error)>;
  void RegisterHandler(int32_t msgId, Handler handler);

 protected:
  void OnConnect(bool connected) override;
  void OnRead(std::shared_ptr<CDbArchive> data, int state, std::shared_ptr<CDbArchive> header) override;
  void OnClose() override;
  void OnError(const boost::system::error_code& error) override;
  std::shared_ptr<CAsioEventTimer> TimerOwner() override;

  virtual void OnConnected(bool connected) = 0;
  virtual void OnDisconnected(const boost::system::error_code& error) = 0;
  // A whole packet of a handled id whose body failed its CRC or its unpacking: the packet
  // is dropped, but it was the answer to a request all the same.
  virtual void OnBodyDropped(const tag_PACKET_HEAD_STRUCT&) {}

  void ReadHeader();

 private:
  void FramingError();

  std::map<int32_t, Handler> m_handlers;  // filled before the first connect, then read only
};

// Joins every I/O thread that a Connect started. Call at shut-down, after the last client
// was stopped and no window that a reply handler sends to can be waiting on the caller; a
// thread still running after two seconds has its service stopped.
void JoinRetiredIoThreads();

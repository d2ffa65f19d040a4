// CVarnholtServer: a stand-in for the extended-data server. A real TCP server on
// 127.0.0.1 that speaks the extended-data protocol (26-byte packet headers, LZMA-packed
// bodies, CRC-32, GBK JSON): it checks the login record (the token sealed with the login
// key, the marker) and answers 10010 or 10020, takes heartbeats, and answers every request
// with the figures of CVarnholtData, which come from the process's simulated market.
//
// Fault switches make it misbehave on purpose for the client's tests: damaged headers and
// bodies, lengths out of range, broken or hostile JSON, writes split into pieces or run
// together, a connection cut in the middle of a packet, and silence.
//
// Against a hostile neighbour: only connections from a process of this program's user are
// served (LoopbackListen.h), at most MaxConnections at a time; a request larger than
// MaxRequestBytes ends its connection; nothing but the login is answered before a login is
// accepted; a connection that has not logged in within LoginWithinMs, or has sent nothing
// whole for IdleMs since, is closed. What it keeps of its traffic is the latest 1024 of each
// kind.
//
// It speaks the protocol plain or, on request, inside TLS.
//
// Threading: Start and Stop on one thread; every other member from any thread. The server
// runs on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "standins/varnholt/VarnholtData.h"
#include "standins/varnholt/VarnholtReplies.h"
#include "varnholt_export.h"

namespace varnholt {

enum class VarnholtFault {
  None,
  BadMagic,           // the reply's header carries another magic
  FlippedByte,        // one body byte flipped after the CRC was taken
  UnknownId,          // the reply goes out under an id no client handles
  HeaderOnly,         // the reply is its header alone (BodyLength 0)
  TruncateThenClose,  // half of the reply, then the connection closes
  InvalidJson,        // the reply's text cut in the middle
  IntegerOutOfRange,  // stock ids and ranks past 32 bits
  LongArrays,         // fixed arrays longer than the records hold
  TinyBodyLength,     // BodyLength 2
  HugeBodyLength,     // BodyLength near 2 GiB
  NegativeBodyLength, // BodyLength -8
  TinyRawLength,      // a packed body that states 2 unpacked bytes
  HugeRawLength,      // a packed body that states near 2 GiB
  SplitWrites,        // every packet written a few bytes at a time
  CoalescedWrites,    // replies held and written two at a time, with a heartbeat between
  Silent,             // reads everything, answers nothing (the login neither)
  ExtraRows,          // a page brings 20 rows more than were asked for
  FloodReports,       // report titles: 150 long ones for the stock, 20 for a stock nobody lists
};

// A request as the server read it, with its message id.
struct tag_VARNHOLT_SEEN_REQUEST_STRUCT {
  int32_t MsgId = 0;
  tag_VARNHOLT_REQUEST_STRUCT Request;
};

struct tag_VARNHOLT_OPTIONS_STRUCT {
  uint16_t Port = 0;  // 0: an ephemeral port
  CXStringT LoginKey;
  int32_t LoginMarker = 0;
  int MaxConnections = 16;
  int32_t MaxRequestBytes = 4096;  // real requests are a few hundred bytes
  int LoginWithinMs = 30'000;
  int IdleMs = 15 * 60'000;  // the client's heartbeat comes every five minutes
  // The protocol inside TLS, with a certificate for 127.0.0.1 made at Start
  // (CertificatePem is what a client trusts).
  bool Tls = false;
};

// The id of the n-th report title that FloodReports sends for a stock: apart for the stocks
// of one test.
inline int32_t FloodedReportId(int32_t stockId, int n) { return 900000 + (stockId % 1000) * 200 + n; }

class VARNHOLT_EXPORT CVarnholtServer {
 public:
  explicit CVarnholtServer(const tag_VARNHOLT_OPTIONS_STRUCT& options);
  ~CVarnholtServer();
  CVarnholtServer(const CVarnholtServer&) = delete;
  CVarnholtServer& operator=(const CVarnholtServer&) = delete;

  // Listens on 127.0.0.1 and starts the server's thread; false when the port cannot be had.
  bool Start();
  // Closes every connection and the listener, and ends the thread.
  void Stop();
  uint16_t Port() const;
  // The server's self-made certificate (PEM) when it speaks TLS.
  std::string CertificatePem() const;

  // The fault for the next `replies` replies to requests (-1: until changed). Silent, split
  // and coalesced writes apply to every packet, login answers included.
  void SetFault(VarnholtFault fault, int replies = 1);
  // A header-only heartbeat (9000) to every connection.
  void SendHeartbeat();
  // To every logged-in connection, unasked, a report text reply (10070) for each report id:
  // `characters` letters, which pack to a few hundred bytes.
  void SendReportTexts(const std::vector<int32_t>& reportIds, size_t characters);

  // What has come in: the id of every packet in arrival order, over all connections (the
  // latest 1024).
  std::vector<int32_t> ReceivedIds() const;
  // Every request it could read, in arrival order (sort codes and pages included).
  std::vector<tag_VARNHOLT_SEEN_REQUEST_STRUCT> ReceivedRequests() const;
  // The replies to requests it has sent, by id, and whether each went packed.
  std::vector<std::pair<int32_t, bool>> SentReplies() const;
  // Connections accepted so far, and those open now.
  int Connections() const;
  int OpenConnections() const;
  int LoginsAccepted() const;
  int LoginsRefused() const;
  CXStringT LastUserName() const;

  const CVarnholtData& Data() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace varnholt

// The stand-in for the makers' account server: a TCP server on 127.0.0.1 that speaks the
// account protocol (130-byte requests; replies of a 6-byte header, type and body length,
// and the body), plain or over TLS, with the values of the simulated market.
//
// Accounts live in SimAccounts.txt in the program folder (or the file given), one line
// per account: "account iterations salt hash", the hash PBKDF2-HMAC-SHA256 of the GBK
// password, salt and hash in hex; a password is never kept in the clear. A folder without
// the file gets the demo account kDemoAccount / kDemoPassword.
//
// Per connection: a login (type 0) is answered with 0, then a marquee text (2) and a
// pop-up message (3), or with 1 (code and reason); a password change (16) with 4 or 5;
// after a login the data requests 33, 36, 38, 39, 256 and 0xA010 with their replies
// (AccountData.h). Requests before a login, for unknown stocks and of other types are
// read and left unanswered.
//
// Faults, for the client's tests, can be switched at any time and apply to the replies
// written from then on.
//
// Against a hostile neighbour: only connections from a process of this program's user are
// served (LoopbackListen.h), at most maxConnections at a time, each closed (and its
// descriptor freed) as soon as it ends; nothing but a login is answered before a login
// succeeds, and a connection that has not logged in within loginWithinMs goes; a request
// once begun must be whole within loginWithinMs; a failed login is answered only after
// failedLoginDelayMs, so that guessing passwords is slow. The requests kept for inspection
// are the latest 1024. Short of descriptors, the acceptor waits a moment and accepts again.
//
// Threading: Start and Stop on one thread; the server runs an accepting thread and one
// thread per connection; SetFaults and the inspection calls from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accountsim_export.h"

namespace simmarket {
class CSimMarket;
}

namespace accountsim {

inline constexpr int32_t kDemoAccount = 800001;
inline constexpr char kDemoPassword[] = "vantora";
inline constexpr char kAccountsFileName[] = "SimAccounts.txt";

struct AccountFaults {
  bool coalesce = false;          // each reply waits and goes out in one write with the next
  int splitBytes = 0;             // > 0: replies go out in pieces of this size, a moment apart
  int piecePauseMs = 2;           // the moment between two pieces
  bool truncateThenClose = false;  // a data reply stops halfway through its body; the connection closes
  bool hugeLength = false;        // data replies announce 0x7FFFFFFF bytes
  bool negativeLength = false;    // each data reply is preceded by a header of length -4
  int32_t extraCount = 0;         // added to the entry counts of types 33 and 0xA010
  bool unterminatedTexts = false;  // texts fill their fields without a zero
  bool wrongReply = false;        // each reply is preceded by one of type 7 with 20 bytes
  bool silent = false;            // requests are read and nothing is answered
  bool stallMidReply = false;     // a reply stops halfway, the connection open and silent after it
  int acceptDelayMs = 0;          // each connection is accepted this late
};

struct AccountServerOptions {
  uint16_t port = 0;  // 0: any free port
  bool tls = false;
  std::string accountsFile;  // empty: the program folder's SimAccounts.txt
  int maxConnections = 8;
  int loginWithinMs = 30'000;
  int failedLoginDelayMs = 1000;
};

class ACCOUNTSIM_EXPORT CAccountServer {
 public:
  explicit CAccountServer(simmarket::CSimMarket& market);
  ~CAccountServer();
  CAccountServer(const CAccountServer&) = delete;
  CAccountServer& operator=(const CAccountServer&) = delete;

  // Binds 127.0.0.1 and starts accepting; false when the port, the accounts file or the
  // TLS certificate cannot be had. A running server is stopped first.
  bool Start(const AccountServerOptions& options);
  // Closes every connection and joins the threads.
  void Stop();
  bool IsRunning() const;
  uint16_t Port() const;
  // The server's self-made certificate (PEM) when it speaks TLS: what a client trusts.
  std::string CertificatePem() const;

  void SetFaults(const AccountFaults& faults);

  // The latest requests received, passwords blanked; how many logins succeeded; how many
  // connections are being served now.
  std::vector<std::array<uint8_t, 130>> Requests() const;
  int SuccessfulLogins() const;
  int OpenConnections() const;
  // How often accepting waited for a free descriptor (it accepts again after the wait).
  int AcceptPauses() const;

  // Whether the accounts file holds the account with that password (GBK bytes).
  bool CheckPassword(int32_t account, const std::string& password) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace accountsim

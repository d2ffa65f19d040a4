// The account server's packets: the 130-byte requests (data requests, the login and the
// password change), the 6-byte reply header, and the bodies of the login and message
// replies (types 0 to 5). Texts on the wire are GBK, zero-terminated inside their fields;
// every text read from a reply is bounded by its field and by the body.
//
// Threading: none; pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/XString.h"

inline constexpr size_t kKWLRequestSize = 130;
inline constexpr size_t kKWLReplyHeaderSize = 6;
// The longest reply body taken: the largest reply, 1,200 days of money-flow history, is
// about 62 KiB. A longer announced length cannot be a reply.
inline constexpr int32_t kKWLMaxReplyLength = 64 * 1024;
// The longest password, in GBK bytes after trimming.
inline constexpr size_t kKWLMaxPasswordBytes = 30;

using KWLRequest = std::array<uint8_t, kKWLRequestSize>;

enum KWL_REQUEST_TYPE : uint16_t {
  KWL_REQUEST_LOGIN = 0,
  KWL_REQUEST_CHANGE_PASSWORD = 16,
  KWL_REQUEST_ZJLX_HISTORY = 33,
  KWL_REQUEST_ZJLX_REALTIME = 36,
  KWL_REQUEST_ZLKPD = 38,
  KWL_REQUEST_GGYB = 39,
  KWL_REQUEST_HUMAN_TOP10 = 256,
  KWL_REQUEST_LGXG = 0xA010,
  KWL_REQUEST_YJDQ = 0xA021,
};

enum KWL_REPLY_TYPE : uint16_t {
  KWL_REPLY_LOGIN_OK = 0,
  KWL_REPLY_LOGIN_FAILED = 1,
  KWL_REPLY_MARQUEE = 2,
  KWL_REPLY_POPUP = 3,
  KWL_REPLY_PASSWORD_CHANGED = 4,
  KWL_REPLY_PASSWORD_CHANGE_FAILED = 5,
  KWL_REPLY_ZJLX_HISTORY = 33,
  KWL_REPLY_ZJLX_REALTIME = 36,
  KWL_REPLY_ZLKPD = 38,
  KWL_REPLY_GGYB = 39,
  KWL_REPLY_HUMAN_TOP10 = 256,
  KWL_REPLY_LGXG = 0xA010,
};

// Trims the space character (only it) at both ends.
CXStringT KWLTrim(const CXStringT& text);

// A data request: the type and the code (at most 11 bytes, zero-terminated), zeros.
KWLRequest MakeKWLDataRequest(uint16_t type, std::string_view code);

// Why a login or password-change request was not built.
enum class KWLRequestError {
  None,
  PasswordTooLong,  // more than kKWLMaxPasswordBytes after trimming
  AccountTooLarge,  // the account's number lies outside the int32 range
};

// The account number of an account text: trimmed, an optional sign, then the digits up
// to the first other character (0 without digits). AccountTooLarge when the number does
// not fit an int32.
KWLRequestError ParseKWLAccount(const CXStringT& account, int32_t& number);

// The login request: the account's number, the trimmed GBK password and the two markers
// (each cut to 15 GBK bytes, never inside a character).
KWLRequestError MakeKWLLoginRequest(const CXStringT& account, const CXStringT& password, const CXStringT& softMarker,
                                    const CXStringT& versionMarker, KWLRequest& request);
KWLRequestError MakeKWLChangePasswordRequest(const CXStringT& oldPassword, const CXStringT& newPassword,
                                             KWLRequest& request);

// Wipes a request that held a password.
void WipeKWLRequest(KWLRequest& request);

struct tag_KWL_REPLY_HEADER {
  uint16_t type = 0;
  int32_t length = 0;  // 0 or less: no body
};
tag_KWL_REPLY_HEADER ReadKWLReplyHeader(const uint8_t* bytes);

// The GBK text of a field at `offset` of `size` bytes within a body: up to its first
// zero, the field's end or the body's end, whichever comes first; empty when the field
// starts past the body. Converted to UTF-16.
CXStringT KWLFieldText(const uint8_t* body, size_t bodySize, size_t offset, size_t size);

// The longest reason or message taken from the server: the texts are shown in message
// boxes and bars, which a text of any length would push off the screen.
inline constexpr size_t kKWLMaxServerText = 256;

// Login failed (1) and password change failed (5): the code at 0 and the reason from 4
// (at most kKWLMaxServerText characters); false when the body has no code.
bool DecodeKWLFailure(const uint8_t* body, size_t size, int32_t& code, CXStringT& reason);
// The three-line text a failed login (`login`) or password change shows.
CXStringT FormatKWLFailure(bool login, int32_t code, const CXStringT& reason);
// Marquee (2): the text at 32. Pop-up (3): the title in 0..31 and the text at 32. Each at
// most kKWLMaxServerText characters.
CXStringT DecodeKWLMarquee(const uint8_t* body, size_t size);
void DecodeKWLPopup(const uint8_t* body, size_t size, CXStringT& title, CXStringT& content);

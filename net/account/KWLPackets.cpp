/*
 * Lays out the account server's requests and reads the common parts of its replies. Each builder
 * starts from a zeroed 130-byte buffer and writes its number and text fields at fixed offsets, so
 * a field shorter than its room ends in zeros. The password builders trim and measure the GBK text
 * first and wipe their working strings on success and on error alike. On the reply side,
 * KWLFieldText does the bounded reading, and the failure, marquee and pop-up decoders are built on
 * it.
 */
#include "net/account/KWLPackets.h"

#include <openssl/crypto.h>

#include <cstring>
#include <limits>

#include "common/Coding.h"
#include "platform/core/Encoding.h"

namespace {

std::string ToGbk(const CXStringT& text) {
  std::string gbk;
  Utf16ToGbk(text.View(), gbk);
  return gbk;
}

// The tail goes first because `first` is an index from the front: cutting the end leaves it valid.
// "  ab " has first = 2, becomes "  ab", then "ab". A text of spaces alone gives an empty one.
std::string TrimSpaces(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
  return text;
}

// The bytes must be overwritten before clear(), which only sets the length to 0 and leaves them in
// the buffer. OPENSSL_cleanse is used because a plain memset of a dying buffer may be optimised
// away.
void Wipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

// GBK bytes cut to `limit` without splitting a two-byte character.
std::string CutGbk(const std::string& text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    // A byte from 0x81 up leads a two-byte character, unless it is the last byte and has no
    // partner. With a limit of 15, eight two-byte characters stop at 14, since 14 + 2 exceeds 15.
    const size_t width = static_cast<uint8_t>(text[end]) >= 0x81 && end + 1 < text.size() ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end);
}

// Does not check the room: the caller must have limited `bytes` to its field beforehand.
void Put(KWLRequest& request, size_t offset, const std::string& bytes) {
  std::memcpy(request.data() + offset, bytes.data(), bytes.size());
}

}  // namespace

CXStringT KWLTrim(const CXStringT& text) {
  CXStringT trimmed = text;
  trimmed.Trim();
  return trimmed;
}

// The code occupies bytes 2 to 12 at most, so byte 13 stays zero and ends it. A longer code is cut
// without notice.
KWLRequest MakeKWLDataRequest(uint16_t type, std::string_view code) {
  KWLRequest request{};
  EncodeFixed16(request.data(), type);
  std::memcpy(request.data() + 2, code.data(), std::min<size_t>(code.size(), 11));
  return request;
}

KWLRequestError ParseKWLAccount(const CXStringT& account, int32_t& number) {
  const CXStringT text = KWLTrim(account);
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Checked at each digit so that a long run of digits cannot overflow the int64. The bound is
    // one above the int32 maximum because the sign is applied later: 2147483648 passes here, then
    // is accepted only as -2147483648.
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return KWLRequestError::AccountTooLarge;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
    return KWLRequestError::AccountTooLarge;
  }
  number = static_cast<int32_t>(value);
  return KWLRequestError::None;
}

// Layout: type at 0, account number at 2, password from 6 (30 bytes at most, to 35), markers from
// 38 and 54 (15 bytes each, to 52 and 68). The length limits leave at least one zero after each
// text. On an error the request is returned all zeros.
KWLRequestError MakeKWLLoginRequest(const CXStringT& account, const CXStringT& password, const CXStringT& softMarker,
                                    const CXStringT& versionMarker, KWLRequest& request) {
  request.fill(0);
  std::string gbk = ToGbk(password);
  std::string trimmed = TrimSpaces(gbk);
  Wipe(gbk);
  if (trimmed.size() > kKWLMaxPasswordBytes) {
    Wipe(trimmed);
    return KWLRequestError::PasswordTooLong;
  }
  int32_t number = 0;
  if (const KWLRequestError error = ParseKWLAccount(account, number); error != KWLRequestError::None) {
    Wipe(trimmed);
    return error;
  }
  EncodeFixed16(request.data(), KWL_REQUEST_LOGIN);
  EncodeFixed32(request.data() + 2, static_cast<uint32_t>(number));
  Put(request, 6, trimmed);
  Wipe(trimmed);
  Put(request, 38, CutGbk(ToGbk(softMarker), 15));
  Put(request, 54, CutGbk(ToGbk(versionMarker), 15));
  return KWLRequestError::None;
}

KWLRequestError MakeKWLChangePasswordRequest(const CXStringT& oldPassword, const CXStringT& newPassword,
                                             KWLRequest& request) {
  request.fill(0);
  std::string oldGbk = ToGbk(oldPassword);
  std::string newGbk = ToGbk(newPassword);
  std::string oldTrimmed = TrimSpaces(oldGbk);
  std::string newTrimmed = TrimSpaces(newGbk);
  Wipe(oldGbk);
  Wipe(newGbk);
  KWLRequestError error = KWLRequestError::None;
  // Both passwords are measured before anything is written, so a refused request stays all zeros.
  // The old one lies from 2 and the new one from 34, 32 bytes apart for at most 30 bytes of text.
  // There is one exit, so both strings are wiped either way.
  if (oldTrimmed.size() > kKWLMaxPasswordBytes || newTrimmed.size() > kKWLMaxPasswordBytes) {
    error = KWLRequestError::PasswordTooLong;
  } else {
    EncodeFixed16(request.data(), KWL_REQUEST_CHANGE_PASSWORD);
    Put(request, 2, oldTrimmed);
    Put(request, 34, newTrimmed);
  }
  Wipe(oldTrimmed);
  Wipe(newTrimmed);
  return error;
}

void WipeKWLRequest(KWLRequest& request) { OPENSSL_cleanse(request.data(), request.size()); }

// Reads six bytes unchecked, so the caller must have them all. The length is signed and may come
// out negative.
tag_KWL_REPLY_HEADER ReadKWLReplyHeader(const uint8_t* bytes) {
  tag_KWL_REPLY_HEADER header;
  header.type = DecodeFixed16(bytes);
  header.length = static_cast<int32_t>(DecodeFixed32(bytes + 2));
  return header;
}

CXStringT KWLFieldText(const uint8_t* body, size_t bodySize, size_t offset, size_t size) {
  if (body == nullptr || offset >= bodySize) return CXStringT();
  // Cannot wrap, as the offset was just found to be below bodySize. It also lets callers ask for
  // "the rest" with a generous size: 100 bytes asked at offset 32 of a 100-byte body become 68.
  size = std::min(size, bodySize - offset);
  const uint8_t* field = body + offset;
  const void* zero = std::memchr(field, 0, size);
  const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field) : size;
  std::u16string wide;
  GbkToUtf16(std::string_view(reinterpret_cast<const char*>(field), length), wide);
  return CXStringT(std::u16string_view(wide));
}

namespace {

// A server's text cut to kKWLMaxServerText characters, never inside a surrogate pair.
CXStringT ServerText(CXStringT text) {
  if (text.size() <= kKWLMaxServerText) return text;
  size_t keep = kKWLMaxServerText;
  // A high surrogate as the last kept unit would lose its other half to the cut, so it is dropped
  // too and 255 units remain.
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
  return text;
}

}  // namespace

bool DecodeKWLFailure(const uint8_t* body, size_t size, int32_t& code, CXStringT& reason) {
  // Exactly four bytes is a valid failure: the code is read and the reason comes out empty.
  if (body == nullptr || size < 4) return false;
  code = static_cast<int32_t>(DecodeFixed32(body));
  reason = ServerText(KWLFieldText(body, size, 4, size - 4));
  return true;
}

CXStringT FormatKWLFailure(bool login, int32_t code, const CXStringT& reason) {
  CXStringT text;
  text.Format(login ? u"登录失败：\r\n错误代码 %d \r\n错误原因:%s" : u"修改密码失败：\r\n错误代码 %d \r\n错误原因:%s", code,
              reason.c_str());
  return text;
}

CXStringT DecodeKWLMarquee(const uint8_t* body, size_t size) { return ServerText(KWLFieldText(body, size, 32, size)); }

void DecodeKWLPopup(const uint8_t* body, size_t size, CXStringT& title, CXStringT& content) {
  title = KWLFieldText(body, size, 0, 32);
  content = ServerText(KWLFieldText(body, size, 32, size));
}

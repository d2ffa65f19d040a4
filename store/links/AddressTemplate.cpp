/*
 * Percent-encodes a value and puts it in place of each "%s" of a web-address template, copying the
 * rest of the template unchanged.
 */
#include "store/links/AddressTemplate.h"

#include <string>

CXStringT PercentEncode(const CXStringT& value) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const std::string bytes = Utf16ToUtf8(value.View());
  CXStringT encoded;
  encoded.reserve(bytes.size());
  for (const char c : bytes) {
    // Plain char may be signed; a byte such as 0xE8 would then be negative and index outside kHex.
    // "股" has the bytes E8 82 A1 and becomes "%E8%82%A1".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      encoded.push_back(static_cast<char16_t>(byte));
    } else {
      encoded.push_back(u'%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0x0F]);
    }
  }
  return encoded;
}

CXStringT FillAddressTemplate(const CXStringT& addressTemplate, const CXStringT& value) {
  const CXStringT encoded = PercentEncode(value);
  CXStringT result;
  size_t from = 0;
  for (size_t at = addressTemplate.find(u"%s"); at != CXStringT::npos; at = addressTemplate.find(u"%s", from)) {
    result.append(addressTemplate, from, at - from);
    result += encoded;
    // Skips the two characters of the marker; the search goes on in the template, so inserted text
    // is not searched.
    from = at + 2;
  }
  result.append(addressTemplate, from, CXStringT::npos);
  return result;
}

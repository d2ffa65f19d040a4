// An encrypted formula text comes from formula files and imports, which can be anyone's.
// The input is three bytes (key length, block size and mode choices), then the text as
// UTF-16LE units. Decrypting must fail cleanly or give exactly the counted characters, and
// what it gives must seal and open again to the same characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/cipher/Rijndael.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 16)) return 0;
  static const int kLengths[4] = {16, 24, 32, 20};  // 20: refused
  const int keyLength = kLengths[data[0] & 3];
  const int blockSize = kLengths[data[1] & 3];
  const int mode = static_cast<int8_t>(data[2]);  // any value; 1 and 2 chain
  CXStringT text;
  for (size_t i = 3; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  CXStringT plain = u"kept";
  if (!CRijndael::DecryptText(u"pw", text, plain, keyLength, blockSize, mode)) {
    if (plain != u"kept" && !plain.empty()) std::abort();  // unchanged, or emptied for a count of 0
    return 0;
  }
  if (keyLength == 20 || blockSize == 20 || plain.empty()) std::abort();
  CXStringT sealed;
  if (!CRijndael::EncryptText(u"pw", plain, sealed, keyLength, blockSize, mode)) std::abort();
  CXStringT again;
  if (!CRijndael::DecryptText(u"pw", sealed, again, keyLength, blockSize, mode) || again != plain) std::abort();
  return 0;
}

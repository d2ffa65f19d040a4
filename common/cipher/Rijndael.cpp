/*
 * Seals wide texts as hexadecimal cipher bytes plus a character count, opens them again, and
 * computes MD5 digests. The text functions turn the password into key bytes, build a starting
 * chain and run a local cipher object through SetKey and then the data methods, with the hex
 * helpers converting at the edge. SetKey must have succeeded before blocks can be processed. In
 * the chained modes the running chain carries over from call to call until RestartChain or SetKey
 * puts the starting one back. The cipher reports errors by exception, which the text functions
 * turn into false.
 */
#include "common/cipher/Rijndael.h"

#include <mcrypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

MCRYPT Module(void* p) { return static_cast<MCRYPT>(p); }

bool ValidLength(int length) { return length == 16 || length == 24 || length == 32; }

// The chaining bytes of the formula texts: block-size ÷ 2 copies of one character.
std::vector<uint8_t> TextChain(int blockSize) {
  // Stored low byte first, like the text itself. The caller checks blockSize beforehand, because a
  // negative value would become a huge size in the cast below.
  const char16_t kChainChar = u'V';
  std::vector<uint8_t> chain(static_cast<size_t>(blockSize));
  for (size_t i = 0; i + 1 < chain.size(); i += 2) {
    chain[i] = static_cast<uint8_t>(kChainChar & 0xFF);
    chain[i + 1] = static_cast<uint8_t>(kChainChar >> 8);
  }
  return chain;
}

// The key: the password's UTF-16LE bytes, at least 8 characters with NULs, cut or padded
// with zeros to the key length.
std::vector<uint8_t> TextKey(const CXStringT& password, int keyLength) {
  // Checked before the cast to size_t, so a length of -1 throws here instead of asking for a huge
  // vector.
  if (!ValidLength(keyLength)) throw std::runtime_error("Incorrect key length");
  std::vector<uint8_t> key(static_cast<size_t>(keyLength), 0);
  // Each character fills two key bytes, so a 16-byte key takes the first 8 characters and a
  // 32-byte key the first 16. Characters past that have no effect, and bytes not reached stay
  // zero.
  for (size_t i = 0; i < password.size() && 2 * i + 1 < key.size(); ++i) {
    key[2 * i] = static_cast<uint8_t>(password[i] & 0xFF);
    key[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
  }
  return key;
}

// OPENSSL_cleanse is used because a plain memset of a buffer about to be freed may be optimised
// away.
void Wipe(std::vector<uint8_t>& bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }
void Wipe(CXStringT& text) { OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t)); }

// The count after "#", read as the C runtime's atoi reads it.
long long ReadCount(const char16_t* p) {
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  long long value = 0;
  while (*p >= u'0' && *p <= u'9') {
    // Digits past this bound are skipped rather than added, so a very long number cannot overflow.
    // The value stays below ten times 2^40 plus 10. Text without digits gives 0.
    if (value < (1LL << 40)) value = value * 10 + (*p - u'0');
    ++p;
  }
  return negative ? -value : value;
}

}  // namespace

CRijndael::CRijndael() = default;

CRijndael::~CRijndael() {
  FreeModule();
  OPENSSL_cleanse(m_chain0, sizeof(m_chain0));
  OPENSSL_cleanse(m_chain, sizeof(m_chain));
}

void CRijndael::FreeModule() {
  // SetKey calls this before a first key exists, and the destructor may run without one. Clearing
  // the pointer at the end keeps a module from being closed twice.
  if (m_module == nullptr) return;
  // Deinit wipes and frees the key schedule before the module goes.
  mcrypt_generic_deinit(Module(m_module));
  mcrypt_module_close(Module(m_module));
  m_module = nullptr;
}

void CRijndael::SetKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockSize) {
  // All arguments are checked before any member changes, so a refused call leaves the earlier key
  // and chain working. A failure after these checks leaves the object without a key, and
  // CheckReady then throws.
  if (key == nullptr) throw std::runtime_error("Empty key");
  if (!ValidLength(keyLength)) throw std::runtime_error("Incorrect key length");
  if (!ValidLength(blockSize)) throw std::runtime_error("Incorrect block length");
  m_bKeyInit = false;
  FreeModule();
  char algorithm[] = "rijndael-128";
  // Offset 9 is just past "rijndael-", so the three digits are replaced in place. They name the
  // block size in bits, not the key size: 32-byte blocks select "rijndael-256" even with a 16-byte
  // key.
  std::memcpy(algorithm + 9, blockSize == 16 ? "128" : blockSize == 24 ? "192" : "256", 3);
  char mode[] = "ecb";
  MCRYPT module = mcrypt_module_open(algorithm, nullptr, mode, nullptr);
  if (module == MCRYPT_FAILED) throw std::runtime_error("Object not Initialized");
  // libmcrypt copies the key and never writes through the pointer; ECB takes no vector.
  if (mcrypt_enc_get_block_size(module) != blockSize ||
      mcrypt_generic_init(module, const_cast<uint8_t*>(key), keyLength, nullptr) < 0) {
    // The module is not yet stored in m_module, so FreeModule would not find it and it has to be
    // closed here.
    mcrypt_module_close(module);
    throw std::runtime_error("Object not Initialized");
  }
  m_module = module;
  m_keyLength = keyLength;
  m_blockSize = blockSize;
  // Cleared in full first, so a null chain means a starting chain of zeros, and a 16-byte chain
  // leaves no bytes of an earlier 32-byte one behind.
  std::memset(m_chain0, 0, sizeof(m_chain0));
  if (chain != nullptr) std::memcpy(m_chain0, chain, static_cast<size_t>(blockSize));
  std::memcpy(m_chain, m_chain0, sizeof(m_chain));
  m_bKeyInit = true;
}

void CRijndael::RestartChain() { std::memcpy(m_chain, m_chain0, sizeof(m_chain)); }

void CRijndael::CheckReady() const {
  if (!m_bKeyInit) throw std::runtime_error("Object not Initialized");
}

void CRijndael::EncryptOneBlock(const uint8_t* in, uint8_t* out) {
  CheckReady();
  // libmcrypt works in place, so the input is first copied to the output and transformed there.
  // memmove allows the two buffers to overlap.
  if (out != in) std::memmove(out, in, static_cast<size_t>(m_blockSize));
  if (mcrypt_generic(Module(m_module), out, m_blockSize) != 0) throw std::runtime_error("Object not Initialized");
}

void CRijndael::DecryptOneBlock(const uint8_t* in, uint8_t* out) {
  CheckReady();
  if (out != in) std::memmove(out, in, static_cast<size_t>(m_blockSize));
  if (mdecrypt_generic(Module(m_module), out, m_blockSize) != 0) throw std::runtime_error("Object not Initialized");
}

void CRijndael::XorBlock(uint8_t* target, const uint8_t* other) {
  CheckReady();
  for (int i = 0; i < m_blockSize; ++i) target[i] ^= other[i];
}

void CRijndael::EncryptData(const uint8_t* in, uint8_t* out, size_t n, int mode) {
  CheckReady();
  const size_t b = static_cast<size_t>(m_blockSize);
  // Checked before the loop, so a refused length writes no output and leaves the chain alone. With
  // 32-byte blocks, 48 bytes are refused; with 24-byte blocks they are two blocks.
  if (n == 0 || n % b != 0) throw std::runtime_error("Data not multiple of Block Size");
  uint8_t block[kMaxBlock];
  for (size_t at = 0; at < n; at += b) {
    if (mode == CBC) {
      // CBC mixes the plain block into the chain and encrypts the result, which is both the output
      // and the next chain.
      XorBlock(m_chain, in + at);
      EncryptOneBlock(m_chain, out + at);
      std::memcpy(m_chain, out + at, b);
    } else if (mode == CFB) {
      // CFB encrypts the chain to get a key stream and XORs the plain block with it. The cipher
      // block just written becomes the next chain.
      EncryptOneBlock(m_chain, block);
      for (size_t i = 0; i < b; ++i) out[at + i] = block[i] ^ in[at + i];
      std::memcpy(m_chain, out + at, b);
    } else {
      // Any mode value other than CBC and CFB ends up here as ECB, with the chain unused.
      EncryptOneBlock(in + at, out + at);
    }
  }
  OPENSSL_cleanse(block, sizeof(block));
}

void CRijndael::DecryptData(const uint8_t* in, uint8_t* out, size_t n, int mode) {
  CheckReady();
  const size_t b = static_cast<size_t>(m_blockSize);
  if (n == 0 || n % b != 0) throw std::runtime_error("Data not multiple of Block Size");
  uint8_t block[kMaxBlock];
  for (size_t at = 0; at < n; at += b) {
    if (mode == CBC) {
      // Decrypted into a local block because the cipher bytes at in are still needed as the next
      // chain. They must be saved before out is written, since both may be the same buffer.
      DecryptOneBlock(in + at, block);
      XorBlock(block, m_chain);
      std::memcpy(m_chain, in + at, b);
      std::memcpy(out + at, block, b);
    } else if (mode == CFB) {
      // CFB decrypts with the block encryption: the same key stream XORed a second time gives back
      // the plain block.
      EncryptOneBlock(m_chain, block);
      std::memcpy(m_chain, in + at, b);  // before out is written: in and out may be one buffer
      for (size_t i = 0; i < b; ++i) out[at + i] = block[i] ^ m_chain[i];
    } else {
      DecryptOneBlock(in + at, out + at);
    }
  }
  OPENSSL_cleanse(block, sizeof(block));
}

bool CRijndael::EncryptText(CXStringT password, const CXStringT& plain, CXStringT& out, int keyLength, int blockSize,
                            int mode) {
  std::vector<uint8_t> key;
  std::vector<uint8_t> data;
  bool ok = false;
  try {
    key = TextKey(password, keyLength);
    if (!ValidLength(blockSize)) throw std::runtime_error("Incorrect block length");
    const size_t n = plain.size();
    const size_t unit = static_cast<size_t>(blockSize);
    // Rounded up to whole blocks: 13 characters are 26 bytes, which 24-byte blocks raise to 48,
    // giving 96 hexadecimal digits and "#13". An empty text stays at 0 bytes, which EncryptData
    // refuses.
    size_t bytes = 2 * n;
    if (bytes % unit != 0) bytes += unit - bytes % unit;  // NUL characters, no length field
    data.assign(bytes, 0);
    for (size_t i = 0; i < n; ++i) {
      data[2 * i] = static_cast<uint8_t>(plain[i] & 0xFF);
      data[2 * i + 1] = static_cast<uint8_t>(plain[i] >> 8);
    }
    const std::vector<uint8_t> chain = TextChain(blockSize);
    CRijndael cipher;
    cipher.SetKey(key.data(), chain.data(), keyLength, blockSize);
    cipher.RestartChain();
    std::vector<uint8_t> sealed(bytes);
    cipher.EncryptData(data.data(), sealed.data(), bytes, mode);
    CXStringT hex;
    BytesToHex(sealed.data(), sealed.size(), hex);
    CXStringT text;
    text.Format(u"%s#%d", hex.c_str(), static_cast<int>(n));
    // Assigned after the last step that can fail, so a caller's text survives a failed call.
    out = text;
    ok = true;
  } catch (const std::exception&) {
    ok = false;
  }
  // The password came by value, so this clears the function's own copy and not the caller's
  // string. It runs on success and failure alike.
  Wipe(password);
  Wipe(key);
  Wipe(data);
  return ok;
}

bool CRijndael::DecryptText(CXStringT password, const CXStringT& encrypted, CXStringT& out, int keyLength,
                            int blockSize, int mode) {
  std::vector<uint8_t> key;
  std::vector<uint8_t> plain;
  CXStringT text;
  bool ok = false;
  try {
    const size_t h = encrypted.rfind(u'#');
    if (h == CXStringT::npos) throw std::runtime_error("no count");
    const long long count = ReadCount(encrypted.c_str() + h + 1);
    // Each character needs four digits, so a count at or above the number of digits cannot be
    // right. This also bounds the sizes computed below.
    if (count < 0 || static_cast<unsigned long long>(count) >= h) throw std::runtime_error("bad count");
    // Four digits make one UTF-16 unit, so a trailing partial group is dropped: 67 digits still
    // give 32 bytes.
    std::vector<uint8_t> decoded(2 * (h / 4));
    HexToBytes(encrypted.substr(0, h), decoded.data(), decoded.size());
    // The block size is checked again by SetKey; here it keeps the rounding below sound.
    if (!ValidLength(blockSize)) throw std::runtime_error("Incorrect block length");
    const size_t unit = static_cast<size_t>(blockSize);
    // Only the blocks that the count needs are decrypted. A count of 6 with 32-byte blocks takes
    // 12 bytes, rounded up to 32, and any further cipher bytes are ignored.
    size_t r = 2 * static_cast<size_t>(count);
    if (r % unit != 0) r += unit - r % unit;
    if (r > decoded.size()) throw std::runtime_error("short");
    key = TextKey(password, keyLength);
    const std::vector<uint8_t> chain = TextChain(blockSize);
    CRijndael cipher;
    cipher.SetKey(key.data(), chain.data(), keyLength, blockSize);
    if (r == 0) {
      out.clear();  // sized to no characters before the cipher refuses the empty length
      throw std::runtime_error("Data not multiple of Block Size");
    }
    cipher.RestartChain();
    plain.assign(r, 0);
    cipher.DecryptData(decoded.data(), plain.data(), r, mode);
    // Sized by the count, which cuts off the NUL padding of the last block.
    text.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(plain[2 * i] | (plain[2 * i + 1] << 8));
    }
    out = text;
    ok = true;
  } catch (const std::exception&) {
    ok = false;
  }
  Wipe(password);
  Wipe(key);
  Wipe(plain);
  Wipe(text);
  return ok;
}

void BytesToHex(const uint8_t* bytes, size_t count, CXStringT& text) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
}

void HexToBytes(const CXStringT& text, uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const size_t at = 2 * i + k;
      // Positions past the end read as NUL, which ends the byte, so a short text fills the
      // remaining bytes with zero.
      const char16_t c = at < text.size() ? text[at] : u'\0';
      if (c >= u'0' && c <= u'9') {
        value = (value << 4) + (c - u'0');
      } else if (c >= u'A' && c <= u'F') {
        value = (value << 4) + (c - u'A' + 10);
      } else {
        // Leaves only the inner loop; the next byte starts at its own pair again.
        break;
      }
    }
    bytes[i] = static_cast<uint8_t>(value);
  }
}

CMd5::CMd5() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  m_context = ctx;
}

CMd5::~CMd5() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

void CMd5::Update(const void* data, size_t count) {
  if (m_context != nullptr && count > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, count);
  // Drops the stored digest, so the next read computes it again from the longer data.
  m_finished = false;
}

CXStringT CMd5::GetHexDigest() {
  // Repeated reads without an Update in between return the stored digest.
  if (!m_finished && m_context != nullptr) {
    // Finish a copy, so that more data can still be added.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned length = 0;
    if (copy != nullptr && EVP_MD_CTX_copy_ex(copy, static_cast<EVP_MD_CTX*>(m_context)) == 1) {
      EVP_DigestFinal_ex(copy, m_digest, &length);
    }
    EVP_MD_CTX_free(copy);
    m_finished = true;
  }
  static const char16_t kDigits[] = u"0123456789abcdef";
  CXStringT text;
  for (uint8_t byte : m_digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

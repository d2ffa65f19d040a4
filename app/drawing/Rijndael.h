// The formula-text cipher and the password digest. The block cipher is AES from OpenSSL's
// libcrypto with the key of 16, 24 or 32 bytes; the modes (ECB, CBC, CFB with whole-block
// feedback) and the text form of an encrypted formula are ours.
//
// Block size: libcrypto has no Rijndael with 24- or 32-byte blocks, so the cipher always
// works on 16-byte AES blocks. The block size given to SetKey still decides what the
// callers see: the lengths that are accepted, the padding of a text and the chaining bytes
// used, so an encrypted text keeps its length and its form "HEX#n".
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/XString.h"

class CRijndael {
 public:
  enum { ECB = 0, CBC = 1, CFB = 2 };
  static constexpr int kAesBlock = 16;

  CRijndael();
  ~CRijndael();
  CRijndael(const CRijndael&) = delete;
  CRijndael& operator=(const CRijndael&) = delete;

  // Raises std::exception subclasses with "Empty key", "Incorrect key length",
  // "Incorrect block length".
  void SetKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockSize);
  void RestartChain();
  // n must be a positive multiple of the block size (and of the AES block).
  void EncryptData(const uint8_t* in, uint8_t* out, size_t n, int mode);
  void DecryptData(const uint8_t* in, uint8_t* out, size_t n, int mode);
  // One AES block of 16 bytes.
  void EncryptOneBlock(const uint8_t* in, uint8_t* out);
  void DecryptOneBlock(const uint8_t* in, uint8_t* out);
  void XorBlock(uint8_t* target, const uint8_t* other);

  // "HEX#n": the hexadecimal cipher bytes of the text padded with NULs, then the text's
  // length in characters. False on any error, with `out` unchanged.
  static bool EncryptText(CXStringT password, const CXStringT& plain, CXStringT& out, int keyLength, int blockSize,
                          int mode);
  static bool DecryptText(CXStringT password, const CXStringT& encrypted, CXStringT& out, int keyLength,
                          int blockSize, int mode);

 private:
  void CheckReady() const;
  void FreeContexts();

  bool m_bKeyInit = false;
  int m_keyLength = 0;
  int m_blockSize = 0;
  uint8_t m_chain0[32] = {};
  uint8_t m_chain[32] = {};
  void* m_encrypt = nullptr;  // EVP_CIPHER_CTX
  void* m_decrypt = nullptr;
};

// Upper-case hexadecimal, two characters a byte, appended to `text`.
void BytesToHex(const uint8_t* bytes, size_t count, CXStringT& text);
// Fills `count` bytes from pairs of characters; a character that is not 0-9 or A-F ends
// its byte with the value reached so far.
void HexToBytes(const CXStringT& text, uint8_t* bytes, size_t count);

// MD5 (RFC 1321) of everything added so far, as 32 lower-case hexadecimal characters.
// Adding more after reading the digest goes on from the same running state.
class CMd5 {
 public:
  CMd5();
  ~CMd5();
  CMd5(const CMd5&) = delete;
  CMd5& operator=(const CMd5&) = delete;

  void Update(const void* data, size_t count);
  CXStringT GetHexDigest();

 private:
  void* m_context = nullptr;  // EVP_MD_CTX
  uint8_t m_digest[16] = {};
  bool m_finished = false;
};

// The formula-text cipher and the password digest.
//
// The block cipher is Rijndael as published, with blocks and keys of 16, 24 or 32 bytes
// (16-byte blocks are AES). libcrypto has only the 16-byte block, and formula texts are
// sealed with 32-byte blocks, so the single blocks come from libmcrypt's "rijndael-128",
// "-192" and "-256" (the number names the block size) in its ECB mode. The modes (ECB, CBC,
// CFB with whole-block feedback) and the text form of an encrypted formula are ours. The
// digest is MD5 from libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/XString.h"

class CRijndael {
 public:
  enum { ECB = 0, CBC = 1, CFB = 2 };
  static constexpr int kMaxBlock = 32;

  CRijndael();
  ~CRijndael();
  CRijndael(const CRijndael&) = delete;
  CRijndael& operator=(const CRijndael&) = delete;

  // Raises std::exception subclasses with "Empty key", "Incorrect key length",
  // "Incorrect block length".
  void SetKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockSize);
  void RestartChain();
  // n must be a positive multiple of the block size; in and out may be one buffer.
  void EncryptData(const uint8_t* in, uint8_t* out, size_t n, int mode);
  void DecryptData(const uint8_t* in, uint8_t* out, size_t n, int mode);
  // One block of the block size given to SetKey; in and out may be one buffer.
  void EncryptOneBlock(const uint8_t* in, uint8_t* out);
  void DecryptOneBlock(const uint8_t* in, uint8_t* out);
  // target ^= other over the block size.
  void XorBlock(uint8_t* target, const uint8_t* other);

  // "HEX#n": the hexadecimal cipher bytes of the text padded with NULs, then the text's
  // length in characters. False on any error, with `out` unchanged.
  static bool EncryptText(CXStringT password, const CXStringT& plain, CXStringT& out, int keyLength, int blockSize,
                          int mode);
  static bool DecryptText(CXStringT password, const CXStringT& encrypted, CXStringT& out, int keyLength,
                          int blockSize, int mode);

 private:
  void CheckReady() const;
  void FreeModule();

  bool m_bKeyInit = false;
  int m_keyLength = 0;
  int m_blockSize = 0;
  uint8_t m_chain0[kMaxBlock] = {};
  uint8_t m_chain[kMaxBlock] = {};
  void* m_module = nullptr;  // libmcrypt's MCRYPT, keyed, ECB on single blocks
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

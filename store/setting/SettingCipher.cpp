#include "store/setting/SettingCipher.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/Coding.h"

namespace {

void QuarterRound(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
  a += b;
  d = std::rotl(d ^ a, 16);
  c += d;
  b = std::rotl(b ^ c, 12);
  a += b;
  d = std::rotl(d ^ a, 8);
  c += d;
  b = std::rotl(b ^ c, 7);
}

void ChaCha20Block(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
                   uint32_t counter, uint8_t out[64]) {
  uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) state[4 + i] = DecodeFixed32(key.data() + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = DecodeFixed32(nonce.data() + 4 * i);

  uint32_t x[16];
  std::memcpy(x, state, sizeof(x));
  for (int round = 0; round < 10; ++round) {
    QuarterRound(x[0], x[4], x[8], x[12]);
    QuarterRound(x[1], x[5], x[9], x[13]);
    QuarterRound(x[2], x[6], x[10], x[14]);
    QuarterRound(x[3], x[7], x[11], x[15]);
    QuarterRound(x[0], x[5], x[10], x[15]);
    QuarterRound(x[1], x[6], x[11], x[12]);
    QuarterRound(x[2], x[7], x[8], x[13]);
    QuarterRound(x[3], x[4], x[9], x[14]);
  }
  for (int i = 0; i < 16; ++i) EncodeFixed32(out + 4 * i, x[i] + state[i]);
}

using U128 = unsigned __int128;
constexpr uint64_t kMask44 = (uint64_t{1} << 44) - 1;
constexpr uint64_t kMask42 = (uint64_t{1} << 42) - 1;

// Poly1305 in three limbs of 44, 44 and 42 bits (the poly1305-donna layout).
class CPoly1305 {
 public:
  explicit CPoly1305(std::span<const uint8_t, 32> key) {
    const uint64_t t0 = DecodeFixed64(key.data());
    const uint64_t t1 = DecodeFixed64(key.data() + 8);
    // r clamped as the algorithm requires.
    m_r[0] = t0 & 0xffc0fffffffULL;
    m_r[1] = ((t0 >> 44) | (t1 << 20)) & 0xfffffc0ffffULL;
    m_r[2] = (t1 >> 24) & 0x00ffffffc0fULL;
    m_pad[0] = DecodeFixed64(key.data() + 16);
    m_pad[1] = DecodeFixed64(key.data() + 24);
  }

  // Whole 16-byte blocks; a last short block is padded by the caller (Finish).
  void Blocks(const uint8_t* bytes, size_t blocks, uint64_t highBit) {
    const uint64_t r0 = m_r[0], r1 = m_r[1], r2 = m_r[2];
    const uint64_t s1 = r1 * (5 << 2), s2 = r2 * (5 << 2);
    uint64_t h0 = m_h[0], h1 = m_h[1], h2 = m_h[2];
    for (size_t i = 0; i < blocks; ++i, bytes += 16) {
      const uint64_t t0 = DecodeFixed64(bytes);
      const uint64_t t1 = DecodeFixed64(bytes + 8);
      h0 += t0 & kMask44;
      h1 += ((t0 >> 44) | (t1 << 20)) & kMask44;
      h2 += ((t1 >> 24) & kMask42) | highBit;

      U128 d0 = U128(h0) * r0 + U128(h1) * s2 + U128(h2) * s1;
      U128 d1 = U128(h0) * r1 + U128(h1) * r0 + U128(h2) * s2;
      U128 d2 = U128(h0) * r2 + U128(h1) * r1 + U128(h2) * r0;

      uint64_t carry = static_cast<uint64_t>(d0 >> 44);
      h0 = static_cast<uint64_t>(d0) & kMask44;
      d1 += carry;
      carry = static_cast<uint64_t>(d1 >> 44);
      h1 = static_cast<uint64_t>(d1) & kMask44;
      d2 += carry;
      carry = static_cast<uint64_t>(d2 >> 42);
      h2 = static_cast<uint64_t>(d2) & kMask42;
      h0 += carry * 5;
      carry = h0 >> 44;
      h0 &= kMask44;
      h1 += carry;
    }
    m_h[0] = h0;
    m_h[1] = h1;
    m_h[2] = h2;
  }

  void Update(std::span<const uint8_t> message) {
    const size_t whole = message.size() / 16;
    Blocks(message.data(), whole, uint64_t{1} << 40);
    const size_t rest = message.size() % 16;
    if (rest > 0) {
      uint8_t last[16] = {};
      std::memcpy(last, message.data() + whole * 16, rest);
      last[rest] = 1;
      Blocks(last, 1, 0);
    }
  }

  void Finish(std::span<uint8_t, kCipherTagSize> tag) const {
    uint64_t h0 = m_h[0], h1 = m_h[1], h2 = m_h[2];
    // Full carry.
    uint64_t carry = h1 >> 44;
    h1 &= kMask44;
    h2 += carry;
    carry = h2 >> 42;
    h2 &= kMask42;
    h0 += carry * 5;
    carry = h0 >> 44;
    h0 &= kMask44;
    h1 += carry;
    carry = h1 >> 44;
    h1 &= kMask44;
    h2 += carry;
    carry = h2 >> 42;
    h2 &= kMask42;
    h0 += carry * 5;
    carry = h0 >> 44;
    h0 &= kMask44;
    h1 += carry;

    // h - p, taken when h >= p; chosen by mask, not by branch.
    uint64_t g0 = h0 + 5;
    carry = g0 >> 44;
    g0 &= kMask44;
    uint64_t g1 = h1 + carry;
    carry = g1 >> 44;
    g1 &= kMask44;
    uint64_t g2 = h2 + carry - (uint64_t{1} << 42);
    const uint64_t useG = (g2 >> 63) - 1;
    h0 = (h0 & ~useG) | (g0 & useG);
    h1 = (h1 & ~useG) | (g1 & useG);
    h2 = (h2 & ~useG) | (g2 & useG);

    // + s, modulo 2^128.
    const uint64_t t0 = m_pad[0], t1 = m_pad[1];
    h0 += t0 & kMask44;
    carry = h0 >> 44;
    h0 &= kMask44;
    h1 += (((t0 >> 44) | (t1 << 20)) & kMask44) + carry;
    carry = h1 >> 44;
    h1 &= kMask44;
    h2 += ((t1 >> 24) & kMask42) + carry;
    h2 &= kMask42;

    EncodeFixed64(tag.data(), h0 | (h1 << 44));
    EncodeFixed64(tag.data() + 8, (h1 >> 20) | (h2 << 24));
  }

 private:
  uint64_t m_r[3];
  uint64_t m_h[3] = {0, 0, 0};
  uint64_t m_pad[2];
};

// The AEAD tag over aad and ciphertext, each padded with zeros to 16 bytes, then both
// lengths. Poly1305 pads only its last block, so the input is built whole first.
void AeadTag(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
             std::span<const uint8_t> aad, std::span<const uint8_t> ciphertext,
             std::span<uint8_t, kCipherTagSize> tag) {
  uint8_t block[64];
  ChaCha20Block(key, nonce, 0, block);
  auto padded = [](size_t n) { return (n + 15) / 16 * 16; };
  std::vector<uint8_t> input(padded(aad.size()) + padded(ciphertext.size()) + 16, 0);
  std::copy(aad.begin(), aad.end(), input.begin());
  std::copy(ciphertext.begin(), ciphertext.end(), input.begin() + padded(aad.size()));
  EncodeFixed64(&input[input.size() - 16], aad.size());
  EncodeFixed64(&input[input.size() - 8], ciphertext.size());
  Poly1305Tag(std::span<const uint8_t, 32>(block, 32), input, tag);
}

}  // namespace

void ChaCha20Xor(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
                 uint32_t counter, std::span<const uint8_t> in, uint8_t* out) {
  uint8_t block[64];
  for (size_t offset = 0; offset < in.size(); offset += 64, ++counter) {
    ChaCha20Block(key, nonce, counter, block);
    const size_t n = std::min<size_t>(64, in.size() - offset);
    for (size_t i = 0; i < n; ++i) out[offset + i] = in[offset + i] ^ block[i];
  }
}

void Poly1305Tag(std::span<const uint8_t, 32> oneTimeKey, std::span<const uint8_t> message,
                 std::span<uint8_t, kCipherTagSize> tag) {
  CPoly1305 mac(oneTimeKey);
  mac.Update(message);
  mac.Finish(tag);
}

std::vector<uint8_t> AeadSeal(std::span<const uint8_t, kCipherKeySize> key,
                              std::span<const uint8_t, kCipherNonceSize> nonce, std::span<const uint8_t> aad,
                              std::span<const uint8_t> plaintext) {
  std::vector<uint8_t> sealed(plaintext.size() + kCipherTagSize);
  ChaCha20Xor(key, nonce, 1, plaintext, sealed.data());
  AeadTag(key, nonce, aad, std::span<const uint8_t>(sealed.data(), plaintext.size()),
          std::span<uint8_t, kCipherTagSize>(sealed.data() + plaintext.size(), kCipherTagSize));
  return sealed;
}

bool AeadOpen(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
              std::span<const uint8_t> aad, std::span<const uint8_t> sealed, std::vector<uint8_t>& plaintext) {
  plaintext.clear();
  if (sealed.size() < kCipherTagSize) return false;
  const auto ciphertext = sealed.first(sealed.size() - kCipherTagSize);
  uint8_t expected[kCipherTagSize];
  AeadTag(key, nonce, aad, ciphertext, expected);
  // Compare every byte, so the time taken does not tell where a forged tag goes wrong.
  uint8_t difference = 0;
  for (size_t i = 0; i < kCipherTagSize; ++i) difference |= expected[i] ^ sealed[ciphertext.size() + i];
  if (difference != 0) return false;
  plaintext.resize(ciphertext.size());
  ChaCha20Xor(key, nonce, 1, ciphertext, plaintext.data());
  return true;
}

// ChaCha20, Poly1305 and their AEAD construction (RFC 8439), for the few secrets the
// stores keep on disk (the remembered login password). Plain functions, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr size_t kCipherKeySize = 32;
constexpr size_t kCipherNonceSize = 12;
constexpr size_t kCipherTagSize = 16;

// XORs `in` with the ChaCha20 key stream that starts at block `counter`, into `out` (which
// may be `in`).
void ChaCha20Xor(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
                 uint32_t counter, std::span<const uint8_t> in, uint8_t* out);

// The Poly1305 tag of `message` under a one-time key.
void Poly1305Tag(std::span<const uint8_t, 32> oneTimeKey, std::span<const uint8_t> message,
                 std::span<uint8_t, kCipherTagSize> tag);

// AEAD_CHACHA20_POLY1305: the ciphertext followed by its 16-byte tag.
std::vector<uint8_t> AeadSeal(std::span<const uint8_t, kCipherKeySize> key,
                              std::span<const uint8_t, kCipherNonceSize> nonce, std::span<const uint8_t> aad,
                              std::span<const uint8_t> plaintext);

// The plaintext of `sealed` (ciphertext and tag); false, and `plaintext` empty, when the
// tag does not match (wrong key, nonce or associated data, or damaged bytes).
bool AeadOpen(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
              std::span<const uint8_t> aad, std::span<const uint8_t> sealed, std::vector<uint8_t>& plaintext);

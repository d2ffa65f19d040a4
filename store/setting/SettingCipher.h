// AEAD_CHACHA20_POLY1305 (RFC 8439) through OpenSSL's libcrypto, for the few secrets the
// stores keep on disk (the remembered login password). Plain functions, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr size_t kCipherKeySize = 32;
constexpr size_t kCipherNonceSize = 12;
constexpr size_t kCipherTagSize = 16;

// The ciphertext of `plaintext` followed by its 16-byte tag; false, and `sealed` empty,
// when the library fails.
bool AeadSeal(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
              std::span<const uint8_t> aad, std::span<const uint8_t> plaintext, std::vector<uint8_t>& sealed);

// The plaintext of `sealed` (ciphertext and tag); false, and `plaintext` empty, when the
// tag does not match (wrong key, nonce or associated data, or damaged bytes).
bool AeadOpen(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
              std::span<const uint8_t> aad, std::span<const uint8_t> sealed, std::vector<uint8_t>& plaintext);

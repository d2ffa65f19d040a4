#include "store/setting/SettingCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A context keyed for one message in the given direction, with the associated data fed.
CipherContext Start(bool encrypt, std::span<const uint8_t, kCipherKeySize> key,
                    std::span<const uint8_t, kCipherNonceSize> nonce, std::span<const uint8_t> aad) {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (context == nullptr || aad.size() > INT_MAX) return {nullptr, &EVP_CIPHER_CTX_free};
  int unused = 0;
  // 12 bytes is the cipher's default nonce length; it is set anyway so that no default
  // can change what is sealed.
  const bool ready =
      EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_IVLEN, kCipherNonceSize, nullptr) == 1 &&
      EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), encrypt ? 1 : 0) == 1 &&
      (aad.empty() || EVP_CipherUpdate(context.get(), nullptr, &unused, aad.data(), static_cast<int>(aad.size())) == 1);
  if (!ready) context.reset();
  return context;
}

}  // namespace

bool AeadSeal(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
              std::span<const uint8_t> aad, std::span<const uint8_t> plaintext, std::vector<uint8_t>& sealed) {
  sealed.clear();
  if (plaintext.size() > INT_MAX - kCipherTagSize) return false;
  const CipherContext context = Start(true, key, nonce, aad);
  if (context == nullptr) return false;
  std::vector<uint8_t> out(plaintext.size() + kCipherTagSize);
  int written = 0;
  int last = 0;
  if ((!plaintext.empty() && EVP_CipherUpdate(context.get(), out.data(), &written, plaintext.data(),
                                              static_cast<int>(plaintext.size())) != 1) ||
      EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1 ||
      static_cast<size_t>(written) + static_cast<size_t>(last) != plaintext.size() ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, kCipherTagSize, out.data() + plaintext.size()) != 1) {
    return false;
  }
  sealed = std::move(out);
  return true;
}

bool AeadOpen(std::span<const uint8_t, kCipherKeySize> key, std::span<const uint8_t, kCipherNonceSize> nonce,
              std::span<const uint8_t> aad, std::span<const uint8_t> sealed, std::vector<uint8_t>& plaintext) {
  plaintext.clear();
  if (sealed.size() < kCipherTagSize || sealed.size() > INT_MAX) return false;
  const std::span<const uint8_t> ciphertext = sealed.first(sealed.size() - kCipherTagSize);
  // The tag is handed over as a copy: the library takes a non-const pointer.
  uint8_t tag[kCipherTagSize];
  std::copy(sealed.end() - kCipherTagSize, sealed.end(), tag);
  const CipherContext context = Start(false, key, nonce, aad);
  if (context == nullptr) return false;
  std::vector<uint8_t> out(ciphertext.size() + 1);  // never empty: the final step gets a real address
  int written = 0;
  int last = 0;
  // Nothing is handed out before the tag has been checked by the final step.
  if ((!ciphertext.empty() && EVP_CipherUpdate(context.get(), out.data(), &written, ciphertext.data(),
                                               static_cast<int>(ciphertext.size())) != 1) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, kCipherTagSize, tag) != 1 ||
      EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1 ||
      static_cast<size_t>(written) + static_cast<size_t>(last) != ciphertext.size()) {
    return false;
  }
  out.resize(ciphertext.size());
  plaintext = std::move(out);
  return true;
}

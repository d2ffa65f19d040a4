// The AEAD against the published test vector (RFC 8439): what goes to the library and
// back (nonce length, associated data, where the tag sits, when it is checked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/setting/SettingCipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Seals and opens messages with AeadSeal and AeadOpen, using a 32-byte key and a 12-byte nonce.
// The sealed form is the ciphertext followed by a 16-byte tag, and opening succeeds only with the
// same key, nonce and associated data. One test compares with fixed bytes and then alters one
// input at a time; the other covers empty messages and empty associated data. Hex and Text turn
// literals into the byte vectors both calls work on.
Bytes Hex(const std::string& text) {
  Bytes bytes;
  // Two digits make one byte, so "d31a" gives 0xd3, 0x1a; a single digit left at the end is
  // dropped.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kSunscreen =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be "
    "it.";

TEST(SettingCipher, AeadSealsThePublishedVectorAndRefusesAnyChange) {
  Bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x80 + i);
  // The span only points into key, so key must stay alive and keep its size while it is used.
  const std::span<const uint8_t, 32> keySpan(key.data(), 32);
  const Bytes nonce = Hex("070000004041424344454647");
  const std::span<const uint8_t, 12> nonceSpan(nonce.data(), 12);
  const Bytes aad = Hex("50515253c0c1c2c3c4c5c6c7");
  const Bytes plain = Text(kSunscreen);

  Bytes sealed;
  ASSERT_TRUE(AeadSeal(keySpan, nonceSpan, aad, plain, sealed));
  // 114 bytes of ciphertext, as long as the text, then the tag on the last line: 130 in all.
  EXPECT_EQ(sealed,
            Hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
                "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
                "3ff4def08e4b7a9de576d26586cec64b6116"
                "1ae10b594f09e26a7e902ecbd0600691"));

  Bytes opened;
  ASSERT_TRUE(AeadOpen(keySpan, nonceSpan, aad, sealed, opened));
  EXPECT_EQ(opened, plain);

  // Each copy differs from the good input in a single bit, so each refusal below has just one
  // cause.
  Bytes badCipher = sealed;
  badCipher[3] ^= 1;
  Bytes badTag = sealed;
  badTag.back() ^= 0x80;
  Bytes badAad = aad;
  badAad[0] ^= 1;
  Bytes otherKey = key;
  otherKey[31] ^= 1;
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, badCipher, opened));
  // opened still held the text from the successful call, so this shows that a failed open empties
  // it.
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, badTag, opened));
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, badAad, sealed, opened));
  EXPECT_FALSE(AeadOpen(std::span<const uint8_t, 32>(otherKey.data(), 32), nonceSpan, aad, sealed, opened));
  Bytes otherNonce = nonce;
  otherNonce[11] ^= 1;
  EXPECT_FALSE(AeadOpen(keySpan, std::span<const uint8_t, 12>(otherNonce.data(), 12), aad, sealed, opened));
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, Bytes(15, 0), opened)) << "shorter than a tag";
  // Long enough for a tag, so the length is accepted as an empty message, but this tag was made
  // for the full text.
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, Bytes(sealed.end() - 16, sealed.end()), opened)) << "tag alone";
}

TEST(SettingCipher, EmptyMessageAndEmptyAssociatedDataStillCarryATag) {
  const Bytes key(32, 0x42);
  const Bytes nonce(12, 0x07);
  const std::span<const uint8_t, 32> keySpan(key.data(), 32);
  const std::span<const uint8_t, 12> nonceSpan(nonce.data(), 12);
  Bytes sealed;
  ASSERT_TRUE(AeadSeal(keySpan, nonceSpan, {}, {}, sealed));
  ASSERT_EQ(sealed.size(), 16u);
  // Starts with one byte, so that finding it empty afterwards proves the call replaced the
  // contents.
  Bytes opened{1};
  EXPECT_TRUE(AeadOpen(keySpan, nonceSpan, {}, sealed, opened));
  EXPECT_TRUE(opened.empty());
  // With no ciphertext, the byte changed is part of the tag.
  sealed[0] ^= 1;
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, {}, sealed, opened));

  const Bytes plain = Text("p");
  // sealed still holds the 16 altered bytes; the seal has to replace them, or the open below would
  // fail.
  ASSERT_TRUE(AeadSeal(keySpan, nonceSpan, {}, plain, sealed));
  ASSERT_TRUE(AeadOpen(keySpan, nonceSpan, {}, sealed, opened));
  EXPECT_EQ(opened, plain);
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, Text("x"), sealed, opened)) << "associated data where there was none";
}

}  // namespace

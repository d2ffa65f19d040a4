// ChaCha20, Poly1305 and the AEAD against the published test vectors (RFC 8439), plus
// the Poly1305 carry cases that a limb implementation most easily gets wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/setting/SettingCipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kSunscreen =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be "
    "it.";

TEST(SettingCipher, ChaCha20EncryptionVector) {
  Bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  const Bytes nonce = Hex("000000000000004a00000000");
  const Bytes plain = Text(kSunscreen);
  Bytes out(plain.size());
  ChaCha20Xor(std::span<const uint8_t, 32>(key.data(), 32), std::span<const uint8_t, 12>(nonce.data(), 12), 1, plain,
              out.data());
  EXPECT_EQ(out, Hex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62b357"
                     "1639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                     "5af90bbf74a35be6b40b8eedf2785e42874d"));
}

TEST(SettingCipher, Poly1305Vectors) {
  struct Case {
    const char* name;
    Bytes key;
    Bytes message;
    Bytes tag;
  };
  const Case cases[] = {
      {"published vector", Hex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b"),
       Text("Cryptographic Forum Research Group"), Hex("a8061dc1305136c6c22b8baf0c0127a9")},
      {"all ones: every carry", Bytes(32, 0xFF), Bytes(64, 0xFF), Hex("900fe32bc15fa8d7bca8efe4c7e37eb1")},
      {"h reaches p: final reduction",
       Hex("02000000000000000000000000000000"
           "00000000000000000000000000000000"),
       Bytes(16, 0xFF), Hex("03000000000000000000000000000000")},
  };
  for (const Case& c : cases) {
    uint8_t tag[16];
    Poly1305Tag(std::span<const uint8_t, 32>(c.key.data(), 32), c.message, tag);
    EXPECT_EQ(Bytes(tag, tag + 16), c.tag) << c.name;
  }
}

TEST(SettingCipher, AeadSealsThePublishedVectorAndRefusesAnyChange) {
  Bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x80 + i);
  const std::span<const uint8_t, 32> keySpan(key.data(), 32);
  const Bytes nonce = Hex("070000004041424344454647");
  const std::span<const uint8_t, 12> nonceSpan(nonce.data(), 12);
  const Bytes aad = Hex("50515253c0c1c2c3c4c5c6c7");
  const Bytes plain = Text(kSunscreen);

  const Bytes sealed = AeadSeal(keySpan, nonceSpan, aad, plain);
  EXPECT_EQ(sealed,
            Hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
                "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
                "3ff4def08e4b7a9de576d26586cec64b6116"
                "1ae10b594f09e26a7e902ecbd0600691"));

  Bytes opened;
  ASSERT_TRUE(AeadOpen(keySpan, nonceSpan, aad, sealed, opened));
  EXPECT_EQ(opened, plain);

  Bytes badCipher = sealed;
  badCipher[3] ^= 1;
  Bytes badTag = sealed;
  badTag.back() ^= 0x80;
  Bytes badAad = aad;
  badAad[0] ^= 1;
  Bytes otherKey = key;
  otherKey[31] ^= 1;
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, badCipher, opened));
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, badTag, opened));
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, badAad, sealed, opened));
  EXPECT_FALSE(AeadOpen(std::span<const uint8_t, 32>(otherKey.data(), 32), nonceSpan, aad, sealed, opened));
  EXPECT_FALSE(AeadOpen(keySpan, nonceSpan, aad, Bytes(15, 0), opened)) << "shorter than a tag";
}

}  // namespace

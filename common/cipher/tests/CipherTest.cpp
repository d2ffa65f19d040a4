// Formula-text cipher and password digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/cipher/Rijndael.h"

namespace {

// Key and block sizes in bytes, not bits, passed to most of the text calls below.
constexpr int kKey = 32;
constexpr int kBlock = 32;

CXStringT DigestOfText(const CXStringT& text) {
  // The formula interface passes the character count as the byte count.
  CMd5 md5;
  // Each character is two bytes, so a text of n characters has its first n of 2n bytes hashed.
  // Passing the full byte size would change every digest expected in these tests.
  md5.Update(text.data(), text.size());
  return md5.GetHexDigest();
}

std::vector<uint8_t> CipherBytes(const char* hex) {
  std::vector<uint8_t> bytes(std::strlen(hex) / 2);
  CXStringT text;
  // The vectors are written in lower case, but HexToBytes takes only A-F, so letters are moved up
  // by 32 ('a' is 97, 'A' is 65). Digits lie below 'a' and pass unchanged.
  for (const char* p = hex; *p != '\0'; ++p) text.push_back(static_cast<char16_t>(*p >= 'a' ? *p - 32 : *p));
  HexToBytes(text, bytes.data(), bytes.size());
  return bytes;
}

// Returns the message of the exception the call throws, or an empty string when it throws none, so
// a test can compare for success as well as failure. Anything not derived from std::exception
// passes through and fails the test.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST(FormulaCipher, RoundTripGivesTheTextAndItsDigest) {
  // Mixes ASCII, a line break and Chinese characters, 34 UTF-16 units in all. That is 68 bytes,
  // padded to 96, so the sealed text has 192 digits before "#34".
  const CXStringT source = u"MA5:MA(CLOSE,5);\r\n均线:MA(CLOSE,10);";
  const CXStringT digest = DigestOfText(source);
  CXStringT sealed;
  ASSERT_TRUE(CRijndael::EncryptText(u"秘密pw", source, sealed, kKey, kBlock, CRijndael::CFB));
  // Searched from the end, as DecryptText does it.
  const size_t hash = sealed.rfind(u'#');
  ASSERT_NE(hash, CXStringT::npos);
  CXStringT count;
  count.Format(u"%d", static_cast<int>(source.size()));
  EXPECT_EQ(sealed.substr(hash + 1), count);
  EXPECT_EQ(hash % 64, 0u);  // whole 32-byte blocks, two characters a byte
  // The digits must be upper case, because HexToBytes ends a byte at any other letter.
  for (size_t i = 0; i < hash; ++i) {
    EXPECT_TRUE((sealed[i] >= u'0' && sealed[i] <= u'9') || (sealed[i] >= u'A' && sealed[i] <= u'F'));
  }

  CXStringT plain;
  ASSERT_TRUE(CRijndael::DecryptText(u"秘密pw", sealed, plain, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(plain, source);
  EXPECT_EQ(DigestOfText(plain), digest);

  // A wrong password decrypts to other characters, which the digest turns away.
  CXStringT wrong = u"unchanged";
  // This still succeeds: the count and the block sizes are checked against the sealed text, and
  // nothing in it depends on the password. Callers therefore have to compare the digest to notice
  // a wrong one.
  ASSERT_TRUE(CRijndael::DecryptText(u"secret", sealed, wrong, kKey, kBlock, CRijndael::CFB));
  EXPECT_NE(wrong, source);
  EXPECT_NE(DigestOfText(wrong), digest);
}

TEST(FormulaCipher, LengthsPaddingAndKeys) {
  CXStringT sealed;
  // Sixteen characters are exactly one 32-byte block, so no padding block is added: 64 digits and
  // the three characters of "#16".
  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"0123456789ABCDEF", sealed, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(sealed.size(), 64u + 3u);
  EXPECT_EQ(sealed.substr(64), u"#16");

  // One character is 2 bytes and is padded with 30 zero bytes to a whole block. The count of 1 is
  // what removes the padding when the text is opened.
  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"x", sealed, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(sealed.substr(64), u"#1");
  CXStringT plain;
  ASSERT_TRUE(CRijndael::DecryptText(u"pw", sealed, plain, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(plain, u"x");

  // Trailing NULs in a short password do not change the key.
  CXStringT withNuls;
  ASSERT_TRUE(CRijndael::EncryptText(u"abc", u"text", sealed, kKey, kBlock, CRijndael::CFB));
  // The length is given explicitly because a string built from the pointer alone would stop at the
  // first NUL. The key buffer is zero-filled, so both passwords give the same key bytes.
  ASSERT_TRUE(CRijndael::EncryptText(CXStringT(u"abc\0\0\0\0\0", 8), u"text", withNuls, kKey, kBlock,
                                     CRijndael::CFB));
  EXPECT_EQ(sealed, withNuls);

  // Every mode and AES key length round-trips.
  for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
    // Key and block lengths are independent in Rijndael, so all nine pairs are tried in each of
    // the three modes.
    for (int keyLength : {16, 24, 32}) {
      for (int block : {16, 24, 32}) {
        CXStringT out;
        // Nine characters are 18 bytes, which the block sizes 16, 24 and 32 pad to 32, 24 and 32,
        // so padding is needed in each case.
        ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"公式源码 text", sealed, keyLength, block, mode));
        ASSERT_TRUE(CRijndael::DecryptText(u"pw", sealed, out, keyLength, block, mode));
        EXPECT_EQ(out, u"公式源码 text") << mode << " " << keyLength << " " << block;
      }
    }
  }

  // 24-byte blocks hold 12 characters: 13 characters take two blocks.
  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"0123456789abc", sealed, 16, 24, CRijndael::CBC));
  // The 26 bytes are padded to 48, which is 96 digits, so the count starts at index 96.
  EXPECT_EQ(sealed.substr(96), u"#13");

  // An empty text and lengths the cipher refuses leave out as it was.
  struct Refused {
    const char16_t* plain;
    int keyLength;
    int block;
  };
  // The empty text passes the length checks and is refused by EncryptData. The key lengths 20 and
  // -1 stop in TextKey, and the block sizes 8 and 0 stop before the padding is computed, where 0
  // would be a divisor.
  for (const Refused& r : {Refused{u"", kKey, kBlock}, Refused{u"x", 20, kBlock}, Refused{u"x", -1, kBlock},
                           Refused{u"x", 16, 8}, Refused{u"x", 16, 0}}) {
    CXStringT kept = u"kept";
    EXPECT_FALSE(CRijndael::EncryptText(u"pw", r.plain, kept, r.keyLength, r.block, CRijndael::CFB));
    EXPECT_EQ(kept, u"kept");
  }
}

TEST(FormulaCipher, MalformedTextsFailCleanly) {
  CXStringT sealed;
  // Six characters fit in one block, so the digits taken from this text are 64 long. The cases
  // below depend on that number.
  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"abcdef", sealed, kKey, kBlock, CRijndael::CFB));
  const CXStringT hex = sealed.substr(0, sealed.rfind(u'#'));
  // Each entry stops at a different check or boundary. With 8 digits and "#5" the count is below
  // 8, but its 10 bytes round up to 32 while only 4 were decoded. In "#0" there are no digits, so
  // even a count of 0 is not below their number.
  const CXStringT cases[] = {
      hex,                       // no count
      hex + u"#-1",              // negative
      hex + u"#64",              // not below the hexadecimal length
      hex.substr(0, 8) + u"#5",  // fewer bytes than the count needs
      CXStringT(u"#0"),
  };
  for (const CXStringT& text : cases) {
    CXStringT out = u"kept";
    EXPECT_FALSE(CRijndael::DecryptText(u"pw", text, out, kKey, kBlock, CRijndael::CFB));
  }
  CXStringT out = u"kept";
  // No digit follows the mark, so the count reads as 0. With 64 digits in front it passes the
  // range check, unlike the bare "#0" above, and gets as far as the step that clears the output.
  EXPECT_FALSE(CRijndael::DecryptText(u"pw", hex + u"#oops", out, kKey, kBlock, CRijndael::CFB));
  EXPECT_TRUE(out.empty());  // a count of 0 is sized away before the cipher refuses it
}

TEST(FormulaCipher, CipherErrors) {
  const uint8_t key[32] = {1};
  const uint8_t data[48] = {};
  uint8_t out[48];
  CRijndael cipher;
  // Before any SetKey the missing key is reported first, ahead of any check of the length.
  EXPECT_EQ(ErrorOf([&] { cipher.EncryptData(data, out, 32, 0); }), "Object not Initialized");
  EXPECT_EQ(ErrorOf([&] { cipher.DecryptOneBlock(data, out); }), "Object not Initialized");
  EXPECT_EQ(ErrorOf([&] { cipher.XorBlock(out, data); }), "Object not Initialized");
  // The null key is tested before both lengths, and the key length before the block size; each
  // call here has just one bad argument.
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(nullptr, key, 16, 16); }), "Empty key");
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(key, key, 20, 16); }), "Incorrect key length");
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(key, key, 16, 8); }), "Incorrect block length");
  cipher.SetKey(key, key, 32, 32);
  // 48 bytes would be two blocks of 24 but are one and a half of 32, and a partial block is
  // refused, not padded.
  EXPECT_EQ(ErrorOf([&] { cipher.EncryptData(data, out, 48, 2); }), "Data not multiple of Block Size");
  EXPECT_EQ(ErrorOf([&] { cipher.DecryptData(data, out, 0, 2); }), "Data not multiple of Block Size");
  // A refused key leaves the key set before in place.
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(key, key, 32, 12); }), "Incorrect block length");
  // An empty message means no exception: the 32-byte key set earlier still encrypts after the
  // refused call.
  EXPECT_EQ(ErrorOf([&] { cipher.EncryptData(data, out, 32, 0); }), "");
}

TEST(FormulaCipher, BlocksMatchPublishedRijndaelVectors) {
  // Block 16 is AES (FIPS-197 appendix C). The 24- and 32-byte blocks are Gladman's
  // Rijndael vectors (as Bouncy Castle's RijndaelTest carries them) and one of the
  // variable-key known answers for 256-bit blocks and keys (NESSIE Rijndael-256-256).
  struct Vector {
    // Block size in bytes. The key length is not stored, because it follows from the length of the
    // key's digits.
    int block;
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const char* kPi32 = "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8";
  const char* kE16 = "2b7e151628aed2a6abf7158809cf4f3c";
  const char* kE24 = "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5";
  const char* kE32 = "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe";
  const Vector vectors[] = {
      {16, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {16, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {16, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
      {24, kE16, "3243f6a8885a308d313198a2e03707344a4093822299f31d", "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
      {24, kE24, "3243f6a8885a308d313198a2e03707344a4093822299f31d", "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf"},
      {24, kE32, "3243f6a8885a308d313198a2e03707344a4093822299f31d", "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c"},
      {32, kE16, kPi32, "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
      {32, kE24, kPi32, "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
      {32, kE32, kPi32, "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
      {32, "8000000000000000000000000000000000000000000000000000000000000000",
       "0000000000000000000000000000000000000000000000000000000000000000",
       "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"},
  };
  for (const Vector& v : vectors) {
    const std::vector<uint8_t> key = CipherBytes(v.key);
    const std::vector<uint8_t> plain = CipherBytes(v.plain);
    const std::vector<uint8_t> expected = CipherBytes(v.cipher);
    // Guards the table itself: a plain text of another length would make the block calls run past
    // the buffers.
    ASSERT_EQ(plain.size(), static_cast<size_t>(v.block));
    CRijndael cipher;
    // No chain is passed, since single blocks and ECB do not use one.
    cipher.SetKey(key.data(), nullptr, static_cast<int>(key.size()), v.block);
    std::vector<uint8_t> out(plain.size());
    cipher.EncryptOneBlock(plain.data(), out.data());
    EXPECT_EQ(out, expected) << v.block << " " << v.key;
    cipher.DecryptOneBlock(out.data(), out.data());  // in place
    EXPECT_EQ(out, plain) << v.block << " " << v.key;
    // ECB over the data is the same block after block.
    std::vector<uint8_t> twice(plain);
    // Two equal plain blocks must give two equal cipher blocks in ECB. Comparing the second one
    // shows that nothing carries over from the first.
    twice.insert(twice.end(), plain.begin(), plain.end());
    std::vector<uint8_t> sealed(twice.size());
    cipher.EncryptData(twice.data(), sealed.data(), sealed.size(), CRijndael::ECB);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sealed.begin() + v.block));
  }
}

// Builds CBC and CFB output by hand from single-block encryptions and compares it with
// EncryptData, so the chaining is tested apart from the block cipher that the vectors cover.
TEST(FormulaCipher, ChainingFollowsTheModeTable) {
  uint8_t key[32];
  uint8_t iv[32];
  // 96 is a multiple of all three block sizes, giving 6, 4 or 3 blocks, so the same data serves
  // each one.
  uint8_t data[96];
  for (int i = 0; i < 32; ++i) {
    key[i] = static_cast<uint8_t>(7 * i + 1);
    iv[i] = static_cast<uint8_t>(0xA0 + i);
  }
  // The products pass 255 from i = 20 on (260 becomes 4), and the cast keeps the low byte.
  for (int i = 0; i < 96; ++i) data[i] = static_cast<uint8_t>(i * 13);
  for (int block : {16, 24, 32}) {
    CRijndael reference;
    reference.SetKey(key, iv, 32, block);
    // EncryptOneBlock leaves the object's own chain alone, so one reference object can serve both
    // hand-made chains.
    auto e = [&](const uint8_t* in) {
      std::vector<uint8_t> out(static_cast<size_t>(block));
      reference.EncryptOneBlock(in, out.data());
      return out;
    };
    const size_t b = static_cast<size_t>(block);
    std::vector<uint8_t> cbc;
    std::vector<uint8_t> cfb;
    std::vector<uint8_t> chainCbc(iv, iv + b);
    std::vector<uint8_t> chainCfb(iv, iv + b);
    for (size_t at = 0; at < 96; at += b) {
      // CBC: the plain block goes into the chain before encryption, and the result is both output
      // and next chain.
      for (size_t i = 0; i < b; ++i) chainCbc[i] ^= data[at + i];
      chainCbc = e(chainCbc.data());
      cbc.insert(cbc.end(), chainCbc.begin(), chainCbc.end());
      // CFB: the chain is encrypted first and the plain block XORed in afterwards; that cipher
      // block is the next chain.
      std::vector<uint8_t> k = e(chainCfb.data());
      for (size_t i = 0; i < b; ++i) k[i] ^= data[at + i];
      chainCfb = k;
      cfb.insert(cfb.end(), k.begin(), k.end());
    }
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
      const std::vector<uint8_t>& expected = mode == CRijndael::CBC ? cbc : cfb;
      CRijndael cipher;
      cipher.SetKey(key, iv, 32, block);
      // The chain carries over from one call to the next.
      std::vector<uint8_t> out(96);
      // Split after the first block, so with 24-byte blocks the calls take 24 and 72 bytes. Output
      // equal to the unsplit reference requires the second call to start from the chain the first
      // one left.
      cipher.EncryptData(data, out.data(), b, mode);
      cipher.EncryptData(data + b, out.data() + b, 96 - b, mode);
      EXPECT_EQ(out, expected) << block << " " << mode;
      // Restarted, it decrypts in place.
      cipher.RestartChain();
      // Without the restart the first block would be opened with the last cipher block as its
      // chain. Using one buffer also checks that each cipher block is saved before it is
      // overwritten.
      cipher.DecryptData(out.data(), out.data(), 96, mode);
      EXPECT_EQ(std::memcmp(out.data(), data, 96), 0) << block << " " << mode;
    }
  }
}

// Round trips would still pass if the key widening, the chain or the padding changed in both
// directions at once. Fixed sealed texts catch that, and such a change would make existing formula
// files unreadable.
TEST(FormulaCipher, SealedTextsKeepTheirBytes) {
  // Key "pw" widened with NULs, chain of 16 'V' characters, 32-byte blocks: what formula
  // files hold. Computed with libmcrypt's rijndael-256 directly, outside this class.
  struct Case {
    const char16_t* plain;
    int mode;
    const char16_t* sealed;
  };
  // The 24-character formula is 48 bytes, padded to two 32-byte blocks, hence 128 digits written
  // as two literals. It appears in both chained modes, which must give different bytes.
  const Case cases[] = {
      {u"0123456789ABCDEF", CRijndael::CFB, u"3E0C86A19A360EE9E5C6E440C3AF9762519FCCF8E48619CDD3884B534A607AD5#16"},
      {u"x", CRijndael::CFB, u"760CB7A1A8363DE9D1C6D140F5AFA062699FF5F8A5865BCD90880F530F603CD5#1"},
      {u"MA(CLOSE,5)+MA(CLOSE,10)", CRijndael::CFB,
       u"430CF6A180367EE99DC69E40A6AFE562459FC0F88C8670CDDD884E5327607FD5"
       u"DA922F7954CB5A7ABAE880CA9D2DECB09638ADA86581D5B63CA803A2C4AE1D1A#24"},
      {u"MA(CLOSE,5)+MA(CLOSE,10)", CRijndael::CBC,
       u"8F8FACE435035CA80F74058579E1EE93E94903D71A6A1A3355144A6EBEEB2626"
       u"51B5276626B4071FB2C7903355BE3567C98CF41AC31BBD10CD60C2F985902FF8#24"},
  };
  for (const Case& c : cases) {
    CXStringT sealed;
    ASSERT_TRUE(CRijndael::EncryptText(u"pw", c.plain, sealed, kKey, kBlock, c.mode));
    EXPECT_EQ(sealed, c.sealed);
    CXStringT plain;
    // Opens the fixed text rather than the one just sealed, so decryption is checked on its own.
    ASSERT_TRUE(CRijndael::DecryptText(u"pw", c.sealed, plain, kKey, kBlock, c.mode));
    EXPECT_EQ(plain, c.plain);
  }
}

TEST(FormulaCipher, HexReadsPairsAndStopsAtOtherCharacters) {
  uint8_t bytes[4];
  // Read as the pairs 3G, G3, ff and 7A. A bad second character keeps the first digit's value,
  // while a bad first one gives 0 and the 3 after it is not read.
  HexToBytes(u"3GG3ff7A", bytes, 4);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0);  // lower case is not a digit
  EXPECT_EQ(bytes[3], 0x7A);
}

TEST(PasswordDigest, CountsCharactersAsBytes) {
  EXPECT_EQ(DigestOfText(u"abc"), u"70350f6027bce3713f6b76473084309b");  // 61 00 62
  CMd5 md5;
  md5.Update("abc", 3);
  EXPECT_EQ(md5.GetHexDigest(), u"900150983cd24fb0d6963f7d28e17f72");
  // The second read returns the stored digest and must not disturb the running state.
  EXPECT_EQ(md5.GetHexDigest(), u"900150983cd24fb0d6963f7d28e17f72");
  md5.Update("def", 3);
  // This is the digest of "abcdef": reading finished a copy, so the three new bytes continue after
  // "abc".
  EXPECT_EQ(md5.GetHexDigest(), u"e80b5017098950fc58aad83c8c14978e");
}

}  // namespace

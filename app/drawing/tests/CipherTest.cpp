// Formula-text cipher and password digest.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/drawing/Rijndael.h"

namespace {

// A block of 32 bytes is Rijndael but not AES, whose block is 16 bytes; changing it changes the
// length and the content of every sealed text below.
constexpr int kKey = 32;
constexpr int kBlock = 32;

CXStringT DigestOfText(const CXStringT& text) {
  // The formula interface passes the character count as the byte count.
  CMd5 md5;
  // size() counts UTF-16 units of two bytes each, so of a text of 10 units the first 10 of its 20
  // bytes go into the digest.
  md5.Update(text.data(), text.size());
  return md5.GetHexDigest();
}

// Gives the message of the exception that the call throws, or an empty string when it throws none,
// so a comparison with a message also fails when the error does not come.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST(FormulaCipher, RoundTripGivesTheTextAndItsDigest) {
  const CXStringT source = u"MA5:MA(CLOSE,5);\r\n均线:MA(CLOSE,10);";
  const CXStringT digest = DigestOfText(source);
  CXStringT sealed;
  ASSERT_TRUE(CRijndael::EncryptText(u"秘密pw", source, sealed, kKey, kBlock, CRijndael::CFB));
  // A sealed text is hexadecimal digits, a "#" and the character count of the source. The digits
  // cannot hold a "#", so the last one is the separator.
  const size_t hash = sealed.rfind(u'#');
  ASSERT_NE(hash, CXStringT::npos);
  CXStringT count;
  count.Format(u"%d", static_cast<int>(source.size()));
  EXPECT_EQ(sealed.substr(hash + 1), count);
  EXPECT_EQ(hash % 64, 0u);  // whole 32-byte blocks, two characters a byte
  for (size_t i = 0; i < hash; ++i) {
    EXPECT_TRUE((sealed[i] >= u'0' && sealed[i] <= u'9') || (sealed[i] >= u'A' && sealed[i] <= u'F'));
  }

  CXStringT plain;
  ASSERT_TRUE(CRijndael::DecryptText(u"秘密pw", sealed, plain, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(plain, source);
  EXPECT_EQ(DigestOfText(plain), digest);

  // A wrong password decrypts to other characters, which the digest turns away.
  CXStringT wrong = u"unchanged";
  ASSERT_TRUE(CRijndael::DecryptText(u"secret", sealed, wrong, kKey, kBlock, CRijndael::CFB));
  EXPECT_NE(wrong, source);
  EXPECT_NE(DigestOfText(wrong), digest);
}

TEST(FormulaCipher, LengthsPaddingAndKeys) {
  CXStringT sealed;
  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"0123456789ABCDEF", sealed, kKey, kBlock, CRijndael::CFB));
  // 16 characters are 32 bytes, exactly one block and 64 digits: a text that fills its block gets
  // no further block of padding.
  EXPECT_EQ(sealed.size(), 64u + 3u);
  EXPECT_EQ(sealed.substr(64), u"#16");

  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"x", sealed, kKey, kBlock, CRijndael::CFB));
  // The two bytes of "x" are padded to a whole block, and the count of 1 tells the decryption
  // where the text ends.
  EXPECT_EQ(sealed.substr(64), u"#1");
  CXStringT plain;
  ASSERT_TRUE(CRijndael::DecryptText(u"pw", sealed, plain, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(plain, u"x");

  // Trailing NULs in a short password do not change the key.
  CXStringT withNuls;
  ASSERT_TRUE(CRijndael::EncryptText(u"abc", u"text", sealed, kKey, kBlock, CRijndael::CFB));
  // The length of 8 has to be given, since a string made from the literal alone would end at the
  // first NUL.
  ASSERT_TRUE(CRijndael::EncryptText(CXStringT(u"abc\0\0\0\0\0", 8), u"text", withNuls, kKey, kBlock,
                                     CRijndael::CFB));
  EXPECT_EQ(sealed, withNuls);

  // Every mode and AES key length round-trips.
  for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
    for (int keyLength : {16, 24, 32}) {
      for (int block : {16, 24, 32}) {
        CXStringT out;
        // The text has 9 characters or 18 bytes, so it takes two blocks of 16 but only one of 24
        // or 32, and it needs padding in each case.
        ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"公式源码 text", sealed, keyLength, block, mode));
        ASSERT_TRUE(CRijndael::DecryptText(u"pw", sealed, out, keyLength, block, mode));
        EXPECT_EQ(out, u"公式源码 text") << mode << " " << keyLength << " " << block;
      }
    }
  }

  // An empty text is refused and leaves out as it was.
  CXStringT kept = u"kept";
  EXPECT_FALSE(CRijndael::EncryptText(u"pw", u"", kept, kKey, kBlock, CRijndael::CFB));
  EXPECT_EQ(kept, u"kept");
}

TEST(FormulaCipher, MalformedTextsFailCleanly) {
  CXStringT sealed;
  ASSERT_TRUE(CRijndael::EncryptText(u"pw", u"abcdef", sealed, kKey, kBlock, CRijndael::CFB));
  // Six characters are 12 bytes and fill one block, so there are 64 digits; this is why a count of
  // 64 is the first one too large.
  const CXStringT hex = sealed.substr(0, sealed.rfind(u'#'));
  const CXStringT cases[] = {
      hex,                       // no count
      hex + u"#-1",              // negative
      hex + u"#64",              // not below the hexadecimal length
      hex.substr(0, 8) + u"#5",  // fewer bytes than the count needs
      CXStringT(u"#0"),
  };
  for (const CXStringT& text : cases) {
    CXStringT out = u"kept";
    // Only the result is checked, because a failed call may still change the output, as the next
    // case shows.
    EXPECT_FALSE(CRijndael::DecryptText(u"pw", text, out, kKey, kBlock, CRijndael::CFB));
  }
  CXStringT out = u"kept";
  EXPECT_FALSE(CRijndael::DecryptText(u"pw", hex + u"#oops", out, kKey, kBlock, CRijndael::CFB));
  EXPECT_TRUE(out.empty());  // a count of 0 is sized away before the cipher refuses it
}

TEST(FormulaCipher, CipherErrors) {
  const uint8_t key[32] = {1};
  const uint8_t data[48] = {};
  uint8_t out[48];
  CRijndael cipher;
  // This must run before any SetKey succeeds, as it checks the state of a new object.
  EXPECT_EQ(ErrorOf([&] { cipher.EncryptData(data, out, 32, 0); }), "Object not Initialized");
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(nullptr, key, 16, 16); }), "Empty key");
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(key, key, 20, 16); }), "Incorrect key length");
  EXPECT_EQ(ErrorOf([&] { cipher.SetKey(key, key, 16, 8); }), "Incorrect block length");
  cipher.SetKey(key, key, 32, 32);
  // 48 bytes are one and a half blocks of 32. A length of 0 is refused with the same message,
  // though it is a multiple.
  EXPECT_EQ(ErrorOf([&] { cipher.EncryptData(data, out, 48, 2); }), "Data not multiple of Block Size");
  EXPECT_EQ(ErrorOf([&] { cipher.DecryptData(data, out, 0, 2); }), "Data not multiple of Block Size");
}

TEST(FormulaCipher, AesBlockMatchesTheStandardVector) {
  // FIPS-197 appendix C.1.
  uint8_t key[16];
  uint8_t plain[16];
  for (int i = 0; i < 16; ++i) {
    key[i] = static_cast<uint8_t>(i);
    // The bytes run 00, 11, 22 up to FF; 15 * 0x11 is 255, so the last one still fits.
    plain[i] = static_cast<uint8_t>(i * 0x11);
  }
  CRijndael cipher;
  cipher.SetKey(key, key, 16, 16);
  uint8_t out[16];
  cipher.EncryptOneBlock(plain, out);
  CXStringT hex;
  BytesToHex(out, 16, hex);
  EXPECT_EQ(hex, u"69C4E0D86A7B0430D8CDB78070B4C55A");
  uint8_t back[16];
  cipher.DecryptOneBlock(out, back);
  EXPECT_EQ(std::memcmp(back, plain, 16), 0);
}

TEST(FormulaCipher, HexReadsPairsAndStopsAtOtherCharacters) {
  uint8_t bytes[4];
  // The pairs are "3G", "G3", "ff" and "7A". The first gives 3 and stops at the G; the second
  // stops at once and gives 0.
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
  // Asking for the digest does not end the calculation: the second call gives the same text, and
  // the next Update goes on from "abc", so the last digest is that of "abcdef".
  EXPECT_EQ(md5.GetHexDigest(), u"900150983cd24fb0d6963f7d28e17f72");
  md5.Update("def", 3);
  EXPECT_EQ(md5.GetHexDigest(), u"e80b5017098950fc58aad83c8c14978e");
}

}  // namespace

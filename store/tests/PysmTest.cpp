// Pinyin initials: the byte scan, the boundary letters of the pinyin-ordered zones, the
// fixed readings, and the generated table of the radical-ordered zones.
#include <gtest/gtest.h>

#include <string>

#include "store/market/MarketMemoryDb.h"
#include "store/pinyin/PysmTable.h"

namespace {

// The character with GBK bytes b, c.
CXStringT Gb(int b, int c) {
  const char bytes[3] = {static_cast<char>(b), static_cast<char>(c), 0};
  CXStringT text;
  text.FromMultiByte(bytes);
  return text;
}

// The GB2312 character with zone-and-place number d.
CXStringT Zone(int d) { return Gb(0xA0 + d / 100, 0xA0 + d % 100); }

CXStringT Pysm(const CXStringT& text) { return CMarketMemoryDb::GetPysm(text); }

TEST(Pysm, ScansBytesAsTheCodePageGivesThem) {
  const std::pair<CXStringT, CXStringT> cases[] = {
      {u"", u""},
      {u"A", u"A"},                      // one byte: the text itself
      {u"€", u"€"},                      // one byte in code page 936 (0x80)
      {u"  ", u""},                      // spaces are skipped
      {u" 浦 发", u"PF"},
      {u"浦发银行", u"PFYH"},
      {u"平安银行", u"PAYH"},
      {u"中国", u"ZG"},
      {u"万科A", u"WKA"},
      {u"abC12", u"abC12"},              // Latin letters keep their case
      {u"０１２３４５６７８９", u"0123456789"},
      {u"ＡＢ", u"AB"},
      {u"Ｃ、", u"??"},                   // other symbols of the first zones
      {u"重重", u"CZ"},                   // fixed readings: C at the first byte only
      {u" 重", u"Z"},
      {u"藏调行", u"ZTH"},
      {u"银行", u"YH"},
      {u"丂A", CXStringT(u"\xFF81@A")},  // GBK outside GB2312: lead byte sign-extended, trail alone
      {u"狜", CXStringT(u"\xFFAA@")},
      {u"a丂", CXStringT(u"a\xFF81@")},
  };
  for (const auto& [text, initials] : cases) {
    EXPECT_EQ(Pysm(text), initials) << ToUtf8(text);
  }
}

TEST(Pysm, BoundariesOfThePinyinOrderedZones) {
  const int boundaries[] = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594, 2787, 3106, 3212, 3472,
                            3635, 3722, 3730, 3858, 4027, 4086, 4390, 4558, 4684, 4925, 5249};
  const char16_t letters[] = u"ABCDEFGHJKLMNOPQRSTWXYZ";
  for (size_t i = 0; i < std::size(boundaries); ++i) {
    const int d = boundaries[i];
    EXPECT_EQ(Pysm(Zone(d)), CXStringT(1, letters[i])) << d;
    // The character before a boundary belongs to the previous letter (zones end at place 94).
    if (i > 0) {
      const int before = d % 100 == 1 ? (d / 100 - 1) * 100 + 94 : d - 1;
      EXPECT_EQ(Pysm(Zone(before)), CXStringT(1, letters[i - 1])) << before;
    }
  }
  EXPECT_EQ(Pysm(Zone(5589)), u"Z");  // the last pinyin-ordered character
}

TEST(Pysm, RadicalOrderedZonesComeFromTheGeneratedTable) {
  const std::u16string table(kPysmRadicalInitials, kPysmRadicalCount);
  EXPECT_EQ(table.substr(0, 40), u"CJWGNSPGCGNE[Y[BTYYZDXYKYGT[JNNJQMBSGZSC");
  const int noInitial[] = {12,   14,   27,   45,   53,   70,   72,   165,  172,  184,  189,  192,  251,  253,
                           321,  322,  394,  598,  611,  828,  905,  919,  920,  965,  966,  1003, 1093, 1096,
                           1239, 1254, 1291, 1309, 1404, 1807, 1944, 1953, 1990, 2103, 2313, 2383, 2457};
  size_t brackets = 0;
  for (char16_t unit : table) {
    if (unit == u'[') ++brackets;
    EXPECT_TRUE((unit >= u'A' && unit <= u'Z') || unit == u'[');
  }
  EXPECT_EQ(brackets, std::size(noInitial));
  // Each place reached through the code page, as a name would reach it.
  for (int k : noInitial) EXPECT_EQ(Pysm(Gb(0xD8 + k / 94, 0xA1 + k % 94)), u"[") << k;
  EXPECT_EQ(Pysm(Gb(0xD8, 0xA1)), u"C");
  EXPECT_EQ(Pysm(Gb(0xD8, 0xB0)), u"B");
  EXPECT_EQ(Pysm(Gb(0xF7, 0xFE)), CXStringT(1, table.back()));
}

}  // namespace

// Pinyin initials of a text, through its GBK bytes: GB2312 places the first-level
// characters in pinyin order (zones 16 to 55, so a boundary table gives their initials)
// and the second-level ones in radical order (zones 56 to 87, looked up one by one).
#include <algorithm>
#include <iterator>
#include <string>

#include "platform/core/Encoding.h"
#include "store/market/MarketMemoryDb.h"
#include "store/pinyin/PysmTable.h"

static_assert(sizeof(kPysmRadicalInitials) / sizeof(char16_t) == kPysmRadicalCount + 1);

namespace {

// Zone-and-place numbers of the first character of each initial in the pinyin-ordered
// zones; I, U and V begin no reading.
constexpr int kBoundaries[] = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594, 2787, 3106, 3212, 3472,
                               3635, 3722, 3730, 3858, 4027, 4086, 4390, 4558, 4684, 4925, 5249};
constexpr char16_t kBoundaryLetters[] = u"ABCDEFGHJKLMNOPQRSTWXYZ";
static_assert(std::size(kBoundaries) == 23 && std::size(kBoundaryLetters) == 24);

constexpr int kFirstPinyinOrdered = 1601;
constexpr int kLastPinyinOrdered = 5589;
constexpr int kFirstByte = 0xA1;
constexpr int kRadicalLead = 0xD8;
constexpr int kPerZone = 94;

// The letter of one GB2312 character from its bytes; `first` when it opens the text.
char16_t LetterOf(int b, int c, bool first) {
  const int d = (b - 0xA0) * 100 + (c - 0xA0);
  if (d >= 316 && d <= 325) return static_cast<char16_t>(u'0' + (d - 316));  // full-width digits
  if (d == 333) return u'A';
  if (d == 334) return u'B';
  // Characters with several readings, fixed to the one names use.
  if (d == 1856) return u'Z';
  if (d == 2187) return u'T';
  if (d == 4848) return u'H';
  if (d == 5456) return first ? u'C' : u'Z';
  if (d >= kFirstPinyinOrdered && d <= kLastPinyinOrdered) {
    const auto* after = std::upper_bound(std::begin(kBoundaries), std::end(kBoundaries), d);
    return kBoundaryLetters[after - std::begin(kBoundaries) - 1];
  }
  const int k = (b - kRadicalLead) * kPerZone + (c - kFirstByte);
  if (k >= 0 && k < static_cast<int>(kPysmRadicalCount)) return kPysmRadicalInitials[k];
  return u'?';
}

}  // namespace

CXStringT CMarketMemoryDb::GetPysm(const CXStringT& text) {
  CXStringT initials;
  if (text.empty()) return initials;
  std::string bytes;
  Utf16ToGbk(text.View(), bytes);  // a character without a GBK form becomes '?'
  if (bytes.size() < 2) {
    initials.assign(1, text[0]);
    return initials;
  }
  initials.reserve(bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const int b = static_cast<uint8_t>(bytes[i]);
    const int c = i + 1 < n ? static_cast<uint8_t>(bytes[i + 1]) : 0;  // past the end: the terminator
    if (b == 0x20) {
      ++i;
    } else if (b < kFirstByte || c < kFirstByte) {
      // Sign-extended as a signed char would be: bytes from 0x80 give 0xFF80 to 0xFFFF.
      initials += static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(b)));
      ++i;
    } else {
      initials += LetterOf(b, c, i == 0);
      i += 2;
    }
  }
  return initials;
}

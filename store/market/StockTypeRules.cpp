// The stock type of a code, the text of a type, and the price limit of a name.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "store/market/MarketMemoryDb.h"

namespace {

using std::u16string_view;

// Packs the first letter into the low byte, so 'S', 'H' gives 0x4853, the layout that the record's
// Serialize takes apart. The casts to uint8_t keep a negative char from spreading its sign over
// the high byte.
constexpr uint16_t Letters(char first, char second) {
  return static_cast<uint16_t>(static_cast<uint8_t>(first) | (static_cast<uint8_t>(second) << 8));
}
constexpr uint16_t kShanghai = Letters('S', 'H');
constexpr uint16_t kShenzhen = Letters('S', 'Z');
constexpr uint16_t kThirdBoard = Letters('S', 'B');

bool StartsWithAny(u16string_view code, std::initializer_list<u16string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [code](u16string_view p) { return code.starts_with(p); });
}

bool EqualsAny(u16string_view code, std::initializer_list<u16string_view> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The value of the leading decimal digits; 0 when there are none. Saturates well above
// every range tested, so a long run of digits cannot overflow.
int64_t LeadingNumber(u16string_view code) {
  int64_t n = 0;
  for (char16_t unit : code) {
    if (unit < u'0' || unit > u'9') break;
    // Before each step n is at most 1,000,000,000, so n * 10 + 9 fits easily in int64_t.
    n = std::min<int64_t>(n * 10 + (unit - u'0'), 1'000'000'000);
  }
  return n;
}

bool SecondIs(u16string_view code, char16_t unit) { return code.size() >= 2 && code[1] == unit; }

// Compares as text, both ends included. For six-digit codes this equals numeric order; a longer
// text that begins with `high` already sorts after it and is outside.
bool Between(u16string_view code, u16string_view low, u16string_view high) { return low <= code && code <= high; }

// Rules run from top to bottom and the first match wins. 1A0001 stops at the letter, so n is 1 and
// the type 1; 000300 gives n = 300 and also type 1; 000000 gives n = 0, fits no rule and ends as
// 12.
int32_t ShanghaiType(u16string_view c) {
  const int64_t n = LeadingNumber(c);
  if ((n >= 930000 && n <= 999999) || (n >= 1 && n <= 999)) return 1;
  if (SecondIs(c, u'A') || SecondIs(c, u'B')) return 1;
  if (n >= 600000 && n <= 604000) return 2;
  if (c.starts_with(u"900")) return 3;
  if (c.starts_with(u"500")) return 4;
  if (c.starts_with(u"510")) return 5;
  if (c.starts_with(u"519")) return 6;
  if (StartsWithAny(c, {u"0097", u"0099", u"010", u"090", u"120", u"121", u"126", u"129"})) return 7;
  if (StartsWithAny(c, {u"100", u"110"})) return 8;
  if (StartsWithAny(c, {u"730", u"737"})) return 11;
  if (StartsWithAny(c, {u"201", u"202", u"203", u"204"})) return 9;
  if (c.starts_with(u"580")) return 10;
  return 12;
}

int32_t ShenzhenType(u16string_view c) {
  if (c.starts_with(u"399")) return 13;
  if (SecondIs(c, u'B')) return 13;
  if (Between(c, u"000001", u"002000")) return 14;
  if (Between(c, u"002001", u"002999")) return 15;
  if (Between(c, u"200001", u"200999")) return 16;
  if (c.starts_with(u"184")) return 17;
  if (c.starts_with(u"159")) return 18;
  // These are whole codes and must be tested before the prefixes below: 160105 gives 23 here, but
  // would give 19 through the prefix 160. 160107 is not listed and does give 19.
  if (EqualsAny(c, {u"160105", u"160106", u"160505", u"160706", u"161005", u"161607", u"161706", u"160903",
                    u"162605", u"162703", u"163302", u"163402", u"163801"})) {
    return 23;
  }
  if (StartsWithAny(c, {u"160", u"161", u"162", u"163"})) return 19;
  if (StartsWithAny(c, {u"100", u"101", u"111", u"115", u"119"})) return 20;
  if (StartsWithAny(c, {u"125", u"126", u"128"})) return 21;
  if (c.starts_with(u"131")) return 22;
  if (StartsWithAny(c, {u"030", u"031", u"038"})) return 24;
  // Type 28 lies outside the Shenzhen run of 13 to 25, so a range test on that run misses these
  // stocks.
  if (c.starts_with(u"300")) return 28;
  return 25;
}

// Unlike the other two markets there is no catch-all type: a code with another prefix gives 0,
// which has no text.
int32_t ThirdBoardType(u16string_view c) {
  if (StartsWithAny(c, {u"400", u"430"})) return 26;
  if (c.starts_with(u"420")) return 27;
  return 0;
}

// Indexed by the type number, so the order must follow the values returned above. Entry 0 is null
// because type 0 has no name.
constexpr const char16_t* kTypeNames[] = {
    nullptr,          u"上证指数",   u"上证A股",     u"上证B股",         u"上证基金",     u"上证ETF基金",
    u"上证开放基金",  u"上证债券",   u"上证可转换债券", u"上证国债回购", u"上证权证",     u"上证配股",
    u"上证其它",      u"深证指数",   u"深证A股",     u"深证A股（中小企业）", u"深证B股",  u"深证基金",
    u"深证ETF基金",   u"深证开放基金", u"深证债券",  u"深证转债",        u"深证国债回购", u"深证LOF",
    u"深证权证",      u"深证其它",   u"三板A",       u"三板B",           u"创业板",
};
// Catches an entry added or lost; the upper bound of 28 in GetTypeChineseName has to move along
// with it.
static_assert(std::size(kTypeNames) == 29);

constexpr float kNormalLimit = 0.095f;
constexpr float kSpecialLimit = 0.0495f;
constexpr float kNoLimit = -1.0f;

}  // namespace

// `marketLetters` must be packed as Letters does it; any other value gives type 0.
int32_t CMarketMemoryDb::CalcType(const CXStringT& code, uint16_t marketLetters) {
  const u16string_view c = code.View();
  switch (marketLetters) {
    case kShanghai:
      return ShanghaiType(c);
    case kShenzhen:
      return ShenzhenType(c);
    case kThirdBoard:
      return ThirdBoardType(c);
    default:
      return 0;
  }
}

bool CMarketMemoryDb::GetTypeChineseName(int32_t type, CXStringT& text) {
  // Keeps the null entry 0 and indexes past the table out of the assignment below; `text` stays as
  // it was.
  if (type < 1 || type > 28) return false;
  text = kTypeNames[type];
  return true;
}

float CMarketMemoryDb::CalcZhangDieRange(const CXStringT& name) {
  u16string_view t = name.View();
  if (t.empty()) return kNoLimit;
  // The ex-dividend and ex-rights marks say nothing about the limit.
  if (t.size() >= 2 && StartsWithAny(t, {u"XD", u"DR", u"XR"})) t.remove_prefix(2);
  // A name that was only a mark, such as "XD", is empty by now, and t[0] needs at least one
  // character. "XD*ST" goes on as "*ST" and gets the special limit.
  if (t.empty()) return kNoLimit;
  if (t[0] == u'N' || t[0] == u'n') return kNoLimit;  // first day of a new listing
  if (t[0] == u'*') return kSpecialLimit;
  // Special treatment: ST, *ST, SST and the share-reform forms S*ST (and S**T as it has
  // always been tested).
  if (StartsWithAny(t, {u"ST", u"S*ST", u"S**T", u"SST"})) return kSpecialLimit;
  return kNormalLimit;
}

#include "store/news/SettingsText.h"

#include <boost/regex/icu.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/news/NewsDetail.h"

struct CBoundedRegex::Impl {
  boost::u32regex regex;
};

namespace {

using CodePoints = std::vector<UChar32>;

CodePoints ToCodePoints(std::u16string_view text) {
  CodePoints points;
  points.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);  // a lone surrogate stays what it was
    }
  }
  return points;
}

void AppendUtf16(const UChar32* first, const UChar32* last, CXStringT& text) {
  for (; first != last; ++first) {
    const UChar32 point = *first;
    if (point >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(point));
    }
  }
}

// Thrown through the matcher when the allowance is used up; the matcher unwinds its own
// state on the way out.
struct OutOfWork {};

class WorkBudget {
 public:
  explicit WorkBudget(int64_t allowance) : m_left(allowance) {}
  void Spend() const {
    if (--m_left < 0) throw OutOfWork();
  }

 private:
  mutable int64_t m_left;
};

// The text a search runs over: `head` followed by `tail`. A replacement keeps the text
// already finished in `head` and the part not yet searched in `tail`, so that the next
// search sees the text as modified without moving the rest of it.
struct TextView {
  const UChar32* head = nullptr;
  std::ptrdiff_t headSize = 0;
  const UChar32* tail = nullptr;
  std::ptrdiff_t tailSize = 0;

  std::ptrdiff_t size() const { return headSize + tailSize; }
  const UChar32& at(std::ptrdiff_t i) const { return i < headSize ? head[i] : tail[i - headSize]; }
};

// A random-access iterator over a TextView that spends one unit of the budget on every
// step and every read, which is how the bound reaches inside the matcher.
class CountingIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = UChar32;
  using difference_type = std::ptrdiff_t;
  using pointer = const UChar32*;
  using reference = const UChar32&;

  CountingIterator() = default;
  CountingIterator(const TextView* view, const WorkBudget* budget, std::ptrdiff_t pos)
      : m_view(view), m_budget(budget), m_pos(pos) {}

  std::ptrdiff_t pos() const { return m_pos; }

  reference operator*() const {
    m_budget->Spend();
    return m_view->at(m_pos);
  }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }

  CountingIterator& operator++() {
    m_budget->Spend();
    ++m_pos;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  CountingIterator& operator--() {
    m_budget->Spend();
    --m_pos;
    return *this;
  }
  CountingIterator operator--(int) {
    CountingIterator before = *this;
    --*this;
    return before;
  }
  CountingIterator& operator+=(difference_type n) {
    m_budget->Spend();
    m_pos += n;
    return *this;
  }
  CountingIterator& operator-=(difference_type n) { return *this += -n; }
  CountingIterator operator+(difference_type n) const { return CountingIterator(*this) += n; }
  CountingIterator operator-(difference_type n) const { return CountingIterator(*this) -= n; }
  difference_type operator-(const CountingIterator& other) const { return m_pos - other.m_pos; }

  bool operator==(const CountingIterator& other) const { return m_pos == other.m_pos; }
  bool operator!=(const CountingIterator& other) const { return m_pos != other.m_pos; }
  bool operator<(const CountingIterator& other) const { return m_pos < other.m_pos; }
  bool operator>(const CountingIterator& other) const { return m_pos > other.m_pos; }
  bool operator<=(const CountingIterator& other) const { return m_pos <= other.m_pos; }
  bool operator>=(const CountingIterator& other) const { return m_pos >= other.m_pos; }

 private:
  const TextView* m_view = nullptr;
  const WorkBudget* m_budget = nullptr;
  std::ptrdiff_t m_pos = 0;
};

struct Span {
  std::ptrdiff_t begin = 0;
  std::ptrdiff_t end = 0;
  bool matched = false;
};

enum class SearchOutcome { kFound, kNotFound, kOutOfWork };

// The leftmost match at or after `from`; the text before `from` is context (for ^, \b and
// look-behind). `group` (when given) receives the first marked group.
SearchOutcome Search(const CBoundedRegex& expression, const TextView& view, std::ptrdiff_t from,
                     const WorkBudget& budget, Span& whole, Span* group = nullptr) {
  if (!expression.IsValid()) return SearchOutcome::kNotFound;
  const CountingIterator base(&view, &budget, 0);
  const CountingIterator first(&view, &budget, from);
  const CountingIterator last(&view, &budget, view.size());
  boost::match_flag_type flags = boost::match_default;
  if (from > 0) flags |= boost::match_prev_avail;
  boost::match_results<CountingIterator> match;
  try {
    if (!boost::regex_search(first, last, match, expression.GetImpl()->regex, flags, base)) {
      return SearchOutcome::kNotFound;
    }
  } catch (const OutOfWork&) {
    return SearchOutcome::kOutOfWork;
  } catch (const std::runtime_error&) {
    // The matcher's own limits (state count, backtracking memory) fail the same way.
    return SearchOutcome::kOutOfWork;
  }
  whole = {match[0].first.pos(), match[0].second.pos(), true};
  if (group != nullptr) {
    *group = Span();
    if (match.size() > 1 && match[1].matched) *group = {match[1].first.pos(), match[1].second.pos(), true};
  }
  return SearchOutcome::kFound;
}

TextView ViewOf(const CodePoints& text) {
  return TextView{text.data(), static_cast<std::ptrdiff_t>(text.size()), nullptr, 0};
}

CXStringT Slice(const CodePoints& text, std::ptrdiff_t begin, std::ptrdiff_t end) {
  CXStringT result;
  AppendUtf16(text.data() + begin, text.data() + end, result);
  return result;
}

// Blanks around the "=": white space other than a line break. A key whose value is
// empty must not take the next line as its value.
constexpr char16_t kBlanks[] = u"[^\\S\\r\\n]*";

// The expressions of the key lookups, compiled once per pattern: a settings text is read
// key by key, the same keys at every download, and compiling costs far more than a search
// of a section. Held to a number of patterns; the cache starts afresh when full.
std::shared_ptr<const CBoundedRegex> LookupExpression(const CXStringT& pattern) {
  constexpr size_t kMaxCached = 1024;
  static std::mutex lock;
  static std::unordered_map<std::u16string, std::shared_ptr<const CBoundedRegex>> cache;
  const std::u16string text(pattern.View());
  {
    std::lock_guard guard(lock);
    const auto found = cache.find(text);
    if (found != cache.end()) return found->second;
  }
  auto expression = std::make_shared<const CBoundedRegex>(pattern, CBoundedRegex::kIgnoreCase);
  std::lock_guard guard(lock);
  if (cache.size() >= kMaxCached) cache.clear();
  cache.emplace(text, expression);
  return expression;
}

// The first match of `key` followed by "=" and a value; the value's span in `value`.
bool FindKeyValue(const CodePoints& section, const CXStringT& key, Span& value) {
  if (key.size() > kMaxConfigKeyLength) return false;
  const auto expression =
      LookupExpression(key + kBlanks + u"=" + kBlanks + u"([^\\r\\n;\\s][^\\r\\n;]*[^\\r\\n;\\s]?)");
  const WorkBudget budget(CBoundedRegex::WorkAllowance(section.size()));
  Span whole;
  return Search(*expression, ViewOf(section), 0, budget, whole, &value) == SearchOutcome::kFound && value.matched;
}

// What the C runtime's text-to-integer conversion reads at the start of a value.
int32_t LeadingInteger(const CodePoints& text, std::ptrdiff_t begin, std::ptrdiff_t end) {
  std::ptrdiff_t i = begin;
  while (i < end && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CBoundedRegex::CBoundedRegex(const CXStringT& pattern, uint32_t options) {
  boost::regex_constants::syntax_option_type flags = boost::regex::perl;
  if (options & kIgnoreCase) flags |= boost::regex::icase;
  if (!(options & kMultiLine)) flags |= boost::regex::no_mod_m | boost::regex::no_mod_s;
  const CodePoints points = ToCodePoints(pattern.View());
  try {
    auto impl = std::make_shared<Impl>();
    impl->regex = boost::make_u32regex(points.data(), points.data() + points.size(), flags);
    m_impl = std::move(impl);
  } catch (const std::runtime_error&) {
    m_impl.reset();  // regex_error: the pattern is not an expression
  }
}

bool RegexReplaceAll(CXStringT& text, const CBoundedRegex& expression, const CXStringT& replacement) {
  if (!expression.IsValid()) return false;
  const CodePoints source = ToCodePoints(text.View());
  const CodePoints with = ToCodePoints(replacement.View());
  const WorkBudget budget(CBoundedRegex::WorkAllowance(source.size()));
  CodePoints done;  // the finished text before the next search
  done.reserve(source.size());
  size_t rest = 0;  // where the unsearched part of `source` begins
  bool replaced = false;
  while (true) {
    const TextView view{done.data(), static_cast<std::ptrdiff_t>(done.size()), source.data() + rest,
                        static_cast<std::ptrdiff_t>(source.size() - rest)};
    const std::ptrdiff_t from = view.headSize;
    Span match;
    if (Search(expression, view, from, budget, match) != SearchOutcome::kFound) break;
    const size_t begin = rest + static_cast<size_t>(match.begin - from);
    const size_t end = rest + static_cast<size_t>(match.end - from);
    if (end > begin) {
      done.insert(done.end(), source.begin() + rest, source.begin() + begin);
      done.insert(done.end(), with.begin(), with.end());
      rest = end;
      replaced = true;
    } else {
      if (begin >= source.size()) break;
      done.insert(done.end(), source.begin() + rest, source.begin() + begin + 1);
      rest = begin + 1;
    }
  }
  if (!replaced) return false;
  done.insert(done.end(), source.begin() + rest, source.end());
  CXStringT result;
  result.reserve(done.size());
  AppendUtf16(done.data(), done.data() + done.size(), result);
  text = std::move(result);
  return true;
}

CXStringT GetNewsSetupSection(const CXStringT& settingsText) {
  const CodePoints text = ToCodePoints(settingsText.View());
  const TextView view = ViewOf(text);
  const WorkBudget budget(CBoundedRegex::WorkAllowance(text.size()));
  static const CBoundedRegex header(u"\\[\\s*news_setup\\s*\\]", CBoundedRegex::kIgnoreCase);
  static const CBoundedRegex nextHeader(u"^[\\s]*\\[[^\\r\\n]+\\][\\s]*$", CBoundedRegex::kMultiLine);
  Span found;
  if (Search(header, view, 0, budget, found) != SearchOutcome::kFound) return CXStringT();
  const std::ptrdiff_t bodyBegin = found.end;
  std::ptrdiff_t bodyEnd = view.size();
  switch (Search(nextHeader, view, bodyBegin, budget, found)) {
    case SearchOutcome::kFound:
      bodyEnd = found.begin;
      break;
    case SearchOutcome::kNotFound:
      break;
    case SearchOutcome::kOutOfWork:
      return CXStringT();  // where the section ends is unknown: take none of it
  }
  return Slice(text, bodyBegin, bodyEnd);
}

CXStringT GetConfigValue(const CXStringT& section, const CXStringT& key, const CXStringT& defaultValue, bool* found) {
  const CodePoints text = ToCodePoints(section.View());
  Span value;
  const bool there = FindKeyValue(text, key, value);
  if (found != nullptr) *found = there;
  return there ? Slice(text, value.begin, value.end) : defaultValue;
}

int32_t GetConfigIntValue(const CXStringT& section, const CXStringT& key, int32_t defaultValue, bool* found) {
  const CodePoints text = ToCodePoints(section.View());
  Span value;
  const bool there = FindKeyValue(text, key, value);
  if (found != nullptr) *found = there;
  return there ? LeadingInteger(text, value.begin, value.end) : defaultValue;
}

namespace news_detail {

std::vector<int32_t> FindKeyNumbers(const CXStringT& section, const CXStringT& prefix, int32_t limit) {
  std::vector<int32_t> numbers;
  // The numbered keys are held to the same length as any key: a prefix that leaves no
  // room for a digit finds none.
  if (limit < 1 || prefix.size() >= kMaxConfigKeyLength) return numbers;
  const CodePoints text = ToCodePoints(section.View());
  const TextView view = ViewOf(text);
  const WorkBudget budget(CBoundedRegex::WorkAllowance(text.size()));
  const auto expression = LookupExpression(prefix + u"([0-9]+)" + kBlanks + u"=");
  std::ptrdiff_t from = 0;
  Span whole;
  Span digits;
  while (from < view.size() && Search(*expression, view, from, budget, whole, &digits) == SearchOutcome::kFound) {
    from = std::max(whole.end, whole.begin + 1);
    if (!digits.matched || text[digits.begin] == '0' || digits.end - digits.begin > 10) continue;
    int64_t number = 0;
    for (std::ptrdiff_t i = digits.begin; i < digits.end; ++i) number = number * 10 + (text[i] - '0');
    if (number <= limit) numbers.push_back(static_cast<int32_t>(number));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace news_detail

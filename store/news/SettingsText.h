// Readers of the settings text that the program downloads at start-up (find a section,
// read an integer or a text value of a key), and the regular expressions the news store
// cuts out of titles and texts.
//
// The settings text, and the filter expressions in it, come from a server, so matching
// is bounded: every search or replacement gets a work allowance that grows with the
// length of the text (CBoundedRegex::WorkAllowance), and a search that uses it up
// answers as if nothing had matched. An expression that does not compile matches
// nothing. Expressions are Perl-style over code points (Boost.Regex with ICU).
//
// Threading: a compiled expression never changes, so any number of threads may match
// with one; the key lookups share a cache of their compiled expressions under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/XString.h"
#include "datavault_export.h"

class DATAVAULT_EXPORT CBoundedRegex {
 public:
  enum Options : uint32_t {
    kNone = 0,
    kIgnoreCase = 1,
    // ^ and $ also match at line boundaries, and . matches line breaks. Without it, ^
    // and $ match only at the ends of the text and . matches no line break.
    kMultiLine = 2,
  };

  // Work (steps through the text) one search, or one whole replacement, may take over a
  // text of `length` code points.
  static constexpr int64_t kBaseWork = 1'000'000;
  static constexpr int64_t kWorkPerCodePoint = 1'000;
  static int64_t WorkAllowance(size_t length) { return kBaseWork + kWorkPerCodePoint * static_cast<int64_t>(length); }

  // Matches nothing.
  CBoundedRegex() = default;
  // Compiles `pattern`; case-sensitive unless kIgnoreCase. A pattern that does not
  // compile gives an expression that matches nothing.
  explicit CBoundedRegex(const CXStringT& pattern, uint32_t options = kNone);

  bool IsValid() const { return m_impl != nullptr; }

  struct Impl;
  const Impl* GetImpl() const { return m_impl.get(); }

 private:
  std::shared_ptr<const Impl> m_impl;
};

// Replaces every match in `text`: search from the start; a non-empty match is replaced
// and the search goes on after the replacement; an empty match is stepped over by one
// character, so an expression that can match the empty text cannot loop. True when
// anything was replaced. When the work allowance runs out, the replacements made so far
// stay and the rest of the text is left as it is.
DATAVAULT_EXPORT bool RegexReplaceAll(CXStringT& text, const CBoundedRegex& expression, const CXStringT& replacement);

// The body of the section "news_setup": from the end of its header (found ignoring case,
// blanks allowed inside the brackets) to the start of the next line that is a section
// header, or to the end of the text. Empty when there is no such section.
DATAVAULT_EXPORT CXStringT GetNewsSetupSection(const CXStringT& settingsText);

// The value of `key` in a section text: the first "key = value" found anywhere, ignoring
// case, with blanks but no line break around the "="; the value runs from its first
// character that is no blank or ';' to the next ';' or line break (blanks before that
// end stay). A key with an empty value is missing. The key is used as an expression as
// it stands; keys are short names, so a key longer than kMaxConfigKeyLength UTF-16 units
// is not given to the expression engine and is missing. `found` (when given) tells
// whether the key was there.
inline constexpr size_t kMaxConfigKeyLength = 64;
DATAVAULT_EXPORT CXStringT GetConfigValue(const CXStringT& section, const CXStringT& key, const CXStringT& defaultValue,
                                          bool* found = nullptr);
// The same value read as an integer: an optional sign and the leading ASCII digits (0
// when there are none), held to the int32 range.
DATAVAULT_EXPORT int32_t GetConfigIntValue(const CXStringT& section, const CXStringT& key, int32_t defaultValue,
                                           bool* found = nullptr);

#include "formula/compiler/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <string>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The C locale, so that the decimal point is a full stop whatever the process uses.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

double TextToDouble(std::u16string_view text) {
  // Numbers are ASCII: the conversion reads the ASCII stretch at the start.
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // No ASCII stretch at all (the empty text of a variable without a limit): the
  // conversion below would read nothing and give 0.
  if (i == text.size() || text[i] == u'\0' || text[i] >= 0x80) return 0.0;
  // Most numbers of a formula are whole numbers of a few digits, some written with zero
  // decimals (as folded constants are): up to 15 digits they are exact doubles, which the
  // conversion below would give too.
  {
    size_t k = i;
    int64_t whole = 0;
    while (k < text.size() && k - i < 15 && text[k] >= u'0' && text[k] <= u'9') whole = whole * 10 + (text[k++] - u'0');
    const size_t digits = k - i;
    if (digits > 0 && k < text.size() && text[k] == u'.') {
      ++k;
      while (k < text.size() && text[k] == u'0') ++k;
    }
    const bool ends = k == text.size() || text[k] == u'\0' || IsBlank(text[k]);
    if (digits > 0 && digits < 15 && ends) return static_cast<double>(whole);
  }
  std::string ascii;
  for (; i < text.size() && text[i] != u'\0' && text[i] < 0x80 && !IsBlank(text[i]); ++i) {
    ascii += static_cast<char>(text[i]);
  }
  const locale_t locale = CLocale();
  return locale != static_cast<locale_t>(0) ? strtod_l(ascii.c_str(), nullptr, locale)
                                            : strtod(ascii.c_str(), nullptr);
}

int TextToInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

CXStringT NumberToText(double value) {
  CXStringT text;
  text.Format(u"%lf", value);
  return text;
}

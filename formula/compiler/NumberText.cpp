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

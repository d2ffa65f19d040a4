// The printf engine behind CXStringT::Format and CAppLog::Printf: the Windows wide printf
// rules (see FormatArgs.h) over arguments that carry their types. Numbers are written by
// snprintf under a thread-local C locale, so a locale that Qt or anyone else sets for the
// process never turns the decimal point into a comma, and the process locale is left alone.
#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/FormatArgs.h"
#include "platform/core/Encoding.h"

namespace {

// Switches the calling thread to the C locale for the lifetime of the object.
class CCLocaleScope {
 public:
  CCLocaleScope() {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale != static_cast<locale_t>(0)) m_previous = uselocale(cLocale);
  }
  ~CCLocaleScope() {
    if (m_previous != static_cast<locale_t>(0)) uselocale(m_previous);
  }
  CCLocaleScope(const CCLocaleScope&) = delete;
  CCLocaleScope& operator=(const CCLocaleScope&) = delete;

 private:
  locale_t m_previous = static_cast<locale_t>(0);
};

enum class Size { None, hh, h, l, ll, I32, I64, I, z, t, j, L, w };

struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  Size size = Size::None;
};

// The number of bytes of a GBK text that can be kept within `limit` bytes without cutting
// a double-byte character in two (the text itself may already end in half of one).
size_t GbkCut(std::string_view bytes, size_t limit) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    const size_t step = (b >= 0x81 && b <= 0xFE) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return std::min(i, bytes.size());
}

// Length of a text argument as printf sees it: up to its terminator (also within a
// counted string, as a Windows caller would pass its buffer), never past `bound` units.
template <class C>
size_t TextLength(const C* text, size_t length, size_t bound) {
  const size_t limit = length == FormatArg::npos ? bound : std::min(length, bound);
  size_t n = 0;
  while (n < limit && text[n] != C(0)) ++n;
  return n;
}

template <class CharT>
class CFormatter {
 public:
  CFormatter(FormatArgList args, std::basic_string<CharT>& out) : m_args(args), m_out(out) {}

  bool Run(const CharT* p) {
    while (*p != CharT(0)) {
      if (*p != CharT('%')) {
        const CharT* start = p;
        while (*p != CharT(0) && *p != CharT('%')) ++p;
        m_out.append(start, static_cast<size_t>(p - start));
        continue;
      }
      ++p;
      if (*p == CharT('%')) {
        m_out += CharT('%');
        ++p;
        continue;
      }
      if (!Conversion(p)) return false;
    }
    return true;
  }

 private:
  static constexpr bool kWideFormat = sizeof(CharT) == sizeof(char16_t);

  const FormatArg* NextArg() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }

  static bool IsInteger(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::Signed || a.kind() == FormatArg::Kind::Unsigned;
  }

  // A decimal number of the format; false when it overflows an int.
  static bool ParseNumber(const CharT*& p, int& value) {
    value = 0;
    while (*p >= CharT('0') && *p <= CharT('9')) {
      const int digit = static_cast<int>(*p - CharT('0'));
      if (value > (INT_MAX - digit) / 10) return false;
      value = value * 10 + digit;
      ++p;
    }
    return true;
  }

  // A width or precision given as *: an int argument.
  bool StarArg(int& value) {
    const FormatArg* a = NextArg();
    if (a == nullptr || !IsInteger(*a)) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(a->AsUnsigned()));
    return true;
  }

  bool Conversion(const CharT*& p) {
    Directive directive;
    for (;; ++p) {
      if (*p == CharT('-')) directive.left = true;
      else if (*p == CharT('+')) directive.plus = true;
      else if (*p == CharT(' ')) directive.space = true;
      else if (*p == CharT('#')) directive.alternate = true;
      else if (*p == CharT('0')) directive.zero = true;
      else break;
    }
    if (*p == CharT('*')) {
      ++p;
      int width;
      if (!StarArg(width)) return false;
      if (width < 0) {
        if (width == INT_MIN) return false;
        directive.left = true;
        width = -width;
      }
      directive.width = width;
    } else if (!ParseNumber(p, directive.width)) {
      return false;
    }
    if (*p == CharT('.')) {
      ++p;
      if (*p == CharT('*')) {
        ++p;
        int precision;
        if (!StarArg(precision)) return false;
        directive.precision = precision < 0 ? -1 : precision;
      } else if (!ParseNumber(p, directive.precision)) {
        return false;
      }
    }
    switch (*p) {
      case CharT('h'):
        ++p;
        directive.size = Size::h;
        if (*p == CharT('h')) ++p, directive.size = Size::hh;
        break;
      case CharT('l'):
        ++p;
        directive.size = Size::l;
        if (*p == CharT('l')) ++p, directive.size = Size::ll;
        break;
      case CharT('I'):
        ++p;
        directive.size = Size::I;
        if (p[0] == CharT('6') && p[1] == CharT('4')) p += 2, directive.size = Size::I64;
        else if (p[0] == CharT('3') && p[1] == CharT('2')) p += 2, directive.size = Size::I32;
        break;
      case CharT('z'): ++p, directive.size = Size::z; break;
      case CharT('t'): ++p, directive.size = Size::t; break;
      case CharT('j'): ++p, directive.size = Size::j; break;
      case CharT('L'): ++p, directive.size = Size::L; break;
      case CharT('w'): ++p, directive.size = Size::w; break;
      default: break;
    }
    const CharT conversion = *p;
    if (conversion == CharT(0)) return false;  // the format ends inside a conversion
    ++p;
    switch (conversion) {
      case CharT('d'):
      case CharT('i'):
      case CharT('u'):
      case CharT('o'):
      case CharT('x'):
      case CharT('X'):
        return Integer(directive, static_cast<char>(conversion));
      case CharT('f'):
      case CharT('F'):
      case CharT('e'):
      case CharT('E'):
      case CharT('g'):
      case CharT('G'):
      case CharT('a'):
      case CharT('A'):
        return Floating(directive, static_cast<char>(conversion));
      case CharT('c'):
      case CharT('C'):
      case CharT('s'):
      case CharT('S'): {
        bool wide;
        switch (directive.size) {
          case Size::None:
            // The lower-case letter takes the format's own width, the capital the other.
            wide = (conversion == CharT('c') || conversion == CharT('s')) == kWideFormat;
            break;
          case Size::h: wide = false; break;
          case Size::l:
          case Size::w: wide = true; break;
          default: return false;
        }
        return conversion == CharT('c') || conversion == CharT('C') ? Character(directive, wide) : Text(directive, wide);
      }
      case CharT('p'):
        return directive.size == Size::None && Pointer(directive);
      default:
        return false;  // %n and unknown conversions
    }
  }

  void AppendAscii(const char* text, size_t n) {
    if constexpr (kWideFormat) {
      for (size_t i = 0; i < n; ++i) m_out += static_cast<CharT>(static_cast<uint8_t>(text[i]));
    } else {
      m_out.append(text, n);
    }
  }

  // One numeric piece through snprintf; `pattern` is built here from known pieces only.
  template <class... Values>
  bool AppendNumber(const char* pattern, Values... values) {
    char buffer[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof(buffer), pattern, values...);
    if (n < 0) return false;
    if (static_cast<size_t>(n) < sizeof(buffer)) {
      AppendAscii(buffer, static_cast<size_t>(n));
      return true;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    if (std::snprintf(big.data(), big.size(), pattern, values...) != n) return false;
#pragma GCC diagnostic pop
    AppendAscii(big.data(), static_cast<size_t>(n));
    return true;
  }

  // "%" + flags + "*.*" + `length` + `conversion`, for snprintf.
  static std::string Pattern(const Directive& directive, const char* length, char conversion) {
    std::string pattern = "%";
    if (directive.left) pattern += '-';
    if (directive.plus) pattern += '+';
    if (directive.space) pattern += ' ';
    if (directive.alternate) pattern += '#';
    if (directive.zero) pattern += '0';
    pattern += "*.*";
    pattern += length;
    pattern += conversion;
    return pattern;
  }

  bool Integer(const Directive& directive, char conversion) {
    int bits;
    switch (directive.size) {
      case Size::hh: bits = 8; break;
      case Size::h: bits = 16; break;
      case Size::None:
      case Size::l:  // a Windows long is 32 bits
      case Size::I32: bits = 32; break;
      case Size::ll:
      case Size::I64:
      case Size::I:
      case Size::z:
      case Size::t:
      case Size::j: bits = 64; break;
      default: return false;
    }
    const FormatArg* a = NextArg();
    if (a == nullptr) return false;
    // Numbers (a double truncated) and addresses; never a text.
    if (a->kind() == FormatArg::Kind::WideText || a->kind() == FormatArg::Kind::NarrowText) return false;
    uint64_t value = a->AsUnsigned();
    if (bits < 64) value &= (uint64_t{1} << bits) - 1;
    const std::string pattern = Pattern(directive, "ll", conversion);
    if (conversion == 'd' || conversion == 'i') {
      int64_t signedValue = static_cast<int64_t>(value);
      if (bits < 64 && (value >> (bits - 1)) != 0) signedValue = static_cast<int64_t>(value | ~((uint64_t{1} << bits) - 1));
      return AppendNumber(pattern.c_str(), directive.width, directive.precision, static_cast<long long>(signedValue));
    }
    return AppendNumber(pattern.c_str(), directive.width, directive.precision, static_cast<unsigned long long>(value));
  }

  bool Floating(const Directive& directive, char conversion) {
    if (directive.size != Size::None && directive.size != Size::l && directive.size != Size::L) return false;
    const FormatArg* a = NextArg();
    if (a == nullptr) return false;
    if (!IsInteger(*a) && a->kind() != FormatArg::Kind::Double) return false;
    // A Windows long double is a double.
    return AppendNumber(Pattern(directive, "", conversion).c_str(), directive.width, directive.precision, a->AsDouble());
  }

  bool Pointer(const Directive& directive) {
    const FormatArg* a = NextArg();
    if (a == nullptr) return false;
    uint64_t value;
    switch (a->kind()) {
      case FormatArg::Kind::Double: return false;
      case FormatArg::Kind::WideText: value = reinterpret_cast<uintptr_t>(a->Wide()); break;
      case FormatArg::Kind::NarrowText: value = reinterpret_cast<uintptr_t>(a->Narrow()); break;
      default: value = a->AsUnsigned(); break;
    }
    // As Windows: all the hexadecimal digits of an address, in capitals, without 0x.
    Directive pointerSpec;
    pointerSpec.left = directive.left;
    pointerSpec.width = directive.width;
    pointerSpec.precision = static_cast<int>(2 * sizeof(void*));
    return AppendNumber(Pattern(pointerSpec, "ll", 'X').c_str(), pointerSpec.width, pointerSpec.precision,
                        static_cast<unsigned long long>(value));
  }

  // Appends `piece` padded to the width. As Windows, the 0 flag pads texts with zeros too.
  void AppendPadded(const Directive& directive, std::basic_string_view<CharT> piece) {
    const size_t width = static_cast<size_t>(directive.width);
    const size_t padding = width > piece.size() ? width - piece.size() : 0;
    if (!directive.left) m_out.append(padding, directive.zero ? CharT('0') : CharT(' '));
    m_out.append(piece.data(), piece.size());
    if (directive.left) m_out.append(padding, CharT(' '));
  }

  bool Character(const Directive& directive, bool wide) {
    const FormatArg* a = NextArg();
    if (a == nullptr || !IsInteger(*a)) return false;
    const uint64_t value = a->AsUnsigned();
    std::basic_string<CharT> piece;
    if (wide) {
      const auto unit = static_cast<char16_t>(value);
      if constexpr (kWideFormat) {
        piece.assign(1, unit);
      } else if (unit == 0) {
        piece.assign(1, '\0');
      } else {
        Utf16ToGbk(std::u16string_view(&unit, 1), piece);
      }
    } else {
      const auto byte = static_cast<char>(static_cast<uint8_t>(value));
      if constexpr (!kWideFormat) {
        piece.assign(1, byte);
      } else if (byte == 0) {
        piece.assign(1, u'\0');
      } else {
        GbkToUtf16(std::string_view(&byte, 1), piece);
      }
    }
    AppendPadded(directive, piece);
    return true;
  }

  bool Text(const Directive& directive, bool wide) {
    const FormatArg* a = NextArg();
    if (a == nullptr) return false;
    const size_t precision = directive.precision < 0 ? FormatArg::npos : static_cast<size_t>(directive.precision);
    const bool isNull = (a->kind() == FormatArg::Kind::Pointer && a->Pointer() == nullptr) ||
                        (a->kind() == FormatArg::Kind::WideText && a->Wide() == nullptr) ||
                        (a->kind() == FormatArg::Kind::NarrowText && a->Narrow() == nullptr);
    if (isNull) {
      static constexpr CharT kNull[] = {'(', 'n', 'u', 'l', 'l', ')'};
      AppendPadded(directive, std::basic_string_view<CharT>(kNull, std::min<size_t>(6, precision)));
      return true;
    }
    if (a->kind() != (wide ? FormatArg::Kind::WideText : FormatArg::Kind::NarrowText)) return false;

    if (wide) {
      if constexpr (kWideFormat) {
        AppendPadded(directive, std::u16string_view(a->Wide(), TextLength(a->Wide(), a->Length(), precision)));
      } else {
        // The precision counts the bytes written; a character never gives fewer than one
        // byte for two units, so twice as many units are enough to read.
        const size_t bound = precision == FormatArg::npos ? precision : 2 * precision;
        std::string gbk;
        Utf16ToGbk(std::u16string_view(a->Wide(), TextLength(a->Wide(), a->Length(), bound)), gbk);
        if (precision != FormatArg::npos) gbk.resize(GbkCut(gbk, precision));
        AppendPadded(directive, gbk);
      }
    } else {
      const std::string_view bytes(a->Narrow(), TextLength(a->Narrow(), a->Length(), precision));
      if constexpr (kWideFormat) {
        // The precision counts the bytes read, and a character is never cut in two.
        std::u16string wideText;
        GbkToUtf16(bytes.substr(0, precision == FormatArg::npos ? bytes.size() : GbkCut(bytes, precision)),
                   wideText);
        AppendPadded(directive, wideText);
      } else {
        AppendPadded(directive, bytes);
      }
    }
    return true;
  }

  FormatArgList m_args;
  size_t m_next = 0;
  std::basic_string<CharT>& m_out;
};

template <class CharT>
int Format(const CharT* format, FormatArgList args, std::basic_string<CharT>& out) {
  out.clear();
  if (format == nullptr) return -1;
  CCLocaleScope cLocale;
  CFormatter<CharT> formatter(args, out);
  if (!formatter.Run(format) || out.size() > static_cast<size_t>(INT_MAX)) {
    out.clear();
    return -1;
  }
  return static_cast<int>(out.size());
}

}  // namespace

int FormatTextImpl(const char16_t* format, FormatArgList args, std::u16string& out) {
  return Format(format, args, out);
}

int FormatTextImpl(const char* format, FormatArgList args, std::string& out) { return Format(format, args, out); }

// Arguments of the printf-style formatters (CXStringT::Format, CAppLog::Printf). The
// arguments are captured with their types, so a conversion never reads a value of another
// type than the caller passed: a number given to %s, or too few arguments, makes the
// format invalid instead of reading garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Double, WideText, NarrowText, Pointer };

  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  FormatArg(T value) {  // NOLINT: implicit by design
    // Lazily: underlying_type of a non-enum has no type.
    using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    if constexpr (std::is_same_v<U, char16_t> || std::is_same_v<U, char32_t> || std::is_unsigned_v<U>) {
      m_kind = Kind::Unsigned;
      m_unsigned = static_cast<uint64_t>(static_cast<U>(value));
    } else {
      m_kind = Kind::Signed;
      m_signed = static_cast<int64_t>(static_cast<U>(value));
    }
  }
  template <class T>
    requires std::is_floating_point_v<T>
  FormatArg(T value) : m_kind(Kind::Double), m_double(static_cast<double>(value)) {}

  // Zero-terminated texts; null prints as "(null)".
  FormatArg(const char16_t* text) : m_kind(Kind::WideText), m_wide(text), m_length(npos) {}
  FormatArg(const char* text) : m_kind(Kind::NarrowText), m_narrow(text), m_length(npos) {}
  // Strings and views are taken with their length (the call outlives the argument list).
  template <class Traits, class Alloc>
  FormatArg(const std::basic_string<char16_t, Traits, Alloc>& text)
      : m_kind(Kind::WideText), m_wide(text.data()), m_length(text.size()) {}
  template <class Traits, class Alloc>
  FormatArg(const std::basic_string<char, Traits, Alloc>& text)
      : m_kind(Kind::NarrowText), m_narrow(text.data()), m_length(text.size()) {}
  FormatArg(std::u16string_view text) : m_kind(Kind::WideText), m_wide(text.data()), m_length(text.size()) {}
  FormatArg(std::string_view text) : m_kind(Kind::NarrowText), m_narrow(text.data()), m_length(text.size()) {}

  FormatArg(const void* pointer) : m_kind(Kind::Pointer), m_pointer(pointer) {}
  FormatArg(std::nullptr_t) : m_kind(Kind::Pointer), m_pointer(nullptr) {}

  static constexpr size_t npos = static_cast<size_t>(-1);

  Kind kind() const { return m_kind; }
  int64_t AsSigned() const;     // numbers converted; texts and pointers by address
  uint64_t AsUnsigned() const;  // the same, unsigned
  double AsDouble() const;      // numbers converted
  const char16_t* Wide() const { return m_wide; }
  const char* Narrow() const { return m_narrow; }
  // Length of a text argument, npos when zero-terminated.
  size_t Length() const { return m_length; }
  const void* Pointer() const { return m_pointer; }

 private:
  Kind m_kind;
  union {
    int64_t m_signed;
    uint64_t m_unsigned;
    double m_double;
    const char16_t* m_wide;
    const char* m_narrow;
    const void* m_pointer;
  };
  size_t m_length = 0;
};

using FormatArgList = std::span<const FormatArg>;

inline int64_t FormatArg::AsSigned() const {
  switch (m_kind) {
    case Kind::Signed: return m_signed;
    case Kind::Unsigned: return static_cast<int64_t>(m_unsigned);
    case Kind::Double:
      // Truncated; NaN gives 0 and a value out of range the nearest limit (a plain cast
      // of those would be undefined).
      if (m_double != m_double) return 0;
      if (m_double >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
      if (m_double < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(m_double);
    default: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_pointer));
  }
}
inline uint64_t FormatArg::AsUnsigned() const { return static_cast<uint64_t>(AsSigned()); }
inline double FormatArg::AsDouble() const {
  switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned: return static_cast<double>(m_unsigned);
    case Kind::Double: return m_double;
    default: return 0.0;
  }
}

// Formats `format` with `args` by the rules of the Windows wide printf family:
//  - conversions d i u o x X c C s S f F e E g G a A p and %%; flags - + space # 0;
//    width and precision as numbers or *;
//  - size prefixes h hh l (32-bit, as Windows long) ll I64 I32 I z t j on integers,
//    l L on floating conversions, h l w on texts and characters;
//  - in a wide format %s and %c take wide texts and characters, %S and %C narrow ones
//    (GBK, converted); in a narrow format the other way round; %hs/%hc are always narrow,
//    %ls/%lc/%ws/%wc always wide;
//  - integers are cut to the width their prefix names (plain %d/%x: 32 bits).
// Writes the text to `out` (replaced) and returns the number of code units, or -1 (and
// `out` empty) for an invalid format: an unknown conversion, %n, a prefix the conversion
// does not take, a format that ends inside a conversion, too few arguments, a text
// conversion given a number (or the reverse), or a wide text where a narrow one belongs
// (or the reverse). Never reads a value of another type than was passed.
int FormatTextImpl(const char16_t* format, FormatArgList args, std::u16string& out);
int FormatTextImpl(const char* format, FormatArgList args, std::string& out);

// CXStringT: the wide (UTF-16) string of the whole system, on SafeAllocator, with a few
// members of its own. CXStringA is the same template over bytes, holding GBK text where a
// narrow text is needed.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/FormatArgs.h"
#include "common/SafeAllocator.h"
#include "common/Visibility.h"
#include "platform/core/Encoding.h"

template <class CharT>
class VT_SHARED_TYPE CXStringBasic : public std::basic_string<CharT, std::char_traits<CharT>, SafeAllocator<CharT>> {
 public:
  using Base = std::basic_string<CharT, std::char_traits<CharT>, SafeAllocator<CharT>>;
  using Base::Base;
  using size_type = typename Base::size_type;

  CXStringBasic() = default;
  CXStringBasic(const Base& other) : Base(other) {}
  CXStringBasic(Base&& other) noexcept : Base(std::move(other)) {}
  explicit CXStringBasic(std::basic_string_view<CharT> view) : Base(view.data(), view.size()) {}
  template <class Alloc>
  explicit CXStringBasic(const std::basic_string<CharT, std::char_traits<CharT>, Alloc>& other)
      : Base(other.data(), other.size()) {}

  // A Base (the result of operator+ on two strings) is taken as it stands.
  CXStringBasic& operator=(const Base& other) {
    Base::operator=(other);
    return *this;
  }
  CXStringBasic& operator=(Base&& other) noexcept {
    Base::operator=(std::move(other));
    return *this;
  }
  CXStringBasic& operator=(const CharT* text) {
    Base::operator=(text);
    return *this;
  }
  CXStringBasic& operator=(std::basic_string_view<CharT> view) {
    Base::assign(view.data(), view.size());
    return *this;
  }

  // Replaces the text by the formatted text (Windows wide printf rules, see FormatArgs.h)
  // and returns the string. A result that would be empty, or an invalid format, leaves the
  // text as it was.
  template <class... Args>
  CXStringBasic& Format(const CharT* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatV(format, FormatArgList(list, sizeof...(Args)));
  }
  CXStringBasic& FormatV(const CharT* format, FormatArgList args) {
    if (format == nullptr) return *this;
    std::basic_string<CharT> text;
    if (FormatTextImpl(format, args, text) > 0) Base::assign(text.data(), text.size());
    return *this;
  }

  // The first n code units; a copy of the whole string when n is not below its length.
  CXStringBasic Left(size_type n) const { return CXStringBasic(Base::substr(0, n)); }

  // Removes U+0020 spaces at both ends, in place; no other character is removed.
  CXStringBasic& Trim() {
    const size_type first = Base::find_first_not_of(CharT(' '));
    if (first == Base::npos) {
      Base::clear();
      return *this;
    }
    Base::erase(Base::find_last_not_of(CharT(' ')) + 1);
    Base::erase(0, first);
    return *this;
  }

  // Wide only: replaces the text by the GBK text converted; text that is not GBK (or a
  // null pointer) gives an empty string.
  CXStringBasic& FromMultiByte(const char* text)
    requires std::is_same_v<CharT, char16_t>
  {
    std::u16string wide;
    if (text != nullptr && GbkToUtf16(text, wide)) {
      Base::assign(wide.data(), wide.size());
    } else {
      Base::clear();
    }
    return *this;
  }

  // Narrow only: replaces the text by the wide text converted to GBK; a character
  // without a GBK form becomes '?', as Windows' default character. Null gives empty.
  CXStringBasic& AssignWide(const char16_t* text)
    requires std::is_same_v<CharT, char>
  {
    std::string narrow;
    if (text != nullptr) Utf16ToGbk(text, narrow);
    Base::assign(narrow.data(), narrow.size());
    return *this;
  }

  std::basic_string_view<CharT> View() const { return std::basic_string_view<CharT>(Base::data(), Base::size()); }
};

using CXStringT = CXStringBasic<char16_t>;
using CXStringA = CXStringBasic<char>;

// Conversions between a CXStringT and UTF-8 (paths, Qt, the console).
inline std::string ToUtf8(const CXStringT& text) { return Utf16ToUtf8(text.View()); }
inline CXStringT FromUtf8(std::string_view text) { return CXStringT(Utf8ToUtf16(text)); }

template <class CharT>
struct std::hash<CXStringBasic<CharT>> {
  size_t operator()(const CXStringBasic<CharT>& text) const noexcept {
    return std::hash<std::basic_string_view<CharT>>()(text.View());
  }
};

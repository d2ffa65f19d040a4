// Text between the program's UTF-16 strings and Qt's; internal to the layer.
#pragma once

#include <QString>
#include <string_view>

#include "common/XString.h"

namespace qtlayer {

inline QString ToQ(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
// A null text is the empty one.
inline QString ToQ(const char16_t* text) { return text != nullptr ? QString::fromUtf16(text) : QString(); }
inline CXStringT FromQ(const QString& text) {
  return CXStringT(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace qtlayer

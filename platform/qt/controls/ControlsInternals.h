// Internal to the platform layer's controls: the helpers Controls.cpp and ListBoxes.cpp share.
#pragma once

#include <QString>

#include "common/XString.h"

namespace qtlayer::ctrldetail {

inline QString ToQ(const char16_t* text) { return text != nullptr ? QString::fromUtf16(text) : QString(); }
inline CXStringT FromQ(const QString& text) { return CXStringT(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }

// Where an item keeps the data its owner set (SetItemData).
inline constexpr int kDataRole = Qt::UserRole + 1;

}  // namespace qtlayer::ctrldetail

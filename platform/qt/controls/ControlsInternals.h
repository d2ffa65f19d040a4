// Internal to the platform layer's controls: the helpers Controls.cpp and ListBoxes.cpp share.
#pragma once

#include <QString>

#include "common/XString.h"
#include "platform/qt/detail/QtText.h"

namespace qtlayer::ctrldetail {

using qtlayer::FromQ;
using qtlayer::ToQ;

// Where an item keeps the data its owner set (SetItemData).
inline constexpr int kDataRole = Qt::UserRole + 1;

}  // namespace qtlayer::ctrldetail

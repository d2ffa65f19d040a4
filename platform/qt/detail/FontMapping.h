// Inside the layer only: LOGFONT records made into Qt fonts.
#pragma once

#include <QFont>

#include "platform/qt/gdi/WinGdi.h"

namespace qtlayer {

// The Qt font that draws a LOGFONT: the substitute families, the em size and the stretch
// that give the Windows face's cell height and average width.
QFont MakeQFont(const LOGFONT& font);

}  // namespace qtlayer

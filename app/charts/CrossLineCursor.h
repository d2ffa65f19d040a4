// The cross-line state a chart painter keeps: whether the cross line is shown and the
// point it was last drawn at ((-1, -1) when none).
#pragma once

#include "platform/qt/Geometry.h"

struct CCrossLineCursor {
  int mode = 0;
  CPoint point{-1, -1};
};

// The cross line and the tags that follow it, as the painter calls them during a paint.
// Without the cursor layer nothing follows the mouse.
#include "app/charts/DataGrapher.h"

void CDataGrapherBase::DrawCursorPriceLabel(CDC*) {}
void CDataGrapherBase::DrawCursorTimeLabel(CDC*) {}
void CDataGrapherBase::DrawCursorPercentTag(CDC*) {}
void CDataGrapherBase::DrawCrossLine(CDC*, const RectF&) {}

// What of the chart bubble is the program's own: the window shape for each
// anchor direction, the placement that keeps the bubble on the screen, the colour
// schemes, and the allow-list that a flag text passes before it is rendered. Flag texts
// come from user formulas, which may come from other people's files, so a text never
// names a file, library, handle or window message that the bubble would act on, and its
// links are only http and https, opened after a click.
#pragma once

#include "common/XString.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Geometry.h"

// Anchor sizes of the bubble.
inline constexpr int kBubbleAnchorWidth = 12;
inline constexpr int kBubbleAnchorHeight = 16;
inline constexpr int kBubbleAnchorMargin = 16;
inline constexpr int kBubbleDefaultDirection = 32;  // anchor on the left edge, at its top

// The window shape: the body with rounded corners (radius 5 left, 6.5 right) and the
// anchor triangle; owned by the caller.
HRGN MakeBubbleRegion(int direction, int tipX, int tipY, int width, int height);

struct BubblePlacement {
  int direction = kBubbleDefaultDirection;
  CRect window;  // screen coordinates
  CPoint tip;    // inside the window
};

// Places a body of `body` size with its anchor tip at `point`, flipping the anchor to the
// opposite edge or the other end of its edge when the window would leave `screen`.
BubblePlacement PlaceBubble(int direction, CPoint point, CSize body, const CRect& screen);

// Begin, middle and end colours of scheme 0..12; false for other numbers.
bool BubbleSchemeColors(int scheme, COLORREF& begin, COLORREF& middle, COLORREF& end);

// The flag text with only the tags and attributes the bubble renders: pictures, string
// resources, window messages and background images are dropped, links that are not
// http or https lose their target, and a style keeps only the declarations of the kit's
// style properties whose values are plain words, numbers, lengths and colours.
CXStringT SanitizeBubbleMarkup(const CXStringT& text);
// Whether a link may be opened: http and https only.
bool IsBubbleLinkAllowed(const CXStringT& url);
// Opens an allowed link in the user's browser (after a click); false otherwise.
bool OpenBubbleLink(const CXStringT& url);

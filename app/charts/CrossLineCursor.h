// The cross-line cursor of a chart pane and the tags that follow it. The cross line is
// drawn with an inverting pen, so drawing it twice at one place removes it: every change
// erases the drawn line before drawing the new one, and the plot under it is never
// repainted for it. The cursor bar itself lives in the selected stock's cache, so every
// chart of that stock follows one cursor.
#pragma once

#include "app/drawing/MemDC.h"
#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "formula/runtime/Runners.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "store/kline/KLineRecord.h"
#include "store/setting/KlineMode.h"

class CCrossLineCursor {
 public:
  // Removes the drawn cross line; the stored point stays.
  void Erase(CDC* dc, const Gdiplus::RectF& rect);
  // Draws at `point` and stores it.
  void DrawAt(CDC* dc, const Gdiplus::RectF& rect, const Gdiplus::PointF& point);
  // Draws again at the stored point (after a full paint).
  void Draw(CDC* dc, const Gdiplus::RectF& rect);
  // Follows the mouse: in cross-line mode the selected cache's cursor bar goes to the bar
  // under the point (the page's first or last bar beside the plot).
  void TrackMouse(CDC* dc, const CPriceAxisConvertor& axis, const Gdiplus::PointF& point,
                  const Gdiplus::RectF& plotRect, const Gdiplus::RectF& volumeRect);
  // Enters cross-line mode at the selected cache's cursor bar; without a cursor on the page
  // the line goes to the page's first bar (startAtFirstBar) or its last.
  void Begin(CDC* dc, const CPriceAxisConvertor& axis, const Gdiplus::RectF& plotRect,
             const Gdiplus::RectF& volumeRect, bool isMain, bool startAtFirstBar);

  // The plot the line spans: the plot rectangle, with the volume area below it.
  static Gdiplus::RectF LineRect(const Gdiplus::RectF& plotRect, const Gdiplus::RectF& volumeRect);

  int mode = 0;  // 0 nothing drawn, 1 vertical line only, 2 both lines
  float x = -1;
  float y = -1;

 private:
  // Draws the lines of `mode` at (px, py) with the inverting pen.
  void DrawLines(CDC* dc, const Gdiplus::RectF& rect, float px, float py) const;
};

// An off-screen DC over a rectangle whose picture is combined with the target by XOR when
// it goes, so that drawing the same picture twice at one place restores the target. It
// starts black, which leaves the target as it is.
class CTransparentMemDC : public CDC {
 public:
  CTransparentMemDC(CDC* target, const RECT& rect);
  ~CTransparentMemDC() override;

 private:
  CDC* m_target;
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
  CRect m_rect;
  bool m_ready = false;
};

// A cursor tag: a framed box with a half-transparent fill and its text in white, centred
// at the top, combined with the picture by XOR. `font` null keeps the DC's default font.
void DrawCursorTag(CDC* dc, const CRect& box, const CXStringT& text, CFont* font, int borderWidth = 1);

// The text of a time tag: the time of day for periods up to 60 minutes, else the date with
// its weekday, "2024-06-16(日)".
CXStringT FormatCursorTimeText(KLINE_TYPE type, const CAdvDateTime& time);

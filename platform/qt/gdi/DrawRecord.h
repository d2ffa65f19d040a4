// A record of one drawing call made through a device context, with the DC state it drew
// with. Tests assert painting on these (names, rectangles, colours, texts) rather than on
// a font's pixels: a recording DC (testsupport) collects them, and a window can be told
// to record whatever its own DCs draw.
#pragma once

#include <string>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform_qt_export.h"

struct CDrawRecord {
  // The call: "LineTo", "Polyline", "Polygon", "Rectangle", "Ellipse", "FillSolidRect",
  // "FillRect", "FrameRect", "Draw3dRect", "SetPixel", "TextOut", "DrawText", "BitBlt",
  // "StretchBlt", "RoundRect", "Arc", "Pie", "Chord", "PolyPolygon", "DrawFocusRect",
  // "InvertRect", "PatBlt", "FillRgn", "FrameRgn", "PaintRgn", "InvertRgn", "DrawEdge",
  // "DrawFrameControl", "ExtTextOut", and the GDI+ calls "DrawPath", "FillPath", "DrawLine", "FillRectangle".
  std::string op;
  std::vector<CPoint> points;  // logical coordinates (LineTo: from, to)
  CRect rect;                  // logical coordinates
  CXStringT text;
  // DrawText: the lines as drawn (after any ellipsis, '\n' between them) and the rectangle
  // they take, before clipping: a text wider than its rectangle reaches past it.
  CXStringT shown;
  CRect extent;
  UINT format = 0;   // DrawText flags, raster operation of a blit, ExtTextOut options,
                     // DrawEdge flags, DrawFrameControl state
  UINT kind = 0;     // DrawEdge edge, DrawFrameControl type
  COLORREF color = 0;  // the call's own colour (FillSolidRect, SetPixel, first of Draw3dRect); ARGB for GDI+
  COLORREF color2 = 0;  // second colour (Draw3dRect bottom-right, gradient end)

  // The DC state when the call drew.
  COLORREF penColor = 0;
  UINT penStyle = 0;
  int penWidth = 0;
  COLORREF brushColor = 0;
  UINT brushStyle = 0;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = 0;
  int rop2 = 0;
  CXStringT fontFace;
  LONG fontHeight = 0;
  LONG fontWeight = 0;
  bool fontUnderline = false;
  CPoint windowOrg;
};

using CDrawRecordList = std::vector<CDrawRecord>;

// Every DC made on the window from now on (paint and client DCs) also appends its calls to
// `sink`; null stops it. With `throughBuffers`, so do the memory DCs made compatible with
// those DCs (and with those), so that what is drawn through off-screen buffers can be read.
// UI thread only. The sink must outlive the recording.
PLATFORM_QT_EXPORT void SetWindowDrawRecorder(HWND hwnd, CDrawRecordList* sink, bool throughBuffers = false);

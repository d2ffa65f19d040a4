// Device contexts with GDI semantics over QPainter.
//
// A window DC (CPaintDC, CClientDC) draws into the window's backing image and shows what it
// drew on screen; a memory DC draws into the bitmap selected into it. Coordinates are
// logical: device = logical - window origin. GDI rules kept here:
// - SelectObject returns what was selected before (null on failure); a fresh DC has the
//   black pen, the white brush, the system font and, for a memory DC, a 1 × 1 bitmap.
// - Colours are COLORREF 0x00BBGGRR. Pens and brush fills mix with the target by the
//   ROP2 mode (R2_XORPEN twice restores the picture); text, FillSolidRect, FillRect and
//   blits do not.
// - LineTo and Polyline leave out the end point; Rectangle and Ellipse are half-open (a
//   one-pixel pen draws the outline on the left and top edges and on right - 1 and
//   bottom - 1); without a pen Rectangle fills one pixel less to the right and bottom.
// - Text in OPAQUE mode fills its cell with the background colour first.
// - FillSolidRect sets the background colour and leaves it set, as MFC's does.
// The DC itself is used on the thread that made it.
#pragma once

#include <memory>
#include <string_view>

#include "common/XString.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform_qt_export.h"

class CWnd;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;         // bounds of the region being painted, client coordinates
};

class PLATFORM_QT_EXPORT CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // The CDC that made a live handle, null otherwise.
  static CDC* FromHandle(HDC hdc);

  // A memory DC (the other DC only matters to GDI; every bitmap here is in colour).
  bool CreateCompatibleDC(CDC* dc);
  bool DeleteDC();

  // Selection: each returns what was selected before, null on failure (a bitmap selected
  // in another DC, a bitmap into a window DC, a dead handle).
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  HGDIOBJ SelectObject(HGDIOBJ handle);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int mode);
  int GetROP2() const;
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const;
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const;
  int GetDeviceCaps(int index) const;

  // The DC's state (selected objects, colours, modes, origins, clip, current position)
  // pushed: SaveDC answers its level (1 for the first, 0 on failure); RestoreDC(n) brings
  // back what level n saved and drops it and every later one, RestoreDC(-1) the last.
  int SaveDC();
  bool RestoreDC(int saved);

  // The text's reference point (TA_LEFT/RIGHT/CENTER with TA_TOP/BOTTOM/BASELINE);
  // TA_UPDATECP draws at the current position and moves it past the text. Returns the
  // previous alignment, GDI_ERROR without a DC.
  UINT SetTextAlign(UINT flags);
  UINT GetTextAlign() const;
  // Where hatch and pattern tiles start, device coordinates.
  CPoint SetBrushOrg(int x, int y);

  // device = logical - window origin + viewport origin.
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(const POINT& p) { return SetViewportOrg(p.x, p.y); }
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint GetViewportOrg() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(const POINT& p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint GetWindowOrg() const;

  // Clipping, logical coordinates. Each returns the kind of the resulting clip region.
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int ExcludeClipRect(int left, int top, int right, int bottom);
  int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  // The region (device coordinates, as in GDI) replaces the application clip; null removes
  // it. A paint DC stays limited to its update region either way.
  int SelectClipRgn(CRgn* region);
  // Bounds of where drawing lands, logical coordinates.
  int GetClipBox(LPRECT rect) const;

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(const POINT& p) { return MoveTo(p.x, p.y); }
  bool LineTo(int x, int y);
  bool LineTo(const POINT& p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  bool Polyline(const POINT* points, int count);
  bool Polygon(const POINT* points, int count);
  bool Rectangle(int left, int top, int right, int bottom);
  bool Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  bool Ellipse(int left, int top, int right, int bottom);
  bool Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  // A rectangle with corners rounded by ellipses of width × height, half-open as Rectangle.
  bool RoundRect(int left, int top, int right, int bottom, int width, int height);
  bool RoundRect(LPCRECT rect, POINT corner) {
    return RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
  }
  // Parts of the ellipse in the box, counter-clockwise from where the ray from its centre
  // through (xStart, yStart) meets it to where the ray through (xEnd, yEnd) does (the
  // whole ellipse when both rays are the same). Arc draws the curve with the pen, Pie
  // adds the two radii and Chord the straight line, both filled with the brush.
  bool Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  bool Arc(LPCRECT rect, POINT start, POINT end) {
    return Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
  }
  bool Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  bool Pie(LPCRECT rect, POINT start, POINT end) {
    return Pie(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
  }
  bool Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  bool Chord(LPCRECT rect, POINT start, POINT end) {
    return Chord(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
  }
  // Several closed polygons, `counts[i]` points each, filled together by the fill mode.
  bool PolyPolygon(const POINT* points, const int* counts, int polygons);

  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FillRect(LPCRECT rect, CBrush* brush);
  void FrameRect(LPCRECT rect, CBrush* brush);
  // Top and left sides in one colour, right and bottom in the other, each one pixel.
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // Inverts every other pixel of the rectangle's outline, so that drawing it again takes
  // it away (the dotted focus frame).
  void DrawFocusRect(LPCRECT rect);
  // Inverts the colours inside the rectangle.
  void InvertRect(LPCRECT rect);
  // Fills with the selected brush by PATCOPY, PATINVERT, DSTINVERT, BLACKNESS or WHITENESS.
  bool PatBlt(int x, int y, int width, int height, DWORD rop);
  // Regions in logical coordinates: filled with a brush, framed by a brush width × height
  // thick just inside the region, filled with the selected brush, inverted.
  bool FillRgn(CRgn* region, CBrush* brush);
  bool FrameRgn(CRgn* region, CBrush* brush, int width, int height);
  bool PaintRgn(CRgn* region);
  bool InvertRgn(CRgn* region);
  // The 3-D edges of buttons and frames in the system colours (EDGE_*, BDR_*, on the
  // BF_* sides); BF_MIDDLE fills the inside with the face colour and BF_ADJUST shrinks
  // the rectangle to what is left inside the edge.
  bool DrawEdge(LPRECT rect, UINT edge, UINT flags);
  // The standard parts of controls: DFC_SCROLL arrows, DFC_BUTTON push buttons, check
  // boxes and radio buttons, DFC_CAPTION buttons, DFC_MENU marks, in the DFCS_* state.
  bool DrawFrameControl(LPRECT rect, UINT type, UINT state);
  // The icon at its own size with its top-left at (x, y), see-through where it is.
  bool DrawIcon(int x, int y, HICON icon);
  // Returns the colour set, CLR_INVALID outside the surface or clip.
  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y) const;

  // Text is drawn at (x, y) by the text alignment (the top-left corner by default).
  bool TextOut(int x, int y, const char16_t* text, int count);
  bool TextOut(int x, int y, std::u16string_view text) { return TextOut(x, y, text.data(), static_cast<int>(text.size())); }
  // Formats: DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (one line only), DT_SINGLELINE,
  // DT_NOCLIP, DT_EXTERNALLEADING, DT_CALCRECT (measures, draws nothing, sets the
  // rectangle's right and bottom), DT_NOPREFIX (else '&' is dropped and "&&" is '&').
  // Without DT_SINGLELINE explicit line breaks start a new line, and with DT_WORDBREAK so
  // does a word that would pass the right edge (lines break after spaces and on either
  // side of a CJK character unless DT_NOFULLWIDTHCHARBREAK). A word wider than the line
  // stays whole, is broken between characters with DT_EDITCONTROL, or ends in "..." with
  // DT_WORD_ELLIPSIS. DT_EDITCONTROL shows only the lines that fit whole. DT_END_ELLIPSIS
  // shortens a line that does not fit (with DT_EDITCONTROL, also the last line shown when
  // lines were left out) to what fits with "..."; DT_PATH_ELLIPSIS keeps the text after
  // the last '\\' or '/'. DT_EXPANDTABS moves to tab stops every 8 average characters, or
  // every n with DT_TABSTOP and n in bits 8 to 15. A count of -1 means up to the
  // terminating zero. Returns the height of the text, or, with DT_VCENTER or DT_BOTTOM,
  // the offset from the rectangle's top to the bottom of the text.
  int DrawText(const char16_t* text, int count, LPRECT rect, UINT format);
  int DrawText(std::u16string_view text, LPRECT rect, UINT format) {
    return DrawText(text.data(), static_cast<int>(text.size()), rect, format);
  }
  // TextOut with options: ETO_OPAQUE fills `rect` with the background colour first,
  // ETO_CLIPPED keeps the text inside it; `dx`, when given, is the advance of each
  // character (count of them).
  bool ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char16_t* text, int count, const int* dx = nullptr);
  bool ExtTextOut(int x, int y, UINT options, LPCRECT rect, std::u16string_view text, const int* dx = nullptr) {
    return ExtTextOut(x, y, options, rect, text.data(), static_cast<int>(text.size()), dx);
  }
  // The advance of each character code from first to last into buffer.
  bool GetCharWidth(UINT first, UINT last, int* buffer) const;
  // The extent of the text; `dx` (count entries, when given) gets the extent of each
  // prefix, and `fit` (when given) how many characters fit in maxExtent.
  bool GetTextExtentExPoint(const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size) const;
  CSize GetTextExtent(const char16_t* text, int count) const;
  CSize GetTextExtent(std::u16string_view text) const { return GetTextExtent(text.data(), static_cast<int>(text.size())); }
  bool GetTextMetrics(TEXTMETRIC* metrics) const;

  // Copies a block from another DC (or this one), both in their logical coordinates; the
  // raster operations are SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY, DSTINVERT,
  // PATCOPY, PATINVERT, BLACKNESS and WHITENESS.
  bool BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
  bool StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                  int heightSource, DWORD rop);

 protected:
  // For the window DCs: a DC on the window's backing image.
  bool AttachWindow(HWND hwnd);
};

// The DC of WM_PAINT: takes the window's update region (sending WM_ERASEBKGND first when
// the region asks for erasing), draws only inside it, and shows it when destroyed.
class PLATFORM_QT_EXPORT CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;
  HWND m_hWnd = 0;
};

// A DC on a window's whole client area outside WM_PAINT; what it draws shows at once
// (with the next turn of the event loop), and a paint already pending still happens.
class PLATFORM_QT_EXPORT CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  HWND m_hWnd = 0;
};

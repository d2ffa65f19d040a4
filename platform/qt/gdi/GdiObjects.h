// GDI objects: pens, brushes, fonts, bitmaps and regions, MFC-shaped.
//
// Ownership: a CGdiObject owns the handle it created or attached and deletes it when it is
// destroyed (DeleteObject). A handle deleted while a device context still has it selected
// stays usable by that DC until it is deselected, so no DC ever draws with a freed object.
// FromHandle answers the C++ object that holds a handle, or a stand-in owned by the layer.
// Objects may be made on any thread; a device context uses them on its own thread.
#pragma once

#include <memory>

#include "platform/qt/gdi/Geometry.h"
#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

namespace qtlayer {
struct GdiObjectData;
}

class CDC;
class CBitmap;

class PLATFORM_QT_EXPORT CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }

  // Deletes the held handle (a stock object is only let go). False when there is none.
  bool DeleteObject();
  // Takes a handle over (false when one is already held or the handle is not live);
  // Detach gives it up without deleting it.
  bool Attach(HGDIOBJ handle);
  HGDIOBJ Detach();
  // Copies the object's record (LOGPEN, LOGBRUSH, LOGFONT or BITMAP) into `buffer`; the
  // number of bytes written, 0 when the handle is not live or the buffer too small.
  int GetObject(int count, void* buffer) const;
  bool CreateStockObject(int index);

  static CGdiObject* FromHandle(HGDIOBJ handle);

 protected:
  // Takes a freshly made object.
  bool Adopt(const std::shared_ptr<qtlayer::GdiObjectData>& data);
  // The record of the held object, or null.
  std::shared_ptr<qtlayer::GdiObjectData> Data() const;
};

class PLATFORM_QT_EXPORT CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // Width 0 (or 1) is a one-pixel pen.
  bool CreatePen(int style, int width, COLORREF color);
  bool CreatePenIndirect(const LOGPEN* logPen);
  // ExtCreatePen: PS_GEOMETRIC pens take their width, end cap (PS_ENDCAP_*) and join
  // (PS_JOIN_*) and a solid brush's colour; PS_COSMETIC pens are one pixel wide. A
  // PS_USERSTYLE pen dashes by `styles` (on, off, ... in pixels, or pen widths when
  // geometric). Hatched and pattern brushes draw in their colour.
  bool CreatePen(int style, int width, const LOGBRUSH* logBrush, int styleCount = 0, const DWORD* styles = nullptr);
  int GetLogPen(LOGPEN* logPen) const;
  static CPen* FromHandle(HPEN handle);
};

class PLATFORM_QT_EXPORT CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  bool CreateSolidBrush(COLORREF color);
  bool CreateBrushIndirect(const LOGBRUSH* logBrush);
  // Lines of the colour on an 8 × 8 tile (HS_*); the rest is the DC's background colour
  // in OPAQUE mode and left alone in TRANSPARENT mode.
  bool CreateHatchBrush(int index, COLORREF color);
  // Tiles a copy of the bitmap. A one-bit bitmap draws its 0 bits in the DC's text colour
  // and its 1 bits in the background colour, as in GDI.
  bool CreatePatternBrush(CBitmap* bitmap);
  // The tiles of hatch and pattern brushes start at the DC's brush origin (device
  // coordinates, 0, 0 by default).
  int GetLogBrush(LOGBRUSH* logBrush) const;
  static CBrush* FromHandle(HBRUSH handle);
};

class PLATFORM_QT_EXPORT CFont : public CGdiObject {
 public:
  // Only the record is kept; the Qt font is made when something first draws or measures.
  bool CreateFontIndirect(const LOGFONT* logFont);
  // Point size in tenths of a point, at 96 dots per inch.
  bool CreatePointFont(int pointSize10, const char16_t* faceName);
  int GetLogFont(LOGFONT* logFont) const;
  static CFont* FromHandle(HFONT handle);
};

class PLATFORM_QT_EXPORT CBitmap : public CGdiObject {
 public:
  // A 32-bit colour bitmap of width × height, black. Every bitmap of the layer is in
  // colour, also one made compatible with a memory DC.
  bool CreateCompatibleBitmap(CDC* dc, int width, int height);
  // A bitmap from bits: 1 bit per pixel (rows padded to 16 bits, the most significant
  // bit leftmost; a one-bit bitmap), 24 (B, G, R) or 32 (B, G, R, x), rows top down and
  // padded to 16 bits as in CreateBitmap. Null bits make it black.
  bool CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  // The bitmap resource `id` (see Image.h), in colour; false when there is none.
  bool LoadBitmap(UINT id);
  int GetBitmap(BITMAP* bitmap) const;
  static CBitmap* FromHandle(HBITMAP handle);
};

class PLATFORM_QT_EXPORT CRgn : public CGdiObject {
 public:
  bool CreateRectRgn(int left, int top, int right, int bottom);
  bool CreateRectRgnIndirect(LPCRECT rect);
  // The inside of a polygon (ALTERNATE or WINDING), of the ellipse in a box, of a
  // rectangle with corner ellipses of width × height; as GDI, the right and bottom edges
  // of the box stay outside.
  bool CreatePolygonRgn(const POINT* points, int count, int fillMode);
  bool CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode);
  bool CreateEllipticRgn(int left, int top, int right, int bottom);
  bool CreateEllipticRgnIndirect(LPCRECT rect) {
    return rect != nullptr && CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
  }
  bool CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
  // Replaces the region with a rectangle (an empty one for an empty rectangle).
  void SetRectRgn(int left, int top, int right, int bottom);
  int OffsetRgn(int dx, int dy);
  bool EqualRgn(const CRgn* other) const;
  // This region becomes a op b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY takes a). It
  // must exist already, as in GDI. Returns the kind of the result, ERROR on failure.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  bool PtInRegion(int x, int y) const;
  bool PtInRegion(const POINT& p) const { return PtInRegion(p.x, p.y); }
  int GetRgnBox(LPRECT rect) const;
  static CRgn* FromHandle(HRGN handle);
};

// Win32-style handles: a stock object (never deleted), a font made from a record (owned by
// the caller until DeleteObject), deletion and the record of any handle.
PLATFORM_QT_EXPORT HGDIOBJ GetStockObject(int index);
PLATFORM_QT_EXPORT HFONT CreateFontIndirect(const LOGFONT* logFont);
PLATFORM_QT_EXPORT HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* logBrush, DWORD styleCount,
                                     const DWORD* styles);
PLATFORM_QT_EXPORT bool DeleteObject(HGDIOBJ handle);
PLATFORM_QT_EXPORT int GetObject(HGDIOBJ handle, int count, void* buffer);

// The colours of the standard Windows scheme (COLOR_WINDOW ...); black for others.
PLATFORM_QT_EXPORT COLORREF GetSysColor(int index);

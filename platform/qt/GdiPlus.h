// What the windows use of GDI+: paths, solid and linear-gradient brushes, pens
// with dash patterns, alpha, and anti-aliasing, drawn over QPainter on a device context.
//
// GDI+ rules kept here: colours are ARGB (0xAARRGGBB) and blend over what is there; pixel
// centres lie on whole coordinates (a one-pixel line at y = 5 covers row 5 exactly); a
// Graphics made on an HDC draws with that DC's window origin and clipping; angles are in
// degrees clockwise from the x axis; arcs become cubic Béziers, at most a quarter turn
// each, so a quarter arc adds four points. A path keeps the last failing status of its
// builders (GetLastStatus reports and clears it). Objects are used on one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/qt/WinGdi.h"
#include "platform_qt_export.h"

namespace Gdiplus {

using ARGB = uint32_t;
using REAL = float;
using INT = int;

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, NotImplemented = 6 };
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum SmoothingMode {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4
};
enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3
};
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
enum DashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5
};
enum BrushType { BrushTypeSolidColor = 0, BrushTypeLinearGradient = 4 };
enum PathPointType : BYTE {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  PathPointTypePathTypeMask = 0x07,
  PathPointTypeCloseSubpath = 0x80
};

class PLATFORM_QT_EXPORT Color {
 public:
  Color() = default;
  Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
  Color(ARGB argb) : m_argb(argb) {}  // NOLINT: implicit as in GDI+

  BYTE GetA() const { return static_cast<BYTE>(m_argb >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(m_argb >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(m_argb >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(m_argb); }
  ARGB GetValue() const { return m_argb; }
  // A COLORREF becomes opaque.
  void SetFromCOLORREF(COLORREF color) { m_argb = MakeARGB(255, GetRValue(color), GetGValue(color), GetBValue(color)); }
  COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b;
  }

 private:
  ARGB m_argb = 0xFF000000;
};

struct PointF {
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  REAL X = 0;
  REAL Y = 0;
  friend bool operator==(const PointF& a, const PointF& b) { return a.X == b.X && a.Y == b.Y; }
};

struct RectF {
  RectF() = default;
  RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  REAL X = 0;
  REAL Y = 0;
  REAL Width = 0;
  REAL Height = 0;
};

class PLATFORM_QT_EXPORT GraphicsPath {
 public:
  explicit GraphicsPath(FillMode fillMode = FillModeAlternate) : m_fillMode(fillMode) {}
  virtual ~GraphicsPath() = default;

  // Lines, arcs and Béziers join the open figure (a line to their first point when it is
  // elsewhere); rectangles, ellipses and polygons are closed figures of their own.
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
  Status AddLines(const PointF* points, INT count);
  Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle) {
    return AddArc(RectF(x, y, width, height), startAngle, sweepAngle);
  }
  Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
  // 3n + 1 points: a start and n segments.
  Status AddBeziers(const PointF* points, INT count);
  Status AddRectangle(const RectF& rect);
  Status AddEllipse(const RectF& rect);
  Status AddEllipse(REAL x, REAL y, REAL width, REAL height) { return AddEllipse(RectF(x, y, width, height)); }
  Status AddPolygon(const PointF* points, INT count);
  Status StartFigure();
  Status CloseFigure();
  Status Reset();

  INT GetPointCount() const { return static_cast<INT>(m_points.size()); }
  Status GetPathPoints(PointF* points, INT count) const;
  Status GetPathTypes(BYTE* types, INT count) const;
  Status GetLastPoint(PointF* point) const;
  Status GetBounds(RectF* bounds) const;
  FillMode GetFillMode() const { return m_fillMode; }
  Status SetFillMode(FillMode mode);
  Status GetLastStatus() const;

  const std::vector<PointF>& Points() const { return m_points; }
  const std::vector<BYTE>& Types() const { return m_types; }

 protected:
  // Keeps a failure as the last status and returns it.
  Status Fail(Status status) const;

 private:
  // Adds the first point of a joining piece: a new figure's start, or a line from the
  // open figure's last point (none when it is that point).
  void Join(const PointF& p);

  std::vector<PointF> m_points;
  std::vector<BYTE> m_types;
  bool m_newFigure = true;
  FillMode m_fillMode;
  mutable Status m_lastStatus = Ok;
};

class PLATFORM_QT_EXPORT Brush {
 public:
  virtual ~Brush() = default;
  virtual BrushType GetType() const = 0;
};

class PLATFORM_QT_EXPORT SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : m_color(color) {}
  BrushType GetType() const override { return BrushTypeSolidColor; }
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);

 private:
  Color m_color;
};

class PLATFORM_QT_EXPORT LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const RectF& rect, const Color& start, const Color& end, LinearGradientMode mode);
  LinearGradientBrush(const PointF& from, const PointF& to, const Color& start, const Color& end);
  BrushType GetType() const override { return BrushTypeLinearGradient; }
  // A preset blend: colours at positions 0..1 (the first 0, the last 1), at least two.
  Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count);
  Status SetWrapMode(WrapMode mode);
  WrapMode GetWrapMode() const { return m_wrap; }

  PointF From() const { return m_from; }
  PointF To() const { return m_to; }
  // Colour stops (position, colour), ordered.
  const std::vector<std::pair<REAL, Color>>& Stops() const { return m_stops; }

 private:
  PointF m_from;
  PointF m_to;
  std::vector<std::pair<REAL, Color>> m_stops;
  WrapMode m_wrap = WrapModeTile;
};

class PLATFORM_QT_EXPORT Pen {
 public:
  // Width 0 draws the thinnest line (one pixel).
  explicit Pen(const Color& color, REAL width = 1.0f) : m_color(color), m_width(width) {}
  Status SetColor(const Color& color);
  Status GetColor(Color* color) const;
  Status SetWidth(REAL width);
  REAL GetWidth() const { return m_width; }
  Status SetDashStyle(DashStyle style);
  DashStyle GetDashStyle() const { return m_dash; }
  // Dash and gap lengths in units of the pen width; makes the style DashStyleCustom.
  Status SetDashPattern(const REAL* pattern, INT count);
  const std::vector<REAL>& DashPattern() const { return m_pattern; }

 private:
  Color m_color;
  REAL m_width;
  DashStyle m_dash = DashStyleSolid;
  std::vector<REAL> m_pattern;
};

class PLATFORM_QT_EXPORT Graphics {
 public:
  // Draws on the DC's surface with its window origin and clipping.
  explicit Graphics(HDC hdc) : m_hdc(hdc) {}
  static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }

  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const { return m_smoothing; }

  Status DrawPath(const Pen* pen, const GraphicsPath* path);
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    return DrawRectangle(pen, RectF(x, y, width, height));
  }
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    return FillRectangle(brush, RectF(x, y, width, height));
  }
  Status DrawEllipse(const Pen* pen, const RectF& rect);
  Status FillEllipse(const Brush* brush, const RectF& rect);
  Status GetLastStatus() const;

 private:
  Status Stroke(const char* op, const Pen* pen, const GraphicsPath& path);
  Status Fill(const char* op, const Brush* brush, const GraphicsPath& path);

  HDC m_hdc;
  SmoothingMode m_smoothing = SmoothingModeDefault;
  mutable Status m_lastStatus = Ok;
};

struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// Nothing needs starting here; the token is never 0, as after a successful start.
PLATFORM_QT_EXPORT Status GdiplusStartup(uintptr_t* token, const GdiplusStartupInput* input, void* output);
PLATFORM_QT_EXPORT void GdiplusShutdown(uintptr_t token);

}  // namespace Gdiplus

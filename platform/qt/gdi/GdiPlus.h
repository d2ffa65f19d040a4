// What the windows use of GDI+: paths, regions, world transforms, clipping, strings,
// images, solid and linear-gradient brushes, pens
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
#include <memory>
#include <vector>

#include <string>

#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

namespace Gdiplus {

using ARGB = uint32_t;
using REAL = float;
using INT = int;

// Callers hand these over as numbers (casts, stored settings): with a fixed type every int
// is a value of its enum, so the setters can check it and refuse what is out of range.
enum Status : int { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, NotImplemented = 6 };
enum FillMode : int { FillModeAlternate = 0, FillModeWinding = 1 };
enum SmoothingMode : int {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4
};
enum LinearGradientMode : int {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3
};
enum WrapMode : int { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
enum DashStyle : int {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5
};
enum BrushType : int { BrushTypeSolidColor = 0, BrushTypeLinearGradient = 4 };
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

struct SizeF {
  SizeF() = default;
  SizeF(REAL width, REAL height) : Width(width), Height(height) {}
  REAL Width = 0;
  REAL Height = 0;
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

enum MatrixOrder : int { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum CombineMode : int {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5
};
enum FontStyle : int {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8
};
enum Unit : int { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3 };
enum StringAlignment : int { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringFormatFlags : int { StringFormatFlagsNoWrap = 0x00001000, StringFormatFlagsNoClip = 0x00004000 };
enum InterpolationMode : int {
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7
};
enum LineJoin : int { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2 };
enum TextRenderingHint : int {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5
};

// A world transform, row vectors as in GDI+: x' = x m11 + y m21 + dx, y' = x m12 + y m22
// + dy. Prepending applies the new operation first, appending last. Angles are degrees,
// clockwise on the screen.
class PLATFORM_QT_EXPORT Matrix {
 public:
  Matrix() = default;
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_m{m11, m12, m21, m22, dx, dy} {}
  Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status Multiply(const Matrix* other, MatrixOrder order = MatrixOrderPrepend);
  Status Invert();  // InvalidParameter when it cannot be inverted
  Status Reset();
  Status TransformPoints(PointF* points, INT count = 1) const;
  Status GetElements(REAL* elements) const;  // six of them
  bool IsIdentity() const;
  bool IsInvertible() const;

 private:
  REAL m_m[6] = {1, 0, 0, 1, 0, 0};
};

// A family of the system's fonts by its Windows name (substituted as GDI's faces are).
class PLATFORM_QT_EXPORT FontFamily {
 public:
  explicit FontFamily(const char16_t* name);
  const std::u16string& Name() const { return m_name; }
  Status GetLastStatus() const { return Ok; }

 private:
  std::u16string m_name;
};

// A font of a family at an em size; UnitPixel and UnitWorld sizes are pixels, UnitPoint
// points at 96 dots per inch.
class PLATFORM_QT_EXPORT Font {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const char16_t* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  REAL GetSize() const { return m_size; }
  INT GetStyle() const { return m_style; }
  Unit GetUnit() const { return m_unit; }
  const std::u16string& FamilyName() const { return m_family; }
  // The em size in pixels.
  REAL PixelSize() const;

 private:
  std::u16string m_family;
  REAL m_size;
  INT m_style;
  Unit m_unit;
};

// Where text sits in its layout rectangle, and whether it wraps.
class PLATFORM_QT_EXPORT StringFormat {
 public:
  explicit StringFormat(INT flags = 0) : m_flags(flags) {}
  Status SetAlignment(StringAlignment align);
  Status SetLineAlignment(StringAlignment align);
  Status SetFormatFlags(INT flags);
  StringAlignment GetAlignment() const { return m_align; }
  StringAlignment GetLineAlignment() const { return m_lineAlign; }
  INT GetFormatFlags() const { return m_flags; }
  static const StringFormat* GenericDefault();
  static const StringFormat* GenericTypographic();

 private:
  StringAlignment m_align = StringAlignmentNear;
  StringAlignment m_lineAlign = StringAlignmentNear;
  INT m_flags;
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
  // From the centre to the arc's start, the arc, and back: a closed figure.
  Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
  // The outlines of the text's glyphs, laid out from the origin (the top-left of its
  // first line) or in the layout rectangle by the format; emSize in world units.
  Status AddString(const char16_t* text, INT length, const FontFamily* family, INT style, REAL emSize,
                   const PointF& origin, const StringFormat* format);
  Status AddString(const char16_t* text, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layout, const StringFormat* format);
  Status AddPath(const GraphicsPath* other, bool connect);
  Status StartFigure();
  Status CloseFigure();
  Status Reset();
  Status Transform(const Matrix* matrix);
  // Hit tests in the path's coordinates: inside by the fill mode, or on the outline as
  // the pen would draw it.
  bool IsVisible(REAL x, REAL y) const;
  bool IsOutlineVisible(REAL x, REAL y, const class Pen* pen) const;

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

  friend struct PathAccess;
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
  Status SetLineJoin(LineJoin join);
  LineJoin GetLineJoin() const { return m_join; }

 private:
  Color m_color;
  REAL m_width;
  DashStyle m_dash = DashStyleSolid;
  LineJoin m_join = LineJoinMiter;
  std::vector<REAL> m_pattern;
};

// An area of the world: rectangles and paths combined. Starts infinite, as in GDI+.
class PLATFORM_QT_EXPORT Region {
 public:
  Region();
  explicit Region(const RectF& rect);
  explicit Region(const GraphicsPath* path);
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  Region* Clone() const;

  Status MakeEmpty();
  Status MakeInfinite();
  Status Intersect(const RectF& rect);
  Status Intersect(const GraphicsPath* path);
  Status Intersect(const Region* region);
  Status Union(const RectF& rect);
  Status Union(const GraphicsPath* path);
  Status Union(const Region* region);
  Status Xor(const GraphicsPath* path);
  Status Xor(const Region* region);
  Status Exclude(const RectF& rect);
  Status Exclude(const GraphicsPath* path);
  Status Exclude(const Region* region);
  bool IsVisible(REAL x, REAL y) const;
  bool IsEmpty() const;
  bool IsInfinite() const;
  Status GetBounds(RectF* bounds) const;
  // A GDI region of the pixels whose centres lie inside (world = device here), owned by
  // the caller; null for an infinite region.
  HRGN GetHRGN() const;

  struct Data;
  const Data& Get() const { return *m_data; }

 private:
  Status Combine(const Data& other, CombineMode mode);
  std::unique_ptr<Data> m_data;
};

// A decoded picture (PNG, JPEG, BMP, ICO ...) from a file.
class PLATFORM_QT_EXPORT Image {
 public:
  explicit Image(const char16_t* path);
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  static Image* FromFile(const char16_t* path) { return new Image(path); }
  UINT GetWidth() const;
  UINT GetHeight() const;
  Status GetLastStatus() const { return m_status; }

  struct Data;
  const Data& Get() const { return *m_data; }

 protected:
  Image();
  std::unique_ptr<Data> m_data;
  Status m_status = Ok;
};

class Graphics;

class PLATFORM_QT_EXPORT Bitmap : public Image {
 public:
  explicit Bitmap(const char16_t* path) : Image(path) {}
  Bitmap(INT width, INT height);  // transparent
  // A transparent bitmap to draw on and then onto `target` (any target takes 32-bit ARGB).
  Bitmap(INT width, INT height, Graphics* target);
  Status GetPixel(INT x, INT y, Color* color) const;
  Status SetPixel(INT x, INT y, const Color& color);
};

class PLATFORM_QT_EXPORT Graphics {
 public:
  // Draws on the DC's surface with its window origin and clipping.
  explicit Graphics(HDC hdc) : m_hdc(hdc) {}
  static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
  // Draws on the image's own pixels (a bitmap made for drawing on); nothing is recorded.
  explicit Graphics(Image* image) : m_hdc(0), m_image(image) {}
  static Graphics* FromImage(Image* image) { return new Graphics(image); }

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
  Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status FillRegion(const Brush* brush, const Region* region);
  Status DrawImage(const Image* image, REAL x, REAL y);
  Status DrawImage(const Image* image, const RectF& dest);
  Status DrawImage(const Image* image, REAL x, REAL y, REAL width, REAL height) {
    return DrawImage(image, RectF(x, y, width, height));
  }
  // The part (srcx, srcy, srcwidth, srcheight) of the image, in pixels, stretched over
  // `dest` by the interpolation mode.
  Status DrawImage(const Image* image, const RectF& dest, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                   Unit srcUnit);
  // Nearest-neighbour modes copy pixels; the others blend neighbours (the default).
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const { return m_interpolation; }

  // Text laid out from a point (its top-left) or in a rectangle by the format (wrapped
  // at words unless StringFormatFlagsNoWrap, clipped to it unless StringFormatFlagsNoClip).
  // A length of -1 means up to the terminating zero.
  Status DrawString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin, const Brush* brush);
  Status DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                    const StringFormat* format, const Brush* brush);
  // The box the text takes in the layout (its lines' advances and heights), and how many
  // characters and lines fit.
  Status MeasureString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                       const StringFormat* format, RectF* bounding, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status MeasureString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                       const StringFormat* format, RectF* bounding) const;
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const { return m_textHint; }

  // The world transform, applied before the DC's origin.
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // The clip, given in world coordinates and kept where it lands on the device (a later
  // transform does not move it); always inside the DC's own clip.
  Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
  Status IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
  Status ResetClip();
  // Whether a world point is inside the clip.
  bool IsVisible(REAL x, REAL y) const;
  Status GetLastStatus() const;

 private:
  Status Stroke(const char* op, const Pen* pen, const GraphicsPath& path);
  Status Fill(const char* op, const Brush* brush, const GraphicsPath& path);
  Status ClipTo(const GraphicsPath& path, CombineMode mode);

  HDC m_hdc;
  Image* m_image = nullptr;  // the target when the graphics draws on an image
  SmoothingMode m_smoothing = SmoothingModeDefault;
  InterpolationMode m_interpolation = InterpolationModeDefault;
  TextRenderingHint m_textHint = TextRenderingHintSystemDefault;
  Matrix m_transform;
  std::shared_ptr<GraphicsPath> m_clip;  // device coordinates (before the DC origin); null: none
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

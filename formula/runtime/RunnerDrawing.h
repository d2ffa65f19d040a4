// The drawing side of formula runners: the pixel geometry of a chart pane, the painter and
// the hit tester that visit each runner class (CRunnerVisitor), and the icons of DRAWICON.
//
// A pane places values with Yc: the value's y clamped into the band between the margins.
// A pane whose price range has no height, or whose frame is not finite, cannot place
// anything and draws nothing; a runner whose value is not finite draws nothing and is never
// hit. Every GDI object is made and released inside one draw or hit test.
//
// Used on the GUI thread only (line runners store the point of their last draw).
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "formula/runtime/Runners.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform/qt/gdi/WinGdi.h"
#include "reckoner_export.h"

class CDC;

// Fixed colours of the runners.
inline constexpr COLORREF kRiseColor = RGB(255, 0, 0);
inline constexpr COLORREF kFallColor = 0xFFFF52;
inline constexpr COLORREF kPriceLabelColor = 0x808080;

class RECKONER_EXPORT CAxisGeometry {
 public:
  explicit CAxisGeometry(const CPriceAxisConvertor& axis) : m_axis(axis) {}

  // Whether values can be placed: a finite frame and a price range of some height.
  bool Usable() const;
  // Centre of the bar at position b of the view.
  double X(int b) const { return b * static_cast<double>(m_axis.BarWidth) + m_axis.Left + m_axis.BarWidth * 0.5; }
  int PixelX(int b) const { return static_cast<int>(X(b)); }
  double Y(double value) const;
  double Yc(double value) const;
  int PixelY(double value) const { return static_cast<int>(Yc(value)); }
  // Half the width of a bar body.
  double HalfBody() const;
  int BodyLeft(int b) const { return static_cast<int>(X(b) - HalfBody()); }
  int BodyRight(int b) const { return static_cast<int>(X(b) + HalfBody() + 1); }
  // The body from Yc(0) to Yc(value), at least 1 wide and 3 high (above the zero line when
  // it had no height).
  CRect ZeroStick(int b, double value) const;
  const CPriceAxisConvertor& Axis() const { return m_axis; }

 private:
  const CPriceAxisConvertor& m_axis;
};

// Draws runners into a DC: Paint sets the period's context and visits the runner.
class RECKONER_EXPORT CRunnerPainter final : public CRunnerVisitor {
 public:
  CRunnerPainter(CDC* dc, const CPriceAxisConvertor& axis) : m_dc(dc), m_geometry(axis) {}

  // previous: the same line's runner of the period before (or null); barInView: the
  // horizontal slot (for a line-drawing entry, the bar at the pane's left edge).
  void Paint(const CRunnerBase& runner, const CRunnerBase* previous, int barInView, bool isUp);

  void Visit(const CDirectLineRunner& runner) override;
  void Visit(const CDirectLineStickRunner& runner) override;
  void Visit(const CDirectCrossDotRunner& runner) override;
  void Visit(const CDirectCycleDotRunner& runner) override;
  void Visit(const CDirectPointDotRunner& runner) override;
  void Visit(const CDirectColorStickRunner& runner) override;
  void Visit(const CDirectVolStickRunner& runner) override;
  void Visit(const CDirectColor3DRunner& runner) override;
  void Visit(const CDirectStick3DRunner& runner) override;
  void Visit(const CDrawTextAbsRunner& runner) override;
  void Visit(const CDrawTextRunner& runner) override;
  void Visit(const CDrawStickLineRunner& runner) override;
  void Visit(const CDrawLineRunner& runner) override;
  void Visit(const CDrawIconRunner& runner) override;
  void Visit(const CDrawKLineRunner& runner) override;
  void Visit(const CDrawBandRunner& runner) override;
  void Visit(const CFillRgnRunner& runner) override;

 private:
  void ShadedStick(double value, COLORREF outline, uint32_t centreArgb, uint32_t surroundArgb);
  void Region(bool hasPrevious, float previous1, float previous2, float value1, float value2, COLORREF color);

  CDC* m_dc;
  CAxisGeometry m_geometry;
  const CRunnerBase* m_previous = nullptr;
  int m_bar = 0;
  bool m_isUp = false;
};

// Answers whether a point hits a runner, and the runner's tip text when it does.
class RECKONER_EXPORT CRunnerHitTester final : public CRunnerVisitor {
 public:
  CRunnerHitTester(const CPoint& point, const CPriceAxisConvertor& axis) : m_point(point), m_geometry(axis) {}

  // tip is written only on a hit.
  bool HitTest(const CRunnerBase& runner, int barInView, const CRunnerBase* previous, const CRunnerBase* next,
               CXStringT& tip);

  void Visit(const CDirectLineRunner& runner) override;
  void Visit(const CDirectLineStickRunner& runner) override;
  void Visit(const CDirectCrossDotRunner& runner) override;
  void Visit(const CDirectCycleDotRunner& runner) override;
  void Visit(const CDirectPointDotRunner& runner) override;
  void Visit(const CDirectColorStickRunner& runner) override;
  void Visit(const CDirectVolStickRunner& runner) override;
  void Visit(const CDirectColor3DRunner& runner) override;
  void Visit(const CDirectStick3DRunner& runner) override;
  void Visit(const CDrawTextAbsRunner& runner) override;
  void Visit(const CDrawTextRunner& runner) override;
  void Visit(const CDrawStickLineRunner& runner) override;
  void Visit(const CDrawLineRunner& runner) override;
  void Visit(const CDrawIconRunner& runner) override;
  void Visit(const CDrawKLineRunner& runner) override;
  void Visit(const CDrawBandRunner& runner) override;
  void Visit(const CFillRgnRunner& runner) override;

 private:
  bool LineHit(const CRunnerBase& runner, int width);
  bool ZeroStickHit(double value);
  bool InRegion(bool hasPrevious, float previous1, float previous2, float value1, float value2);
  // A hit whose tip is the value alone, to two decimals.
  void HitValue(double value);

  CPoint m_point;
  CAxisGeometry m_geometry;
  int m_bar = 0;
  const CRunnerBase* m_previous = nullptr;
  const CRunnerBase* m_next = nullptr;
  bool m_hit = false;
  CXStringT m_tip;
};

// The distance of P from the segment A-B (from A when the segment has no length).
RECKONER_EXPORT double PointToSegmentDistance(double px, double py, double ax, double ay, double bx, double by);

// The 16 × 16 icon of DRAWICON number n (limited to 1..20), null when it could not be
// loaded. The icons are the library's resources 1000 to 1021 (without 1004 and 1012),
// loaded once on first use.
RECKONER_EXPORT HICON GetDrawIconHandle(int number);

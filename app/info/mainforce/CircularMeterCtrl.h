// CCircularMeterCtrl: a round gauge drawn with GDI+: a dark dial with a three-ring bezel, a
// 270° scale cut into coloured bands with ticks and numbers, a needle that sweeps to a new
// value, the bands' legend at the right, a glowing title above the dial and, under the
// centre, the unit, the value and the name of the band the value lies in.
//
// The needle moves one animation step per millisecond of the move (2/3 of a unit each),
// as the gauge has always timed it; the frames come at the display's rate, each taking
// every step that fell due since the last one, so a sweep takes as long as before with a
// repaint per frame instead of per step.
//
// Angles of the scale are degrees counter-clockwise from the positive x axis with y up; the
// scale runs clockwise from 225 over the top to -45. UI thread only.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "platform/qt/gdi/GdiPlus.h"

class CCircularMeterCtrl : public CStockWndBase {
 public:
  struct Band {
    CXStringT name;
    Gdiplus::ARGB color = 0;
  };

  static constexpr UINT_PTR kAnimationTimer = 100;
  // How long one animation step lasts.
  static constexpr std::chrono::milliseconds kStepDuration{1};

  CCircularMeterCtrl();
  ~CCircularMeterCtrl() override;

  // Settings and state.
  CXStringT m_strTitle;
  const CXStringT& GetTitle() const { return m_strTitle; }
  CXStringT m_strUnit;
  std::vector<Band> m_bands;
  double m_fMax = 100.0;
  double m_fMin = 0.0;
  double m_fStep = 2.0 / 3.0;
  double m_fCurrent = 0;
  double GetCurrentValue() const { return m_fCurrent; }
  double m_fAnimStart = 0;
  double m_fTarget = 0;
  double GetTargetValue() const { return m_fTarget; }
  int m_nStartAngle = 225;
  int m_nEndAngle = 315;
  int m_nMajorDivisions = 10;
  int m_nMinorTicks = 5;
  int m_nDecimals = 1;
  CXStringT m_strTitleFace{u"黑体"};
  CXStringT m_strScaleFace{u"宋体"};
  int m_nBezelRings = 3;
  BYTE m_needleRed = 255, m_needleGreen = 0, m_needleBlue = 0;

  // Layout results (client coordinates).
  float m_fTitleFontSize = 25;
  float m_fScaleFontSize = 12;
  CPoint m_ptTitle;
  CSize m_szTitle;
  CRect m_rcLegend;
  CRect m_rcDial;
  int m_nWidestName = 0;
  int m_nTallestName = 0;
  int m_nBoxWidth = 0;
  int m_nR = 0;     // dial radius
  int m_nK = 0;     // band radius
  int m_nW = 0;     // band width
  int m_nHub = 0;   // hub size
  CPoint m_ptCentre;

  // Replaces the bands and repaints the dial.
  void SetBands(const std::vector<Band>& bands);
  // Sets the value shown and repaints the dial.
  void SetValue(double value);
  void SetTitle(const CXStringT& title) { m_strTitle = title; }
  void SetUnitText(const CXStringT& unit) { m_strUnit = unit; }
  // The band that holds the current value: its name and colour; an empty name and white
  // for the minimum (and with no bands).
  std::pair<CXStringT, Gdiplus::ARGB> BandOf() const;
  // The pen colour of bezel ring 1 (innermost, lightest) to 3, opaque.
  static Gdiplus::ARGB BezelColor(int ring);

  // Starts the needle's move from the value shown to `target`.
  void MoveTo(double target);
  // One animation step: true when the needle has arrived (the move is over).
  bool AnimationStep();
  // The steps of the move under way so far.
  int GetStepsDone() const { return m_nStepsDone; }
  bool IsAnimating() const { return m_bAnimating; }
  // The time between two frames of the animation: one refresh of the display.
  UINT GetFrameInterval() const;

  // Both layouts over a client rectangle.
  void LayoutLegend(const CRect& client);
  void LayoutDial(const CRect& client);
  // The text of a scale number and of the value, as drawn.
  CXStringT ScaleText(int major) const;
  CXStringT ValueText() const;
  // The outer end of a major tick and where its number goes (top centre).
  CPoint MajorTickEnd(int major) const;
  CPoint ScaleNumberPoint(int major) const;

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  // What the picture of the unchanging parts depends on.
  struct StaticKey {
    CSize size;
    CXStringT title;
    std::vector<Band> bands;
    double min = 0;
    double max = 0;
    bool operator==(const StaticKey& other) const {
      return size == other.size && title == other.title && min == other.min && max == other.max &&
             bands.size() == other.bands.size() &&
             std::equal(bands.begin(), bands.end(), other.bands.begin(), [](const Band& a, const Band& b) {
               return a.name == b.name && a.color == b.color;
             });
    }
  };

  void InvalidateDial();
  // Background, title, legend, dial, bands, ticks and scale numbers (steps 1 to 7).
  void DrawStaticLayer(Gdiplus::Graphics& g, const CRect& client);
  // The needle and the value texts (steps 8 and 9).
  void DrawMovingParts(Gdiplus::Graphics& g);

  std::unique_ptr<Gdiplus::Bitmap> m_staticLayer;
  StaticKey m_staticKey;

  bool m_bAnimating = false;
  int m_nStepsDone = 0;
  std::chrono::steady_clock::time_point m_animationStart;
};

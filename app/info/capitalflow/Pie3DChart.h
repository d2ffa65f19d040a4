// A tilted three-dimensional pie drawn with GDI+: the data set (C3DPieModel) with its
// slices and settings, the chart base (CChartBase: layout and geometry settings) and the
// pie chart (C3DPIE: drawing and hit testing), which draws the slices inside a rounded
// panel with a glowing title, percentage labels in the slices, names beside them, a
// legend of three text columns and a framed tool area under the legend for two sliders.
// A picked slice is pulled out of the pie and framed in the legend. C3DPieSmall is the
// same pie with the compact layout of a side panel.
//
// The data set owns its chart (shared pointer); the chart points back at its data set,
// which must outlive it. Angles are degrees measured clockwise on the screen from the
// positive x axis, as GDI+ measures them: 90° is the front of the pie, 270° its back.
// Each Draw recomputes all geometry from the current settings and keeps in the chart only
// what picking needs (the slices' drawing state, the front and back slices, the legend).
//
// UI thread only.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "store/account/AccountRecords.h"

class C3DPIE;

struct tag_PIE_SLICE_STRUCT {
  double m_dValue = 0;      // the amount the slice stands for
  float m_fFraction = 0;    // value / the data set's total
  float m_fSweep = 0;       // fraction × 360
  int m_nKey = 0;           // position in the data set
  CXStringT m_strLookup;    // identity: a second slice with the same text is refused
  CXStringT m_strName;      // name label and legend
  CXStringT m_strExtra;     // third legend column
  Gdiplus::ARGB m_crBase = 0xFF000000;
  Gdiplus::ARGB m_crLight = 0xFF000000;  // base lightened by 120
  Gdiplus::ARGB m_crDark = 0xFF000000;   // base darkened by 10
  BYTE m_nAlpha = 255;
  // Sizes of the name and of the value text in the legend font.
  float m_fNameWidth = 0;
  float m_fNameHeight = 0;
  float m_fValueWidth = 0;
  float m_fValueHeight = 0;
  // Drawing state of the last Draw: where the slice starts on the flattened pie (visual
  // angles), its end point on the top face and its start point (the previous slice's end).
  float m_fVisualStart = 0;
  float m_fVisualSweep = 0;
  Gdiplus::PointF m_ptEnd;
  Gdiplus::PointF m_ptStart;
  bool m_bSelected = false;
  int m_nPullOutPercent = 0;
  int m_nPullOutDistance = 0;  // pixels
};

// The fillers' unit: 1e8 when any amount's absolute value is above 1e8, else 1e4.
double ChooseAmountUnit(const std::vector<double>& amounts);

// The money-flow value n (1 to 20) of a record: 1 the day value, 2 to 12 the amounts, 13
// to 20 the flows by order size.
float ZjlxValue(const tag_ZJLX_DETAIL_STRUCT& record, int n);

// The run-time generator the sample fill draws from: the classic linear congruential one
// of range 0 to 32767, whatever the C library's own range is.
class CSampleRandom {
 public:
  static constexpr int kMax = 32767;
  void Seed(uint32_t seed) { m_state = seed; }
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
  }

 private:
  uint32_t m_state = 1;
};

class C3DPieModel {
 public:
  C3DPieModel();
  ~C3DPieModel();
  C3DPieModel(const C3DPieModel&) = delete;
  C3DPieModel& operator=(const C3DPieModel&) = delete;

  // The new slice, or null when the lookup text is empty, already used (without regard
  // to case) or the value is not above 0.
  tag_PIE_SLICE_STRUCT* AddSlice(const CXStringT& lookup, const CXStringT& name, const CXStringT& extra,
                                 Gdiplus::ARGB color, double value);
  // No slices, total and count 0; the legend's column widths stay.
  void Clear();
  // The slice becomes the selected one, pulled out by the data set's percent; the others
  // go back. Null puts every slice back.
  void SelectSlice(tag_PIE_SLICE_STRUCT* slice);
  std::vector<tag_PIE_SLICE_STRUCT*> GetSlices();
  std::vector<std::pair<int, tag_PIE_SLICE_STRUCT*>> GetKeyedSlices();
  const tag_PIE_SLICE_STRUCT* FindSlice(const CXStringT& lookup) const;
  // A new pie chart bound to the data set, replacing any earlier one, with the data set's
  // settings handed over; AttachChart does the same with a chart of another kind.
  std::shared_ptr<C3DPIE> CreateChart();
  void AttachChart(const std::shared_ptr<C3DPIE>& chart);
  C3DPIE* GetChart() const { return m_spChart.get(); }

  // The fillers: each clears the data set, adds a slice per entry, updates the fractions
  // (when there is a chart) and selects the slice of the largest amount, which it returns.
  // The sample draws eight amounts from the generator, seeded with the current time.
  tag_PIE_SLICE_STRUCT* FillSample();
  tag_PIE_SLICE_STRUCT* FillSample(uint32_t seed);
  // The five net flows (values 3, 5, 7, 9, 11), scaled to one unit.
  tag_PIE_SLICE_STRUCT* FillNetFlow(const tag_ZJLX_DETAIL_STRUCT& record);
  // The eight inflows and outflows (values 13 to 20), in 万元 as they are.
  tag_PIE_SLICE_STRUCT* FillInOutFlow(const tag_ZJLX_DETAIL_STRUCT& record);

  double m_dTotal = 0;
  std::map<int, tag_PIE_SLICE_STRUCT> m_slices;  // by key
  int m_nCount = 0;
  // The legend's column widths: the widest name, value text and extra text.
  float m_fMaxNameWidth = 0;
  float m_fMaxValueWidth = 0;
  float m_fMaxExtraWidth = 0;
  CXStringT m_strLegendFace;
  int m_nLegendStyle = 0;  // GDI+ style bits
  Gdiplus::ARGB m_crText = 0xFF000000;
  std::shared_ptr<C3DPIE> m_spChart;
  CXStringT m_strTitle = u"资金流入流出";
  const CXStringT& GetTitle() const { return m_strTitle; }
  CAutoFont m_legendFont{u"宋体", 12, 6, false};
  CAutoFont m_titleFont;  // 黑体 20 × 10, bold, underlined
  int m_nPullOutPercent = 10;
  float m_fTilt = 30;
  Gdiplus::ARGB m_crTitle = 0xFFFFFF00;
  Gdiplus::ARGB m_crBackground = 0xFF000000;
  float m_fDarkAmount = 10;
  float m_fLightAmount = 80;

 private:
  // A filler's slice of the largest amount, and the fill's end (fractions, selection).
  struct Largest {
    double amount = 0;
    tag_PIE_SLICE_STRUCT* slice = nullptr;
    void Offer(double a, tag_PIE_SLICE_STRUCT* s);
  };
  tag_PIE_SLICE_STRUCT* FinishFill(int entries, const Largest& largest);
};

// Lightening and darkening by k, per channel of the RGB colour; the result is opaque.
Gdiplus::ARGB LightenColor(Gdiplus::ARGB color, float k);
Gdiplus::ARGB DarkenColor(Gdiplus::ARGB color, float k);
// The GDI+ style bits of a LOGFONT (bold 1, italic 2, underline 4, strikeout 8).
int FontStyleOf(const LOGFONTW& font);

class CChartBase {
 public:
  CChartBase() = default;
  virtual ~CChartBase() = default;
  CChartBase(const CChartBase&) = delete;
  CChartBase& operator=(const CChartBase&) = delete;

  // The pie rectangle of the full rectangle; stores the legend rectangle.
  virtual void Layout(CRect& pie);
  virtual void Draw(CDC* dc, const CRect& rect) = 0;

  // The legend's width and height for the data set's slices.
  CSize GetLegendSize() const;
  // The framed area under the legend for the sliders; empty without slices or legend.
  CRect GetToolRect() const;
  void SetBackgroundColour(Gdiplus::ARGB color);
  void SetLightAmount(float amount);
  void SetDarkAmount(float amount);
  void SetTitleText(const CXStringT& text) { m_strTitle = text; }
  bool IsLegendSet() const { return m_rcLegend.left >= 0 && m_rcLegend.top >= 0; }
  // The area with its longer side shrunk equally at both ends to make it square.
  static CRect SquareIn(CRect area);

  CRect m_rcFull{0, 0, 0, 0};
  CRect m_rcLegend{-1, -1, -1, -1};  // not set
  C3DPieModel* m_pModel = nullptr;
  float m_fStartAngle = 0;        // parametric
  float GetStartAngle() const { return m_fStartAngle; }
  float m_fVisualStartAngle = 0;  // on the flattened pie
  float m_fTilt = 0;              // 0 to 89
  float GetTilt() const { return m_fTilt; }
  float m_fDepthFactor = 0.5f;
  COLORREF m_crBackFill = 0;
  Gdiplus::ARGB m_crBackBase = 0xFF000000;
  Gdiplus::ARGB m_crBackLight = 0xFF000000;
  Gdiplus::ARGB m_crBackDark = 0xFF000000;
  float m_fLightAmount = 200;
  float m_fDarkAmount = 10;
  CXStringT m_strTitle;
  CXStringT m_strTitleFace;
  int m_nTitleStyle = 0;
  int m_nOffsetX = 0;  // horizontal offset of the pie
  int m_nFrontKey = -1;
  int m_nBackKey = -1;
  Gdiplus::ARGB m_crTitle = 0xFF000000;
  Gdiplus::ARGB m_crHighlight = 0xFF6BE6FF;
  bool m_bPercentLabels = true;
  bool m_bNameLabels = true;
  bool m_bLegend = true;
  bool m_bBackground = true;
  bool m_bToolFrame = true;
  // The first failure of the last Draw's GDI+ calls, Ok when none; drawing went on.
  Gdiplus::Status m_firstError = Gdiplus::Ok;

 protected:
  void UpdateBackgroundColours();
};

// How the pie stands in its rectangle, as the last Draw worked it out.
struct tag_PIE_GEOMETRY_STRUCT {
  Gdiplus::RectF pie;      // the pie rectangle
  Gdiplus::RectF top;      // the top face's ellipse (unpulled)
  Gdiplus::RectF bottom;   // the bottom face's ellipse
  float flattening = 0;    // d: pie height × tilt / 180
  float depth = 0;         // the wall's height
  bool valid = false;
};

class C3DPIE : public CChartBase {
 public:
  // Where a slice stands when drawn: the order of its middle pieces depends on it.
  enum class Position { Right, Left, Back, Front };
  // One piece of a slice: its faces, its radial faces at the start and the end, or a
  // piece of its outer wall between two visual angles.
  enum class PieceKind { Bottom, Top, StartFace, EndFace, Wall };
  struct Piece {
    PieceKind kind;
    float from = 0;  // a wall's arc
    float to = 0;
  };
  // The painter's steps: a slice in a position, all of it or one pass of a slice that
  // covers both the front and the back.
  struct Step {
    int key;
    Position position;
    int pass;  // 0: whole; 1: its back part; 2: its front part
  };

  void Draw(CDC* dc, const CRect& rect) override;
  // The slice under a client point, or null; tested with the pieces of the last Draw in
  // the reverse of their painting order.
  tag_PIE_SLICE_STRUCT* HitTest(CPoint point);
  // Fractions and sweeps from the values, when the total is above 0.
  void UpdateSliceFractions();

  // The geometry of the pie rectangle with the current tilt; the slices' angles, points
  // and pull-out distances; the front and back slices. Draw runs these in turn.
  tag_PIE_GEOMETRY_STRUCT ComputeGeometry(const CRect& pie) const;
  void ComputeSliceAngles(const tag_PIE_GEOMETRY_STRUCT& geometry);
  void FindFrontAndBack();
  // The painting order of the slices for the front and back slices found.
  std::vector<Step> PaintSteps() const;
  // The pieces of a slice drawn in a position and pass, in painting order.
  std::vector<Piece> SlicePieces(const tag_PIE_SLICE_STRUCT& slice, Position position, int pass) const;
  // The displacement of a pulled slice.
  Gdiplus::PointF PullOffset(const tag_PIE_SLICE_STRUCT& slice) const;
  const tag_PIE_GEOMETRY_STRUCT& Geometry() const { return m_geometry; }

 private:
  // The closed outline of a piece.
  void BuildPiecePath(const tag_PIE_SLICE_STRUCT& slice, const Piece& piece, Gdiplus::GraphicsPath& path) const;
  void DrawBackground(Gdiplus::Graphics& graphics);
  void DrawSlices(Gdiplus::Graphics& graphics);
  void DrawLabels(Gdiplus::Graphics& graphics);
  void DrawLegend(Gdiplus::Graphics& graphics);
  void DrawToolFrame(Gdiplus::Graphics& graphics);

  tag_PIE_GEOMETRY_STRUCT m_geometry;
};

// The pie of the small capital-flow window: the slices only, in a pie rectangle kept to
// the upper part of a square made of its rectangle.
class C3DPieSmall : public C3DPIE {
 public:
  void Layout(CRect& pie) override;
};

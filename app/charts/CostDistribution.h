// The chip (cost) distribution of the selected stock: how its circulating shares spread
// over the prices at which they last changed hands, as of the bar under the K-line chart's
// cursor. CCostDistributionWnd computes it on every paint from the K-line series of the
// selected stock's cache (chart mode 1) and the cost-window defaults of the system
// setting, and draws it on the main K-line chart's price axis (published through the
// data-cache engine), so that a chip row lies at the height of the same price there.
// Nothing is stored between paints but the figures of the last one.
//
// CCostsWnd (CostsWnd.h) adds the tool bar, the dispatch messages and the settings.
// UI thread only.
#pragma once

#include <vector>

#include "app/widgets/WindowBases.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "store/kline/KLineRecord.h"

// One sampled price row of the distribution: its price and the chips there.
struct CChipRow {
  float price = 0;
  float value = 0;
};

class CCostDistributionWnd : public CGraphWndBase {
 public:
  CCostDistributionWnd() = default;

  Gdiplus::RectF m_rcChipArea{0, 20, 0, 0};  // area of the distribution
  float m_fTopPrice = -3.4028235e38f;         // main chart's top price at the last paint
  float m_fBottomPrice = 3.4028235e38f;       // its bottom price
  float m_fMargin = 20.0f;                    // vertical margin inside the chip area
  CRect m_rcChip{0, 20, 0, 0};
  float m_fProbePrice = 0;  // price of the "获利盘" line: the cursor bar's close or the mouse's
  int m_nDisplayMode = 0;   // 0 distribution only, 1 with earlier-chip bands, 2 with recent ones
  std::vector<float> m_ChipLevels;
  float m_fRowMax = 0;  // largest row value drawn: the horizontal scale of lines and bands
  float m_fProfitRatio = 0;
  float m_fProbeProfitRatio = 0;
  float m_fAverageCost = 0;
  float m_f90Range[2] = {0, 0};
  float m_f70Range[2] = {0, 0};
  float m_f90Concentration = 0;
  float m_f70Concentration = 0;

  void OnDraw(CDC* dc) override;

  // Absolute index of the cursor bar of the selected cache (the last bar without a cursor),
  // limited to the series; -1 for an empty series.
  int GetCurrentBarIndex(const tag_KLINE_STRUCT& container) const;
  // The same from the cursor position (relative to the first visible bar, -1 none).
  static int CurrentBarIndex(int curPos, int startPos, int barCount);

  // The chips of bars first .. last, decayed by the turnover of every later bar, into
  // `levels` (one value per price level of the series' grid). With `pool` the chips formed
  // outside the range are kept aside, undecayed, and only weigh in the rescaling. Nothing
  // happens without share capital (10000 or less) or with `last` outside the series. The
  // cost is the bars' own ranges plus one pass over the levels, not bars × levels.
  static void AccumulateChips(const tag_KLINE_STRUCT& container, int first, int last, std::vector<float>& levels,
                              bool pool);
  // The same with the decay coefficient given (the benchmark and the tests).
  static void AccumulateChips(const tag_KLINE_STRUCT& container, int first, int last, std::vector<float>& levels,
                              bool pool, float coef);

  // Profit ratio at the cursor bar's close and at the probe price, and the average cost.
  void CalcProfitAndAverageCost(const tag_KLINE_STRUCT& container, const std::vector<CChipRow>& rows);
  // The price range holding `ratio` of the chips (the rest cut evenly at both ends) and its
  // concentration (high - low) / (high + low), rounded to three decimals; all 0 when the
  // rows hold no chips.
  static void CalcConcentration(const std::vector<CChipRow>& rows, float ratio, float& low, float& high,
                                float& concentration);
  // Samples the distribution in pixel rows, computes the figures and draws the lines.
  void DrawChipLines(const tag_KLINE_STRUCT& container, CDC* dc);
  void DrawChipBand(const tag_KLINE_STRUCT& container, int first, int last, COLORREF color, CDC* dc, bool pool);
  void DrawEarlierChipBands(const tag_KLINE_STRUCT& container, CDC* dc);
  void DrawRecentChipBands(const tag_KLINE_STRUCT& container, CDC* dc);
  void DrawProfitBar(float ratio, CDC* dc, const CRect& rect);
  void DrawSummaryText(const tag_KLINE_STRUCT& container, CDC* dc);
  // Type 1: the probe follows the mouse height and the chip strip repaints at once.
  LRESULT OnMouseMoveMessage(WPARAM wParam, LPARAM lParam);

  // Height of a price on the main chart's axis, limited to the chip area's plot; the
  // inverse without limits. Both need a price range and a plot of some height.
  int PriceToY(float price) const;
  float YToPrice(int y) const;
  // The chip strip: chip left, chip top, chip right, client bottom.
  CRect GetChipStripRect() const;

 protected:
  // The chip area has a price range and a plot to draw in.
  bool HasPlot() const;
  // Pixels per sampled row: 3 with the fine flag, else 5.
  static int RowPixels();
  float RowStep() const;
  // The cursor bar's close; 0 when there is no cursor bar.
  float CursorClose(const tag_KLINE_STRUCT& container) const;
};

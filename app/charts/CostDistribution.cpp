/*
 * Spreads a stock's share capital over price levels by replaying its bars, and draws the result as
 * chip lines, bands by age and a block of figures. OnDraw sets the order: it takes the price range
 * of the main K-line window, fills m_ChipLevels up to the cursor's bar, draws the lines, then the
 * bands, then the text. DrawChipLines has to come first, since it resets the width scale m_fRowMax
 * and computes the figures that the bands and the text use after it. A mouse move sets the probe
 * price and repaints the strip.
 */
#include "app/charts/CostDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/setting/SystemSetting.h"

namespace {

constexpr COLORREF kLightBlue = 0xFFA0A0;
constexpr COLORREF kOrange = 0x0080FF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kRed = 0x0000FF;
// A stock whose share capital is not above this shows no chips.
constexpr float kMinCapital = 10000.0f;

// Truncation toward zero that stays defined for any double (NaN gives 0).
int Trunc(double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The grid's first level: trunc(minPrice × scale).
int GridBase(const tag_KLINE_STRUCT& container) { return Trunc(container.m_fMinPrice * container.m_fGridScale); }

// The level of a price: the product in float, the rounding in double.
int LevelOf(float price, float scale, int base) {
  // With scale 100 and base 1000 a price of 10.26 gives 1026 and so level 26. A price below the
  // grid's base is lifted to level 0, so the result is not negative; the upper end is left to the
  // callers to check.
  const float product = price * scale;
  return std::max(Trunc(static_cast<double>(product) + 0.5), base) - base;
}

}  // namespace

int CCostDistributionWnd::CurrentBarIndex(int curPos, int startPos, int barCount) {
  if (barCount <= 0) return -1;
  // A negative cursor position means no cursor and picks the last bar; otherwise it counts from
  // the first bar shown. With 200 bars and a start of 150, position 20 gives bar 170, and position
  // 80 gives 230, cut to 199.
  const int index = curPos < 0 ? barCount - 1 : curPos + startPos;
  return std::clamp(index, 0, barCount - 1);
}

int CCostDistributionWnd::GetCurrentBarIndex(const tag_KLINE_STRUCT& container) const {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  const int curPos = cache != nullptr ? cache->GetCurPos(KLINE_MODE_KLINE) : -1;
  const int startPos = cache != nullptr ? cache->GetStartPos(KLINE_MODE_KLINE) : 0;
  return CurrentBarIndex(curPos, startPos, static_cast<int>(container.m_BaseVector.size()));
}

float CCostDistributionWnd::CursorClose(const tag_KLINE_STRUCT& container) const {
  const int cur = GetCurrentBarIndex(container);
  return cur >= 0 ? container.m_BaseVector[static_cast<size_t>(cur)].m_fClose : 0.0f;
}

void CCostDistributionWnd::AccumulateChips(const tag_KLINE_STRUCT& container, int first, int last,
                                           std::vector<float>& levels, bool pool) {
  AccumulateChips(container, first, last, levels, pool, CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay);
}

// Every bar decays all levels and every bar in the range rescales them all, so the plain
// walk costs bars × levels. Here the levels are kept as stored values times one scale, with
// their sums beside them: a decay or a rescale changes the scale and the sums only, and a
// bar touches just the levels of its own range. The pool keeps its own scale (it is only
// ever rescaled). The stored values are folded back into the scale before it strays far
// from 1, so that the floats keep their precision.
void CCostDistributionWnd::AccumulateChips(const tag_KLINE_STRUCT& container, int first, int last,
                                           std::vector<float>& levels, bool pool, float coef) {
  const auto& bars = container.m_BaseVector;
  const int count = static_cast<int>(bars.size());
  const float capital = container.m_fCapital;
  // The capital is a divisor below. The negated comparison also turns away a NaN, and the last
  // index is -1 when there are no bars.
  if (last < 0 || last >= count || container.m_nGridCount <= 0 || !(capital > kMinCapital)) return;
  // A caller's vector longer than the grid keeps its extra entries untouched.
  const size_t size = std::min(levels.size(), static_cast<size_t>(container.m_nGridCount));
  std::vector<float> outside(pool ? size : 0, 0.0f);
  const float scale = container.m_fGridScale;
  const int base = GridBase(container);
  float* level = levels.data();

  double levelScale = 1;  // level k holds levelScale × level[k]
  double levelSum = 0;
  for (size_t k = 0; k < size; ++k) levelSum += level[k];
  double poolScale = 1;
  double poolSum = 0;
  // Multiplies the factor into the stored values and sets it to 1; the levels they stand for stay
  // the same.
  const auto fold = [](float* values, size_t n, double& factor) {
    for (size_t k = 0; k < n; ++k) values[k] = static_cast<float>(values[k] * factor);
    factor = 1;
  };

  // Bars after the last one of the range are walked too: they add nothing to the levels but still
  // decay them. So the chips of an earlier band, complete at its own last bar, shrink with the
  // volume traded since and can be compared with the whole distribution.
  for (int i = 0; i < count; ++i) {
    const tag_KLINE_STRUCT::KLBaseType& bar = bars[static_cast<size_t>(i)];
    if (!(bar.m_fVolume > 0) || bar.m_fHigh > container.m_fMaxPrice) continue;
    const float span = (bar.m_fHigh - bar.m_fLow) * scale;
    const int n = Trunc(static_cast<double>(span) + 0.5);
    // A bar within one level neither decays nor adds chips.
    if (n < 1) continue;
    const int start = LevelOf(bar.m_fLow, scale, base);
    // The first bar spreads the whole capital, a later one its weighted volume, evenly over the n
    // levels: 52000 over 26 levels is 2000 each.
    const float add = (i == 0 ? capital : bar.m_fVolume * coef) / static_cast<float>(n);
    // The share of old chips that survives the bar: a weighted volume of 50000 against a capital
    // of 1000000 keeps 0.95. Turnover above the capital would go negative and is held at 0.
    float keep = 1.0f - bar.m_fVolume * coef / capital;
    if (keep < 0) keep = 0;
    if (keep >= 1) continue;

    // The decay of every level.
    if (keep == 0) {
      // A scale of 0 could not be divided by when the new chips are stored, so the values are
      // cleared and the scale starts again at 1.
      std::fill(level, level + size, 0.0f);
      levelScale = 1;
      levelSum = 0;
    } else {
      levelScale *= keep;
      levelSum *= keep;
      if (levelScale < 1e-12) fold(level, size, levelScale);
    }

    const size_t from = std::min(static_cast<size_t>(start), size);
    const size_t to = std::min(from + static_cast<size_t>(n), size);
    if (i >= first && i <= last) {
      // Divided by the scale so that reading it back gives the added amount: with a scale of 0.5,
      // 2000 is stored as 4000.
      const float stored = static_cast<float>(add / levelScale);
      for (size_t k = from; k < to; ++k) level[k] += stored;
      levelSum += static_cast<double>(add) * static_cast<double>(to - from);
      const double sum = levelSum + (pool ? poolSum : 0.0);
      // Rescaled so that the chips again add up to the share capital.
      if (sum > 0) {
        const double factor = static_cast<float>(capital / sum);
        levelScale *= factor;
        levelSum *= factor;
        if (pool) {
          poolScale *= factor;
          poolSum *= factor;
        }
        if (levelScale > 1e12) fold(level, size, levelScale);
        if (pool && poolScale < 1e-12) fold(outside.data(), size, poolScale);
      }
    } else if (pool) {
      // Chips of bars outside the range wait in the pool and act on the levels only through the
      // sum of the next rescale; they are dropped at the end.
      const float stored = static_cast<float>(add / poolScale);
      for (size_t k = from; k < to; ++k) outside[k] += stored;
      poolSum += static_cast<double>(add) * static_cast<double>(to - from);
    }
  }
  // The caller gets plain values; without this last step the scale would be lost.
  fold(level, size, levelScale);
}

bool CCostDistributionWnd::HasPlot() const {
  return m_fTopPrice > m_fBottomPrice && std::isfinite(m_fTopPrice - m_fBottomPrice) &&
         m_rcChipArea.Height - 2 * m_fMargin > 0;
}

// With prices 10 to 20 on a plot 100 high starting at 5, a price of 15 gives 55. Prices outside
// the range land on the nearer edge.
int CCostDistributionWnd::PriceToY(float price) const {
  const float plotTop = m_rcChipArea.Y + m_fMargin;
  const float plotHeight = m_rcChipArea.Height - 2 * m_fMargin;
  if (!HasPlot()) return Trunc(plotTop);
  float y = (1 - (price - m_fBottomPrice) / (m_fTopPrice - m_fBottomPrice)) * plotHeight + plotTop;
  y = std::min(y, plotTop + plotHeight);
  y = std::max(y, plotTop);
  return Trunc(y);
}

// The reverse of PriceToY, but without clamping: a y above the plot gives a price above the top
// one. Without a plot the probe price is returned as it stands.
float CCostDistributionWnd::YToPrice(int y) const {
  const float plotTop = m_rcChipArea.Y + m_fMargin;
  const float plotHeight = m_rcChipArea.Height - 2 * m_fMargin;
  if (!HasPlot()) return m_fProbePrice;
  return m_fTopPrice - (m_fTopPrice - m_fBottomPrice) * ((static_cast<float>(y) - plotTop) / plotHeight);
}

CRect CCostDistributionWnd::GetChipStripRect() const {
  const CRect client = GetSafeClientRect(this);
  return CRect(m_rcChip.left, m_rcChip.top, m_rcChip.right, client.bottom);
}

int CCostDistributionWnd::RowPixels() { return CStockSystemSettingMemoryDb::GetCostInitialization().m_bFine ? 3 : 5; }

float CCostDistributionWnd::RowStep() const {
  // The two limited heights of the top and bottom prices are the plot's edges.
  const int rows = Trunc(m_rcChipArea.Height - 2 * m_fMargin);
  // A plot lower than one row's pixels still gets one step over the whole range.
  const int steps = std::max(1, rows / RowPixels());
  return (m_fTopPrice - m_fBottomPrice) / static_cast<float>(steps);
}

// Each row weighs in with its chips: with 1, 2 and 1 chips at prices 10, 11 and 12 and a close of
// 11, the profit ratio is 3/4 and the average cost 44/4 = 11. A row exactly at the close counts as
// profit.
void CCostDistributionWnd::CalcProfitAndAverageCost(const tag_KLINE_STRUCT& container,
                                                    const std::vector<CChipRow>& rows) {
  const float close = CursorClose(container);
  double total = 0;
  double profit = 0;
  double probe = 0;
  double weighted = 0;
  for (const CChipRow& row : rows) {
    total += row.value;
    if (row.price <= close) profit += row.value;
    if (row.price <= m_fProbePrice) probe += row.value;
    weighted += static_cast<double>(row.price) * row.value;
  }
  if (!(total > 0)) return;
  m_fProfitRatio = static_cast<float>(profit / total);
  m_fProbeProfitRatio = static_cast<float>(probe / total);
  m_fAverageCost = static_cast<float>(weighted / total);
}

// Cuts half of the chips left out by the ratio from each end and reports the prices where the cuts
// stop. For 0.9 and rows of 4, 30, 32, 30 and 4 chips at prices 10 to 14, half is 5: each cut uses
// up an outer row and stops in the next, giving 11 to 13 and a concentration of 2/24, rounded to
// 0.083.
void CCostDistributionWnd::CalcConcentration(const std::vector<CChipRow>& rows, float ratio, float& low,
                                             float& high, float& concentration) {
  low = high = concentration = 0;
  const int count = static_cast<int>(rows.size());
  float total = 0;
  for (const CChipRow& row : rows) total += row.value;
  if (total <= 0.0001f) return;
  const float half = (1.0f - ratio) * total * 0.5f;
  int i = count;
  float cut = half;
  for (int k = 0; k < count; ++k) {
    cut -= rows[static_cast<size_t>(k)].value;
    if (cut < 0) {
      i = k;
      break;
    }
  }
  int j = -1;
  cut = half;
  for (int k = count - 1; k >= 0; --k) {
    cut -= rows[static_cast<size_t>(k)].value;
    if (cut < 0) {
      j = k;
      break;
    }
  }
  // A cut that never stopped leaves i at count or j at -1; the three results then stay at 0.
  if (i < 0 || i > j || j >= count) return;
  low = rows[static_cast<size_t>(i)].price;
  high = rows[static_cast<size_t>(j)].price;
  if (count < 2 || !(high + low > 0)) return;
  const float c = (high - low) / (high + low);
  const float rounded = static_cast<float>(Trunc(c * 1000 + (c >= 0 ? 0.5f : -0.5f))) / 1000.0f;
  concentration = std::clamp(rounded, 0.0f, 1.0f);
}

void CCostDistributionWnd::DrawChipLines(const tag_KLINE_STRUCT& container, CDC* dc) {
  if (!HasPlot()) return;
  const int rows = Trunc(m_rcChipArea.Height - 2 * m_fMargin);
  if (rows <= 0) return;
  const float step = RowStep();
  const float scale = container.m_fGridScale;
  const int base = GridBase(container);
  const int size = static_cast<int>(m_ChipLevels.size());

  // Set back for each drawing, or the widest row of an earlier one would go on squeezing the
  // lines.
  m_fRowMax = 0;
  std::vector<CChipRow> list;
  for (float p = m_fBottomPrice; p < m_fTopPrice && p <= container.m_fMaxPrice;) {
    if (p < container.m_fMinPrice) p = container.m_fMinPrice;
    // Each row shows the one level under its price; levels between two rows are not added in.
    const int level = LevelOf(p, scale, base);
    if (level >= 0 && level < size && m_ChipLevels[static_cast<size_t>(level)] > 0) {
      const float v = m_ChipLevels[static_cast<size_t>(level)];
      list.push_back({p, v});
      m_fRowMax = std::max(m_fRowMax, v);
    }
    // A step lost in the price's precision would never end the walk.
    const float next = p + step;
    if (!(next > p)) break;
    p = next;
  }
  // With no row listed m_fRowMax is 0, and the line lengths below divide by it.
  if (list.empty()) return;
  // The figures follow the listed rows, so they depend on the window height and the fine flag.
  CalcProfitAndAverageCost(container, list);
  CalcConcentration(list, 0.9f, m_f90Range[0], m_f90Range[1], m_f90Concentration);
  CalcConcentration(list, 0.7f, m_f70Range[0], m_f70Range[1], m_f70Concentration);

  CPen blue(PS_SOLID, 1, kLightBlue);
  CPen orange(PS_SOLID, 1, kOrange);
  CPen* oldPen = dc->SelectObject(&blue);
  const float close = CursorClose(container);
  const float width = static_cast<float>(m_rcChip.right - m_rcChip.left);
  CPoint previous;
  for (size_t k = 0; k < list.size(); ++k) {
    const CChipRow& row = list[k];
    dc->SelectObject(close > row.price ? &orange : &blue);
    const int y = PriceToY(row.price);
    const CPoint end(Trunc(width * row.value / m_fRowMax + static_cast<float>(m_rcChip.left)), y);
    dc->MoveTo(m_rcChip.left + 1, y);
    dc->LineTo(end.x, end.y);
    if (k > 0) {
      dc->MoveTo(previous.x, previous.y);
      dc->LineTo(end.x, end.y);
    }
    previous = end;
  }
  // The old pen goes back before the local pens are destroyed, as a selected GDI object must not
  // be deleted.
  dc->SelectObject(oldPen);
}

void CCostDistributionWnd::DrawChipBand(const tag_KLINE_STRUCT& container, int first, int last, COLORREF color,
                                        CDC* dc, bool pool) {
  if (!HasPlot() || container.m_nGridCount <= 0) return;
  std::vector<float> levels(static_cast<size_t>(container.m_nGridCount), 0.0f);
  AccumulateChips(container, first, last, levels, pool);
  const float step = RowStep();
  const float scale = container.m_fGridScale;
  const int base = GridBase(container);
  const int size = static_cast<int>(levels.size());
  const float width = static_cast<float>(m_rcChip.right - m_rcChip.left);

  std::vector<CPoint> points;
  for (float p = m_fBottomPrice; p < m_fTopPrice;) {
    bool lastVisit = false;
    if (p < container.m_fMinPrice) p = container.m_fMinPrice;
    // The first step past the grid's top price is pulled back to it and sampled as the last point,
    // so the walk ends exactly at the top of the grid.
    if (p > container.m_fMaxPrice) {
      p = container.m_fMaxPrice;
      lastVisit = true;
    }
    const int level = LevelOf(p, scale, base);
    if (level >= 0 && level < size && levels[static_cast<size_t>(level)] > 0) {
      const float v = levels[static_cast<size_t>(level)];
      // A band can widen the scale for the bands drawn after it.
      m_fRowMax = std::max(m_fRowMax, v);
      points.emplace_back(Trunc(width * v / m_fRowMax + static_cast<float>(m_rcChip.left)), PriceToY(p));
    }
    if (lastVisit) break;
    const float next = p + step;
    if (!(next > p)) break;
    p = next;
  }
  if (points.empty()) return;
  std::vector<CPoint> polygon;
  polygon.reserve(points.size() + 2);
  polygon.emplace_back(m_rcChip.left, points.front().y);
  polygon.insert(polygon.end(), points.begin(), points.end());
  polygon.emplace_back(m_rcChip.left, points.back().y);
  CBrush brush(color);
  CPen pen(PS_SOLID, 1, kLightBlue);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Polygon(polygon.data(), static_cast<int>(polygon.size()));
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void CCostDistributionWnd::DrawEarlierChipBands(const tag_KLINE_STRUCT& container, CDC* dc) {
  const int cur = GetCurrentBarIndex(container);
  const int count = static_cast<int>(container.m_BaseVector.size());
  // Copied: a band list is not to change under the walk.
  const CostBandList bands = CStockSystemSettingMemoryDb::GetCostInitialization().m_FireBands;
  for (const auto& [days, color] : bands) {
    // With the cursor at bar 170 and 20 days, the band holds the chips of bars 0 to 150. A band
    // reaching back before the first bar is skipped.
    const int last = cur - days;
    if (last >= 0 && last < count) DrawChipBand(container, 0, last, static_cast<COLORREF>(color), dc, false);
  }
}

void CCostDistributionWnd::DrawRecentChipBands(const tag_KLINE_STRUCT& container, CDC* dc) {
  const int cur = GetCurrentBarIndex(container);
  const int count = static_cast<int>(container.m_BaseVector.size());
  const CostBandList bands = CStockSystemSettingMemoryDb::GetCostInitialization().m_ActiveBands;
  for (const auto& [days, color] : bands) {
    const int first = cur - days;
    // Here the range is bars 150 to 170 for the same numbers, and the chips of the other bars go
    // into the pool, so that the band gets only its share of the capital.
    if (first >= 0 && first < count) DrawChipBand(container, first, cur, static_cast<COLORREF>(color), dc, true);
  }
}

void CCostDistributionWnd::DrawProfitBar(float ratio, CDC* dc, const CRect& rect) {
  CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
  // The loss part is on the left: for a rectangle from 100 to 200 and a ratio of 0.75 the split is
  // at 125. Rectangle leaves out its right edge, so the yellow frame starts at split - 1 to share
  // a column with the white one.
  const int split = rect.left + Trunc(static_cast<float>(rect.right - rect.left) * (1 - ratio));
  CPen white(PS_SOLID, 1, kWhite);
  CPen yellow(PS_SOLID, 1, kYellow);
  CPen* oldPen = dc->SelectObject(&white);
  dc->Rectangle(rect.left, rect.top, split, rect.bottom);
  dc->SelectObject(&yellow);
  dc->Rectangle(split - 1, rect.top, rect.right, rect.bottom);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  CXStringT text;
  text.Format(u"%.2f%%", static_cast<double>(ratio) * 100);
  dc->SetTextColor(kWhite);
  CRect box = rect;
  dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CCostDistributionWnd::DrawSummaryText(const tag_KLINE_STRUCT& container, CDC* dc) {
  const CRect client = GetSafeClientRect(this);
  const int y0 = client.bottom - 90;
  const int x = client.left + 2;
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kWhite);
  CPen red(PS_SOLID, 1, kRed);
  CPen* oldPen = dc->SelectObject(&red);
  dc->MoveTo(client.left, y0);
  dc->LineTo(client.right, y0);
  dc->SelectObject(oldPen);

  const int cur = GetCurrentBarIndex(container);
  if (cur >= 0 && cur < static_cast<int>(container.m_BaseVector.size())) {
    const tag_KLINE_STRUCT::KLBaseType& bar = container.m_BaseVector[static_cast<size_t>(cur)];
    CXStringT text;
    text.Format(u"成本分布,  日期：%s", bar.m_Time.Format(u"%y-%m-%d").c_str());
    dc->TextOut(x, y0 + 2, text);
    const CXStringT label(u"获利比例：");
    dc->TextOut(x, y0 + 16, label);
    const CSize labelSize = dc->GetTextExtent(label);
    DrawProfitBar(m_fProfitRatio, dc, CRect(x + labelSize.cx, y0 + 17, client.right, y0 + 16 + labelSize.cy));
    dc->SetTextColor(kWhite);
    text.clear();
    text.Format(u"%.2f处的获利盘：%.2f%%", static_cast<double>(m_fProbePrice),
                static_cast<double>(m_fProbeProfitRatio) * 100);
    dc->TextOut(x, y0 + 30, text);
    text.clear();
    text.Format(u"平均成本：%.2f", static_cast<double>(m_fAverageCost));
    dc->TextOut(x, y0 + 44, text);
    text.clear();
    text.Format(u"90%%成本：%.2f - %.2f，集中度：%.2f", static_cast<double>(m_f90Range[0]),
                static_cast<double>(m_f90Range[1]), static_cast<double>(m_f90Concentration) * 100);
    dc->TextOut(x, y0 + 58, text);
    text.clear();
    text.Format(u"70%%成本：%.2f - %.2f，集中度：%.2f", static_cast<double>(m_f70Range[0]),
                static_cast<double>(m_f70Range[1]), static_cast<double>(m_f70Concentration) * 100);
    dc->TextOut(x, y0 + 72, text);
  }
  dc->SelectObject(oldFont);
}

void CCostDistributionWnd::OnDraw(CDC* dc) {
  const CRect client = GetSafeClientRect(this);
  dc->FillSolidRect(&client, 0x000000);
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (cache == nullptr) return;
  // Taken from the main K-line window so that both windows cover the same prices; set before the
  // drawing, because HasPlot and the price conversions read them.
  m_fTopPrice = CDataCacheEngine::GetMainKLineWndTopPrice();
  m_fBottomPrice = CDataCacheEngine::GetMainKLineWndLowPrice();
  const std::shared_ptr<tag_KLINE_STRUCT> container = cache->GetDataContainer(KLINE_MODE_KLINE);
  if (container == nullptr || container->m_BaseVector.empty()) return;

  // Cleared at each draw, as AccumulateChips adds to what the vector holds.
  m_ChipLevels.assign(static_cast<size_t>(std::max(container->m_nGridCount, 0)), 0.0f);
  AccumulateChips(*container, 0, GetCurrentBarIndex(*container), m_ChipLevels, false);
  switch (m_nDisplayMode) {
    case 0:
      DrawChipLines(*container, dc);
      break;
    case 1:
      DrawChipLines(*container, dc);
      DrawEarlierChipBands(*container, dc);
      break;
    case 2:
      DrawChipLines(*container, dc);
      DrawRecentChipBands(*container, dc);
      break;
    default:
      break;
  }
  DrawSummaryText(*container, dc);
}

LRESULT CCostDistributionWnd::OnMouseMoveMessage(WPARAM, LPARAM lParam) {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd) || !IsWindowVisible() || lParam == 0) return 1;
  // lParam is the address of a point in screen coordinates, not a packed pair; it is copied so
  // that converting it leaves the sender's point alone.
  CPoint point = *reinterpret_cast<const POINT*>(lParam);
  ScreenToClient(&point);
  if (HasPlot()) m_fProbePrice = YToPrice(point.y);
  // Lines, bands and texts follow the mouse without waiting for WM_PAINT.
  PaintWindowNow(GetChipStripRect());
  return 1;
}

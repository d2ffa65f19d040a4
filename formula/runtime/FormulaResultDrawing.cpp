// The drawing and hit-test side of CFormulaResult.
#include <algorithm>

#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/RunnerDrawing.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

// The chart's small text face: 宋体, 12 pixels high and 6 wide.
LOGFONT SongTiFont() {
  LOGFONT font;
  font.lfHeight = 12;
  font.lfWidth = 6;
  font.lfWeight = 400;
  // The copy brings no terminator, so the zero at index 2 ends the two-character name; another
  // face name needs both the count and that index changed.
  std::char_traits<char16_t>::copy(font.lfFaceName, u"宋体", 2);
  font.lfFaceName[2] = 0;
  return font;
}

// The font and the null brush selected for one draw, and put back however it ends.
class CDrawSetup {
 public:
  // The font is a member because it has to exist for as long as it is selected into the context.
  // The destructor body runs before members are destroyed, so the old font is back in place before
  // m_font goes.
  explicit CDrawSetup(CDC* dc) : m_dc(dc) {
    const LOGFONT logFont = SongTiFont();
    m_font.CreateFontIndirect(&logFont);
    m_oldFont = dc->SelectObject(&m_font);
    m_oldBrush = dc->SelectStockObject(NULL_BRUSH);
  }
  ~CDrawSetup() {
    // A null old object means that selection failed, so there is nothing to put back.
    if (m_oldBrush != nullptr) m_dc->SelectObject(m_oldBrush);
    if (m_oldFont != nullptr) m_dc->SelectObject(m_oldFont);
  }
  // A copy would restore the old objects a second time.
  CDrawSetup(const CDrawSetup&) = delete;
  CDrawSetup& operator=(const CDrawSetup&) = delete;

 private:
  CDC* m_dc;
  CFont m_font;
  CFont* m_oldFont = nullptr;
  CGdiObject* m_oldBrush = nullptr;
};

// Centres the message in the pane's width and in its height less both margins: height 200 with
// margin 10 gives a box from 0 to 180. In GDI, DT_VCENTER works only together with DT_SINGLELINE.
// The context's text colour and background mode are restored afterwards.
void DrawErrorText(CDC* dc, const CXStringT& text, const CPriceAxisConvertor& axis) {
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF color = dc->SetTextColor(RGB(255, 255, 255));
  CRect rect(0, 0, static_cast<int>(axis.Width), static_cast<int>(axis.Height - 2 * axis.Margin));
  dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(color);
  dc->SetBkMode(mode);
}

}  // namespace

void CFormulaResult::DrawByKLineMode(CDC* dc, const tag_KLINE_STRUCT& series, int firstVisible, int start, int end,
                                     CPriceAxisConvertor& axis) {
  // Made before the error check so that the error text uses this font too; each return below
  // undoes the selections.
  CDrawSetup setup(dc);
  if (m_hasError) {
    DrawErrorText(dc, m_errorText, axis);
    return;
  }
  const int bars = static_cast<int>(series.m_BaseVector.size());
  // The result has to cover exactly the bars of the series. With 100 periods computed and a 101st
  // bar appended, nothing is drawn until the counts agree again.
  if (m_lines.empty() || GetPeriodCount() != bars || firstVisible >= end || end > bars) return;
  if (!CAxisGeometry(axis).Usable()) return;
  CRunnerPainter painter(dc, axis);
  for (size_t line = 0; line < m_lines.size(); ++line) {
    const CRunnerSlots& runners = m_lines[line].Runners;
    const int count = static_cast<int>(runners.size());
    for (int j = std::max(start, 0); j < end && j < count; ++j) {
      const CRunnerBase* runner = runners.get(static_cast<size_t>(j));
      if (runner == nullptr) continue;
      // The pane's first bar gets no previous runner, so nothing joins it to a bar off the left
      // edge. A partial redraw still joins up: with firstVisible 100 and start 147, period 147
      // gets 146 as its previous and is painted at position 47.
      const CRunnerBase* previous = j > firstVisible ? runners.get(static_cast<size_t>(j - 1)) : nullptr;
      painter.Paint(*runner, previous, j - firstVisible, GetIsUp(static_cast<int>(line), j, series));
    }
  }
  for (const CDrawLineRunner* entry : m_drawLines) {
    // One end inside the range is enough: for periods 100 to 149, an entry from bar 90 to bar 120
    // is painted. The painter gets firstVisible itself here, not a position in the pane.
    const bool first = entry->GetBar1() >= start && entry->GetBar1() < end;
    const bool second = entry->GetBar2() >= start && entry->GetBar2() < end;
    if (first || second) painter.Paint(*entry, nullptr, firstVisible, false);
  }
}

void CFormulaResult::DrawLastByKLineMode(CDC* dc, const tag_KLINE_STRUCT& series, int firstVisible, int end,
                                         CPriceAxisConvertor& axis) {
  const int bars = static_cast<int>(series.m_BaseVector.size());
  if (bars < 1 || bars < end) return;
  // With end 50 this redraws periods 47, 48 and 49; with end 2 the start is held at 0.
  // firstVisible is passed on unchanged so that the periods keep their positions.
  DrawByKLineMode(dc, series, firstVisible, std::max(end - 3, 0), end, axis);
}

void CFormulaResult::DrawByFenshiMode(CDC* dc, const tag_KLINE_STRUCT& series, int start, int end,
                                      CPriceAxisConvertor& axis) {
  CDrawSetup setup(dc);
  if (m_hasError) {
    DrawErrorText(dc, m_errorText, axis);
    return;
  }
  const int bars = static_cast<int>(series.m_BaseVector.size());
  if (m_lines.empty() || GetPeriodCount() != bars || start >= end || end > bars) return;
  if (!CAxisGeometry(axis).Usable()) return;
  CRunnerPainter painter(dc, axis);
  for (size_t line = 0; line < m_lines.size(); ++line) {
    const CRunnerSlots& runners = m_lines[line].Runners;
    const int count = static_cast<int>(runners.size());
    for (int i = std::max(start, 0); i < end && i < count; ++i) {
      const CRunnerBase* runner = runners.get(static_cast<size_t>(i));
      if (runner == nullptr) continue;
      // Unlike the K-line form, the join depends on start, so the first period of a partial redraw
      // has no previous runner.
      const CRunnerBase* previous = i > start ? runners.get(static_cast<size_t>(i - 1)) : nullptr;
      // The position comes from the bar's time, not its index, so neighbouring bars need not be at
      // neighbouring positions.
      const int slot = CKFruZidido::TimeToPos(series.m_BaseVector[static_cast<size_t>(i)].m_Time);
      painter.Paint(*runner, previous, slot, GetIsUp(static_cast<int>(line), i, series));
    }
  }
  // The range is not applied to these entries, so redrawing the last periods paints the whole list
  // again.
  for (const CDrawLineRunner* entry : m_drawLines) painter.Paint(*entry, nullptr, 0, false);
}

void CFormulaResult::DrawLastByFenshiMode(CDC* dc, const tag_KLINE_STRUCT& series, int end,
                                          CPriceAxisConvertor& axis) {
  if (m_lines.empty()) return;
  DrawByFenshiMode(dc, series, std::max(end - 3, 0), end, axis);
}

// Here period indexes the result, while barInView is the same bar's position in the pane. Lines
// are tried in order and the first hit wins; without a hit, title and tip keep what the caller had
// in them.
bool CFormulaResult::IsHitOutputLine(int period, const CPoint& point, const CPriceAxisConvertor& axis, int barInView,
                                     CXStringT& title, CXStringT& tip) {
  if (m_hasError || period < 0 || period >= GetPeriodCount()) return false;
  if (!CAxisGeometry(axis).Usable()) return false;
  CRunnerHitTester tester(point, axis);
  for (size_t line = 0; line < m_lines.size(); ++line) {
    const ResultRecordType& record = m_lines[line];
    const auto p = static_cast<size_t>(period);
    const CRunnerBase* runner = record.Runners.get(p);
    if (runner == nullptr) continue;
    const CRunnerBase* previous = period > 0 ? record.Runners.get(p - 1) : nullptr;
    const CRunnerBase* next = p + 1 < record.Runners.size() ? record.Runners.get(p + 1) : nullptr;
    CXStringT text;
    if (!tester.HitTest(*runner, barInView, previous, next, text)) continue;
    if (m_hasName) title = m_formulaName;
    if (!runner->IsOutputLine()) {
      tip = text;
    } else if (record.Name.empty()) {
      // Lines are numbered for the user from 1.
      tip.Format(u" 第%d条指标线 : %s \r\n", static_cast<int>(line) + 1, text.c_str());
    } else {
      // A line named MA5 with the text 12.30 gives " MA5 : 12.30 " and a line break.
      tip.Format(u" %s : %s \r\n", record.Name.c_str(), text.c_str());
    }
    return true;
  }
  return false;
}

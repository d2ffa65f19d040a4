/*
 * Stores what a formula run produces: a value or drawing runner per output line and bar, and
 * beside them line segments, explanation and flag texts, reference records and called-formula
 * slots. InitializeForAllPeriod sizes the containers, the Add_ methods fill them, ClearPeriod
 * empties a single bar, and ResetRunState drops the state of an earlier run. CalcMaxMinPrice
 * reduces the lines to one value range, which UpdateMaxMinPrice can extend by further bars.
 * Copying a result duplicates its runners but shares its explanation containers.
 */
#include "formula/runtime/FormulaResult.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "formula/runtime/FormulaProgram.h"

// ---- CBeCallFormulaManager (CallFormula is with the runner)

CBeCallFormulaManager::CBeCallFormulaManager(const CBeCallFormulaManager& other) { *this = other; }

// The slots are owned through raw pointers, so each one is duplicated; copying the pointers would
// have both managers delete the same slots. The copy constructor also runs through here, starting
// with no slots to delete.
CBeCallFormulaManager& CBeCallFormulaManager::operator=(const CBeCallFormulaManager& other) {
  if (this == &other) return *this;
  DeleteSlots();
  KType = other.KType;
  Snapshot = other.Snapshot;
  m_slots.reserve(other.m_slots.size());
  for (const CalledFormulaSlot* slot : other.m_slots) m_slots.push_back(new CalledFormulaSlot(*slot));
  return *this;
}

CBeCallFormulaManager::~CBeCallFormulaManager() { DeleteSlots(); }

// Slots that remain keep their state; surplus ones are deleted from the back, and new ones start
// empty. A negative count is taken as 0.
void CBeCallFormulaManager::ResizeSlots(int count) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  while (m_slots.size() > n) {
    delete m_slots.back();
    m_slots.pop_back();
  }
  m_slots.reserve(n);
  while (m_slots.size() < n) m_slots.push_back(new CalledFormulaSlot());
}

// ---- CFormulaResult

CFormulaResult::CFormulaResult(const CFormulaResult& other) { *this = other; }

// The members are listed by hand, so a new one stays out of copies, including those of the copy
// constructor, until it is added here.
CFormulaResult& CFormulaResult::operator=(const CFormulaResult& other) {
  if (this == &other) return *this;
  m_formulaId = other.m_formulaId;
  m_formulaName = other.m_formulaName;
  m_hasName = other.m_hasName;
  m_references = other.m_references;
  m_initialValues = other.m_initialValues;
  m_lines = other.m_lines;  // each runner duplicated
  m_drawLines.clear();
  m_drawLines.reserve(other.m_drawLines.size());
  // This container holds pointers, so the segments are duplicated one by one.
  for (const CDrawLineRunner* line : other.m_drawLines) m_drawLines.push_back(new CDrawLineRunner(*line));
  m_calls = other.m_calls;
  m_axisLines = other.m_axisLines;
  m_hxtjEngines = other.m_hxtjEngines;
  m_signals = other.m_signals;
  m_hasError = other.m_hasError;
  m_errorText = other.m_errorText;
  m_useCount = other.m_useCount;
  m_max = other.m_max;
  m_min = other.m_min;
  m_minMaxValid = other.m_minMaxValid;
  m_flatRange = other.m_flatRange;
  m_flatValue = other.m_flatValue;
  m_explain = other.m_explain;
  m_explains = other.m_explains;  // shared containers
  m_explainPeriods = other.m_explainPeriods;
  m_hasFlagText = other.m_hasFlagText;
  m_flagTexts = other.m_flagTexts;
  m_flagPeriods = other.m_flagPeriods;
  m_program = other.m_program;
  m_runEnd = other.m_runEnd;
  m_runParameters = other.m_runParameters;
  m_indexPositions = other.m_indexPositions;
  m_hasRunParameters = other.m_hasRunParameters;
  m_trade = other.m_trade;
  m_tradeBeforeLast = other.m_tradeBeforeLast;
  m_explainBeforeLast = other.m_explainBeforeLast;
  m_signalsBeforeLast = other.m_signalsBeforeLast;
  m_levelsBeforeLast = other.m_levelsBeforeLast;
  m_levelInputs = other.m_levelInputs;
  m_recordsKept = other.m_recordsKept;
  return *this;
}

CFormulaResult::~CFormulaResult() = default;

// A bar without a runner has nothing to show and counts as having no title.
bool CFormulaResult::GetIsNoTitle(int line, int period) const {
  const CRunnerBase* runner = GetPeriodResult(line, period);
  return runner == nullptr || runner->IsNoTitle();
}

// What counts as up depends on the line's style: for 7 the line's own value must be above 0, for 8
// to 10 the bar must close above its open. An equal close and open, a missing value and a bar out
// of range all give false. `line` must be a valid index.
bool CFormulaResult::GetIsUp(int line, int period, const tag_KLINE_STRUCT& series) const {
  const ResultRecordType& record = m_lines[static_cast<size_t>(line)];
  switch (record.Style) {
    case 7: {
      double value = 0;
      // The sign is tested before the cast, which would turn a negative period into a huge index.
      return period >= 0 && record.Runners.getValue(static_cast<size_t>(period), value) && value > 0.0;
    }
    case 8:
    case 9:
    case 10: {
      if (period < 0 || static_cast<size_t>(period) >= series.m_BaseVector.size()) return false;
      const auto& bar = series.m_BaseVector[static_cast<size_t>(period)];
      return bar.m_fClose > bar.m_fOpen;
    }
    default: return false;
  }
}

// Gives the length of the text, not a byte count. 0 stands both for a bar outside the periods last
// set and for a bar without a text.
int CFormulaResult::GetDrawFlagHtmlTextSize(int period) const {
  if (period < 0 || period >= m_flagPeriods) return 0;
  const auto it = m_flagTexts.find(period);
  return it == m_flagTexts.end() ? 0 : static_cast<int>(it->second.size());
}

// Adapts the containers to a new number of bars and keeps what earlier bars already hold. Only the
// last bar loses its explanation and flag texts. Negative counts are taken as 0.
void CFormulaResult::InitializeForAllPeriod(KLINE_TYPE type, int barCount, int outputLineCount, int graphicOutputCount,
                                            int periodCount, int referenceCallCount, int drawLineCallCount,
                                            int formulaCallCount,
                                            const std::vector<double, SafeAllocator<double>>& axisLines,
                                            const std::vector<CXStringT, SafeAllocator<CXStringT>>& texts) {
  const size_t periods = periodCount > 0 ? static_cast<size_t>(periodCount) : 0;
  const size_t bars = barCount > 0 ? static_cast<size_t>(barCount) : 0;
  m_references.Resize(referenceCallCount, drawLineCallCount, periodCount);
  const int lines = (outputLineCount > 0 ? outputLineCount : 0) + (graphicOutputCount > 0 ? graphicOutputCount : 0);
  m_lines.resize(static_cast<size_t>(lines));
  for (ResultRecordType& line : m_lines) {
    // Room for one bar more than barCount, while the size follows periodCount.
    line.Runners.reserve(bars + 1);
    line.Runners.resize(periods);
  }
  m_explainPeriods = static_cast<int>(periods);
  // Only shrinks; Add_ExplainText_Action grows the container when a bar needs it.
  if (m_explains.size() > periods) m_explains.resize(periods);
  m_axisLines = axisLines;
  m_hxtjEngines.resize(texts.size());
  // The engines are given the snapshot m_calls holds at this moment, so it has to be set before
  // this call.
  for (size_t i = 0; i < texts.size(); ++i) m_hxtjEngines[i].Initialize(texts[i], m_calls.Snapshot.get());
  if (periods > 0 && periods <= m_explains.size() && m_explains[periods - 1] != nullptr) {
    // A new container, not an emptied one: a copy of the result may share the old one and keeps
    // its texts this way.
    m_explains[periods - 1] = std::make_shared<ExplainContainer>();
  }
  m_calls.KType = type;
  m_calls.ResizeSlots(formulaCallCount);
  // With 5 periods this drops the texts of bars 5 and up, and the erase below drops that of bar 4,
  // the last bar.
  m_flagTexts.erase(m_flagTexts.lower_bound(static_cast<int>(periods)), m_flagTexts.end());
  m_flagPeriods = static_cast<int>(periods);
  if (periods > 0) m_flagTexts.erase(static_cast<int>(periods) - 1);
}

// Unlike ResetRunState, this keeps the names and styles of the lines and the called-formula slots,
// and also drops the axis lines and text engines.
void CFormulaResult::EmptyResult() {
  m_references.Clear();
  for (ResultRecordType& line : m_lines) line.Runners.clear();
  m_drawLines.clear();
  m_axisLines.clear();
  m_hxtjEngines.clear();
  m_signals.clear();
  m_max = -DBL_MAX;
  m_min = DBL_MAX;
  for (ExplainSlot& slot : m_explains) {
    if (slot != nullptr) slot->clear();
  }
  m_explain = tag_EXPLAIN_SETTINGS{};
  m_hasFlagText = false;
  m_flagTexts.clear();
  m_flagPeriods = 0;
  m_runEnd = 0;
  m_trade = tag_TRADE_RUN_STATE{};
}

// A later error replaces the text of an earlier one. Results already stored stay.
void CFormulaResult::ErrorOccur(const CXStringT& message) {
  m_hasError = true;
  m_errorText = message;
}

void CFormulaResult::ResetRunState() {
  m_references.Clear();
  // Names and styles too: the formula may have changed since. The lines' memory stays for
  // the run to come.
  for (ResultRecordType& line : m_lines) {
    line.Name.clear();
    line.Color = line.Style = line.LineWidth = line.Shift = line.Precision = line.NoTitle = 0;
    line.Runners.clear();
  }
  m_drawLines.clear();
  m_signals.clear();
  // Released, not emptied: a copy of the result keeps the texts it was made with.
  m_explains.clear();
  m_explainPeriods = 0;
  m_explain = tag_EXPLAIN_SETTINGS{};
  m_hasFlagText = false;
  m_flagTexts.clear();
  m_flagPeriods = 0;
  m_trade = tag_TRADE_RUN_STATE{};
  m_runEnd = 0;
  m_indexPositions.clear();
  // ResizeSlots creates new slots when InitializeForAllPeriod is next called.
  m_calls.DeleteSlots();  // called formulas start again with the run
  m_levelsBeforeLast.clear();
}

// Empties one bar and leaves the others at their positions. Containers too short to hold the bar
// are skipped. Line segments and signals are not touched.
void CFormulaResult::ClearPeriod(int period) {
  const auto p = static_cast<size_t>(period);
  for (ResultRecordType& line : m_lines) {
    if (p < line.Runners.size()) line.Runners.reset(p);
  }
  if (p < m_explains.size() && m_explains[p] != nullptr) m_explains[p] = std::make_shared<ExplainContainer>();
  m_flagTexts.erase(period);
  // Without a program no site is known to hold levels, and the bar is cleared at every site.
  const std::vector<int>* levels = m_program != nullptr ? &m_program->LevelSites() : nullptr;
  for (size_t site = 0; site < m_references.SiteCount(); ++site) {
    // Level sites hold price levels, not bars: the run restores them as a whole.
    if (levels != nullptr && std::find(levels->begin(), levels->end(), static_cast<int>(site)) != levels->end()) {
      continue;
    }
    REFERENCE_RECORDS& records = m_references.Records(site);
    if (p < records.size()) records[p] = tag_REFERENCE_VAR_STRUCT{};
  }
}

// As in the other Add_ methods that take a line, the index is not checked here. DecodeCode accepts
// a built-in that draws into a line only if its output index lies below the sum of both line
// counts.
void CFormulaResult::Add_DrawTextAbs_Action(int line, int period, int x, int y, const CXStringT& text, COLORREF color) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CDrawTextAbsRunner>(static_cast<size_t>(period), x, y, text,
                                                                         color);
}

void CFormulaResult::Add_DrawText_Action(int line, int period, double price, const CXStringT& text, int yOffset,
                                         COLORREF color) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CDrawTextRunner>(static_cast<size_t>(period), price, text, yOffset,
                                                                      color);
}

void CFormulaResult::Add_StickLine_Action(int line, int period, double price1, double price2, double widthRatio,
                                          int empty, COLORREF color, int lineWidth) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CDrawStickLineRunner>(static_cast<size_t>(period), price1, price2,
                                                                           widthRatio, empty, color, lineWidth);
}

// A segment spans two bars, so it is kept in a list of its own and not under a line and bar.
void CFormulaResult::Add_DrawLine_Action(int bar1, double price1, int bar2, double price2, COLORREF color, int width,
                                         int extend) {
  m_drawLines.push_back(new CDrawLineRunner(bar1, price1, bar2, price2, color, width, extend));
}

void CFormulaResult::Add_DrawIcon_Action(int line, int period, double price, int icon, int yOffset) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CDrawIconRunner>(static_cast<size_t>(period), price, icon,
                                                                      yOffset);
}

void CFormulaResult::Add_DrawKLine_Action(int line, int period, float high, float open, float low, float close) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CDrawKLineRunner>(static_cast<size_t>(period), high, open, low,
                                                                       close);
}

// The previous pair of values travels with the bar, and hasPrevious tells the runner whether there
// is such a pair.
void CFormulaResult::Add_DrawBand_Action(int line, int period, float previous1, float previous2, bool hasPrevious,
                                         float value1, COLORREF color1, float value2, COLORREF color2) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CDrawBandRunner>(static_cast<size_t>(period), previous1, previous2,
                                                                      hasPrevious, value1, color1, value2, color2);
}

void CFormulaResult::Add_FillRgn_Action(int line, int period, float previous1, float previous2, bool hasPrevious,
                                        float value1, float value2, COLORREF color) {
  m_lines[static_cast<size_t>(line)].Runners.emplace<CFillRgnRunner>(static_cast<size_t>(period), previous1, previous2,
                                                                     hasPrevious, value1, value2, color);
}

void CFormulaResult::Add_ExplainText_Action(int period, CXStringT& text, const CXStringT& fontName,
                                            const CSize& fontSize, bool bold, bool underline, COLORREF textColor,
                                            COLORREF backColor) {
  // Grows on demand: a text for bar 9 with 4 slots present makes 10, and slots 4 to 8 stay null.
  // `period` must not be negative.
  if (m_explains.size() <= static_cast<size_t>(period)) m_explains.resize(static_cast<size_t>(period) + 1);
  ExplainSlot& slot = m_explains[static_cast<size_t>(period)];
  if (slot == nullptr) slot = std::make_shared<ExplainContainer>();
  // Appended, so one bar can carry several texts, in the order they were added.
  slot->push_back(new CExplainTextRunner(text, fontName, fontSize, bold, underline, textColor, backColor));
}

// One text per bar: a second one for the same bar replaces the first.
void CFormulaResult::Add_DrawHtmlFlagText_Action(int period, CXStringT& text) { m_flagTexts[period] = text; }

// `style` must point to six values in exactly this order. A null name leaves the line's present
// name as it is.
void CFormulaResult::NameLine(ResultRecordType& record, const int32_t style[6], const CXStringT* cellName) {
  if (cellName != nullptr) record.Name = *cellName;
  record.Color = style[0];
  record.Style = style[1];
  record.LineWidth = style[2];
  record.Shift = style[3];
  record.Precision = style[4];
  record.NoTitle = style[5];
}

// Extends the present range by the bars from start up to but not including end, and returns
// whether this call found a value. A range that WidenFlatRange had widened first goes back to its
// real value. With all values at 10 the range is 9.3 to 10.7; a new 10.5 then gives 10 to 10.5,
// and the artificial margin does not linger.
bool CFormulaResult::UpdateMaxMinPrice(int start, int end) {
  const bool flat = m_flatRange;
  if (flat) {
    m_flatRange = false;
    m_max = m_minMaxValid ? m_flatValue : -DBL_MAX;
    m_min = m_minMaxValid ? m_flatValue : DBL_MAX;
  }
  bool found = false;
  for (const ResultRecordType& line : m_lines) {
    const int count = static_cast<int>(line.Runners.size());
    // Plain values are visible unless the line is NODRAW, whose values count as found but
    // occupy nothing, as its runners would.
    const bool plainVisible = line.Runners.lineStyle()[1] != 0;
    for (int j = start < 0 ? 0 : start; j < end && j < count; ++j) {
      if (line.Runners.isPlain(static_cast<size_t>(j))) {
        const double v = line.Runners.plainValue(static_cast<size_t>(j));
        if (plainVisible && std::isfinite(v)) {
          if (v < m_min) m_min = v;
          if (v > m_max) m_max = v;
        }
        found = true;
        continue;
      }
      const CRunnerBase* runner = line.Runners.get(static_cast<size_t>(j));
      if (runner == nullptr) continue;
      // A value that is not finite is found but occupies nothing: it is never drawn.
      if (runner->IsOutputLine() && runner->IsVisible()) {
        const double v = runner->GetValue();
        if (std::isfinite(v)) {
          if (v < m_min) m_min = v;
          if (v > m_max) m_max = v;
        }
      } else if (runner->IsScaled()) {
        // Each end is tested on its own, so a low that is not finite does not keep a finite high
        // out.
        if (std::isfinite(runner->GetLow()) && runner->GetLow() < m_min) m_min = runner->GetLow();
        if (std::isfinite(runner->GetHigh()) && runner->GetHigh() > m_max) m_max = runner->GetHigh();
      } else {
        continue;
      }
      found = true;
    }
  }
  // Two or more axis lines cut the range to the span from the first to the last: with 20 and 80,
  // values from 5 to 95 give 20 to 80.
  if (m_axisLines.size() >= 2) {
    if (m_axisLines.front() > m_min) m_min = m_axisLines.front();
    if (m_axisLines.back() < m_max) m_max = m_axisLines.back();
  }
  // Once set it stays set: an update that finds nothing does not undo what earlier bars found.
  if (!m_minMaxValid) m_minMaxValid = found;
  if (flat) {
    // Still no value: the range collapses to 0, and the widening makes it -1 to 1.
    if (m_max == -DBL_MAX || m_min == DBL_MAX) m_max = m_min = 0.0;
    WidenFlatRange();
  }
  return found;
}

// Computes the range from nothing, whatever it was before. The flat flag must be cleared before
// UpdateMaxMinPrice, which would otherwise start from the old flat value. The inverted start,
// maximum lowest and minimum highest, lets the first finite value set both ends.
void CFormulaResult::CalcMaxMinPrice(int start, int end) {
  m_max = -DBL_MAX;
  m_min = DBL_MAX;
  m_flatRange = false;
  m_minMaxValid = UpdateMaxMinPrice(start, end);
  // Nothing placed a value (no runner, or NODRAW lines only): an empty range at 0.
  if (!m_minMaxValid || m_max == -DBL_MAX || m_min == DBL_MAX) {
    m_max = 0.0;
    m_min = 0.0;
  }
  WidenFlatRange();
}

void CFormulaResult::WidenFlatRange() {
  // A range without height cannot scale a pane: widen it around its value, by 7% of the
  // value, or by 1 at 0, keeping the maximum above the minimum.
  if (std::fabs(m_min - m_max) >= 1e-6) return;
  const double value = m_max;
  // A value of 100 gives 93 to 107 and -100 gives -107 to -93. Without fabs, a negative value
  // would put the maximum below the minimum.
  const double half = std::fabs(value) >= 1e-6 ? std::fabs(value) * 0.07 : 1.0;
  m_flatRange = true;
  // Kept so that UpdateMaxMinPrice can take the widening back before it adds bars.
  m_flatValue = value;
  m_max = value + half;
  m_min = value - half;
}

// CFormulaResult: what one run of one compiled formula over one stock's series produces,
// and what the chart windows draw: the values (or runners) of each output line by period,
// the line-drawing list, explain texts and flag html texts per period, the extremes of a
// visible window and the error text of a failed run. The formula machine and its built-ins fill it period by
// period; the run entries (FormulaRunner.h) size and reset it.
//
// A result owns copies of everything it shows: the formula's name and the parameter values
// it ran with are copied in, so editing or deleting the formula in the library never
// leaves a result pointing at freed memory.
//
// Drawing and hit testing (RunnerDrawing.cpp) walk the runners with the painters of
// RunnerDrawing.h, through CRunnerVisitor, with the pane's CPriceAxisConvertor.
//
// Threading: no lock of its own. A run fills it on the caller's thread; the caches that
// hold results by shared pointer keep two runs off one result.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/SafeAllocator.h"
#include "common/XString.h"
#include "formula/runtime/HxtjSearchEngine.h"
#include "formula/runtime/ReferenceVarContainer.h"
#include "formula/runtime/Runners.h"
#include "formula/runtime/SafePtrVector.h"
#include "reckoner_export.h"
#include "store/kline/KLineRecord.h"

class CDC;
class CFormulaProgram;
class CFormulaSnapshot;
class FormulaRunner;
class CFormulaResult;

// One output line.
struct RECKONER_EXPORT ResultRecordType {
  CXStringT Name;  // the output's variable name; empty for an output without one
  int Color = 0;
  int Style = 0;  // 0 NODRAW, 1 line, 2 CROSSDOT ... 10 STICK3D
  int LineWidth = 0;
  int Shift = 0;
  int Precision = 0;
  int NoTitle = 0;
  CRunnerSlots Runners;  // one place per period: a plain value, a runner, or empty where nothing is drawn
};

// One signal slot of SINGALSET, SINGALGET and SINGALPOS.
struct tag_SINGAL_MEMORY_INFO_STRUCT {
  double Value = 2.2250738585072014e-308;
  int Bar = INT32_MIN;
};

// The trade state of the trading built-ins, kept by each run (never shared by stocks or
// formulas): 0 none, 1 holding after a valid buy, 3 after a valid sell.
struct tag_TRADE_RUN_STATE {
  int State = 0;
  int LastTradeBar = -1;
};

// The explain settings the explain built-ins change as bars run.
struct tag_EXPLAIN_SETTINGS {
  CXStringT FontName = u"宋体";
  CSize FontSize{8, 16};
  bool Bold = false;
  bool Underline = false;
  COLORREF BackColor = 0;
};

// One call site of another formula's output: the called formula's own run, continued bar
// by bar up to the caller's bar.
struct RECKONER_EXPORT CalledFormulaSlot {
  CalledFormulaSlot();
  CalledFormulaSlot(const CalledFormulaSlot& other);  // a fresh runner, the same result and program
  ~CalledFormulaSlot();
  CalledFormulaSlot& operator=(const CalledFormulaSlot&) = delete;

  int LastComputedBar = -1;
  bool Loaded = false;
  std::shared_ptr<CFormulaResult> Result;
  std::array<bool, kKLineTypeCount> PeriodEnabled;
  std::shared_ptr<const CFormulaProgram> Program;  // a decoded copy: the library may change meanwhile
  std::unique_ptr<FormulaRunner> Runner;
  CXStringT Key;  // the called name as the library matches it, for the chain of running formulas
  int RecordId = 0;  // the library record it was loaded from
};

class RECKONER_EXPORT CBeCallFormulaManager {
 public:
  CBeCallFormulaManager() = default;
  CBeCallFormulaManager(const CBeCallFormulaManager& other);
  CBeCallFormulaManager& operator=(const CBeCallFormulaManager& other);
  ~CBeCallFormulaManager();

  // Grows the slot list with new slots or deletes the slots beyond count.
  void ResizeSlots(int count);
  void DeleteSlots() { ResizeSlots(0); }
  size_t SlotCount() const { return m_slots.size(); }
  CalledFormulaSlot& Slot(size_t i) { return *m_slots[i]; }

  // Runs the called formula `name` in slot `slot` up to `bar` of `series` with `arguments`
  // in place of its INPUT parameters, and reads output line `output` there. False when the
  // formula has no such line or its value is not valid at the bar. Throws
  // CMachineException: formula missing or not an indicator, a cycle of calls, and every
  // error of the called run.
  bool CallFormula(int slot, const CXStringT& name, tag_KLINE_STRUCT& series, int bar,
                   const std::vector<double>& arguments, const CXStringT& output, double& value);

  KLINE_TYPE KType = KLINE_TYPE_NONE;
  // Where the called formulas come from: the snapshot the run was given, or (null) the
  // formula library.
  std::shared_ptr<const CFormulaSnapshot> Snapshot;

 private:
  std::vector<CalledFormulaSlot*> m_slots;
};

class RECKONER_EXPORT CFormulaResult {
 public:
  using ExplainContainer = SafePtrVector<CExplainRunnerBase>;
  using ExplainSlot = std::shared_ptr<ExplainContainer>;

  CFormulaResult() = default;
  CFormulaResult(const CFormulaResult& other);
  CFormulaResult& operator=(const CFormulaResult& other);
  ~CFormulaResult();

  // ---- Getters and small setters.
  int GetFormulaID() const { return m_formulaId; }
  void SetFormulaID(int id) { m_formulaId = id; }
  // The formula's name as copied when the result was made; null before.
  const CXStringT* GetFormulaNamePointer() const { return m_hasName ? &m_formulaName : nullptr; }
  void SetFormulaName(const CXStringT& name) {
    m_formulaName = name;
    m_hasName = true;
  }
  CReferenceVarContainer& GetReferenceVarContainer() { return m_references; }
  // The parameter values of the run, by INPUT number (copies of the formula's defaults).
  std::vector<double>& GetInitValVector() { return m_initialValues; }
  std::vector<ResultRecordType>& GetResultContainer() { return m_lines; }
  int GetOutputLineCount() const { return static_cast<int>(m_lines.size()); }
  ResultRecordType& GetLineResult(int line) { return m_lines[static_cast<size_t>(line)]; }
  const ResultRecordType& GetLineResult(int line) const { return m_lines[static_cast<size_t>(line)]; }
  int GetPeriodCount() const { return m_lines.empty() ? 0 : static_cast<int>(m_lines[0].Runners.size()); }
  CRunnerBase* GetPeriodResult(int line, int period) const {
    return m_lines[static_cast<size_t>(line)].Runners.get(static_cast<size_t>(period));
  }
  bool GetIsNoTitle(int line, int period) const;
  // Whether the period counts as rising for the line's style: COLORSTICK by its value,
  // VOLSTICK, COLOR3D and STICK3D by the bar's close above its open.
  bool GetIsUp(int line, int period, const tag_KLINE_STRUCT& series) const;
  int GetExplainOutputCount() const { return m_explainPeriods; }
  // The period's explain texts; null where it has none.
  ExplainSlot GetPeriodExplainContainer(int period) const {
    return static_cast<size_t>(period) < m_explains.size() ? m_explains[static_cast<size_t>(period)] : nullptr;
  }
  // The period's flag html text (empty when it has none).
  CXStringT& GetDrawFlagHtmlText(int period) { return m_flagTexts[period]; }
  int GetDrawFlagHtmlTextSize(int period) const;
  const std::vector<double, SafeAllocator<double>>& GetAxisLineVector() const { return m_axisLines; }
  std::vector<CHxtjSearchEngine>& GetHxtjSearchEngineVector() { return m_hxtjEngines; }
  std::vector<tag_SINGAL_MEMORY_INFO_STRUCT>& GetSingalHistoryVector() { return m_signals; }
  CBeCallFormulaManager& GetBeCallFormulaManager() { return m_calls; }
  SafePtrVector<CDrawLineRunner>& GetDrawLineList() { return m_drawLines; }
  double GetMaxValue() const { return m_max; }
  double GetMinValue() const { return m_min; }
  bool GetMinMaxValid() const { return m_minMaxValid; }
  bool GetHasError() const { return m_hasError; }
  const CXStringT& GetErrorText() const { return m_errorText; }
  void SetHasDrawHtmlFlagTextApi(bool has) { m_hasFlagText = has; }
  bool GetHasDrawHtmlFlagTextApi() const { return m_hasFlagText; }
  int GetBeUsedCount() const { return m_useCount; }
  void IncreaseUse() { ++m_useCount; }
  void DecreaseUse() { --m_useCount; }
  CXStringT& GetNowExplainFontName() { return m_explain.FontName; }
  CSize& GetNowExplainFontSize() { return m_explain.FontSize; }
  bool& GetIsNowExplainFontBold() { return m_explain.Bold; }
  bool& GetIsNowExplainFontUnderLine() { return m_explain.Underline; }
  COLORREF& GetNowExplainTextBKColor() { return m_explain.BackColor; }
  // The trade state of this result's run (the trading built-ins read and change it).
  tag_TRADE_RUN_STATE& GetTradeRunState() { return m_trade; }
  // The matching index bar of each bar found so far (-1 for none yet), for the index
  // built-ins.
  std::vector<int>& GetIndexPositions() { return m_indexPositions; }
  // The parameter values the result is computed with (null: the formula's defaults); a
  // last-bar run goes on with them.
  void SetRunParameters(const std::vector<double>* parameters) {
    m_hasRunParameters = parameters != nullptr;
    m_runParameters = parameters != nullptr ? *parameters : std::vector<double>();
  }
  const std::vector<double>* GetRunParameters() const { return m_hasRunParameters ? &m_runParameters : nullptr; }
  // The snapshot a run on other threads than the UI thread reads its called formulas and
  // statistics from (null: the libraries themselves, read on the UI thread).
  void SetFormulaSnapshot(std::shared_ptr<const CFormulaSnapshot> snapshot) { m_calls.Snapshot = std::move(snapshot); }
  const std::shared_ptr<const CFormulaSnapshot>& GetFormulaSnapshot() const { return m_calls.Snapshot; }

  // ---- Operations.
  // Sizes the result for a run over `periodCount` periods of a series of `barCount` bars.
  void InitializeForAllPeriod(KLINE_TYPE type, int barCount, int outputLineCount, int graphicOutputCount,
                              int periodCount, int referenceCallCount, int drawLineCallCount, int formulaCallCount,
                              const std::vector<double, SafeAllocator<double>>& axisLines,
                              const std::vector<CXStringT, SafeAllocator<CXStringT>>& texts);
  // The result of a run over a series without bars.
  void EmptyResult();
  // Records a failed run; the error flag stays set for the life of the result.
  void ErrorOccur(const CXStringT& message);

  // Drawing actions of the graph and explain built-ins; a later action of the same line and
  // period replaces the earlier one.
  void Add_DrawTextAbs_Action(int line, int period, int x, int y, const CXStringT& text, COLORREF color);
  void Add_DrawText_Action(int line, int period, double price, const CXStringT& text, int yOffset, COLORREF color);
  void Add_StickLine_Action(int line, int period, double price1, double price2, double widthRatio, int empty,
                            COLORREF color, int lineWidth);
  void Add_DrawLine_Action(int bar1, double price1, int bar2, double price2, COLORREF color, int width, int extend);
  void Add_DrawIcon_Action(int line, int period, double price, int icon, int yOffset);
  void Add_DrawKLine_Action(int line, int period, float high, float open, float low, float close);
  void Add_DrawBand_Action(int line, int period, float previous1, float previous2, bool hasPrevious, float value1,
                           COLORREF color1, float value2, COLORREF color2);
  void Add_FillRgn_Action(int line, int period, float previous1, float previous2, bool hasPrevious, float value1,
                          float value2, COLORREF color);
  void Add_ExplainText_Action(int period, CXStringT& text, const CXStringT& fontName, const CSize& fontSize, bool bold,
                              bool underline, COLORREF textColor, COLORREF backColor);
  void Add_DrawHtmlFlagText_Action(int period, CXStringT& text);

  // The value-line output step: the value of the line at the period, drawn in the style given
  // (style words: colour, style, thickness, shift, precision, no-title); its runner is made
  // when asked for. A line without a name yet takes `cellName` (when given) and the style
  // words.
  // Inline: a full run takes this step for every line at every bar.
  void MakeOutputRunner(int line, int period, const int32_t style[6], double value, const CXStringT* cellName) {
    ResultRecordType& record = m_lines[static_cast<size_t>(line)];
    record.Runners.setValue(static_cast<size_t>(period), value, style);
    if (record.Name.empty()) NameLine(record, style, cellName);
  }

  // The output step at periods [first, first + count) at once: MakeOutputRunner at each
  // period whose `valid` is set (values and flags from index 0 for period `first`).
  void MakeOutputColumn(int line, int first, int count, const int32_t style[6], const double* values,
                        const uint8_t* valid, const CXStringT* cellName) {
    ResultRecordType& record = m_lines[static_cast<size_t>(line)];
    const bool any =
        record.Runners.setValues(static_cast<size_t>(first), values, valid, static_cast<size_t>(count), style);
    if (any && record.Name.empty()) NameLine(record, style, cellName);
  }

  // Extremes over periods [start, end) of every line. Values that are not finite count
  // for nothing; a range without height is widened by 7% of its value (by 1 at 0), so a
  // pane can always scale by it. UpdateMaxMinPrice widens the extremes by more periods; a
  // range that was only widened that way starts again from its one value, so that the
  // first real spread of values (the minutes after a new day's first) sets the range.
  void CalcMaxMinPrice(int start, int end);
  bool UpdateMaxMinPrice(int start, int end);

  // ---- Drawing (on the GUI thread). K-line panes: periods [start, end) of every line with
  // firstVisible as the pane's first bar, then the line-drawing entries with a bar in
  // [start, end). The Last forms redraw the newest three periods.
  void DrawByKLineMode(CDC* dc, const tag_KLINE_STRUCT& series, int firstVisible, int start, int end,
                       CPriceAxisConvertor& axis);
  void DrawLastByKLineMode(CDC* dc, const tag_KLINE_STRUCT& series, int firstVisible, int end,
                           CPriceAxisConvertor& axis);
  // Intraday panes: each period at the minute position of its bar's time.
  void DrawByFenshiMode(CDC* dc, const tag_KLINE_STRUCT& series, int start, int end, CPriceAxisConvertor& axis);
  void DrawLastByFenshiMode(CDC* dc, const tag_KLINE_STRUCT& series, int end, CPriceAxisConvertor& axis);
  // The mouse-over tip of the period's runners at `point`: title is the formula's name, tip
  // the runner's text (output lines with their name, or their number counted from 1).
  bool IsHitOutputLine(int period, const CPoint& point, const CPriceAxisConvertor& axis, int barInView,
                       CXStringT& title, CXStringT& tip);

 private:
  // Widens a range without height around its value and notes that it did.
  void WidenFlatRange();

  friend class FormulaRunner;

  // Everything a run writes, back to empty, so that a run from bar 0 into an old result
  // equals a run into a new one. Lines, names and styles stay.
  void ResetRunState();
  void ClearPeriod(int period);
  // A line without a name yet takes `cellName` (when given) and the style words.
  static void NameLine(ResultRecordType& record, const int32_t style[6], const CXStringT* cellName);

  int m_formulaId = -1;
  CXStringT m_formulaName;
  bool m_hasName = false;
  CReferenceVarContainer m_references;
  std::vector<double> m_initialValues;
  std::vector<ResultRecordType> m_lines;
  SafePtrVector<CDrawLineRunner> m_drawLines;
  CBeCallFormulaManager m_calls;
  std::vector<double, SafeAllocator<double>> m_axisLines;
  std::vector<CHxtjSearchEngine> m_hxtjEngines;
  std::vector<tag_SINGAL_MEMORY_INFO_STRUCT> m_signals;
  bool m_hasError = false;
  CXStringT m_errorText;
  int m_useCount = 0;
  double m_max = -1.7976931348623157e308;
  double m_min = 1.7976931348623157e308;
  bool m_minMaxValid = false;
  bool m_flatRange = false;  // the extremes are the widening of this one value
  double m_flatValue = 0;
  tag_EXPLAIN_SETTINGS m_explain;
  std::vector<ExplainSlot> m_explains;
  // The periods the explain texts cover; the slots are made only up to the last period
  // that has texts, so a formula without explain texts keeps none.
  int m_explainPeriods = 0;
  bool m_hasFlagText = false;
  // Flag html texts by period, for periods [0, m_flagPeriods); most periods have none, so
  // only those with a text take room.
  std::map<int, CXStringT> m_flagTexts;
  int m_flagPeriods = 0;

  // What a run needs to continue from its last bar (FormulaRunner): the program it ran, the
  // periods it covered, and the state its last bar started from.
  std::shared_ptr<const CFormulaProgram> m_program;
  int m_runEnd = 0;
  std::vector<double> m_runParameters;  // the parameter values of the run, when it had any
  std::vector<int> m_indexPositions;
  bool m_hasRunParameters = false;
  tag_TRADE_RUN_STATE m_trade;
  tag_TRADE_RUN_STATE m_tradeBeforeLast;
  tag_EXPLAIN_SETTINGS m_explainBeforeLast;
  std::vector<tag_SINGAL_MEMORY_INFO_STRUCT> m_signalsBeforeLast;
  // The price levels of each level site (COST, WINNER) before the last bar, and what they
  // were computed from: the series' chip fields and the decay setting.
  std::vector<REFERENCE_RECORDS> m_levelsBeforeLast;
  std::array<double, 6> m_levelInputs{};
  // The call sites' records hold the run of bars [0, m_runEnd); a full run by blocks keeps
  // none, and a last-bar run after it runs in full first.
  bool m_recordsKept = true;
};

#include "formula/runtime/FormulaRunner.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/runtime/BarMarks.h"
#include "formula/runtime/FormulaSnapshot.h"
#include "formula/runtime/MachineState.h"
#include "store/setting/SystemSetting.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

std::atomic<int64_t> g_loopLimit{1000000};

// The formulas this thread is running, outermost first, by their call keys: a formula that
// is already on the chain may not be called again (a cycle would never end).
struct CallChain {
  const CXStringT* keys[kMaxFormulaCallDepth + 1];
  int depth = 0;
};
thread_local CallChain t_chain;

// Keeps `key` (which outlives the guard) on the chain while a formula runs.
class ChainGuard {
 public:
  explicit ChainGuard(const CXStringT& key) {
    if (t_chain.depth > kMaxFormulaCallDepth) {
      throw CMachineException::Plain(u"运行时错误：公式之间的调用层数超过了%d层，拒绝运行！", kMaxFormulaCallDepth);
    }
    t_chain.keys[t_chain.depth++] = &key;
  }
  ~ChainGuard() { --t_chain.depth; }
  ChainGuard(const ChainGuard&) = delete;
  ChainGuard& operator=(const ChainGuard&) = delete;
};

bool OnChain(const CXStringT& key) {
  for (int i = 0; i < t_chain.depth; ++i) {
    if (*t_chain.keys[i] == key) return true;
  }
  return false;
}

// Decoded programs by formula id, with the stamp of the compiled form they were decoded
// from: every replacement of the form renews the stamp, so a stale program is never used.
// By id, not by the record's address: a record saved again is a new record at a new
// address, and its program replaces the one decoded before instead of piling up beside
// it. Lookups share the lock, so runs on many threads never wait for each other; only a
// decode takes it alone.
struct CachedProgram {
  CMachineStamp::Value stamp;
  std::shared_ptr<const CFormulaProgram> program;
};
std::shared_mutex g_programLock;
std::unordered_map<int32_t, CachedProgram> g_programs;
constexpr size_t kMaxCachedPrograms = 1024;

bool SameProgram(const std::shared_ptr<const CFormulaProgram>& a, const std::shared_ptr<const CFormulaProgram>& b) {
  return a == b || (a != nullptr && b != nullptr && a->Machine() == b->Machine());
}

// The chip decay of COST and WINNER: a run over a snapshot keeps the one it was taken with
// (its workers must not read the setting the UI thread may change); any other run is on the
// UI thread and reads the setting.
double CostDecayOf(const CFormulaResult& result) {
  const std::shared_ptr<const CFormulaSnapshot>& snapshot = result.GetFormulaSnapshot();
  return snapshot != nullptr ? snapshot->GetCostDecay() : CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay;
}

// What the price levels of COST and WINNER are computed from besides the bars.
std::array<double, 6> LevelInputs(const tag_KLINE_STRUCT& series, double decay) {
  return {series.m_fCapital,
          series.m_fGridScale,
          static_cast<double>(series.m_nGridCount),
          series.m_fMinPrice,
          series.m_fMaxPrice,
          decay};
}

// The levels a site uses: the series' grid count, within the records there are.
size_t LevelCount(const tag_KLINE_STRUCT& series, const REFERENCE_RECORDS& records) {
  return series.m_nGridCount > 0 ? std::min(static_cast<size_t>(series.m_nGridCount), records.size()) : 0;
}

bool CalledFormulasCurrent(CBeCallFormulaManager& calls) {
  // A snapshot never changes: what was loaded from it is what it holds.
  if (calls.Snapshot != nullptr) return true;
  for (size_t k = 0; k < calls.SlotCount(); ++k) {
    const CalledFormulaSlot& slot = calls.Slot(k);
    if (!slot.Loaded) continue;
    // The record it was loaded from, by id; a name search only when that record is gone
    // or renamed (the key is upper-cased, so a search by it scans the whole library).
    const tag_STOCK_FORMULALIBRARY_STRUCT* record = CFormulaLibraryMemoryDb::GetRecordByID(slot.RecordId);
    if (record == nullptr || record->_IsDirectory || FormulaCallKey(record->_Name) != slot.Key) {
      record = CCalledFormulaLibrary::FindRecord(slot.Key);
    }
    if (record == nullptr || record->_FormulaType != FORMULA_TYPE_INDICATOR ||
        !std::equal(std::begin(record->_PeriodEnabled), std::end(record->_PeriodEnabled), slot.PeriodEnabled.begin())) {
      return false;
    }
    try {
      if (GetFormulaProgram(*record) != slot.Program) return false;
    } catch (const CMachineException&) {
      return false;
    }
  }
  return true;
}

void ClearTradeMarks(tag_KLINE_STRUCT& series, int first, int end) {
  for (int bar = first; bar < end; ++bar) SetBarTradeMark(series.m_BaseVector[static_cast<size_t>(bar)], 0);
}

// A failed run of a trading system leaves no trade marks: neither those it wrote before it
// stopped nor those an earlier run left, which a reader would take for this run's.
void FailedRun(const tag_STOCK_FORMULALIBRARY_STRUCT& record, tag_KLINE_STRUCT& series, CFormulaResult& result,
               const CMachineException& error) {
  result.ErrorOccur(error.GetText());
  if (record._FormulaType == FORMULA_TYPE_TRADE) {
    ClearTradeMarks(series, 0, static_cast<int>(series.m_BaseVector.size()));
  }
}

// The decoded program a snapshot holds; a form that could not be decoded fails the run
// with the machine's text, as decoding it now would.
std::shared_ptr<const CFormulaProgram> SnapshotProgram(const CFormulaSnapshot::Formula& formula) {
  if (formula.Program == nullptr) throw CMachineException::Plain(u"%s", formula.ProgramError);
  return formula.Program;
}

}  // namespace

void SetFormulaLoopLimit(int64_t limit) { g_loopLimit.store(limit > 0 ? limit : 0); }
int64_t GetFormulaLoopLimit() { return g_loopLimit.load(); }

std::shared_ptr<const CFormulaProgram> GetFormulaProgram(const tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  const CMachineStamp::Value stamp = record._Machine.Stamp.Get();
  {
    std::shared_lock<std::shared_mutex> guard(g_programLock);
    const auto it = g_programs.find(record._Id);
    if (it != g_programs.end() && it->second.stamp == stamp) return it->second.program;
  }
  std::shared_ptr<const CFormulaProgram> program = CFormulaProgram::Decode(record._Machine);
  std::unique_lock<std::shared_mutex> guard(g_programLock);
  if (g_programs.size() >= kMaxCachedPrograms) g_programs.clear();
  g_programs[record._Id] = CachedProgram{stamp, program};
  return program;
}

// ---- FormulaRunner

void FormulaRunner::SaveLevels(const CFormulaProgram& program, const tag_KLINE_STRUCT& series, CFormulaResult& result) {
  const std::vector<int>& sites = program.LevelSites();
  if (sites.empty()) return;
  result.m_levelsBeforeLast.resize(sites.size());
  for (size_t j = 0; j < sites.size(); ++j) {
    const REFERENCE_RECORDS& records = result.m_references.Records(static_cast<size_t>(sites[j]));
    result.m_levelsBeforeLast[j].assign(records.begin(),
                                        records.begin() + static_cast<std::ptrdiff_t>(LevelCount(series, records)));
  }
}

void FormulaRunner::RestoreLevels(const CFormulaProgram& program, CFormulaResult& result) {
  const std::vector<int>& sites = program.LevelSites();
  for (size_t j = 0; j < sites.size() && j < result.m_levelsBeforeLast.size(); ++j) {
    REFERENCE_RECORDS& records = result.m_references.Records(static_cast<size_t>(sites[j]));
    const REFERENCE_RECORDS& saved = result.m_levelsBeforeLast[j];
    if (records.size() < saved.size()) records.resize(saved.size());
    std::copy(saved.begin(), saved.end(), records.begin());
  }
}

FormulaRunner::FormulaRunner() : m_run(std::make_unique<tag_MACHINE_RUN>()) { m_run->Runner = this; }
FormulaRunner::~FormulaRunner() = default;

void FormulaRunner::CheckPeriod(KLINE_TYPE type, const bool periodEnabled[kKLineTypeCount]) const {
  if (type < 0 || type >= kKLineTypeCount) {
    throw CMachineException::Plain(u"当前的k线周期类型错误，无法运行任何公式!");
  }
  if (periodEnabled[type]) return;
  CXStringT list;
  for (int k = 0; k < kKLineTypeCount; ++k) {
    if (periodEnabled[k]) list += CXStringT(u"<") + GetKLineTypeCaption(k) + u">";
  }
  if (list.empty()) {
    throw CMachineException::Plain(u"该公式被错误的设定为不支持任何周期类型，请联系该公式的作者!");
  }
  throw CMachineException::Plain(u"该公式只支持 %s 周期类型", list);
}

void FormulaRunner::PrepareVariables(const CFormulaProgram& program, const std::vector<double>* parameters) {
  m_numberInit = program.NumberInit();
  m_numberValidInit.assign(m_numberInit.size(), 1);
  m_texts = program.TextInit();
  m_textValid.assign(m_texts.size(), 1);
  for (const tag_VARIABLE_LAYOUT& var : program.Variables()) {
    if (var.IsText || var.InputNumber < 0 || parameters == nullptr) continue;
    if (static_cast<size_t>(var.InputNumber) >= parameters->size()) continue;
    const double value = (*parameters)[static_cast<size_t>(var.InputNumber)];
    for (int e = 0; e < var.Size; ++e) {
      m_numberInit[static_cast<size_t>(var.Offset + e)] = value;
      m_numberValidInit[static_cast<size_t>(var.Offset + e)] = std::isfinite(value);
    }
  }
  // Elements no instruction writes keep their values for the whole run; a NaN initial value
  // is not a value.
  for (size_t k = 0; k < m_numberInit.size(); ++k) {
    if (!std::isfinite(m_numberInit[k])) m_numberValidInit[k] = 0;
  }
  m_numbers = m_numberInit;
  m_numberValid = m_numberValidInit;
  tag_MACHINE_RUN& run = *m_run;
  run.Numbers = m_numbers.data();
  run.NumberValid = m_numberValid.data();
  run.TextVariables = m_texts.data();
  run.TextValid = m_textValid.data();
}

void FormulaRunner::RunBars(int firstBar, int endBar) {
  tag_MACHINE_RUN& run = *m_run;
  const CFormulaProgram& program = *run.Program;
  const int n = program.CodeSize();
  const size_t writtenNumbers = static_cast<size_t>(program.WrittenNumbers());
  const size_t writtenTexts = static_cast<size_t>(program.WrittenTexts());
  const std::vector<CXStringT>& textInit = program.TextInit();
  CFormulaResult& result = *run.Result;
  const int64_t loopLimit = GetFormulaLoopLimit();
  for (int bar = firstBar; bar < endBar; ++bar) {
    run.Bar = bar;
    // Variables start every bar from their initial values.
    if (writtenNumbers > 0) {
      std::memcpy(m_numbers.data(), m_numberInit.data(), writtenNumbers * sizeof(double));
      std::memcpy(m_numberValid.data(), m_numberValidInit.data(), writtenNumbers);
    }
    for (size_t k = 0; k < writtenTexts; ++k) {
      m_texts[k] = textInit[k];
      m_textValid[k] = 1;
    }
    run.Depth = 0;
    run.LoopBudget = loopLimit;
    if (bar == endBar - 1) {
      // The state the last bar starts from: a last-bar run repeats that bar from here (a
      // called formula's too, when its caller repeats the bar).
      result.m_tradeBeforeLast = result.m_trade;
      result.m_explainBeforeLast = result.m_explain;
      result.m_signalsBeforeLast = result.m_signals;
      SaveLevels(program, *run.Series, result);
    }
    for (int pc = 0; pc < n;) pc = ExecuteMachine(run, pc) + 1;
  }
}

bool FormulaRunner::BackWritesSettled(int endBar) {
  for (const tag_BACKWRITE_SITE& site : m_backWrites) {
    for (int bar = 0; bar < endBar; ++bar) {
      const auto b = static_cast<size_t>(bar);
      if (site.ReturnedValid[b] != site.FinalValid[b]) return false;
      if (site.FinalValid[b] && site.Returned[b] != site.Final[b]) return false;
    }
  }
  return true;
}

void FormulaRunner::Run(KLINE_TYPE type, const MACHINE_TYPE& machine, const bool periodEnabled[kKLineTypeCount],
                        tag_KLINE_STRUCT& series, int firstBar, int endBar,
                        const std::shared_ptr<CFormulaResult>& result, int mode,
                        const std::vector<double>* parameters) {
  Run(type, CFormulaProgram::Decode(machine), periodEnabled, series, firstBar, endBar, result, mode, parameters);
}

void FormulaRunner::Run(KLINE_TYPE type, const std::shared_ptr<const CFormulaProgram>& program,
                        const bool periodEnabled[kKLineTypeCount], tag_KLINE_STRUCT& series, int firstBar, int endBar,
                        const std::shared_ptr<CFormulaResult>& result, int mode,
                        const std::vector<double>* parameters) {
  if (program == nullptr || result == nullptr) return;
  CheckPeriod(type, periodEnabled);
  CFormulaResult& r = *result;
  const int barCount = static_cast<int>(std::min<size_t>(series.m_BaseVector.size(), INT32_MAX - 1));
  endBar = std::clamp(endBar, 0, barCount);
  firstBar = std::clamp(firstBar, 0, endBar);

  // A run continues a result only where it holds the bars before: the same program, and a
  // run that ended at firstBar (or, repeating the last bar, at endBar). Anything else runs
  // from bar 0.
  const bool repeatLast = r.m_runEnd == endBar && endBar == firstBar + 1;
  bool fresh = firstBar == 0 || !SameProgram(r.m_program, program) || !(r.m_runEnd == firstBar || repeatLast);
  // Price levels computed from other chip fields or another decay must be computed again.
  std::array<double, 6> levelInputs{};
  const double decay = program->LevelSites().empty() ? 1 : CostDecayOf(r);
  if (!program->LevelSites().empty()) {
    levelInputs = LevelInputs(series, decay);
    if (levelInputs != r.m_levelInputs) fresh = true;
  }
  // Called formulas go on only while the library still holds what they were loaded from.
  if (!fresh && !CalledFormulasCurrent(r.m_calls)) fresh = true;
  // A run by blocks left no records to go on from.
  if (!r.m_recordsKept) fresh = true;
  // A called formula repeats its last bar only when that bar depends on nothing after it.
  if (mode == 2 && repeatLast && program->NeedsFullRunForLastBar()) fresh = true;
  if (fresh) firstBar = 0;
  if (mode == 1 && fresh) mode = 0;

  tag_MACHINE_RUN& run = *m_run;
  run.Program = program.get();
  run.Series = &series;
  run.Bars = series.m_BaseVector.data();
  run.BarCount = barCount;
  run.Type = type;
  run.Mode = mode;
  run.EndBar = endBar;
  run.Result = &r;
  run.References = &r.m_references;
  run.BackWrites = nullptr;
  run.Pass = 1;
  run.CostDecay = decay;
  PrepareVariables(*program, parameters);
  const MACHINE_TYPE& m = program->Machine();
  auto initialize = [&] {
    r.InitializeForAllPeriod(type, barCount, m.OutputLineCount, m.ValuelessOutputCount, endBar, m.ReferenceCallCount,
                             m.DrawLineCallCount, m.FormulaCallCount, m.RefLines, m.Strings);
  };
  // The trade marks of the bars run belong to this run.
  const bool marks = program->UsesTrade() && mode != 2;

  // A full run that may leave the records out goes by blocks where the program allows; a
  // run the blocks gave up is run again from the start, to its error.
  bool byBlocks = false;
  if (fresh && mode == 0 && m_recordsOptional && program->Blocks() != nullptr) {
    r.ResetRunState();
    r.InitializeForAllPeriod(type, barCount, m.OutputLineCount, m.ValuelessOutputCount, endBar, 0, m.DrawLineCallCount,
                             m.FormulaCallCount, m.RefLines, m.Strings);
    byBlocks = RunBlocks(endBar);
  }
  if (byBlocks) {
    // Lines only.
  } else if (fresh) {
    r.ResetRunState();
    initialize();
    if (marks) ClearTradeMarks(series, 0, endBar);
    if (mode == 0 && program->BackWriteSites() > 0) {
      // Run until every value that a later bar changed has been used as changed.
      m_backWrites.resize(static_cast<size_t>(program->BackWriteSites()));
      for (tag_BACKWRITE_SITE& site : m_backWrites) {
        site.Previous.assign(static_cast<size_t>(endBar), 0.0);
        site.PreviousValid.assign(static_cast<size_t>(endBar), 0);
      }
      run.BackWrites = m_backWrites.data();
      for (int pass = 1;; ++pass) {
        run.Pass = pass;
        for (tag_BACKWRITE_SITE& site : m_backWrites) {
          site.Final.assign(static_cast<size_t>(endBar), 0.0);
          site.FinalValid.assign(static_cast<size_t>(endBar), 0);
          site.Returned.assign(static_cast<size_t>(endBar), 0.0);
          site.ReturnedValid.assign(static_cast<size_t>(endBar), 0);
        }
        if (pass > 1) {
          r.ResetRunState();
          initialize();
          if (marks) ClearTradeMarks(series, 0, endBar);
        }
        RunBars(0, endBar);
        if (BackWritesSettled(endBar) || pass > program->BackWriteSites()) break;
        for (tag_BACKWRITE_SITE& site : m_backWrites) {
          site.Previous.swap(site.Final);
          site.PreviousValid.swap(site.FinalValid);
        }
      }
      run.BackWrites = nullptr;
    } else if (mode != 0 || !RunColumns(endBar)) {
      RunBars(0, endBar);
    }
  } else {
    if (repeatLast) {
      r.m_trade = r.m_tradeBeforeLast;
      r.m_explain = r.m_explainBeforeLast;
      r.m_signals = r.m_signalsBeforeLast;
      RestoreLevels(*program, r);
    }
    if (mode == 2) {
      // A called formula continues where it stopped: its history stays, nothing is rebuilt.
      r.m_references.Resize(m.ReferenceCallCount, m.DrawLineCallCount, endBar);
      for (ResultRecordType& line : r.m_lines) {
        if (line.Runners.size() < static_cast<size_t>(endBar)) line.Runners.resize(static_cast<size_t>(endBar));
      }
      r.m_explainPeriods = std::max(r.m_explainPeriods, endBar);
      r.m_flagPeriods = std::max(r.m_flagPeriods, endBar);
      if (repeatLast) r.ClearPeriod(firstBar);
    } else {
      initialize();
      for (int bar = firstBar; bar < endBar; ++bar) r.ClearPeriod(bar);
      if (marks) ClearTradeMarks(series, firstBar, endBar);
    }
    // Called formulas that ran the bars again go back to the bar before them, so that
    // their calls repeat those bars too instead of running from bar 0.
    for (size_t k = 0; k < r.m_calls.SlotCount(); ++k) {
      CalledFormulaSlot& slot = r.m_calls.Slot(k);
      if (slot.LastComputedBar >= firstBar) slot.LastComputedBar = firstBar - 1;
    }
    RunBars(firstBar, endBar);
  }
  r.m_runEnd = endBar;
  r.m_program = program;
  r.m_levelInputs = levelInputs;
  r.m_recordsKept = !byBlocks;
}

// ---- Called formulas

CalledFormulaSlot::CalledFormulaSlot() : Result(std::make_shared<CFormulaResult>()) { PeriodEnabled.fill(true); }

CalledFormulaSlot::CalledFormulaSlot(const CalledFormulaSlot& other)
    : LastComputedBar(other.LastComputedBar),
      Loaded(other.Loaded),
      Result(other.Result),
      PeriodEnabled(other.PeriodEnabled),
      Program(other.Program),
      Key(other.Key),
      RecordId(other.RecordId) {}

CalledFormulaSlot::~CalledFormulaSlot() = default;

bool CBeCallFormulaManager::CallFormula(int slotIndex, const CXStringT& name, tag_KLINE_STRUCT& series, int bar,
                                        const std::vector<double>& arguments, const CXStringT& output, double& value) {
  CalledFormulaSlot& slot = Slot(static_cast<size_t>(slotIndex));
  if (!slot.Loaded) {
    const CFormulaSnapshot::Formula* kept = Snapshot != nullptr ? Snapshot->FindCalled(name) : nullptr;
    const tag_STOCK_FORMULALIBRARY_STRUCT* record =
        Snapshot != nullptr ? (kept != nullptr ? &kept->Record : nullptr) : CCalledFormulaLibrary::FindRecord(name);
    if (record == nullptr) throw CMachineException::Plain(u"引用的公式<%s>不存在，可能已经被删除", name);
    if (record->_FormulaType != FORMULA_TYPE_INDICATOR) {
      throw CMachineException::Plain(u"公式<%s>不属于技术指标分析类型，不允许被调用！", name);
    }
    slot.Key = FormulaCallKey(name);
    slot.RecordId = record->_Id;
    if (OnChain(slot.Key)) throw CMachineException::Plain(u"运行时错误：公式<%s>被循环调用，拒绝运行！", name);
    slot.Program = kept != nullptr ? SnapshotProgram(*kept) : GetFormulaProgram(*record);
    std::copy(std::begin(record->_PeriodEnabled), std::end(record->_PeriodEnabled), slot.PeriodEnabled.begin());
    slot.LastComputedBar = -1;
    slot.Result = std::make_shared<CFormulaResult>();
    slot.Result->SetFormulaSnapshot(Snapshot);
    slot.Loaded = true;
  }
  if (slot.Runner == nullptr) slot.Runner = std::make_unique<FormulaRunner>();
  if (bar > slot.LastComputedBar) {
    ChainGuard guard(slot.Key);
    slot.Runner->Run(KType, slot.Program, slot.PeriodEnabled.data(), series, slot.LastComputedBar + 1, bar + 1,
                     slot.Result, 2, &arguments);
    slot.LastComputedBar = bar;
  }
  for (int line = 0; line < slot.Result->GetOutputLineCount(); ++line) {
    const ResultRecordType& record = slot.Result->GetLineResult(line);
    if (record.Name != output) continue;
    return record.Runners.getValue(static_cast<size_t>(bar), value);
  }
  return false;
}

void CallFormulaBuiltin(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction) {
  const int count = instruction.ArgumentCount;
  const tag_MACHINE_CELL* args = &run.Cells[run.Depth - count];
  std::vector<double>& values = run.Runner->m_callArguments;
  values.clear();
  bool valid = true;
  for (int k = 0; k < count; ++k) {
    valid = valid && args[k].Valid;
    values.push_back(args[k].Number);
  }
  double value = 0;
  if (valid) {
    const tag_MACHINE_CODE_STRUCT& code = *instruction.Code;
    valid = run.Result->GetBeCallFormulaManager().CallFormula(instruction.A, code.Text3, *run.Series, run.Bar, values,
                                                              code.Text4, value);
  }
  machine::Result(run, instruction, value, valid);
}

// ---- Run entries

namespace {

// A full run of `record` over the series, its program given by `programOf` (which may
// throw CMachineException, recorded in the result as any failure of the run).
template <class ProgramOf>
std::shared_ptr<CFormulaResult> RunRecord(const tag_STOCK_FORMULALIBRARY_STRUCT& record, ProgramOf programOf,
                                          std::shared_ptr<const CFormulaSnapshot> snapshot, KLINE_TYPE type,
                                          tag_KLINE_STRUCT& series, const std::vector<double>* parameters) {
  auto result = std::make_shared<CFormulaResult>();
  result->SetFormulaID(record._Id);
  result->SetFormulaName(record._Name);
  result->SetRunParameters(parameters);
  result->SetFormulaSnapshot(std::move(snapshot));
  try {
    const std::shared_ptr<const CFormulaProgram> program = programOf();
    // The parameter defaults by INPUT number, copied: the record may change or go.
    const MACHINE_TYPE& machine = program->Machine();
    std::vector<double>& defaults = result->GetInitValVector();
    defaults.assign(static_cast<size_t>(machine.InputCount), 0.0);
    for (const auto& [name, var] : machine.Variables) {
      if (var.IsInput) defaults[static_cast<size_t>(var.InputNumber)] = var.InputDefault;
    }
    if (series.m_BaseVector.empty()) {
      result->EmptyResult();
    } else {
      FormulaRunner runner;
      runner.SetRecordsOptional(true);
      const CXStringT key = FormulaCallKey(record._Name);
      ChainGuard guard(key);
      runner.Run(type, program, record._PeriodEnabled, series, 0, static_cast<int>(series.m_BaseVector.size()), result,
                 0, parameters);
    }
  } catch (const CMachineException& error) {
    FailedRun(record, series, *result, error);
  }
  return result;
}

}  // namespace

std::shared_ptr<CFormulaResult> RunFormula(int formulaId, KLINE_TYPE type, tag_KLINE_STRUCT& series,
                                           const std::vector<double>* parameters) {
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = CFormulaLibraryMemoryDb::GetRecordByID(formulaId);
  if (record == nullptr || record->_IsDirectory) return nullptr;
  return RunRecord(
      *record, [record] { return GetFormulaProgram(*record); }, nullptr, type, series, parameters);
}

std::shared_ptr<CFormulaResult> RunFormula(const std::shared_ptr<const CFormulaSnapshot>& snapshot,
                                           const CFormulaSnapshot::Formula& formula, KLINE_TYPE type,
                                           tag_KLINE_STRUCT& series, const std::vector<double>* parameters) {
  return RunRecord(
      formula.Record, [&formula] { return SnapshotProgram(formula); }, snapshot, type, series, parameters);
}

std::shared_ptr<CFormulaResult> RunFormulaLastBar(KLINE_TYPE type, tag_KLINE_STRUCT& series,
                                                  const std::shared_ptr<CFormulaResult>& result, int formulaId) {
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = CFormulaLibraryMemoryDb::GetRecordByID(formulaId);
  if (record == nullptr || record->_IsDirectory || result == nullptr) return nullptr;
  try {
    const std::shared_ptr<const CFormulaProgram> program = GetFormulaProgram(*record);
    const int n = static_cast<int>(series.m_BaseVector.size());
    if (n == 0) {
      result->EmptyResult();
      return result;
    }
    // The run goes on with the parameter values the result was made with.
    const std::vector<double>* parameters = result->GetRunParameters();
    const int first = program->NeedsFullRunForLastBar() ? 0 : n - 1;
    FormulaRunner runner;
    const CXStringT key = FormulaCallKey(record->_Name);
    ChainGuard guard(key);
    runner.Run(type, program, record->_PeriodEnabled, series, first, n, result, first == 0 ? 0 : 1, parameters);
  } catch (const CMachineException& error) {
    FailedRun(*record, series, *result, error);
  }
  return result;
}

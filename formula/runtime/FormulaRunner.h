// The door through which the rest of the system runs a compiled formula: RunFormula over a
// stock's series of one period, RunFormulaLastBar after a new quote changed or appended the
// newest bar, and the FormulaRunner under both, which checks the formula's periods, sizes
// the result and drives the machine bar by bar. The same runner serves formulas that a
// formula calls by name (CBeCallFormulaManager, FormulaResult.h).
//
// Runs are bounded: a stack deeper than its room, a loop that runs past the loop limit, a
// cycle of called formulas, a negative REF and a damaged compiled form all end the run
// with a CMachineException, whose text the entries store in the result.
//
// Threading: a run works on the caller's thread, on its own runner and result; runs of
// different results may go on at the same time. A run reads the bars of its series and a
// trading formula's run writes its trade marks into them, so a caller that shares the
// series with the K-line store holds that store's lock as the store asks. The formula
// library is read without a lock, as its own rules allow: on the UI thread, which alone
// changes it; a run on another thread reads a snapshot of it instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/runtime/FormulaProgram.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaSnapshot.h"
#include "reckoner_export.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/kline/KLineRecord.h"

struct tag_MACHINE_RUN;
struct tag_BACKWRITE_SITE;

// The most backward jumps (loop rounds) one bar of a run may take; 1,000,000 at start.
RECKONER_EXPORT void SetFormulaLoopLimit(int64_t limit);
RECKONER_EXPORT int64_t GetFormulaLoopLimit();
// Formulas calling formulas may nest this deep.
inline constexpr int kMaxFormulaCallDepth = 32;

// The folder WRITELOG appends its files in: Data/FormulaLog under the program folder.
RECKONER_EXPORT CXStringT GetFormulaLogFolder();

// The decoded program of a library record, shared while the record's compiled form stays
// the same. Throws CMachineException for a form that cannot run.
RECKONER_EXPORT std::shared_ptr<const CFormulaProgram> GetFormulaProgram(const tag_STOCK_FORMULALIBRARY_STRUCT& record);

class RECKONER_EXPORT FormulaRunner {
 public:
  FormulaRunner();
  ~FormulaRunner();
  FormulaRunner(const FormulaRunner&) = delete;
  FormulaRunner& operator=(const FormulaRunner&) = delete;

  // Runs bars [firstBar, endBar) of `series` into `result`. Mode 0 is a full run (firstBar
  // 0), 1 a last-bar run (continuing a result that holds a run of the bars before, or
  // repeating its last bar), 2 the run of a called formula continued up to the caller's
  // bar. `parameters` replace the INPUT parameters by number. Throws CMachineException.
  void Run(KLINE_TYPE type, const MACHINE_TYPE& machine, const bool periodEnabled[kKLineTypeCount],
           tag_KLINE_STRUCT& series, int firstBar, int endBar, const std::shared_ptr<CFormulaResult>& result, int mode,
           const std::vector<double>* parameters);
  void Run(KLINE_TYPE type, const std::shared_ptr<const CFormulaProgram>& program,
           const bool periodEnabled[kKLineTypeCount], tag_KLINE_STRUCT& series, int firstBar, int endBar,
           const std::shared_ptr<CFormulaResult>& result, int mode, const std::vector<double>* parameters);

  // A full run may leave the call sites' records out (RunFormula's runs: screening and the
  // first run of a chart read only the lines). A last-bar run continuing such a result runs
  // in full, with the records, first.
  void SetRecordsOptional(bool optional) { m_recordsOptional = optional; }

 private:
  void CheckPeriod(KLINE_TYPE type, const bool periodEnabled[kKLineTypeCount]) const;
  void PrepareVariables(const CFormulaProgram& program, const std::vector<double>* parameters);
  void RunBars(int firstBar, int endBar);
  // A full run of bars [0, endBar) by columns (ColumnRun.cpp); false, having done nothing,
  // when the program needs the loop.
  bool RunColumns(int endBar);
  // A full run of bars [0, endBar) by blocks, keeping no records (BlockRun.cpp); false when
  // the program needs another way (the result then holds whatever the blocks wrote).
  bool RunBlocks(int endBar);
  bool BackWritesSettled(int endBar);
  // The price levels of COST and WINNER as the last bar starts, and back.
  static void SaveLevels(const CFormulaProgram& program, const tag_KLINE_STRUCT& series, CFormulaResult& result);
  static void RestoreLevels(const CFormulaProgram& program, CFormulaResult& result);

  std::unique_ptr<tag_MACHINE_RUN> m_run;
  std::vector<double> m_numbers;
  std::vector<double> m_numberInit;
  std::vector<uint8_t> m_numberValid;
  std::vector<uint8_t> m_numberValidInit;
  std::vector<CXStringT> m_texts;
  std::vector<uint8_t> m_textValid;
  std::vector<tag_BACKWRITE_SITE> m_backWrites;
  std::vector<double> m_callArguments;
  bool m_recordsOptional = false;

  friend void CallFormulaBuiltin(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction);
};

// ASM_CALLFORMULA: consumes the call's argument cells and leaves the called output's value
// at this bar, or an invalid cell.
void CallFormulaBuiltin(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& instruction);

// A new result of formula `formulaId` over `series`: empty when the id names no record or a
// directory. A failed run leaves its message in the result (GetHasError); a failed run of a
// trading system also clears the trade marks of every bar of the series. A straight-line
// program runs by blocks and its result keeps no call-site records (screening and a chart's
// first run read only the lines); the first RunFormulaLastBar on it runs in full, with them.
RECKONER_EXPORT std::shared_ptr<CFormulaResult> RunFormula(int formulaId, KLINE_TYPE type, tag_KLINE_STRUCT& series,
                                                           const std::vector<double>* parameters = nullptr);
// The same over a formula of a snapshot (FormulaSnapshot.h): the run, and the formulas and
// statistics it calls, read the snapshot only, so it may go on on any thread while the
// libraries change.
RECKONER_EXPORT std::shared_ptr<CFormulaResult> RunFormula(const std::shared_ptr<const CFormulaSnapshot>& snapshot,
                                                           const CFormulaSnapshot::Formula& formula, KLINE_TYPE type,
                                                           tag_KLINE_STRUCT& series,
                                                           const std::vector<double>* parameters = nullptr);

// Recomputes the newest bar of `result` (a result of RunFormula over the same series, which
// may have one bar more now). A formula whose values at the newest bar depend on other bars
// than the newest (ZIG, SAR, COST, WINNER, BACKSET, FILTER, DRAWLINE, DRAWLINEVAL), a result
// of a formula changed since, or a series that moved on by more than one bar, takes a full
// run into the same result instead, so the answer always equals a full run. Answers the
// given result, or an empty pointer when the id names no record or a directory. A failure
// is reported as by RunFormula.
RECKONER_EXPORT std::shared_ptr<CFormulaResult> RunFormulaLastBar(KLINE_TYPE type, tag_KLINE_STRUCT& series,
                                                                  const std::shared_ptr<CFormulaResult>& result,
                                                                  int formulaId);

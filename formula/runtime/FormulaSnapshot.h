// CFormulaSnapshot: what one run over many stocks (a strategy search, a statistics run) may
// read of the formula and statistics libraries, copied before its worker threads start.
// The libraries have no lock and the UI thread stays free to edit, delete or rebuild them
// while the run goes on; the run's formulas therefore come from this copy alone: the
// records the run names, every formula they call (by name, at any depth), each with its
// decoded program, the statistics their HXTJDATA calls read, and the chip decay of the
// settings.
//
// A run names a formula by the id and the name it was stored with. A record of that id
// counts only while it is a formula of that name: a deleted formula's id handed out again
// to another formula does not quietly re-target what named the deleted one.
//
// Threading: Take runs on the thread that changes the libraries (the UI thread); the
// snapshot is immutable afterwards and shared by the run's threads.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "reckoner_export.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/stat/HXTJMemoryDb.h"

class CFormulaProgram;

class RECKONER_EXPORT CFormulaSnapshot {
 public:
  struct Formula {
    tag_STOCK_FORMULALIBRARY_STRUCT Record;
    std::shared_ptr<const CFormulaProgram> Program;  // null when the compiled form cannot run
    CXStringT ProgramError;                          // then the machine's text for it
  };
  // A formula as a strategy condition or a statistic stores it.
  struct Reference {
    int Id = -1;
    CXStringT Name;
  };

  static std::shared_ptr<const CFormulaSnapshot> Take(const std::vector<Reference>& formulas);

  // The formula stored under that id and name when the snapshot was taken; null when there
  // was none (deleted, a directory, or the id now names another formula).
  const Formula* Find(int id, const CXStringT& name) const;
  // The formula a formula calls by that name, found as the library finds called formulas;
  // null when there was none.
  const Formula* FindCalled(const CXStringT& name) const;
  // The statistic of that upper-cased name; empty when there was none.
  HxtjRecordPtr FindStatistic(const CXStringT& upperName) const;
  // The chip decay of COST and WINNER when the snapshot was taken: the user may change the
  // setting while the run goes on.
  double GetCostDecay() const { return m_fCostDecay; }

 private:
  const Formula* Keep(const tag_STOCK_FORMULALIBRARY_STRUCT& record);
  void TakeCallsOf(const Formula& formula);

  std::map<int, Formula> m_byId;
  std::map<CXStringT, const Formula*> m_called;
  std::map<CXStringT, HxtjRecordPtr> m_statistics;
  double m_fCostDecay = 1;
};

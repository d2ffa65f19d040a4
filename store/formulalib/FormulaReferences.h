// CFormulaReferences: the strategy conditions and statistics definitions that name a formula
// follow it when the formula is renamed.
//
// A condition or definition holds its formula as (id, name), and the engines and pickers take
// the record of the id only under that name: an id freed by a deletion and handed to another
// formula must not re-target what named the deleted one. A rename keeps the id and changes
// the name, so the editor that saved it says so here, with the name the record had: every
// reference that holds exactly (id, old name) takes the new name, and a reference to the id
// under any other name stays as it is (it named a formula deleted before, and still counts
// as deleted).
//
// Renames are also kept for the session, in order, so that a window editing a copy of a
// strategy (held outside the library until it is stored) can bring it up to date.
//
// Threading: the UI thread, as the libraries it changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/policy/PolicyRecord.h"
#include "store/stat/HxtjRecord.h"

struct DATAVAULT_EXPORT tag_FORMULA_RENAME_STRUCT {
  int32_t _Id = -1;
  CXStringT _OldName;
  CXStringT _NewName;
};

class DATAVAULT_EXPORT CFormulaReferences {
 public:
  struct Result {
    int Strategies = 0;  // rewritten in memory and in PolicyLib.dat
    int Statistics = 0;  // rewritten in memory and in Hxtj.dat
    // One line per record whose table could not be written ("策略<name>: reason"); that
    // record keeps the old name in memory too, so that memory and table agree.
    CXStringT Failures;
    bool Ok() const { return Failures.empty(); }
  };

  // After the formula of rename._Id was stored under rename._NewName in place of
  // rename._OldName: every strategy and statistics definition of the libraries holding
  // (id, old name) is written with the new name to its table and then replaced in memory.
  // The rename is logged whether or not anything held it. Nothing for an empty or unchanged
  // name.
  static Result RenameFormula(const tag_FORMULA_RENAME_STRUCT& rename);

  // Rewrites one strategy's conditions, or one definition, holding (id, old name); true
  // when anything changed.
  static bool Apply(tag_POLICY_LIBRARY_STRUCT& policy, const tag_FORMULA_RENAME_STRUCT& rename);
  static bool Apply(tag_ZBHXTJ_LIBRARY_STRUCT& statistic, const tag_FORMULA_RENAME_STRUCT& rename);

  // The number of renames logged this session.
  static size_t RenameCount();
  // Applies, in order, the renames logged after the first `seen` ones to a copy of a
  // strategy, and sets `seen` to RenameCount(); true when the copy changed.
  static bool FollowRenames(tag_POLICY_LIBRARY_STRUCT& policy, size_t& seen);
};

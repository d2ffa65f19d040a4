/*
 * Carries a formula's new name into the strategies and statistics definitions that hold it, and
 * keeps a session list of renames. RenameFormula logs the rename, then runs copies of the library
 * records through Apply and stores those that changed. FollowRenames replays the later part of the
 * list on a strategy held elsewhere. The list only grows, so a count taken earlier stays a valid
 * position in it. The mutex covers the list alone, not the libraries.
 */
#include "store/formulalib/FormulaReferences.h"

#include <exception>
#include <mutex>
#include <vector>

#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/policy/StockDbPolicy.h"
#include "store/stat/HXTJMemoryDb.h"
#include "store/stat/StockDbHxtj.h"

namespace {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::vector<tag_FORMULA_RENAME_STRUCT>& RenameLog() {
  static std::vector<tag_FORMULA_RENAME_STRUCT> log;
  return log;
}

// Both parts must match: for a rename of 3030 from "A" to "B", a reference (3030, "A") follows,
// while (3030, "C") and (3031, "A") stay.
bool Holds(int32_t id, const CXStringT& name, const tag_FORMULA_RENAME_STRUCT& rename) {
  return id == rename._Id && name == rename._OldName;
}

void NoteFailure(CXStringT& failures, const char16_t* kind, const CXStringT& name, const CXStringT& why) {
  failures += kind;
  failures += u"<" + name + u">: ";
  failures += why;
  failures += u"\r\n";
}

}  // namespace

bool CFormulaReferences::Apply(tag_POLICY_LIBRARY_STRUCT& policy, const tag_FORMULA_RENAME_STRUCT& rename) {
  bool changed = false;
  // No early exit: several conditions, in one group or in different ones, may use the same
  // formula.
  for (tag_GROUP_CONDITION_STRUCT& group : policy._Groups) {
    for (tag_SEARCH_FORMULA_STRUCT& condition : group._Conditions) {
      if (!Holds(condition._FormulaId, condition._FormulaName, rename)) continue;
      condition._FormulaName = rename._NewName;
      changed = true;
    }
  }
  return changed;
}

bool CFormulaReferences::Apply(tag_ZBHXTJ_LIBRARY_STRUCT& statistic, const tag_FORMULA_RENAME_STRUCT& rename) {
  if (!Holds(statistic._FormulaId, statistic._FormulaName, rename)) return false;
  statistic._FormulaName = rename._NewName;
  return true;
}

CFormulaReferences::Result CFormulaReferences::RenameFormula(const tag_FORMULA_RENAME_STRUCT& rename) {
  Result result;
  if (rename._NewName.empty() || rename._NewName == rename._OldName) return result;
  {
    // The guard ends with this block, so the lock is not held during the table writes below.
    const std::lock_guard<std::mutex> guard(LogLock());
    RenameLog().push_back(rename);
  }

  // Each record goes to its table first and into memory only once written there, so that a
  // failed write leaves the two agreeing.
  PolicyPtrVector policies;
  CPolicyLibraryMemoryDb::GetAll(policies);
  for (PolicyRecordPtr stored : policies) {
    if (stored == nullptr || stored->_IsDirectory) continue;
    // Works on a copy, so the library's record keeps the old name if the write fails.
    tag_POLICY_LIBRARY_STRUCT policy = *stored;
    if (!Apply(policy, rename)) continue;
    CXStringT why;
    if (!CStockDbPolicy::AddRecord(&policy, &why)) {
      NoteFailure(result.Failures, u"策略", policy._Name, why);
      // One failed record does not stop the rest; it is reported in Failures and left out of the
      // count.
      continue;
    }
    CPolicyLibraryMemoryDb::AddPolicy(policy._ParentId, policy);
    ++result.Strategies;
  }

  std::vector<HxtjRecordPtr> statistics;
  CHXTJMemoryDb::GetAllRecord(statistics);
  for (const HxtjRecordPtr& stored : statistics) {
    if (stored == nullptr) continue;
    tag_ZBHXTJ_LIBRARY_STRUCT statistic = *stored;
    if (!Apply(statistic, rename)) continue;
    CXStringT why;
    if (!CStockDbHxtj::AddOrReplaceRecord(statistic, &why)) {
      NoteFailure(result.Failures, u"横向统计", statistic._Name, why);
      continue;
    }
    CHXTJMemoryDb::AddOrReplaceRecord(statistic);
    ++result.Statistics;
  }
  return result;
}

size_t CFormulaReferences::RenameCount() {
  const std::lock_guard<std::mutex> guard(LogLock());
  return RenameLog().size();
}

bool CFormulaReferences::FollowRenames(tag_POLICY_LIBRARY_STRUCT& policy, size_t& seen) {
  std::vector<tag_FORMULA_RENAME_STRUCT> renames;
  {
    const std::lock_guard<std::mutex> guard(LogLock());
    const std::vector<tag_FORMULA_RENAME_STRUCT>& log = RenameLog();
    // With `seen` at 1 and three renames logged, the second and third are copied; a `seen` at or
    // past the end copies nothing.
    if (seen < log.size()) renames.assign(log.begin() + static_cast<std::ptrdiff_t>(seen), log.end());
    seen = log.size();
  }
  bool changed = false;
  // Apply stands before the ||, otherwise the first change would short-circuit the later renames.
  // Order matters too: after "A" to "B" and "B" to "C", a copy holding "A" ends at "C".
  for (const tag_FORMULA_RENAME_STRUCT& rename : renames) changed = Apply(policy, rename) || changed;
  return changed;
}

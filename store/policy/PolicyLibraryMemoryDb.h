// CPolicyLibraryMemoryDb: the strategy library in memory, the tree of the user's screening
// strategies and of the directories that group them. It never touches a file:
// CStockDbPolicy fills it from PolicyLib.dat, and the GUI writes every change it makes to
// that table as well.
//
// Ids: 0 is the root (no record has it), -1 answers "not found"; a new record takes the
// largest id plus 1, 13026 in an empty store (formula ids stay below). Only AddDirectory
// refuses a name in use.
//
// Pointers handed out stay valid until their record is removed (Delete, Clear); a
// replacement overwrites the record in place.
//
// Threading: no lock; the UI thread changes the store, nobody else while it does.
#pragma once

#include <cstdint>
#include <vector>

#include "common/SafeAllocator.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"
#include "store/policy/PolicyRecord.h"

using PolicyRecordPtr = const tag_POLICY_LIBRARY_STRUCT*;
using PolicyPtrVector = std::vector<PolicyRecordPtr, SafeAllocator<PolicyRecordPtr>>;

class DATAVAULT_EXPORT CPolicyLibraryMemoryDb : public CMemoryDbBase {
 public:
  static void Clear();
  static int Size();
  static int GetRootID() { return 0; }
  static int GetNotFoundID() { return -1; }
  // The largest id; 13025 when empty.
  static int GetMaxID();
  // GetMaxID() + 1; reserves nothing. When the largest id is INT_MAX no id is left: the
  // log says so and the answer is -1.
  static int NewID();

  // False for 0 and for an id without a record.
  static bool IsExistID(int id);
  // The record's flag; false for an id without a record.
  static bool IsDirectory(int id);
  static bool IsExistName(const CXStringT& name);
  static PolicyRecordPtr GetRecordByID(int id);
  // Points `name` at the stored name; false, `name` untouched, for an id without a record.
  static bool GetNameByID(int id, const CXStringT*& name);
  // The record's common-use flag; false for an id without a record.
  static bool GetFormulaUserful(int id);

  // Lists: each empties the vector first. GetAll in ascending id; the others in the
  // order the records entered the store.
  static unsigned GetAll(PolicyPtrVector& records);
  static unsigned GetAllDirectory(int parent, PolicyPtrVector& records);
  static unsigned GetAllPolicy(int parent, PolicyPtrVector& records);
  // Every record in common use, directories included.
  static void GetUserfulPolicy(PolicyPtrVector& records);

  // Inserts a copy as it stands; nothing when its id is present (the loader's insert).
  static void AddRecord(const tag_POLICY_LIBRARY_STRUCT& record);
  // A new directory; its id, or -1 when a record has the name or no id is left.
  static int AddDirectory(int parent, const CXStringT& name, bool system);
  // A strategy whose id no record has gets NewID() and `parent`, and is inserted;
  // otherwise the stored record of its id is replaced by it (keeping the record's own
  // parent). Answers the strategy's id; -1, and nothing stored, for a new strategy when
  // no id is left.
  static int AddPolicy(int parent, tag_POLICY_LIBRARY_STRUCT& record);
  // Nothing for an id without a record.
  static void SetPolicyUserful(int id, bool userful);
  // Removes the record only; true when one was removed.
  static bool Delete(int id);
};

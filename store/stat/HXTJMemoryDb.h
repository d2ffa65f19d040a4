// CHXTJMemoryDb: the statistics library in memory, every statistics definition keyed by
// its name (ordered by UTF-16 code units). Each definition is a copy owned by the
// library's shared pointer; a caller that holds a pointer keeps the definition it got,
// unchanged, after the library replaces or drops it. CStockDbHxtj fills it from Hxtj.dat;
// the statistics manager writes every change to both.
//
// Threading: no lock; callers run on the UI thread, and the statistics engine works on
// the definitions it received as shared pointers.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"
#include "store/stat/HxtjRecord.h"

using HxtjRecordPtr = std::shared_ptr<tag_ZBHXTJ_LIBRARY_STRUCT>;

class DATAVAULT_EXPORT CHXTJMemoryDb : public CMemoryDbBase {
 public:
  using Library = std::map<CXStringT, HxtjRecordPtr>;

  static bool ExistName(const CXStringT& name);
  // The library's position of the name; EndIterator() when it is not held. Valid until
  // the library next changes.
  static Library::const_iterator ExistIterator(const CXStringT& name);
  static Library::const_iterator EndIterator();
  // Stores a copy of the definition under its name, replacing the one held there.
  static void AddOrReplaceRecord(const tag_ZBHXTJ_LIBRARY_STRUCT& record);
  // Nothing for a name that is not held.
  static void DeleteRecord(const CXStringT& name);
  // Empty for a name that is not held.
  static HxtjRecordPtr GetRecord(const CXStringT& name);
  // Appends (without clearing) a pointer to every definition, in name order.
  static void GetAllRecord(std::vector<HxtjRecordPtr>& records);
};

// CMemoryDbBase: the base of the storage core's store classes. A store keeps its data in
// static members, so an object of it carries nothing: constructing, copying or assigning
// one copies and changes nothing.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CMemoryDbBase {
 public:
  CMemoryDbBase() = default;
  CMemoryDbBase(const CMemoryDbBase&) {}
  CMemoryDbBase& operator=(const CMemoryDbBase&) { return *this; }
  virtual ~CMemoryDbBase() = default;
};

// Moves the templates and pages to and from GetModuleDirectory() + "/Data/TemplateManager.Dat":
// the vector of every record in ascending id.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbTemplate {
 public:
  // False when the file could not be written (the previous one stays).
  static bool Save();
  // Hands every record of a whole, undamaged file to CStockTemplateMemoryDb::AddRecord in
  // file order, each page's name first trimmed of spaces and given exactly one before and
  // one after; a template's name stays as it is. Any other file changes nothing.
  static void Load();
};

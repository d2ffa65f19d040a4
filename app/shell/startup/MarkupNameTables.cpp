/*
 * Calls both map functions for their effect alone, dropping the results.
 */
#include "app/shell/startup/MarkupNameTables.h"

#include "app/drawing/MarkupText.h"

void FillMarkupNameTables() {
  MarkupEntityNameMap();
  MarkupColorNameMap();
}

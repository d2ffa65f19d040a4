#include "app/shell/MarkupNameTables.h"

#include "app/drawing/MarkupText.h"

void FillMarkupNameTables() {
  MarkupEntityNameMap();
  MarkupColorNameMap();
}

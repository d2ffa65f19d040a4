// The classic indicators a formula library without any indicator starts with, group by
// group of the default tree: what CFormulaLibraryMemoryDb::AddBuiltInIndicators installs.
#pragma once

#include <span>

struct BuiltInIndicator {
  const char16_t* name;
  const char16_t* directory;  // a directory of the default tree under "技术指标"
  const char16_t* description;
  bool vice;    // drawn in a pane of its own rather than over the prices
  bool common;  // in common use: offered by the charts' indicator bars
  const char16_t* source;
  const char16_t* usage;
  const char16_t* parameters;  // the parameter form's text
};

// In the order they are installed (and so in id order).
std::span<const BuiltInIndicator> BuiltInIndicatorTable();

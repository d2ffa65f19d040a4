// The formula-library text is pasted in by users: no text may make its reader read outside
// the text, stall, or give a node it did not declare. The input is read as UTF-16LE units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/formula_ui/FormulaLibraryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXStringT text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  try {
    const auto nodes = ParseFormulaLibraryText(text);
    if (nodes.empty()) std::abort();  // a text that parses declares something
    for (const auto& node : nodes) {
      if ((node._Kind != 1 && node._Kind != 2) || node._Name.empty() || node._ParentName.empty()) std::abort();
      if (node._FormulaType < 0 || node._FormulaType > 4) std::abort();
    }
  } catch (const CInitFormulaException& error) {
    if (error.Text().empty()) std::abort();
  }
  return 0;
}

// The folder text of the watch lists and selection results is outside input: the input's
// bytes, read as UTF-16LE units, are imported into both stores. The reader must stay inside
// the text and either finish or throw its message; the watch lists' stock index must be
// the union of their folders afterwards; and whatever the selection results now hold
// must export to a text that imports back, into an empty store, to the same folders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/fuzz/FuzzSupport.h"
#include "store/market/MarketMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/selection/SelectionDetail.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "store/watch/WatchDetail.h"

namespace {

// Message boxes are answered at once instead of going to the log.
void Setup() {
  static const bool ready = [] {
    fuzz_support::AnswerMessageBoxesAtOnce();
    fuzz_support::AddSmallStockList();
    return true;
  }();
  (void)ready;
}

CXStringT Units(const uint8_t* data, size_t size) {
  CXStringT text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

void Import(void (*import)(const CXStringT&), const CXStringT& text) {
  try {
    import(text);
  } catch (const CXStringT& message) {
    if (message != kFolderTextError) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Setup();
  const CXStringT text = Units(data, size);

  Import(&CCustomChoiceMemoryDb::Import, text);
  std::set<int32_t> all;
  for (const auto& [name, ids] : CCustomChoiceMemoryDb::GetCustomChoiceRecord()) all.insert(ids.begin(), ids.end());
  if (all != CCustomChoiceMemoryDb::GetCustomChoiceIndexSet()) std::abort();

  Import(&CSearchResultMemoryDb::Import, text);
  const StockFolderMap imported = CSearchResultMemoryDb::GetSearchResultRecord();
  const CXStringT exported = CSearchResultMemoryDb::Export();
  selection_detail::ResetForTests();
  if (!imported.empty()) {
    CSearchResultMemoryDb::Import(exported);  // must not throw
    if (CSearchResultMemoryDb::GetSearchResultRecord() != imported) std::abort();
  }

  watch_detail::ResetForTests();
  selection_detail::ResetForTests();
  return 0;
}

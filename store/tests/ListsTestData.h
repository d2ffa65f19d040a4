// Fixtures for the tests of the user's lists and pages: one reset of the list stores
// (watch lists, selection results, recent and locked stocks, templates) and records of
// the custom classification tree.
#pragma once

#include <cstdint>
#include <string>

#include "store/classify/StockClassify.h"
#include "store/power/WatchedStocks.h"
#include "store/recent/RecentDetail.h"
#include "store/selection/SelectionDetail.h"
#include "store/template/TemplateDetail.h"
#include "store/tests/MarketTestData.h"
#include "store/watch/WatchDetail.h"
#include "testsupport/TestSupport.h"

namespace store_test {

inline void ResetListStores() {
  watch_detail::ResetForTests();
  selection_detail::ResetForTests();
  recent_detail::ResetForTests();
  template_detail::ResetForTests();
  SetWatchedStockTest(nullptr);
}

inline std::string DataPath(const char* name) { return vt::test::HomeDir() + "/Data/" + name; }

inline tag_STOCKCLASSIFY_STRUCT Directory(int32_t id, int32_t parent, const char16_t* name) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  return record;
}

inline tag_STOCKCLASSIFY_STRUCT Entry(int32_t id, int32_t parent, const char16_t* code) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._StockId = Id(code);
  record._IsDirectory = false;
  return record;
}

}  // namespace store_test

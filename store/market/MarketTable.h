// The market store's containers and lock, shared by the files of CMarketMemoryDb. Not
// part of the library's interface.
#pragma once

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "store/market/MarketRecord.h"

namespace market_detail {

struct ById {};
struct ByKey {};
struct ByType {};

namespace bmi = boost::multi_index;

// Node-based: an element keeps its address until it is erased, also when replaced.
using Record = tag_STOCK_MARKET_STRUCT;
using RecordSet = bmi::multi_index_container<
    Record,
    bmi::indexed_by<bmi::ordered_unique<bmi::tag<ById>, bmi::member<Record, int32_t, &Record::StockID>>,
                    bmi::ordered_unique<bmi::tag<ByKey>, bmi::member<Record, tag_MARKETID_STRUCT, &Record::MarketID>>,
                    bmi::ordered_non_unique<bmi::tag<ByType>, bmi::member<Record, int32_t, &Record::StockType>>>>;

struct MarketState {
  std::shared_mutex mutex;
  RecordSet records;
  // Moves on with every change of a record, under the lock; the keyboard search rebuilds
  // its compact copy of the searched texts when it finds another value, and the real-time
  // store looks a stock's record up again. Read without the lock by the real-time store.
  std::atomic<uint64_t> version = 0;
  // The browse order: by stock id, and (type, position) -> stock id.
  std::map<int32_t, tag_STOCK_INDEXMAP_STRUCT> browseById;
  std::map<std::pair<int32_t, int32_t>, int32_t> browseByPlace;
  // Records of stocks whose market key another stock took: out of every lookup, but kept
  // unchanged where quotes, K-line series and board members still point to them.
  std::vector<RecordSet::node_type> retired;
};

MarketState& TheMarket();

}  // namespace market_detail

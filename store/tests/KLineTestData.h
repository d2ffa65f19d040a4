// Fixtures for the K-line engine tests: a program folder with the K-line folders, the
// quote stores reset around each case, and bars, ticks and quotes of the trading week of
// Friday 2024-06-14.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "store/flatfile/DatFile.h"
#include "store/kline/KLineRecord.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/tests/QuoteTestData.h"
#include "testsupport/TestSupport.h"

namespace kline_test {

using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;
using Bars = tag_KLINE_STRUCT::BaseVector;
using store_test::At;
using store_test::Id;

inline const int32_t kPufa = store_test::Id(u"600000SH");
inline const int32_t kPingan = store_test::Id(u"000001SZ");
inline const int32_t kShIndex = store_test::Id(u"1A0001SH");
inline const int32_t kSzIndex = store_test::Id(u"399001SZ");

inline std::string DataDir() { return vt::test::HomeDir() + "/Data"; }
inline std::string DayFile(int32_t id) { return DataDir() + "/Day/" + std::to_string(id) + ".day"; }
inline std::string MinFile(int32_t id) { return DataDir() + "/Min5/" + std::to_string(id) + ".min"; }
inline std::string PKFile(int32_t id) { return DataDir() + "/Pankou/" + std::to_string(id) + ".pk"; }

// The stores the K-line records point into are emptied after the K-line store.
class KLineFixture : public testing::Test {
 protected:
  void SetUp() override {
    Reset();
    store_test::AddMarketList();
    for (const char* folder : {"/Day", "/Min5", "/Pankou"}) ASSERT_TRUE(CreateDirectories(DataDir() + folder));
  }
  void TearDown() override {
    Reset();
    for (const char* folder : {"/Day", "/Min5", "/Pankou"}) {
      for (const std::string& file : Files(DataDir() + folder)) DeleteFile(file);
    }
  }

  // The K-line file writes queued so far end first, and their outcome is forgotten.
  static void Reset() {
    CStockDbKL::WaitForWrites();
    klstore_detail::ResetForTests();
    store_test::ResetQuoteStores();
  }

  static std::vector<std::string> Files(const std::string& folder);
};

inline std::vector<std::string> KLineFixture::Files(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path().string());
  return files;
}

// A day bar of 2024 at local midnight.
inline Bar DayBar(int month, int day, float close, float volume = 1000, int year = 2024) {
  Bar bar;
  bar.m_Time = CAdvDateTime(year, month, day);
  bar.m_fOpen = close - 0.1f;
  bar.m_fHigh = close + 0.5f;
  bar.m_fLow = close - 0.5f;
  bar.m_fClose = close;
  bar.m_fVolume = volume;
  bar.m_fAmount = volume * close * 100;
  return bar;
}

// A bar at a time with open, high, low, close.
inline Bar MinuteBar(CAdvDateTime time, float open, float high, float low, float close, float volume = 100) {
  Bar bar;
  bar.m_Time = time;
  bar.m_fOpen = open;
  bar.m_fHigh = high;
  bar.m_fLow = low;
  bar.m_fClose = close;
  bar.m_fVolume = volume;
  bar.m_fAmount = volume * close * 100;
  return bar;
}

// A tick: price, day's running volume (the amount follows at 100 times the price).
inline Bar Tick(CAdvDateTime time, float price, float totalVolume, float lastClose = 10) {
  Bar bar;
  bar.m_Time = time;
  bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = price;
  bar.m_fLastClose = lastClose;
  bar.m_fTotalVolume = totalVolume;
  bar.m_fTotalAmount = totalVolume * 1000;
  return bar;
}

// A series of ticks, each with an extension whose best bid is its index (to tell them
// apart).
inline tag_KLINE_STRUCT Ticks(const std::vector<Bar>& bars) {
  tag_KLINE_STRUCT series;
  for (const Bar& bar : bars) {
    series.m_BaseVector.push_back(bar);
    Ext ext;
    ext.m_fBuyPrice[0] = static_cast<float>(series.m_ExtVector.size());
    series.m_ExtVector.push_back(ext);
  }
  return series;
}

inline std::vector<CAdvDateTime> TimesOf(const tag_KLINE_STRUCT& series) {
  std::vector<CAdvDateTime> times;
  for (const Bar& bar : series.m_BaseVector) times.push_back(bar.m_Time);
  return times;
}

inline Bars BarsOf(std::initializer_list<Bar> bars) { return Bars(bars); }

// The bars of a day or 5-minute file on disk, once the queued writes are; empty when it
// cannot be read.
inline Bars ReadBarFile(const std::string& path) {
  CStockDbKL::WaitForWrites();
  Bars bars;
  LoadDatFile(FromUtf8(path), bars);
  return bars;
}

}  // namespace kline_test

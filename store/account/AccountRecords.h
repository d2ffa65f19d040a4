// The records the account-server client decodes from its replies and leaves in the
// side-data stores of AccountMemoryDb.h. The meaning of the values is the server's; the
// stores copy them, and sum the money-flow values of the history.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"

// Money flow of one stock for one day (history), or for the trading day so far (real
// time). A history day fills m_Time, m_DayValue and m_fValue; a real-time record fills
// m_Time, m_fValue from its second entry on and m_fFlow.
struct tag_ZJLX_DETAIL_STRUCT {
  CAdvDateTime m_Time;      // the day, or the arrival time
  float m_DayValue = 0;     // a value of the day; copied, never summed
  float m_fValue[11] = {};  // the day's amounts; summed over periods
  // By order size: super-large in, super-large out, large in, large out, medium in,
  // medium out, small in, small out.
  float m_fFlow[8] = {};
};

// Money-flow history of one stock: the days as the server sends them, and the sums over
// the first 5, 10 and 20 of them.
struct tag_STOCK_ZJLX_STRUCT {
  std::vector<tag_ZJLX_DETAIL_STRUCT> m_DayVector;
  tag_ZJLX_DETAIL_STRUCT m_Sum5;
  tag_ZJLX_DETAIL_STRUCT m_Sum10;
  tag_ZJLX_DETAIL_STRUCT m_Sum20;
};

struct tag_ZLK_ITEM_STRUCT {
  char m_Code[6] = {};  // a six-character label as sent, not terminated
  float m_fValue = 0;
};
static_assert(sizeof(tag_ZLK_ITEM_STRUCT) == 12);

// Main-force control, cost structure and institution participation of one stock.
struct tag_ZLKP_CBJG_JGCYD_STRUCT {
  uint16_t m_wHead = 0;
  float m_fValue[4] = {};
  std::vector<tag_ZLK_ITEM_STRUCT> m_ItemVector;  // the reply's entries whose value is not 0
};

struct tag_HUMAN_TOP10_ROW_STRUCT {
  int32_t m_StockID = 0;
  CXStringT m_Code;  // the first six characters of the stock's code
  CXStringT m_Name;
  float m_fValue = 0;  // the change of the stock's popularity, in percent
};

// The popularity top lists: Shanghai rising, Shenzhen rising, Shanghai falling, Shenzhen
// falling; rows whose stock the market store knows, in reply order.
struct tag_HUMAN_STOCK_TOP10_STRUCT {
  std::array<std::vector<tag_HUMAN_TOP10_ROW_STRUCT>, 4> m_TopVector;
};

// A forecast summary of one period.
struct tag_GGYB_SUMMARY_ITEM_STRUCT {
  CXStringT m_Period;
  float m_fMgsy = 0;  // earnings per share
  float m_fJlr = 0;   // net profit
};

// One institution's forecast: four texts and the forecast values by year.
struct tag_GGYB_DETAIL_ITEM_STRUCT {
  CXStringT m_Date;
  CXStringT m_Institution;
  CXStringT m_Researcher;
  CXStringT m_Rating;
  std::vector<std::pair<CXStringT, float>> m_ValueVector;  // (year text, value)
};

// The stock-report data of one stock.
struct tag_GGYB_STRUCT {
  // Rows of six counts (buy, add, neutral, reduce, sell, total) over four spans.
  std::vector<std::array<int32_t, 6>> m_RatingVector;
  std::vector<tag_GGYB_SUMMARY_ITEM_STRUCT> m_SummaryVector;
  std::vector<tag_GGYB_DETAIL_ITEM_STRUCT> m_MgsyDetailVector;  // earnings-per-share forecasts
  std::vector<tag_GGYB_DETAIL_ITEM_STRUCT> m_JlrDetailVector;   // net-profit forecasts
};

struct tag_LGSEARCHRESULT_STRUCT {
  int32_t m_nValue = 0;
  CAdvDateTime m_Time;
  int32_t m_StockID = 0;
};

// The records the extended-data client decodes from the data service's replies and
// leaves in the side stores of ExtendedMemoryDb.h. The field names are the keys under
// which the service sends each value; their meaning is the service's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/XString.h"

struct tag_STOCK_MARKET_STRUCT;

// DDX money-flow indicators of one stock.
struct tag_DDX_INFO {
  int32_t StockID = 0;
  const tag_STOCK_MARKET_STRUCT* pMarket = nullptr;  // set by the client
  int32_t No = 0;                                    // rank in the service's list
  CXStringT StockCode;
  float m_fNewPrice = 0;
  float m_fHistoryZhangDieFu[6] = {};
  float m_fHuanShouLv = 0;
  float m_fLiangBi = 0;
  float m_fDDXval[6] = {};
  float m_fDDYval[6] = {};
  float m_fDDZval = 0;
  int32_t m_RaiseTimeIn5Days = 0;
  int32_t m_RaiseTimeIn10Days = 0;
  int32_t m_KeepRaiseTime = 0;
  int32_t m_KeepIncreseTime = 0;
  float m_fValume = 0;
  float m_fBBDVal = 0;
  float m_DanShuBi = 0;
  int32_t m_BuySellVal[2] = {};
  float m_DanChaData[4] = {};
  float m_fTeDaDanBuySellRatio[2] = {};
  float m_fDaDanBuySellRatio[2] = {};
  float m_fXiaoDanBuySellRatio[2] = {};
  float m_fTongChiLv[6] = {};
  float m_fZhuDongLv[6] = {};
  float m_fLiuTongPan = 0;
};

// One class of a stock diagnosis.
struct tag_THS_ZDCLASS_ITEM_STRUCT {
  uint32_t m_dwReserved[2] = {};  // not filled from the reply
  float m_fZdval = 0;
  float m_fDefeatval = 0;
  CXStringT m_fZdDescribe;
};

// The diagnosis of one stock.
struct tag_THS_ZG_STOCKINFO_STRUCT {
  int32_t StockID = 0;
  float m_fZhpfval = 0;    // overall score
  float m_fDefeatval = 0;  // share of stocks beaten
  CXStringT m_ZhzdDescribe;
  int32_t m_TradePolicy = 0;
  CXStringT m_Dqqs;  // short-term trend
  CXStringT m_Zqqs;  // medium-term trend
  CXStringT m_Cqqs;  // long-term trend
  std::array<tag_THS_ZDCLASS_ITEM_STRUCT, 5> m_ZDClassArray;
};

struct tag_THS_YBZX_REPORT_STRUCT {
  int32_t ReportID = 0;
  int32_t StockID = 0;
  int64_t ReportDate = 0;  // seconds since 1970-01-01 UTC
  CXStringT ReportTitle;
  CXStringT ReportContent;  // empty until the text is fetched
};

struct tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT {
  int64_t ReportDate = 0;  // seconds since 1970-01-01 UTC
  CXStringT Describe;
  int32_t pos = 0;
};

// The institution-attention summary of one stock.
struct tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT {
  int32_t StockID = 0;
  std::array<std::vector<tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT>, 7> InduceInfoArray;
};

// One period of an earnings forecast.
struct tag_YJDQ_ITEM_STRUCT {
  CXStringT Jzrq;  // period end, as text
  float fMgsy = 0;
  float fMgsykc = 0;
  float f_YYSR_Yysr = 0;
  float f_YYSR_Tbzz = 0;
  float f_YYSR_Jdhbzz = 0;
  float f_JLR_Jlr = 0;
  float f_JLR_Tbzz = 0;
  float f_JLR_Jdhbzz = 0;
  float fMgjzc = 0;
  float fJzcsyl = 0;
  float fReserved = 0;  // left 0
  float fMgxjll = 0;
  float fXsmll = 0;
  CXStringT Lrfp;
  float fGxl = 0;
  CXStringT Ggrq;  // announcement date, as text
};

// The earnings forecasts of one stock.
struct tag_YJDQ_STRUCT {
  int32_t StockID = 0;
  int32_t No = 0;
  const tag_STOCK_MARKET_STRUCT* pMarket = nullptr;  // set by the client
  std::vector<tag_YJDQ_ITEM_STRUCT> ItemVector;
};

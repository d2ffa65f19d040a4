// One stock's latest quote of the day, with the fields the real-time store derives, and
// the positions of the composite ranking panel.
//
// Units: prices in yuan, volumes in hands of 100 shares, amounts in yuan; fields marked %
// hold percent values (2.5 means 2.5 %).
#pragma once

#include <cstdint>
#include <vector>

#include "common/AdvDateTime.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

struct tag_DUV_FINANCE_STRUCT;
struct tag_STOCK_MARKET_STRUCT;
struct tag_REALTIME_BKJC_STRUCT;

struct DATAVAULT_EXPORT tag_REALTIME_STRUCT {
  const tag_DUV_FINANCE_STRUCT* m_pFinance = nullptr;  // set by the store
  const tag_STOCK_MARKET_STRUCT* m_pMarket = nullptr;  // looked up by the store when left null
  // 0 Shanghai A shares, 1 Shenzhen A shares (main, small and medium, growth boards),
  // 2 every other security; set by the store.
  int32_t m_nRankGroup = 2;
  bool m_bRankable = false;  // takes part in the amount ranking (groups 0 and 1)
  // The board indexes that list this stock; carried from the stored quote to each newer one.
  std::vector<tag_REALTIME_BKJC_STRUCT*> m_BKVector;
  int32_t m_StockID = 0;
  uint32_t m_dwReserved = 0;
  CAdvDateTime m_Time;
  float m_fLastClose = 0;
  float m_fOpen = 0;
  float m_fHigh = 0;
  float m_fLow = 0;
  float m_fNewPrice = 0;
  float m_fVolume = 0;  // total of the day, hands
  float m_fReserved = 0;
  float m_fAmount = 0;  // total of the day, yuan
  int32_t m_nReserved = 0;
  float m_fBuyPrice[10] = {};  // best first
  float m_fBuyVolume[10] = {};
  float m_fSellPrice[10] = {};
  float m_fSellVolume[10] = {};
  float m_fZhangDie = 0;      // last price minus previous close
  float m_fZhangDieFu = 0;    // change %
  float m_fXianShou = 0;      // volume since the previous quote
  float m_f5MinRefPrice = 0;  // reference of the running 5-minute window (not saved)
  float m_fZhangSu = 0;       // rise speed % against that reference
  float m_fZhenFu = 0;        // amplitude %
  float m_fLiangBi = 0;       // volume ratio
  float m_fJunJia = 0;        // average price of the day
  float m_fWeiBi = 0;         // bid-ask ratio % over five levels
  float m_fWeiCha = 0;        // bid-ask difference over five levels, hands
  float m_fHuanShouLv = 0;    // turnover %
  float m_fWaiPan = 0;        // volume traded at the ask (order-book worker)
  float m_fNeiPan = 0;        // volume traded at the bid (order-book worker)
  float m_fLiuTongPan = 0;    // circulating capital, hands
  // 0 at or above the previous best ask, 1 at or below the previous best bid, 2 between
  // them or unknown.
  int32_t m_nTradeSide = 2;
  int32_t m_nReportQuarter = -1;  // quarter of the finance report in use, 4 = annual
  float m_fShiYingLv = 0;         // price-earnings ratio, annualised
  float m_fShiJingLv = 0;         // price-to-book ratio

  // 280 bytes: m_StockID, m_dwReserved, m_Time, the eight prices and volumes from
  // m_fLastClose to m_fAmount, m_nReserved, the four book arrays (ten floats each, no
  // count), the thirteen derived floats from m_fZhangDie to m_fLiuTongPan (without the
  // 5-minute reference), m_nTradeSide, m_nReportQuarter, m_fShiYingLv, m_fShiJingLv.
  // Links, ranking group, board vector and the 5-minute reference are not saved.
  void Serialize(CByteArchive& ar);
};

// The positions of the composite ranking panel. 4, 5, 10 and 11 are the server's speed
// rankings, held by the speed-ranking store.
enum ZHPMPOSTYPE : int32_t {
  ZHPM_SH_ZHANGFU = 0,   // Shanghai A, change, largest first
  ZHPM_SH_DIEFU = 1,     // Shanghai A, change, smallest first
  ZHPM_SH_ZHENFU = 2,    // Shanghai A, amplitude, largest first
  ZHPM_SH_HUANSHOU = 3,  // Shanghai A, turnover, largest first
  ZHPM_SH_ZHANGSU = 4,
  ZHPM_SH_DIESU = 5,
  ZHPM_SZ_ZHANGFU = 6,  // the same four for Shenzhen A
  ZHPM_SZ_DIEFU = 7,
  ZHPM_SZ_ZHENFU = 8,
  ZHPM_SZ_HUANSHOU = 9,
  ZHPM_SZ_ZHANGSU = 10,
  ZHPM_SZ_DIESU = 11,
  ZHPM_AMOUNT = 12,  // amount, both A markets, largest first
};

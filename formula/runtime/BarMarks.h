// Marks in the bars that the chart painters read.
//
// The trade mark the trading built-ins write into the bars they run over. The bar record
// has no named field for it, so it lives in one of the in-memory fields that the K-line
// store only carries, m_bReserved (0 none, 1 valid buy, 2 invalid buy, 3 valid sell,
// 4 invalid sell; the trade-model cache writes 1, 3 and 5). It takes its default when a
// bar is read from a file. Chart painters and the screening engine read it here too.
#pragma once

#include <cstdint>

#include "store/kline/KLineRecord.h"

inline int GetBarTradeMark(const tag_KLINE_STRUCT::KLBaseType& bar) { return bar.m_bReserved; }
inline void SetBarTradeMark(tag_KLINE_STRUCT::KLBaseType& bar, int mark) {
  bar.m_bReserved = static_cast<uint8_t>(mark);
}

// The colour-K mark of the colour-K formula (0 none, 1 the formula's value is 1 at the bar,
// 2 any other value or none). It lives in m_nReserved, another in-memory field, whose
// default -1 reads as none.
inline int GetBarColorKMark(const tag_KLINE_STRUCT::KLBaseType& bar) {
  return bar.m_nReserved == 1 || bar.m_nReserved == 2 ? bar.m_nReserved : 0;
}
inline void SetBarColorKMark(tag_KLINE_STRUCT::KLBaseType& bar, int mark) { bar.m_nReserved = mark; }

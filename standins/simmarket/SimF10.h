// The company information (F10 texts) of the simulated market's listed stocks: sixteen
// sections in the order of the company-information window's buttons, made from the stock's
// market data (price, finance, industry, concepts, ex-rights events, former name) and, for
// the sections the market has no data for, from fixed templates filled with the stock's
// name, code and industry. The same seed gives the same texts, so a test can state them.
// Both stand-ins that serve company information (the quote server's F10 records and the
// web pages) take their texts from here.
//
// Threading: any thread; no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "simmarket_export.h"

namespace simmarket {

class CSimMarket;

inline constexpr int kF10SectionCount = 16;

// The section captions, in order: "最新提示", "公司概况", "财务分析", ... "关联个股".
SIMMARKET_EXPORT const std::array<const char16_t*, kF10SectionCount>& F10SectionCaptions();

// The sixteen texts of a listed stock (lines parted by CR LF), as of the session's first
// day; all empty for an index or a stock the market does not have.
SIMMARKET_EXPORT std::array<std::u16string, kF10SectionCount> F10Texts(const CSimMarket& market, int stock);

// The version the texts carry: the session's first day as yyyymmdd.
SIMMARKET_EXPORT uint32_t F10Stamp(const CSimMarket& market);

// The company's full name from its short name ("浦发银行" → "浦发银行股份有限公司"; an "ST"
// mark is not part of it).
SIMMARKET_EXPORT std::u16string CompanyName(const CSimMarket& market, int stock);

}  // namespace simmarket

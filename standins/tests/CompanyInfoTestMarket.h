// The market the company-information stand-ins' tests share: the process's, small when
// this binary has it first.
#pragma once

#include "standins/simmarket/SimMarket.h"

namespace company_info_test {

inline simmarket::CSimMarket& Market() {
  simmarket::SimOptions options;
  options.stockCount = 80;
  options.sessionDate = 20260302;
  options.historyDays = 1300;
  simmarket::CSimMarket::Configure(options);  // false when another test had the market first
  return simmarket::CSimMarket::Get();
}

}  // namespace company_info_test

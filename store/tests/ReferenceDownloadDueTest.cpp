// When reference data is due for download: the stock list, ex-rights and finance once a
// day, former names once a calendar month, each by its date in the system setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "store/finance/FinanceMemoryDb.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/setting/SystemSetting.h"

namespace {

using Setting = CStockSystemSettingMemoryDb;

struct DueRule {
  const char* name;
  std::function<void(CAdvDateTime)> setDate;
  std::function<bool()> isDue;
};

class ReferenceDownloadDue : public testing::Test {
 protected:
  void TearDown() override { Setting::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT()); }

  // Local parts of now.
  static void Today(int& year, int& month, int& day) {
    int hour, minute, second;
    CAdvDateTime::Now().GetParts(year, month, day, hour, minute, second);
  }
};

TEST_F(ReferenceDownloadDue, DailyRulesWantTodaysDate) {
  const DueRule rules[] = {
      {"market", &Setting::SetLastDownloadMarketDate, &CMarketMemoryDb::IsNeedReDownload},
      {"ex-rights", &Setting::SetLastDownloadQxDate, &CPowerMemoryDb::IsNeedReDownload},
      {"finance", &Setting::SetLastDownloadFinanceDate, &CTDX_FinanceMemoryDb::IsNeedReDownload},
      {"older finance", &Setting::SetLastDownloadFinanceDate, &CFinanceMemoryDb::IsNeedReDownload},
  };
  int year, month, day;
  Today(year, month, day);
  // The same day of another month (the 28th exists in every month).
  const int sameDay = std::min(day, 28);
  const CAdvDateTime otherMonth(month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1, sameDay);
  for (const DueRule& rule : rules) {
    EXPECT_TRUE(rule.isDue()) << rule.name << ": never downloaded";
    rule.setDate(CAdvDateTime(year, month, day, 0, 0, 0));
    EXPECT_FALSE(rule.isDue()) << rule.name << ": early today";
    rule.setDate(CAdvDateTime::Now());
    EXPECT_FALSE(rule.isDue()) << rule.name << ": now";
    rule.setDate(CAdvDateTime(year, month, day - 1, 23, 59, 59));
    EXPECT_TRUE(rule.isDue()) << rule.name << ": yesterday";
    rule.setDate(CAdvDateTime(year - 1, month, day, 12, 0, 0));
    EXPECT_TRUE(rule.isDue()) << rule.name << ": a year ago";
    if (sameDay == day) {
      rule.setDate(otherMonth);
      EXPECT_TRUE(rule.isDue()) << rule.name << ": the same day of another month";
    }
  }
}

TEST_F(ReferenceDownloadDue, FormerNamesOncePerCalendarMonth) {
  int year, month, day;
  Today(year, month, day);
  EXPECT_TRUE(CStockNameHistoryMemoryDb::IsNeedReDownload());
  Setting::SetLastDownloadStockNameHistoryDate(CAdvDateTime(year, month, 1));
  EXPECT_FALSE(CStockNameHistoryMemoryDb::IsNeedReDownload()) << "earlier this month";
  // The last moment of the previous month: due, even a day later.
  Setting::SetLastDownloadStockNameHistoryDate(CAdvDateTime(CAdvDateTime(year, month, 1).GetTime() - 1));
  EXPECT_TRUE(CStockNameHistoryMemoryDb::IsNeedReDownload());
  Setting::SetLastDownloadStockNameHistoryDate(CAdvDateTime(year - 1, month, 1));
  EXPECT_TRUE(CStockNameHistoryMemoryDb::IsNeedReDownload()) << "same month, another year";
}

}  // namespace

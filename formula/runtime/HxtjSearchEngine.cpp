#include "formula/runtime/HxtjSearchEngine.h"

#include <algorithm>
#include <ctime>

#include "store/stat/HXTJMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

constexpr int kMinYear = 1971;

// Local midnight of a day; day 0 is the last day of the month before, as mktime takes it.
CAdvDateTime MidnightOf(int year, int month, int day) {
  return CAdvDateTime(std::max(year, kMinYear), month, day, 0, 0, 0);
}

// Midnight of the last day of (year, month).
CAdvDateTime MonthEnd(int year, int month) {
  const CAdvDateTime first = MidnightOf(year, month, 1);
  const CAdvDateTime next = month == 12 ? MidnightOf(year + 1, 1, 1) : MidnightOf(year, month + 1, 1);
  // Days of the month from the two midnights, so that a day of 23 or 25 hours still counts one.
  const int64_t days = (next.GetTime() - first.GetTime() + 43200) / 86400;
  return MidnightOf(year, month, static_cast<int>(days));
}

// t moved up to the next multiple of n minutes of the minute count since the epoch; the
// seconds stay.
CAdvDateTime MinuteSlotEnd(CAdvDateTime t, int n) {
  const int64_t minutes = t.GetTime() / 60;
  const int64_t m = ((minutes % n) + n) % n;
  return m > 0 ? CAdvDateTime(t.GetTime() + (n - m) * 60) : t;
}

}  // namespace

CAdvDateTime BuildEndTime(int period, CAdvDateTime t) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  switch (period) {
    case 1:
    case 2:
      if (!t.GetParts(year, month, day, hour, minute, second)) return t;
      return CAdvDateTime(t.GetTime() - second);
    case 3: return MinuteSlotEnd(t, 5);
    case 4: return MinuteSlotEnd(t, 15);
    case 5: return MinuteSlotEnd(t, 30);
    case 6:
      if (!t.GetParts(year, month, day, hour, minute, second)) return t;
      return CAdvDateTime(std::max(year, kMinYear), month, day, hour, 0, 0);
    case 7: return t.GetDate();
    case 8: {
      if (!t.GetParts(year, month, day, hour, minute, second)) return t.GetDate();
      std::tm tm{};
      const time_t seconds = static_cast<time_t>(t.GetTime());
      localtime_r(&seconds, &tm);
      const int weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;  // Monday 1 ... Sunday 7
      return MidnightOf(year, month, day + (7 - weekday));
    }
    case 9:
    case 10:
    case 11:
    case 12: {
      if (!t.GetParts(year, month, day, hour, minute, second)) return t.GetDate();
      if (period == 10) month = 3 * ((month + 2) / 3);
      if (period == 11) month = month <= 6 ? 6 : 12;
      if (period == 12) month = 12;
      return MonthEnd(std::max(year, kMinYear), month);
    }
    default: return t;
  }
}

void CHxtjSearchEngine::Initialize(const CXStringT& name) {
  m_name = name;
  for (char16_t& c : m_name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  m_definition = CHXTJMemoryDb::GetRecord(m_name);
  m_scan = 0;
  m_lastValid = -1;
}

std::pair<bool, double> CHxtjSearchEngine::GetValue(int chartPeriod, CAdvDateTime barTime) {
  if (m_definition == nullptr) return {false, 0.0};
  const int period = std::max(chartPeriod, m_definition->_KLineType);
  if (period < 0 || period >= kHxtjPeriodCount) return {false, 0.0};
  const HxtjSeries& series = m_definition->_Results[static_cast<size_t>(period)];
  const CAdvDateTime key = BuildEndTime(period, barTime);
  while (m_scan < series.size()) {
    const tag_HXTJ_VALUE_STRUCT& record = series[m_scan];
    if (record._Time > key) return {false, 0.0};
    if (record._Time < key) {
      ++m_scan;
      continue;
    }
    if (record._IsValid) {
      m_lastValid = static_cast<long>(m_scan);
      return {true, record._Value};
    }
    // A record of the key's time without a valid value: the statistic's no-data rule.
    if (m_definition->_NoDataRule == 2) return {true, m_definition->_InitialValue};
    if (m_definition->_NoDataRule == 0 && m_lastValid >= 0) {
      const double value = series[static_cast<size_t>(m_lastValid)]._Value;
      m_lastValid = static_cast<long>(m_scan);
      return {true, value};
    }
    return {false, 0.0};
  }
  return {false, 0.0};
}

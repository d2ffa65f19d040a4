#include "formula/runtime/HxtjSearchEngine.h"

#include <algorithm>

#include "formula/runtime/FormulaSnapshot.h"
#include "formula/runtime/PeriodKeys.h"
#include "store/stat/HXTJMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

constexpr int kMinYear = 1971;
constexpr int64_t kDay = 86400;

// Local midnight of a day; day 0 is the last day of the month before, as mktime takes it.
CAdvDateTime MidnightOf(int year, int month, int day) {
  return CAdvDateTime(std::max(year, kMinYear), month, day, 0, 0, 0);
}

// The same for a day near `t` (whose parts are year, month, mday), found from t's own
// midnight through the cached zone offsets: noon of the day, taken back to its midnight,
// so that a change of offset between the two days cannot move it to another day. The
// statistics keys ask for one of these per bar; mktime would take a process-wide lock.
CAdvDateTime MidnightNear(CAdvDateTime t, int year, int month, int mday, int targetYear, int targetMonth,
                          int targetDay) {
  if (year < kMinYear || targetYear < kMinYear) return MidnightOf(targetYear, targetMonth, targetDay);
  const int64_t shift = DaysFromCivil(targetYear, targetMonth, targetDay) - DaysFromCivil(year, month, mday);
  const CAdvDateTime noon(t.GetDate().GetTime() + shift * kDay + kDay / 2);
  return noon.GetDate();
}

// The zone's offset east of UTC at t, from its cached calendar parts.
bool OffsetAt(CAdvDateTime t, long& offset) {
  int year, month, day, hour, minute, second;
  if (!t.GetParts(year, month, day, hour, minute, second)) return false;
  const int64_t local = DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + second;
  offset = static_cast<long>(local - t.GetTime());
  return true;
}

bool SameOffset(int64_t t, long offset) {
  long other = 0;
  return OffsetAt(CAdvDateTime(t), other) && other == offset;
}

int DaysOfMonth(int year, int month) {
  const int64_t first = DaysFromCivil(year, month, 1);
  const int64_t next = month == 12 ? DaysFromCivil(int64_t{year} + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
  return static_cast<int>(next - first);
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
    case 6: {
      if (!t.GetParts(year, month, day, hour, minute, second)) return t;
      // The start of the hour, when the zone's offset is the same for three hours around
      // (else the hour may be missing or doubled, and mktime decides).
      if (year >= kMinYear) {
        long offset = 0;
        if (OffsetAt(t, offset) && SameOffset(t.GetTime() - 3 * 3600, offset) &&
            SameOffset(t.GetTime() + 3 * 3600, offset)) {
          return CAdvDateTime(t.GetTime() - minute * 60 - second);
        }
      }
      return CAdvDateTime(std::max(year, kMinYear), month, day, hour, 0, 0);
    }
    case 7: return t.GetDate();
    case 8: {
      if (!t.GetParts(year, month, day, hour, minute, second)) return t.GetDate();
      const int weekday = WeekdayOfCivil(year, month, day);
      const int fromMonday = weekday == 0 ? 7 : weekday;  // Monday 1 ... Sunday 7
      return MidnightNear(t, year, month, day, year, month, day + (7 - fromMonday));
    }
    case 9:
    case 10:
    case 11:
    case 12: {
      if (!t.GetParts(year, month, day, hour, minute, second)) return t.GetDate();
      const int mday = day;
      const int originalMonth = month;
      if (period == 10) month = 3 * ((month + 2) / 3);
      if (period == 11) month = month <= 6 ? 6 : 12;
      if (period == 12) month = 12;
      const int endYear = std::max(year, kMinYear);
      return MidnightNear(t, year, originalMonth, mday, endYear, month, DaysOfMonth(endYear, month));
    }
    default: return t;
  }
}

void CHxtjSearchEngine::Initialize(const CXStringT& name, const CFormulaSnapshot* snapshot) {
  m_name = name;
  for (char16_t& c : m_name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  m_definition = snapshot != nullptr ? snapshot->FindStatistic(m_name) : CHXTJMemoryDb::GetRecord(m_name);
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

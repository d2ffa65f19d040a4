#include "store/timeaxis/KFruZidido.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "store/timeaxis/LocalDay.h"

std::atomic<bool> CKFruZidido::IsUseJhjj{true};
CKFruZidido KFruZidido;

namespace {

// The grid for one value of the call-auction flag.
struct Grid {
  int openMinute;       // 15 or 30 past 9
  int32_t count;        // positions
  int64_t breakFrom;    // minutes since the open from which the midday break is taken off
  int32_t lastMorning;  // the last position before the break
};

constexpr Grid kWithAuction{15, 287, 225, 135};
constexpr Grid kWithoutAuction{30, 272, 210, 120};
constexpr int64_t kBreakMinutes = 90;

const Grid& GridOf(bool useJhjj) { return useJhjj ? kWithAuction : kWithoutAuction; }

CAdvDateTime OpenOf(CAdvDateTime time, const Grid& grid) {
  int64_t start, end;
  if (timeaxis_detail::OrdinaryDayOf(time, start, end)) return CAdvDateTime(start + (9 * 60 + grid.openMinute) * 60);
  int year, month, day, hour, minute, second;
  time.GetParts(year, month, day, hour, minute, second);  // parts that fail stay 0
  if (day < 1 || day > 31) day = 0;
  if (month < 1 || month > 12) month = 1;
  year = std::max(year, 1971);
  return CAdvDateTime(year, month, day, 9, grid.openMinute, 0);
}

int64_t MinutesSinceOpen(CAdvDateTime time, const Grid& grid) {
  int64_t seconds = 0;
  // A time read from a file may lie anywhere in the 64-bit range.
  if (__builtin_sub_overflow(time.GetTime(), OpenOf(time, grid).GetTime(), &seconds)) {
    seconds = time.GetTime() < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return seconds / 60;
}

int32_t PositionOf(CAdvDateTime time, const Grid& grid) {
  int64_t minutes = MinutesSinceOpen(time, grid);
  if (minutes >= grid.breakFrom) minutes -= kBreakMinutes;
  minutes = std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(minutes);
}

CAdvDateTime TimeOfPosition(int32_t pos, CAdvDateTime day, const Grid& grid) {
  int64_t minutes = pos;
  if (minutes > grid.lastMorning) minutes += kBreakMinutes;
  return CAdvDateTime(OpenOf(day, grid).GetTime() + minutes * 60);
}

// 9:30 of the time's local day; from the day cache, so that a write of the intraday grid
// takes no process-wide lock of the C library on an ordinary day.
CAdvDateTime NineThirtyOf(CAdvDateTime time) {
  int64_t start, end;
  if (timeaxis_detail::OrdinaryDayOf(time, start, end)) return CAdvDateTime(start + (9 * 60 + 30) * 60);
  int year, month, day, hour, minute, second;
  time.GetParts(year, month, day, hour, minute, second);
  return CAdvDateTime(year, month, day, 9, 30, 0);
}

bool BeforeNineTwentyFive(CAdvDateTime time, bool useJhjj) {
  return PositionOf(time, GridOf(useJhjj)) < (useJhjj ? 10 : -5);
}

}  // namespace

void CKFruZidido::SetIsUseJhjj(bool use) { IsUseJhjj = use; }

bool CKFruZidido::GetIsUseJhjj() { return IsUseJhjj; }

int32_t CKFruZidido::GetFenshiPeriodCount() { return GridOf(IsUseJhjj).count; }

CAdvDateTime CKFruZidido::GetOpenMarketTime(CAdvDateTime time) { return OpenOf(time, GridOf(IsUseJhjj)); }

int64_t CKFruZidido::SpendMins(CAdvDateTime time) { return MinutesSinceOpen(time, GridOf(IsUseJhjj)); }

int32_t CKFruZidido::TimeToPos(CAdvDateTime time) { return PositionOf(time, GridOf(IsUseJhjj)); }

CAdvDateTime CKFruZidido::PosToTime(int32_t pos, CAdvDateTime day) {
  return TimeOfPosition(pos, day, GridOf(IsUseJhjj));
}

bool CKFruZidido::IsJhjjBefore25(CAdvDateTime time) { return BeforeNineTwentyFive(time, IsUseJhjj); }

void CKFruZidido::UpdateRealTime(tag_KLINE_STRUCT& series, tag_KLINE_STRUCT::KLBaseType& bar,
                                 tag_KLINE_STRUCT::ExtKLType& extension) {
  // One reading of the flag for the whole write, so that a switch on another thread
  // cannot mix the two grids inside one series update.
  const bool useJhjj = IsUseJhjj;
  const Grid& grid = GridOf(useJhjj);
  const int32_t count = grid.count;

  const int32_t d = PositionOf(bar.m_Time, grid);
  if (!(bar.m_fClose > 0)) bar.m_fClose = bar.m_fLastClose;
  if (!(bar.m_fClose > 0)) return;
  if (d < 0 || d >= count) return;

  auto& bars = series.m_BaseVector;
  auto& extensions = series.m_ExtVector;
  bars.resize(static_cast<size_t>(d) + 1);
  extensions.resize(static_cast<size_t>(d) + 1);

  if (std::fabs(bar.m_fLow) < 1e-6f) bar.m_fLow = bar.m_fClose;
  if (std::fabs(bar.m_fHigh) < 1e-6f) bar.m_fHigh = bar.m_fClose;

  bars[d] = bar;
  bars[d].m_bEmpty = 0;
  extensions[d] = extension;

  // Skipped minutes take the bar's prices at their own times and no volume. They keep
  // the bar's empty flag, so a later write of the same minute fills them again.
  for (int32_t h = d - 1; h >= 0 && bars[h].m_bEmpty != 0; --h) {
    tag_KLINE_STRUCT::KLBaseType& filled = bars[h];
    filled = bar;
    filled.m_Time = TimeOfPosition(h, bar.m_Time, grid);
    extensions[h] = extension;
    if (BeforeNineTwentyFive(filled.m_Time, useJhjj)) {
      filled.m_fLow = filled.m_fClose;
      filled.m_fHigh = filled.m_fClose;
    }
    filled.m_fVolume = 0;
    filled.m_fAmount = 0;
    series.m_bNeedRecalc = 1;
  }

  // The call auction's last price stands until continuous trading starts at 9:30.
  const int32_t q = PositionOf(NineThirtyOf(CAdvDateTime::Now()), grid);
  const auto size = static_cast<int64_t>(bars.size());
  for (int64_t i = static_cast<int64_t>(q) - 1; i >= 0 && i < size; --i) {
    if (bars[i].m_bEmpty != 0) continue;
    const float close = bars[i].m_fClose;
    for (int64_t k = i + 1; k <= q && k < size; ++k) {
      bars[k].m_fClose = close;
      bars[k].m_bEmpty = 0;
    }
    break;
  }
}

/*
 * Moves day-bar prices from before each capital event to the level after it, walking the events
 * from the back, so the caller must pass them in ascending date order.
 */
#include "store/kladjust/KLAdjust.h"

namespace kladjust {

namespace {

float Adjusted(float x, const tag_POWER_RECORD_STRUCT& event) {
  // With Dividend 0.5, BonusRatio 1 and no rights, 10 becomes 9.5 / 2 = 4.75.
  const float numerator = (x - event.Dividend) + event.RightsPrice * event.RightsRatio;
  const float denominator = (event.BonusRatio + 1.0f) + event.RightsRatio;
  return numerator / denominator;
}

}  // namespace

void AdjustForPower(tag_KLINE_STRUCT::BaseVector& bars, const std::vector<tag_POWER_RECORD_STRUCT>& events) {
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (event->Kind != 1) continue;
    for (tag_KLINE_STRUCT::KLBaseType& bar : bars) {
      if (!(bar.m_Time < event->Date)) continue;
      for (float* price : {&bar.m_fLastClose, &bar.m_fOpen, &bar.m_fClose, &bar.m_fHigh, &bar.m_fLow}) {
        *price = Adjusted(*price, *event);
      }
    }
  }
}

}  // namespace kladjust

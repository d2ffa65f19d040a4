// The reader behind HXTJDATA: finds a cross-sectional statistic's value for each bar of the
// chart being computed. One engine per statistic name of a formula lives in the formula
// result; a run asks it bar after bar in ascending time, so it merges forward through the
// statistic's series.
#pragma once

#include <memory>
#include <utility>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "reckoner_export.h"
#include "store/stat/HxtjRecord.h"

// The time that names the period of `period` holding t: the time a statistic's value for
// that period carries. 0 (tick) and unknown periods give t unchanged.
RECKONER_EXPORT CAdvDateTime BuildEndTime(int period, CAdvDateTime t);

class CFormulaSnapshot;

class RECKONER_EXPORT CHxtjSearchEngine {
 public:
  // Takes the name upper-cased, looks the definition up in the statistics library (in the
  // run's snapshot, when it has one) and starts the scan afresh.
  void Initialize(const CXStringT& name, const CFormulaSnapshot* snapshot = nullptr);
  // (valid, value) of the statistic for the bar: the record of the bar's period key in the
  // series of the longer of the chart's and the statistic's period.
  std::pair<bool, double> GetValue(int chartPeriod, CAdvDateTime barTime);

  const CXStringT& GetName() const { return m_name; }

 private:
  CXStringT m_name;
  std::shared_ptr<tag_ZBHXTJ_LIBRARY_STRUCT> m_definition;
  size_t m_scan = 0;
  long m_lastValid = -1;
};

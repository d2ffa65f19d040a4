#include "formula/runtime/ReferenceVarContainer.h"

#include <algorithm>

void CReferenceVarContainer::Resize(int referenceCalls, int drawLineCalls, int bars) {
  const auto sites = static_cast<size_t>(std::max(referenceCalls, 0));
  while (m_sites.size() < sites && !m_spare.empty()) {
    m_sites.push_back(std::move(m_spare.back()));
    m_spare.pop_back();
  }
  m_sites.resize(sites);
  m_drawLines.resize(static_cast<size_t>(std::max(drawLineCalls, 0)));
  const auto n = static_cast<size_t>(std::max(bars, 0));
  for (REFERENCE_RECORDS& records : m_sites) {
    if (records.size() < n) records.resize(n);
  }
}

void CReferenceVarContainer::ResetRecords() {
  for (REFERENCE_RECORDS& records : m_sites) std::fill(records.begin(), records.end(), tag_REFERENCE_VAR_STRUCT{});
  std::fill(m_drawLines.begin(), m_drawLines.end(), tag_DRAWLINE_STATE_STRUCT{});
}

void CReferenceVarContainer::Clear() {
  for (REFERENCE_RECORDS& records : m_sites) {
    records.clear();
    m_spare.push_back(std::move(records));
  }
  m_sites.clear();
  m_drawLines.clear();
}

void ResizeReferenceRecords(CReferenceVarContainer& container, size_t n) {
  if (container.SiteCount() == 0 || container.Records(0).size() >= n) return;
  for (size_t site = 0; site < container.SiteCount(); ++site) {
    if (container.Records(site).size() < n) container.Records(site).resize(n);
  }
}

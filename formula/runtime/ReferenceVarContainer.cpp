#include "formula/runtime/ReferenceVarContainer.h"

#include <algorithm>
#include <utility>

namespace {

// Emptied record vectors with their memory, of containers that ended on this thread. The
// pool is bounded, so a thread keeps at most a few screening runs' worth. A container that
// ends after the thread's pool has gone (static objects at exit) frees its memory.
constexpr size_t kMaxSpareBytes = size_t{16} << 20;
constexpr size_t kMaxSpareVectors = 256;

struct SparePool {
  std::vector<REFERENCE_RECORDS> vectors;
  size_t bytes = 0;
};
thread_local SparePool* t_pool = nullptr;
thread_local bool t_poolGone = false;

struct SparePoolOwner {
  ~SparePoolOwner() {
    delete t_pool;
    t_pool = nullptr;
    t_poolGone = true;
  }
};
thread_local SparePoolOwner t_poolOwner;

SparePool* Pool() {
  if (t_pool == nullptr && !t_poolGone) {
    (void)&t_poolOwner;  // its destructor frees the pool at the thread's end
    t_pool = new SparePool;
  }
  return t_pool;
}

void GiveBack(REFERENCE_RECORDS&& records) {
  const size_t bytes = records.capacity() * sizeof(tag_REFERENCE_VAR_STRUCT);
  SparePool* pool = Pool();
  if (pool == nullptr || bytes == 0 || pool->vectors.size() >= kMaxSpareVectors ||
      pool->bytes + bytes > kMaxSpareBytes) {
    return;
  }
  records.clear();
  pool->bytes += bytes;
  pool->vectors.push_back(std::move(records));
}

// A spare vector with room for n records, or the roomiest one, or an empty vector.
REFERENCE_RECORDS TakeSpare(size_t n) {
  SparePool* pool = t_pool;
  if (pool == nullptr || pool->vectors.empty()) return {};
  size_t best = 0;
  for (size_t k = 0; k < pool->vectors.size(); ++k) {
    const size_t room = pool->vectors[k].capacity();
    if (room >= n) {
      best = k;
      break;
    }
    if (room > pool->vectors[best].capacity()) best = k;
  }
  REFERENCE_RECORDS records = std::move(pool->vectors[best]);
  pool->vectors[best] = std::move(pool->vectors.back());
  pool->vectors.pop_back();
  pool->bytes -= records.capacity() * sizeof(tag_REFERENCE_VAR_STRUCT);
  return records;
}

}  // namespace

CReferenceVarContainer::~CReferenceVarContainer() {
  for (REFERENCE_RECORDS& records : m_sites) GiveBack(std::move(records));
  for (REFERENCE_RECORDS& records : m_spare) GiveBack(std::move(records));
}

void CReferenceVarContainer::Resize(int referenceCalls, int drawLineCalls, int bars) {
  const auto sites = static_cast<size_t>(std::max(referenceCalls, 0));
  const auto n = static_cast<size_t>(std::max(bars, 0));
  while (m_sites.size() < sites && !m_spare.empty()) {
    m_sites.push_back(std::move(m_spare.back()));
    m_spare.pop_back();
  }
  while (m_sites.size() < sites) m_sites.push_back(TakeSpare(n));
  m_sites.resize(sites);
  m_drawLines.resize(static_cast<size_t>(std::max(drawLineCalls, 0)));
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

// The per-call-site history of the built-ins that look back over earlier bars: one record
// per bar for every reference call site (indexed by the instruction's reference sequence
// number), and one open-line state for every draw-line call site. Kept in each formula
// result; a last-bar run reads the records that the full run left.
#pragma once

#include <cstddef>
#include <vector>

#include "common/SafeAllocator.h"
#include "reckoner_export.h"

// One call site at one bar. CROSS and LONGCROSS keep their two arguments in Argument and
// Result; COST and WINNER use the vector as a price-level table (Argument = chips).
struct tag_REFERENCE_VAR_STRUCT {
  double Argument = 0.0;      // the first argument at this bar
  double Result = 0.0;        // the running result kept for the next bar
  double PeriodCount = 0.0;   // the period argument at this bar, as given
  double SecondResult = 0.0;  // EXPMEMA's own result
  bool ArgumentValid = false;
  bool ResultValid = false;
  bool PeriodCountValid = false;
  bool SecondResultValid = false;
};

// One DRAWLINE or DRAWLINEVAL call site: the open line, if any.
struct tag_DRAWLINE_STATE_STRUCT {
  int StartBar = -1;  // -1: no line open
  double StartPrice = 0.0;
};

using REFERENCE_RECORDS = std::vector<tag_REFERENCE_VAR_STRUCT, SafeAllocator<tag_REFERENCE_VAR_STRUCT>>;

class RECKONER_EXPORT CReferenceVarContainer {
 public:
  CReferenceVarContainer() = default;
  CReferenceVarContainer(const CReferenceVarContainer&) = default;
  CReferenceVarContainer(CReferenceVarContainer&&) noexcept = default;
  CReferenceVarContainer& operator=(const CReferenceVarContainer&) = default;
  CReferenceVarContainer& operator=(CReferenceVarContainer&&) noexcept = default;
  // Hands the records' memory to this thread's spare blocks, for the next result made here.
  ~CReferenceVarContainer();

  // Sets the number of reference and draw-line call sites and gives every site's record
  // vector at least `bars` records. New records are zero and not valid, new draw-line
  // states closed; records and states already there stay.
  void Resize(int referenceCalls, int drawLineCalls, int bars);
  // Every record back to zero and not valid, every line closed; counts kept.
  void ResetRecords();
  // Empties everything. The records' memory is kept for the sites of the next Resize, so a
  // result run again does not allocate (and page in) its records afresh. A new container
  // takes the memory of containers that ended on its thread: screening runs a fresh result
  // per stock, and blocks this size going back to the system and coming in again (trimmed
  // heap, page faults, zero fill) cost more than the run itself.
  void Clear();

  size_t SiteCount() const { return m_sites.size(); }
  REFERENCE_RECORDS& Records(size_t site) { return m_sites[site]; }
  const REFERENCE_RECORDS& Records(size_t site) const { return m_sites[site]; }
  size_t DrawLineCount() const { return m_drawLines.size(); }
  tag_DRAWLINE_STATE_STRUCT& DrawLine(size_t site) { return m_drawLines[site]; }

 private:
  std::vector<REFERENCE_RECORDS, SafeAllocator<REFERENCE_RECORDS>> m_sites;
  std::vector<tag_DRAWLINE_STATE_STRUCT, SafeAllocator<tag_DRAWLINE_STATE_STRUCT>> m_drawLines;
  std::vector<REFERENCE_RECORDS, SafeAllocator<REFERENCE_RECORDS>> m_spare;  // emptied, capacity kept
};

// Grows every site's vector to n records when the first site holds fewer (the whole-series
// built-ins need the records of bars a run has not reached yet).
void ResizeReferenceRecords(CReferenceVarContainer& container, size_t n);

// Report columns and the sort and group orders.
#include "platform/qt/report/ReportColumn.h"

#include <algorithm>

#include "platform/qt/report/ReportControl.h"

// Keeps a report's columns and the orders that refer to them. The collection owns its columns and,
// on adding one, gives it its index and control; from then on width and visibility changes make
// the control lay itself out again. The sort and group orders hold plain pointers to those
// columns, and a column finds its sort state by looking itself up through the control. This
// shorter constructor uses the caption as the internal name too.
CXTPReportColumn::CXTPReportColumn(int itemIndex, const char16_t* caption, int width, BOOL autoSize, int iconId,
                                   BOOL sortable, BOOL visible)
    : CXTPReportColumn(itemIndex, caption, caption, width, autoSize, iconId, sortable, visible) {}

// Null texts become empty and a negative width becomes 0. The column has no control until it is
// added to a collection.
CXTPReportColumn::CXTPReportColumn(int itemIndex, const char16_t* caption, const char16_t* internalName, int width,
                                   BOOL autoSize, int iconId, BOOL sortable, BOOL visible)
    : m_nItemIndex(itemIndex),
      m_strCaption(caption != nullptr ? caption : u""),
      m_strInternalName(internalName != nullptr ? internalName : u""),
      m_nWidth(std::max(width, 0)),
      m_nIconId(iconId),
      m_bAutoSize(autoSize),
      m_bSortable(sortable),
      m_bVisible(visible) {}

void CXTPReportColumn::SetWidth(int width) {
  m_nWidth = std::max(width, 0);
  // Before the column is added there is no layout to adjust, so the width is just stored.
  if (m_pControl != nullptr) m_pControl->AdjustLayout();
}

void CXTPReportColumn::SetVisible(BOOL visible) {
  m_bVisible = visible;
  if (m_pControl != nullptr) m_pControl->AdjustLayout();
}

BOOL CXTPReportColumn::IsSorted() const {
  return m_pControl != nullptr && m_pControl->GetColumns()->GetSortOrder()->IndexOf(this) >= 0;
}

// Answers TRUE also for a column that has no control or is not in the sort order; IsSorted tells
// these cases apart.
BOOL CXTPReportColumn::IsSortedIncreasing() const {
  if (m_pControl == nullptr) return TRUE;
  CXTPReportColumnOrder* order = m_pControl->GetColumns()->GetSortOrder();
  const int index = order->IndexOf(this);
  return index < 0 || order->IsIncreasing(index);
}

CXTPReportColumn* CXTPReportColumnOrder::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].column : nullptr;
}

// An index out of range counts as increasing.
BOOL CXTPReportColumnOrder::IsIncreasing(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].increasing : TRUE;
}

// A column appears at most once. With A and B in the order, adding A as decreasing returns 0 and
// leaves A ahead of B. Null is refused with -1.
int CXTPReportColumnOrder::Add(CXTPReportColumn* column, BOOL increasing) {
  if (column == nullptr) return -1;
  const int existing = IndexOf(column);
  if (existing >= 0) {
    m_entries[static_cast<size_t>(existing)].increasing = increasing;
    return existing;
  }
  m_entries.push_back({column, increasing});
  return GetCount() - 1;
}

int CXTPReportColumnOrder::IndexOf(const CXTPReportColumn* column) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_entries[static_cast<size_t>(i)].column == column) return i;
  }
  return -1;
}

// Later entries move down by one, so indexes kept from before no longer match.
void CXTPReportColumnOrder::RemoveAt(int index) {
  if (index >= 0 && index < GetCount()) m_entries.erase(m_entries.begin() + index);
}

// The column must be allocated with new and not be owned elsewhere, since a unique_ptr will delete
// it.
CXTPReportColumn* CXTPReportColumns::Add(CXTPReportColumn* column) {
  if (column == nullptr) return nullptr;
  // Taken before the append, so it equals the new slot: with two columns present, the third gets
  // index 2.
  column->m_nIndex = GetCount();
  column->m_pControl = m_pControl;
  m_columns.emplace_back(column);
  return column;
}

CXTPReportColumn* CXTPReportColumns::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_columns[static_cast<size_t>(index)].get() : nullptr;
}

CXTPReportColumn* CXTPReportColumns::Find(int itemIndex) const {
  for (const auto& column : m_columns) {
    if (column->GetItemIndex() == itemIndex) return column.get();
  }
  return nullptr;
}

CXTPReportColumn* CXTPReportColumns::Find(const char16_t* internalName) const {
  if (internalName == nullptr) return nullptr;
  for (const auto& column : m_columns) {
    if (column->GetInternalName() == internalName) return column.get();
  }
  return nullptr;
}

int CXTPReportColumns::GetVisibleColumnsCount() const {
  int count = 0;
  for (const auto& column : m_columns) count += column->IsVisible() ? 1 : 0;
  return count;
}

CXTPReportColumn* CXTPReportColumns::GetVisibleAt(int index) const {
  for (const auto& column : m_columns) {
    // The index counts down on visible columns only, as the test stops early for hidden ones. For
    // visible, hidden, visible and index 1, the first lowers it to 0, the second is skipped and
    // the third is returned.
    if (column->IsVisible() && index-- == 0) return column.get();
  }
  return nullptr;
}

// The orders are emptied first because their pointers would dangle once the columns are deleted.
// Column pointers held by callers become invalid too.
void CXTPReportColumns::Clear() {
  m_sortOrder.Clear();
  m_groupOrder.Clear();
  m_columns.clear();
}

// Leaves the group order untouched.
void CXTPReportColumns::SetSortColumn(CXTPReportColumn* column, BOOL increasing) {
  m_sortOrder.Clear();
  if (column != nullptr) m_sortOrder.Add(column, increasing);
}

// Report records and their items.
#include "platform/qt/report/ReportRecord.h"

#include <algorithm>
#include <cmath>

#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportControl.h"

namespace {

// Gives report cells their captions and sorting order, and manages who holds items and records.
// Items format a stored value for display but compare by the value itself, or by Kind when the
// kinds differ. A record stamps each item it appends with its owner and position, and refreshes
// items that are behind before GetItem returns one. The collection keeps each record's index equal
// to its slot, and passes the records it drops through Release, so the control can hold them while
// rows still show them.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

// ---------------------------------------------------------------- items

CXStringT CXTPReportRecordItem::GetCaption(CXTPReportColumn*) const { return CXStringT(); }

int CXTPReportRecordItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) const {
  // Items of different kinds order by kind (texts before numbers); a plain item has no
  // value and equals any other plain item.
  if (other == nullptr) return 1;
  return Sign(Kind() - other->Kind());
}

void CXTPReportRecordItem::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS*, XTP_REPORTRECORDITEM_METRICS* metrics) {
  if (metrics == nullptr) return;
  // The default marker lies outside the values RGB produces, so black, which is 0, still counts as
  // a set colour. Unset fields leave the paint manager's defaults in place.
  if (m_clrText != XTP_REPORT_COLOR_DEFAULT) metrics->clrForeground = m_clrText;
  if (m_clrBackground != XTP_REPORT_COLOR_DEFAULT) metrics->clrBackground = m_clrBackground;
  if (m_pFont != nullptr) metrics->pFont = m_pFont;
}

CXStringT CXTPReportRecordItemText::GetCaption(CXTPReportColumn*) const {
  // Both formats would give the string unchanged, so formatting is skipped.
  if (m_strFormatString.empty() || m_strFormatString == u"%s") return m_strText;
  CXStringT caption;
  caption.Format(m_strFormatString.c_str(), m_strText);
  return caption;
}

int CXTPReportRecordItemText::Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const {
  if (other == nullptr || other->Kind() != Kind()) return CXTPReportRecordItem::Compare(column, other);
  return Sign(m_strText.compare(static_cast<const CXTPReportRecordItemText*>(other)->m_strText));
}

CXStringT CXTPReportRecordItemNumber::GetCaption(CXTPReportColumn*) const {
  CXStringT caption;
  // A value of 2.5 with "%.2lf" shows as 2.50. Unlike a text item, an empty format here gives an
  // empty caption.
  caption.Format(m_strFormatString.c_str(), m_dValue);
  return caption;
}

int CXTPReportRecordItemNumber::Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const {
  // The cast below relies on Kind, so a subclass that returns 1 must derive from the number item.
  if (other == nullptr || other->Kind() != Kind()) return CXTPReportRecordItem::Compare(column, other);
  const double a = m_dValue;
  const double b = static_cast<const CXTPReportRecordItemNumber*>(other)->m_dValue;
  // NaN would break the ordering a sort relies on (it compares neither below nor above
  // anything); it goes below every number instead.
  const bool aNan = std::isnan(a);
  const bool bNan = std::isnan(b);
  // NaN against 5 gives -1, 5 against NaN gives 1, and two NaNs give 0.
  if (aNan || bNan) return aNan == bNan ? 0 : (aNan ? -1 : 1);
  // Compared directly, because a difference such as 0.4 would become 0 as an int.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------- records

CXTPReportRecordItem* CXTPReportRecord::AddItem(CXTPReportRecordItem* item) { return Append(item, true); }

CXTPReportRecordItem* CXTPReportRecord::AddBorrowedItem(CXTPReportRecordItem* item) { return Append(item, false); }

// An item can sit in one record only, since it has room for a single owner and position. The
// release flag stored with each pointer lets owned and borrowed items share one list.
CXTPReportRecordItem* CXTPReportRecord::Append(CXTPReportRecordItem* item, bool owned) {
  if (item == nullptr) return nullptr;
  item->m_pRecord = this;
  item->m_nIndex = static_cast<int>(m_items.size());
  m_items.emplace_back(item, ItemRelease{owned});
  return item;
}

void CXTPReportRecord::BringItemsUpToDate() const {
  // Cleared first: UpdateItems may look at its items through GetItem.
  m_bItemsBehind = false;
  // GetItem is const although a look at an item may rewrite it, hence the cast.
  const_cast<CXTPReportRecord*>(this)->UpdateItems();
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(CXTPReportColumn* column) const {
  return column != nullptr ? GetItem(column->GetItemIndex()) : nullptr;
}

void CXTPReportRecord::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS*, XTP_REPORTRECORDITEM_METRICS*) {}

// The records are freed directly here, not through Release, so rows must not use them afterwards.
CXTPReportRecords::~CXTPReportRecords() = default;

// A null record is refused, so empty slots come only from SetSize and SetAt.
CXTPReportRecord* CXTPReportRecords::Add(CXTPReportRecord* record) {
  if (record == nullptr) return nullptr;
  record->m_nIndex = GetCount();
  m_records.emplace_back(record);
  return record;
}

void CXTPReportRecords::SetSize(int count) {
  count = std::max(count, 0);
  // Cut from the back through Release; resize alone would free the records at once, while rows may
  // still show them. After the loop resize can only add empty slots.
  while (GetCount() > count) {
    Release(std::move(m_records.back()));
    m_records.pop_back();
  }
  m_records.resize(static_cast<size_t>(count));
}

void CXTPReportRecords::SetAt(int index, CXTPReportRecord* record) {
  if (index < 0 || index >= GetCount()) {
    delete record;  // ownership was passed; an index outside the collection keeps nothing
    return;
  }
  // Without this check the record would go to Release and also back into the slot, and so have two
  // owners.
  if (m_records[static_cast<size_t>(index)].get() == record) return;  // already there
  Release(std::move(m_records[static_cast<size_t>(index)]));
  m_records[static_cast<size_t>(index)].reset(record);
  if (record != nullptr) record->m_nIndex = index;
}

void CXTPReportRecords::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return;
  Release(std::move(m_records[static_cast<size_t>(index)]));
  m_records.erase(m_records.begin() + index);
  // The records behind the gap have moved down: after removing 2 of five, the old 3 and 4 become 2
  // and 3.
  Renumber(index);
}

void CXTPReportRecords::RemoveAll() {
  for (auto& record : m_records) Release(std::move(record));
  m_records.clear();
}

void CXTPReportRecords::Renumber(int from) {
  for (int i = std::max(from, 0); i < GetCount(); ++i) {
    // Empty slots have nothing to number but still count as positions.
    if (m_records[static_cast<size_t>(i)]) m_records[static_cast<size_t>(i)]->m_nIndex = i;
  }
}

void CXTPReportRecords::Release(std::unique_ptr<CXTPReportRecord> record) {
  if (!record) return;
  record->m_nIndex = -1;
  // Without a control nobody takes the record over, and it is freed when the parameter goes away.
  if (m_pControl != nullptr) m_pControl->KeepRecord(std::move(record));
}

// The report control: record model, rows, layout, drawing and input.
#include "platform/qt/report/ReportControl.h"

#include <algorithm>
#include <functional>

// The static is built on the first call, which C++ makes thread-safe, and the same lock then
// serves each report control in the process. Code here takes it while it rebuilds or resets rows,
// frees a record, or reads records for drawing.
CShareSection& GetQuoteListLock() {
  static CShareSection lock;
  return lock;
}

namespace {

// With group set, the items are compared by group caption instead of by value, so that two
// different values with the same caption fall into one group. Two missing items count as equal.
int CompareItems(CXTPReportColumn* column, CXTPReportRecordItem* a, CXTPReportRecordItem* b, bool group) {
  // A record without an item for the column sorts before every record with one.
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return group ? a->CompareGroupCaption(column, b) : a->Compare(column, b);
}

bool SameRect(const CRect& a, const CRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// ---------------------------------------------------------------- rows

CXTPReportRow::~CXTPReportRow() = default;

// Rows carry no selection flag of their own: the control keeps a list of selected indices. A row
// hidden in a collapsed group has index -1 and so reads as not selected.
BOOL CXTPReportRow::IsSelected() const { return m_pControl != nullptr && m_pControl->IsSelectedIndex(m_nIndex); }

// Selecting a row this way replaces the whole selection, because SetSelectedIndex keeps one index
// at most. A hidden row, with index -1, is ignored.
void CXTPReportRow::SetSelected(BOOL selected) {
  if (m_pControl != nullptr) m_pControl->SetSelectedIndex(m_nIndex, selected != FALSE);
}

BOOL CXTPReportRow::IsFocused() const {
  // The test for a non-negative index matters because -1 stands both for a hidden row and for no
  // focus. Without it, hidden rows would report the focus whenever nothing has it.
  return m_pControl != nullptr && m_nIndex >= 0 && m_nIndex == m_pControl->m_nFocused;
}

CXTPReportRow* CXTPReportRow::GetChildAt(int index) const {
  return index >= 0 && index < GetChildCount() ? m_children[static_cast<size_t>(index)].get() : nullptr;
}

// Goes through the control so that the display list, the indices and the layout follow the new
// state. A row without a control has none of these, so storing the flag is enough.
void CXTPReportRow::SetExpanded(BOOL expanded) {
  if (m_pControl != nullptr) {
    m_pControl->ExpandRow(this, expanded);
  } else {
    m_bExpanded = expanded;
  }
}

int CXTPReportRows::GetCount() const { return m_pControl->RowCount(); }

CXTPReportRow* CXTPReportRows::GetAt(int index) const { return m_pControl->RowAt(index); }

int CXTPReportSelectedRows::GetCount() const { return static_cast<int>(m_pControl->m_selected.size()); }

CXTPReportRow* CXTPReportSelectedRows::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  // The list holds display indices, not rows, so the row is looked up at each call and in virtual
  // mode may be created by it.
  return m_pControl->RowAt(m_pControl->m_selected[static_cast<size_t>(index)]);
}

BOOL CXTPReportSelectedRows::Contains(const CXTPReportRow* row) const {
  return row != nullptr && m_pControl->IsSelectedIndex(row->GetIndex());
}

// Does not accumulate: SetSelectedIndex drops the index selected before, so after adding rows 3
// and then 5 just row 5 is selected.
void CXTPReportSelectedRows::Add(CXTPReportRow* row) {
  if (row != nullptr) m_pControl->SetSelectedIndex(row->GetIndex(), true);
}

void CXTPReportSelectedRows::Remove(CXTPReportRow* row) {
  if (row != nullptr) m_pControl->SetSelectedIndex(row->GetIndex(), false);
}

void CXTPReportSelectedRows::Select(CXTPReportRow* row) { Add(row); }

// Leaves the focus where it is and sends no notification to the parent window.
void CXTPReportSelectedRows::Clear() {
  m_pControl->m_selected.clear();
  m_pControl->RedrawControl();
}

// ---------------------------------------------------------------- control

CXTPReportControl::CXTPReportControl()
    : m_pPaintManager(std::make_unique<CXTPReportPaintManager>()),
      m_pHeader(std::make_unique<CXTPReportHeader>(this, &m_columns)),
      m_columns(this),
      m_records(this) {}

CXTPReportControl::~CXTPReportControl() {
  // Our own handlers still see the records and rows while the window goes.
  if (m_hWnd != 0) DestroyWindow();
  // m_display holds plain pointers to rows owned by m_tree, so it is emptied before the tree. The
  // rows in turn point at records, which are freed later, when the m_records member is destroyed.
  m_virtualRows.clear();
  m_display.clear();
  m_tree.clear();
}

BOOL CXTPReportControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, u"", style, rect, parent, id);
}

// The control takes ownership and deletes the manager it had. Null is refused because the layout
// and drawing code uses m_pPaintManager without testing it. The row and header heights come from
// the manager, hence the new layout.
void CXTPReportControl::SetPaintManager(CXTPReportPaintManager* paintManager) {
  if (paintManager == nullptr) return;
  m_pPaintManager.reset(paintManager);
  AdjustLayout();
}

// Takes ownership as SetPaintManager does. Null is refused since layout, drawing and mouse
// handling use the header without testing it.
void CXTPReportControl::SetReportHeader(CXTPReportHeader* header) {
  if (header == nullptr) return;
  m_pHeader.reset(header);
  AdjustLayout();
}

void CXTPReportControl::SetGridStyle(BOOL vertical, XTPReportGridStyle style) {
  m_pPaintManager->SetGridStyle(vertical, style);
  RedrawControl();
}

void CXTPReportControl::SetGridColor(COLORREF color) {
  m_pPaintManager->m_clrGridLine = color;
  RedrawControl();
}

void CXTPReportControl::EnableSelectionLook(BOOL enable) {
  m_bSelectionLook = enable;
  RedrawControl();
}

CXTPReportColumn* CXTPReportControl::AddColumn(CXTPReportColumn* column) {
  m_columns.Add(column);
  // Until a layout has run, the new column has no entry in m_drawWidths and GetColumnDrawWidth
  // gives 0 for it.
  AdjustLayout();
  return column;
}

// The count goes by column index, so a hidden column among the first ones uses up a place while
// adding no width to the frozen part.
void CXTPReportControl::SetFreezeColumnsCount(int count) {
  m_nFreezeColumns = std::max(count, 0);
  AdjustLayout();
}

int CXTPReportControl::GetColumnDrawWidth(const CXTPReportColumn* column) const {
  // The arrays belong to the last layout. A column beyond them, or one with a negative index, is
  // treated as having no width rather than read out of range.
  if (column == nullptr || column->GetIndex() < 0 || column->GetIndex() >= static_cast<int>(m_drawWidths.size())) {
    return 0;
  }
  return m_drawWidths[static_cast<size_t>(column->GetIndex())];
}

// Gives the column's horizontal extent in client coordinates, right end exclusive, with the scroll
// offset already applied by Layout. A hidden or empty column gives 0 and 0. The part covered by
// frozen columns is not cut off; callers that care compare with m_nFrozenRight.
void CXTPReportControl::GetColumnSpan(const CXTPReportColumn* column, int* left, int* right) const {
  *left = 0;
  *right = 0;
  const int width = GetColumnDrawWidth(column);
  // A null column has width 0, so this test also keeps it from being dereferenced.
  if (width <= 0 || !column->IsVisible()) return;
  *left = m_drawLefts[static_cast<size_t>(column->GetIndex())];
  *right = *left + width;
}

// ---------------------------------------------------------------- records and rows

CXTPReportRecord* CXTPReportControl::AddRecord(CXTPReportRecord* record) { return m_records.Add(record); }

int CXTPReportControl::RowCount() const {
  return IsVirtualMode() ? m_nVirtualCount : static_cast<int>(m_display.size());
}

// The one way from a display index to a row. An index out of range, including the -1 used for no
// focus, gives null, so callers can pass m_nFocused unchecked.
CXTPReportRow* CXTPReportControl::RowAt(int index) const {
  if (index < 0 || index >= RowCount()) return nullptr;
  if (!IsVirtualMode()) return m_display[static_cast<size_t>(index)];
  auto& row = m_virtualRows[static_cast<size_t>(index)];
  if (!row) {
    // Virtual rows are made when first asked for, so a huge count costs one pointer each.
    row = std::make_unique<CXTPReportRow>(const_cast<CXTPReportControl*>(this), m_pVirtualRecord);
    row->m_nIndex = index;
  }
  return row.get();
}

// Takes ownership of a record that leaves the collection while rows may still point at it. Such a
// record is parked in m_released until Populate or ResetContent has dropped the rows.
void CXTPReportControl::KeepRecord(std::unique_ptr<CXTPReportRecord> record) {
  // The virtual rows all show this one record, so losing it empties the row count, and indices
  // kept for selection and focus would mean nothing.
  if (record.get() == m_pVirtualRecord) {
    m_pVirtualRecord = nullptr;
    m_nVirtualCount = 0;
    m_selected.clear();
    m_nFocused = -1;
  }
  if (m_tree.empty() && m_virtualRows.empty()) return;  // no row can point at it: freed now
  m_released.push_back(std::move(record));
}

// Rebuilds the display list from the tree, depth first, and gives each shown row its index. For an
// open group G with records A and B, then a collapsed group H with C, the result is G=0, A=1, B=2,
// H=3 and C=-1. Must run after a change to the tree or to an expanded flag, as painting, hit
// testing and selection work on m_display.
void CXTPReportControl::Flatten() {
  m_display.clear();
  const std::function<void(std::vector<std::unique_ptr<CXTPReportRow>>&, bool)> walk =
      [&](std::vector<std::unique_ptr<CXTPReportRow>>& rows, bool shown) {
        for (auto& row : rows) {
          row->m_nIndex = shown ? static_cast<int>(m_display.size()) : -1;
          if (shown) m_display.push_back(row.get());
          // Hidden subtrees are walked too, so that an index left from an earlier state is
          // overwritten with -1. RestoreMarks relies on this.
          walk(row->m_children, shown && row->m_bExpanded);
        }
      };
  walk(m_tree, true);
}

// The display order: group columns decide first, then the sort columns, and the first difference
// wins. A descending column flips the sign, so records without an item, first in ascending order,
// come last there. Records must be compared by group first because Populate finds groups as runs
// of neighbours.
int CXTPReportControl::CompareRecords(CXTPReportRecord* a, CXTPReportRecord* b) const {
  auto* self = const_cast<CXTPReportControl*>(this);
  CXTPReportColumnOrder* groups = self->m_columns.GetGroupsOrder();
  for (int i = 0; i < groups->GetCount(); ++i) {
    CXTPReportColumn* column = groups->GetAt(i);
    const int result = CompareItems(column, a->GetItem(column), b->GetItem(column), true);
    if (result != 0) return groups->IsIncreasing(i) ? result : -result;
  }
  CXTPReportColumnOrder* sort = self->m_columns.GetSortOrder();
  for (int i = 0; i < sort->GetCount(); ++i) {
    CXTPReportColumn* column = sort->GetAt(i);
    const int result = CompareItems(column, a->GetItem(column), b->GetItem(column), false);
    if (result != 0) return sort->IsIncreasing(i) ? result : -result;
  }
  return 0;
}

// Throws away the rows and builds them anew from the records, the group columns and the sort
// order. Row pointers held from before are invalid afterwards, and since the group rows are new
// objects, an expanded state set on the old ones is not carried over.
void CXTPReportControl::Populate() {
  CShareSectionGuard lock(&GetQuoteListLock());
  // Read before the rows are freed. The record, unlike the row, outlives the rebuild and is used
  // below to find the focus again.
  CXTPReportRow* focusedRow = GetFocusedRow();
  CXTPReportRecord* focusedRecord = focusedRow != nullptr ? focusedRow->GetRecord() : nullptr;
  const bool focusSelected = focusedRow != nullptr && IsSelectedIndex(m_nFocused);
  // A mouse press begun before the rebuild no longer belongs to the row now under the pointer, so
  // the button release sends no click.
  m_bRowsPress = false;

  if (IsVirtualMode()) {
    m_virtualRows.clear();
    m_virtualRows.resize(static_cast<size_t>(m_nVirtualCount));
    // In virtual mode the rows share one record, so it cannot tell which row had the focus; the
    // focus stays with its index.
    focusedRecord = nullptr;
  } else {
    std::vector<CXTPReportRecord*> records;
    records.reserve(static_cast<size_t>(m_records.GetCount()));
    for (int i = 0; i < m_records.GetCount(); ++i) {
      if (CXTPReportRecord* record = m_records.GetAt(i)) records.push_back(record);
    }
    // Stable: records that compare equal keep the order of the records collection.
    std::stable_sort(records.begin(), records.end(),
                     [this](CXTPReportRecord* a, CXTPReportRecord* b) { return CompareRecords(a, b) < 0; });
    // The plain pointers go before the rows they point at.
    m_display.clear();
    m_tree.clear();
    CXTPReportColumnOrder* groups = m_columns.GetGroupsOrder();
    using RowList = std::vector<std::unique_ptr<CXTPReportRow>>;
    // Turns records[begin, end) into rows for one grouping level. The records are sorted by group
    // caption, so equal ones are neighbours and each run becomes one group, filled by a call for
    // the next level. With captions A, A, B at 0 to 2, the runs are [0, 2) and [2, 3).
    const std::function<void(int, size_t, size_t, CXTPReportRow*, RowList&)> build =
        [&](int level, size_t begin, size_t end, CXTPReportRow* parent, RowList& into) {
          const int depth = parent != nullptr ? parent->m_nDepth + 1 : 0;
          // Past the last grouping column, or at once when there is no grouping, the records
          // themselves become rows.
          if (level >= groups->GetCount()) {
            for (size_t i = begin; i < end; ++i) {
              auto row = std::make_unique<CXTPReportRow>(this, records[i]);
              row->m_pParent = parent;
              row->m_nDepth = depth;
              into.push_back(std::move(row));
            }
            return;
          }
          CXTPReportColumn* column = groups->GetAt(level);
          for (size_t first = begin; first < end;) {
            CXTPReportRecordItem* key = records[first]->GetItem(column);
            // Starting one past first makes a run at least one record long, so the loop always
            // moves on.
            size_t last = first + 1;
            while (last < end && CompareItems(column, key, records[last]->GetItem(column), true) == 0) ++last;
            CXStringT caption = column->GetCaption();
            caption += u": ";
            if (key != nullptr) caption += key->GetGroupCaption(column);
            auto group = std::make_unique<CXTPReportGroupRow>(this, caption);
            group->m_pParent = parent;
            group->m_nDepth = depth;
            // One record of the run stands for the group's caption. InsertRow compares new records
            // with it, and RemoveRecordEx replaces it when that record goes.
            group->m_pGroupKey = records[first];
            build(level + 1, first, last, group.get(), group->m_children);
            into.push_back(std::move(group));
            first = last;
          }
        };
    build(0, 0, records.size(), nullptr, m_tree);
    Flatten();
  }
  m_released.clear();  // no row points at a let-go record any more

  const int count = RowCount();
  // Indices past the new end are dropped. remove_if keeps the order of the others, which the
  // binary search in IsSelectedIndex needs.
  m_selected.erase(std::remove_if(m_selected.begin(), m_selected.end(), [count](int i) { return i >= count; }),
                   m_selected.end());
  int focusIndex = -1;
  if (focusedRecord != nullptr) {
    for (int i = 0; i < count && focusIndex < 0; ++i) {
      // m_display can be read here because focusedRecord is null in virtual mode, where the list
      // is not filled.
      if (m_display[static_cast<size_t>(i)]->GetRecord() == focusedRecord) focusIndex = i;
    }
  }
  if (focusIndex >= 0) {
    // The focused record is still shown: focus, and the selection it had, follow it.
    m_nFocused = focusIndex;
    // Only when the focused row was selected does the selection move along; otherwise the
    // surviving indices stay as they are.
    if (focusSelected) m_selected.assign(1, focusIndex);
  } else if (m_nFocused >= count) {
    // A focus past the end goes to the last row. With no rows left this gives -1, which means no
    // focus.
    m_nFocused = count - 1;
  }
  AdjustLayout();
}

// Places one row in the existing tree without sorting everything again. It goes down one grouping
// level at a time, entering the matching group or creating it in order, then places the row among
// the records there. The caller must run Flatten afterwards: until then the row is not in the
// display list.
void CXTPReportControl::InsertRow(std::unique_ptr<CXTPReportRow> row) {
  CXTPReportRecord* record = row->GetRecord();
  std::vector<std::unique_ptr<CXTPReportRow>>* into = &m_tree;
  CXTPReportRow* parent = nullptr;
  CXTPReportColumnOrder* groups = m_columns.GetGroupsOrder();
  for (int level = 0; level < groups->GetCount(); ++level) {
    CXTPReportColumn* column = groups->GetAt(level);
    CXTPReportRecordItem* item = record->GetItem(column);
    CXTPReportRow* found = nullptr;
    // The list size serves as the mark for "no later group found yet" and, if none turns up, as
    // the place at the end.
    size_t position = into->size();
    for (size_t i = 0; i < into->size(); ++i) {
      CXTPReportRow* group = (*into)[i].get();
      if (group->m_pGroupKey == nullptr) continue;
      int result = CompareItems(column, item, group->m_pGroupKey->GetItem(column), true);
      if (result == 0) {
        found = group;
        break;
      }
      // After the flip a negative result means "shown before this group" in either direction.
      if (!groups->IsIncreasing(level)) result = -result;
      // Just the first group that sorts after the item sets the place, yet the scan goes on, since
      // a matching group may still follow. With ascending groups A and C, an item B compares after
      // A and before C, so position becomes 1.
      if (result < 0 && position == into->size()) position = i;
    }
    if (found == nullptr) {
      CXStringT caption = column->GetCaption();
      caption += u": ";
      if (item != nullptr) caption += item->GetGroupCaption(column);
      auto group = std::make_unique<CXTPReportGroupRow>(this, caption);
      group->m_pParent = parent;
      group->m_nDepth = parent != nullptr ? parent->m_nDepth + 1 : 0;
      // The new group has no other record yet, so this one becomes its key.
      group->m_pGroupKey = record;
      found = group.get();
      into->insert(into->begin() + static_cast<std::ptrdiff_t>(position), std::move(group));
    }
    parent = found;
    into = &found->m_children;
  }
  // After the rows that sort equal, as Populate's stable sort would place it.
  size_t position = into->size();
  for (size_t i = 0; i < into->size(); ++i) {
    CXTPReportRecord* other = (*into)[i]->GetRecord();
    // Strictly less, so the row passes those that compare equal. Inserting 2 among 1, 2, 2, 3
    // stops at the 3, which is index 3.
    if (other != nullptr && CompareRecords(record, other) < 0) {
      position = i;
      break;
    }
  }
  row->m_pParent = parent;
  row->m_nDepth = parent != nullptr ? parent->m_nDepth + 1 : 0;
  into->insert(into->begin() + static_cast<std::ptrdiff_t>(position), std::move(row));
}

// Adds a record and shows it at its sorted place at once, keeping the other rows, their expanded
// state, the selection and the focus. The control owns the record from here on.
void CXTPReportControl::AddRecordEx(CXTPReportRecord* record) {
  if (record == nullptr) return;
  CShareSectionGuard lock(&GetQuoteListLock());
  m_records.Add(record);
  // Virtual rows all show the one virtual record, so a further record gets no row.
  if (IsVirtualMode()) return;
  // Taken before the insertion because indices shift: a selected row at 4 is at 5 once a row goes
  // in at 2. The marks hold row pointers, which survive Flatten.
  const RowMarks marks = SaveMarks();
  InsertRow(std::make_unique<CXTPReportRow>(this, record));
  Flatten();
  RestoreMarks(marks);
  AdjustLayout();
}

// Removes a record with its row and frees it before returning, so the caller's pointer is dead
// after TRUE. FALSE means nothing was changed.
BOOL CXTPReportControl::RemoveRecordEx(CXTPReportRecord* record, BOOL adjustLayout) {
  // Looking the record up by its own index proves that it belongs to this control. The virtual
  // record is refused because the virtual rows depend on it.
  if (record == nullptr || m_records.GetAt(record->GetIndex()) != record || record == m_pVirtualRecord) return FALSE;
  CShareSectionGuard lock(&GetQuoteListLock());
  RowMarks marks = SaveMarks();
  // Find the record's row and take it out, with the groups it leaves empty; the rows are
  // freed only after the marks let go of them.
  std::vector<CXTPReportRow*> gone;
  std::vector<std::unique_ptr<CXTPReportRow>> taken;
  const std::function<bool(std::vector<std::unique_ptr<CXTPReportRow>>&)> remove =
      [&](std::vector<std::unique_ptr<CXTPReportRow>>& rows) -> bool {
    for (size_t i = 0; i < rows.size(); ++i) {
      CXTPReportRow* row = rows[i].get();
      if (row->GetRecord() != record) {
        // A group that does not contain the record is passed over. One that did and still has rows
        // stays, and the search ends; one left empty falls through and is taken out like the
        // record's row. Nested groups can thus go one after another, from the inside out.
        if (!row->IsGroupRow() || !remove(row->m_children)) continue;
        if (!row->m_children.empty()) return true;
      }
      gone.push_back(row);
      taken.push_back(std::move(rows[i]));
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return false;
  };
  remove(m_tree);
  // Groups whose key was this record take another of their records as key.
  const std::function<CXTPReportRecord*(CXTPReportRow*)> firstRecord = [&](CXTPReportRow* row) -> CXTPReportRecord* {
    if (row->GetRecord() != nullptr) return row->GetRecord();
    for (auto& child : row->m_children) {
      if (CXTPReportRecord* found = firstRecord(child.get())) return found;
    }
    return nullptr;
  };
  // A key left pointing at the record would dangle once it is freed. A replacement from the same
  // group has an equal group caption, so the group keeps its place in the order.
  const std::function<void(std::vector<std::unique_ptr<CXTPReportRow>>&)> rekey =
      [&](std::vector<std::unique_ptr<CXTPReportRow>>& rows) {
        for (auto& row : rows) {
          if (row->IsGroupRow()) {
            if (row->m_pGroupKey == record) row->m_pGroupKey = firstRecord(row.get());
            rekey(row->m_children);
          }
        }
      };
  rekey(m_tree);
  // Marks on removed rows are dropped before the rows are freed. If the focused row goes, the
  // focus is cleared and does not pass to a neighbour.
  for (CXTPReportRow* row : gone) {
    marks.selected.erase(std::remove(marks.selected.begin(), marks.selected.end(), row), marks.selected.end());
    if (marks.focused == row) marks.focused = nullptr;
  }
  taken.clear();
  // Free the record itself now: no row shows it any more.
  const int index = record->GetIndex();
  std::unique_ptr<CXTPReportRecord> owned = std::move(m_records.m_records[static_cast<size_t>(index)]);
  // Later records move down one place, so Renumber is called from this index on; the membership
  // test at the top of this method relies on matching indices.
  m_records.m_records.erase(m_records.m_records.begin() + index);
  m_records.Renumber(index);
  owned.reset();
  Flatten();
  RestoreMarks(marks);
  // With FALSE, neither the scroll position nor the picture is brought up to date. A caller
  // removing many records can pass it and call AdjustLayout once at the end.
  if (adjustLayout) AdjustLayout();
  return TRUE;
}

// Empties the control and leaves virtual mode; the columns stay. With update FALSE the caller must
// see to the layout itself, as SetVirtualMode does.
void CXTPReportControl::ResetContent(BOOL update) {
  CShareSectionGuard lock(&GetQuoteListLock());
  // Rows go before the records they point at. With both row lists empty, KeepRecord also has no
  // reason to park a record.
  m_display.clear();
  m_tree.clear();
  m_virtualRows.clear();
  m_records.RemoveAll();
  m_released.clear();
  m_pVirtualRecord = nullptr;
  m_nVirtualCount = 0;
  m_selected.clear();
  m_nFocused = -1;
  m_nTopRow = 0;
  m_nPendingVisible = -1;
  m_bRowsPress = false;
  if (update) AdjustLayout();
}

// Shows count rows that all draw from one record, which the control then owns. Everything held
// before is dropped first, so the record must not be one already in this control. A null record
// just leaves the control empty, and a negative count is taken as 0.
void CXTPReportControl::SetVirtualMode(CXTPReportRecord* record, int count) {
  ResetContent(FALSE);
  if (record != nullptr) {
    m_records.Add(record);
    m_pVirtualRecord = record;
    m_nVirtualCount = std::max(count, 0);
    m_virtualRows.resize(static_cast<size_t>(m_nVirtualCount));
  }
  AdjustLayout();
}

// ---------------------------------------------------------------- selection and focus

bool CXTPReportControl::IsSelectedIndex(int index) const {
  // The binary search needs m_selected in ascending order. RestoreMarks sorts it for that reason,
  // and the other writers store one index or remove some without reordering.
  return index >= 0 && std::binary_search(m_selected.begin(), m_selected.end(), index);
}

// Changes the selection without moving the focus and without telling the parent. An index out of
// range is ignored.
void CXTPReportControl::SetSelectedIndex(int index, bool selected) {
  if (index < 0 || index >= RowCount()) return;
  if (selected) {
    m_selected.assign(1, index);  // one selected row at most
  } else {
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), index), m_selected.end());
  }
  RedrawControl();
}

CXTPReportRow* CXTPReportControl::GetFocusedRow() const { return RowAt(m_nFocused); }

// Sets focus and selection from code and scrolls the row into view; unlike MoveFocusByUser it
// sends no notifications. Null clears the focus but leaves the selection. A row of another
// control, or one hidden in a collapsed group, is ignored.
void CXTPReportControl::SetFocusedRow(CXTPReportRow* row) {
  if (row == nullptr) {
    m_nFocused = -1;
    RedrawControl();
    return;
  }
  if (row->GetControl() != this || row->GetIndex() < 0) return;
  m_nFocused = row->GetIndex();
  m_selected.assign(1, m_nFocused);
  EnsureVisible(row);
  RedrawControl();
}

// Turns the selected and focused indices into row pointers, so that they can be found again after
// Flatten renumbers the rows. The marks are good only while those rows live: Populate frees them,
// and RemoveRecordEx takes its removed rows out of the marks by hand.
CXTPReportControl::RowMarks CXTPReportControl::SaveMarks() const {
  RowMarks marks;
  for (int index : m_selected) {
    if (CXTPReportRow* row = RowAt(index)) marks.selected.push_back(row);
  }
  marks.focused = RowAt(m_nFocused);
  return marks;
}

// Needs Flatten to have run, since it reads the new indices from the rows. Selected rows that are
// now hidden drop out of the selection, whereas the focus climbs to the nearest shown parent: for
// a focused record in a group collapsed at index 2, the focus becomes 2.
void CXTPReportControl::RestoreMarks(const RowMarks& marks) {
  m_selected.clear();
  for (CXTPReportRow* row : marks.selected) {
    if (row->GetIndex() >= 0) m_selected.push_back(row->GetIndex());
  }
  std::sort(m_selected.begin(), m_selected.end());
  // A focused row hidden in a collapsed group hands the focus to the group row shown.
  CXTPReportRow* focused = marks.focused;
  while (focused != nullptr && focused->GetIndex() < 0) focused = focused->GetParentRow();
  m_nFocused = focused != nullptr ? focused->GetIndex() : -1;
}

void CXTPReportControl::ExpandRow(CXTPReportRow* row, BOOL expanded) {
  // Both sides are reduced to true or false first, because a BOOL may hold nonzero values other
  // than TRUE. An unchanged state costs no new layout.
  if (row == nullptr || (row->m_bExpanded != FALSE) == (expanded != FALSE)) return;
  if (IsVirtualMode()) return;
  const RowMarks marks = SaveMarks();
  row->m_bExpanded = expanded;
  Flatten();
  RestoreMarks(marks);
  AdjustLayout();
}

// Common path for mouse and keyboard: moves focus and selection, scrolls, then notifies the parent
// of what really changed, focus first. The point is passed on to the handlers.
void CXTPReportControl::MoveFocusByUser(int index, CPoint point) {
  const int count = RowCount();
  if (count == 0) return;
  // Lets the key handler pass targets beyond the ends: Up on row 0 asks for -1 and stays on row 0.
  index = std::clamp(index, 0, count - 1);
  const int oldFocus = m_nFocused;
  const std::vector<int> oldSelection = m_selected;
  m_nFocused = index;
  m_selected.assign(1, index);
  EnsureVisible(RowAt(index));
  RedrawControl();
  // Kept in a local because a notification handler may destroy the window. The check after the
  // first notification then needs no member of the control.
  const HWND self = m_hWnd;
  if (oldFocus != index) {
    SendNotify(XTP_NM_REPORT_FOCUS_CHANGED, RowAt(index), nullptr, point);
    if (!::IsWindow(self)) return;
  }
  // The row is looked up again, as the handler of the first notification may have rebuilt the
  // rows.
  if (oldSelection != m_selected) SendNotify(XTP_NM_REPORT_SELCHANGED, RowAt(m_nFocused), nullptr, point);
}

// ---------------------------------------------------------------- layout and scrolling

int CXTPReportControl::GetVisibleRowsCount() const {
  const int height = m_pPaintManager->GetRowHeight();
  // Counts whole rows only: an area 205 high with rows of 20 gives 10, and the strip of 5 is not
  // counted. Without a usable row height the result is 0.
  return height > 0 ? std::max(0, static_cast<int>(m_rcReport.Height()) / height) : 0;
}

BOOL CXTPReportControl::IsVScrollBarNeeded() const { return RowCount() > GetVisibleRowsCount(); }

// The area that header and rows may use. A custom scroll bar lies inside the client area, so its
// width is taken off while it is shown; the window's own bars are outside the client rectangle
// already.
CRect CXTPReportControl::ClientForLayout() const {
  CRect client;
  if (m_hWnd != 0) GetClientRect(&client);
  if (m_pCustomVScroll != nullptr && m_bCustomVScrollShown) {
    client.right = std::max(client.left, client.right - m_nCustomVScrollWidth);
  }
  return client;
}

// Computes rectangles, column places and the scroll limits from the current state. It changes no
// scroll bar and asks for no repaint, so AdjustLayout can run it several times and in nested
// calls.
void CXTPReportControl::Layout() {
  const CRect client = ClientForLayout();
  const int headerBottom = std::min(client.top + m_pPaintManager->GetHeaderHeight(), static_cast<int>(client.bottom));
  m_rcHeader = CRect(client.left, client.top, client.right, headerBottom);
  m_rcReport = CRect(client.left, headerBottom, client.right, client.bottom);

  // Widths: each column its own, or under automatic sizing the auto-sized columns share
  // what the fixed ones leave of the rows' width, in proportion to their own widths.
  const int count = m_columns.GetCount();
  m_drawWidths.assign(static_cast<size_t>(count), 0);
  m_drawLefts.assign(static_cast<size_t>(count), 0);
  int fixed = 0;
  int autoTotal = 0;
  int lastAuto = -1;
  for (int i = 0; i < count; ++i) {
    CXTPReportColumn* column = m_columns.GetAt(i);
    if (!column->IsVisible()) continue;
    m_drawWidths[static_cast<size_t>(i)] = column->GetWidth();
    if (m_pHeader->IsAutoColumnSizing() && column->IsAutoSize()) {
      autoTotal += column->GetWidth();
      lastAuto = i;
    } else {
      fixed += column->GetWidth();
    }
  }
  if (m_pHeader->IsAutoColumnSizing() && autoTotal > 0) {
    // When the fixed columns already fill the width, spare is 0 and the auto-sized columns shrink
    // to nothing.
    const int spare = std::max(0, static_cast<int>(m_rcReport.Width()) - fixed);
    int given = 0;
    for (int i = 0; i < count; ++i) {
      CXTPReportColumn* column = m_columns.GetAt(i);
      if (!column->IsVisible() || !column->IsAutoSize()) continue;
      // The last auto-sized column takes the remainder, so rounding leaves no gap: three columns
      // of width 50 sharing 100 get 33, 33 and 34. The product is formed as long long so that it
      // cannot overflow int.
      const int share = i == lastAuto
                            ? spare - given
                            : static_cast<int>(static_cast<long long>(column->GetWidth()) * spare / autoTotal);
      m_drawWidths[static_cast<size_t>(i)] = share;
      given += share;
    }
  }
  int frozenWidth = 0;
  int scrollWidth = 0;
  for (int i = 0; i < count; ++i) {
    if (i < m_nFreezeColumns) {
      frozenWidth += m_drawWidths[static_cast<size_t>(i)];
    } else {
      scrollWidth += m_drawWidths[static_cast<size_t>(i)];
    }
  }
  const int scrollPage = std::max(0, static_cast<int>(m_rcReport.Width()) - frozenWidth);
  // Keeps the offset within what can be scrolled: with 500 of scrolled columns and 300 of room the
  // limit is 200. This clamp is what lets SetLeftOffset store unchecked values.
  m_nLeftOffset = std::clamp(m_nLeftOffset, 0, std::max(0, scrollWidth - scrollPage));
  m_nFrozenRight = m_rcReport.left + frozenWidth;
  m_nScrollWidth = scrollWidth;
  int x = m_rcReport.left;
  int sx = m_nFrozenRight - m_nLeftOffset;
  for (int i = 0; i < count; ++i) {
    // Two running positions: frozen columns start at the left edge and stay put, the others start
    // at the frozen edge shifted left by the scroll offset.
    int& at = i < m_nFreezeColumns ? x : sx;
    m_drawLefts[static_cast<size_t>(i)] = at;
    at += m_drawWidths[static_cast<size_t>(i)];
  }

  const int perPage = GetVisibleRowsCount();
  // Carries out an EnsureVisible call that came while no row fitted. The request is kept until a
  // layout has room for at least one row.
  if (m_nPendingVisible >= 0 && perPage > 0) {
    const int index = m_nPendingVisible;
    m_nPendingVisible = -1;
    if (index < m_nTopRow) {
      m_nTopRow = index;
    } else if (index >= m_nTopRow + perPage) {
      // Puts the row last on the page: index 12 with 5 rows to a page gives top row 8, showing 8
      // to 12.
      m_nTopRow = index - perPage + 1;
    }
  }
  // Keeps the last page full where possible: 100 rows with 10 to a page allow a top row of 90 at
  // most.
  m_nTopRow = std::clamp(m_nTopRow, 0, std::max(0, RowCount() - perPage));
}

// To be called after a change to sizes, columns or the row count. Changing a scroll bar can resize
// the client area and come back here through OnSize; the flag makes that inner call compute the
// layout and nothing more. The same holds while there is no window.
void CXTPReportControl::AdjustLayout() {
  if (m_bAdjusting || m_hWnd == 0) {
    Layout();
    return;
  }
  m_bAdjusting = true;
  // The scroll bars take room from the rows, which may change what they need: settle.
  for (int pass = 0; pass < 3 && m_hWnd != 0; ++pass) {
    Layout();
    const CRect before = m_rcReport;
    AdjustScrollBars();
    Layout();
    if (SameRect(before, m_rcReport)) break;
  }
  m_bAdjusting = false;
  RedrawControl();
}

void CXTPReportControl::AdjustScrollBars() {
  if (m_hWnd == 0) return;
  SCROLLINFO vertical;
  vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  vertical.nMin = 0;
  // The range is inclusive, so the last row's index is its end. With the page set to the visible
  // rows, the bar's highest position matches the clamp in ScrollTo.
  vertical.nMax = std::max(0, RowCount() - 1);
  vertical.nPage = static_cast<UINT>(GetVisibleRowsCount());
  vertical.nPos = m_nTopRow;
  if (m_pCustomVScroll != nullptr && m_pCustomVScroll->m_hWnd != 0) {
    if ((GetStyle() & WS_VSCROLL) != 0) ShowScrollBar(SB_VERT, FALSE);
    CRect client;
    GetClientRect(&client);
    const CRect want(client.right - m_nCustomVScrollWidth, client.top, client.right, client.bottom);
    CRect now;
    m_pCustomVScroll->GetWindowRect(&now);
    ScreenToClient(&now);
    // Moved only when its place differs, which spares needless move messages during the repeated
    // passes.
    if (!SameRect(now, want)) m_pCustomVScroll->MoveWindow(&want);
    m_pCustomVScroll->SetScrollInfo(&vertical);
    const bool need = IsVScrollBarNeeded() != FALSE;
    if (need != m_bCustomVScrollShown) {
      // The flag is set before the bar is shown or hidden, so that a layout started by that call
      // already reckons with the new width.
      m_bCustomVScrollShown = need;
      m_pCustomVScroll->ShowWindow(need ? SW_SHOWNA : SW_HIDE);
    }
  } else {
    SetScrollInfo(SB_VERT, &vertical);
  }
  // The scroll bar calls above can run message handlers, so the window may be gone by now.
  if (m_hWnd == 0) return;
  if (!m_bOwnHScroll) {
    // Without its own horizontal bar the control can still scroll sideways: GetHScrollInfo
    // supplies the figures for a bar elsewhere.
    if ((GetStyle() & WS_HSCROLL) != 0) ShowScrollBar(SB_HORZ, FALSE);
    return;
  }
  SCROLLINFO horizontal;
  GetHScrollInfo(&horizontal);
  SetScrollInfo(SB_HORZ, &horizontal);
}

// Horizontal scrolling is counted in pixels over the columns that are not frozen. With 500 of
// columns and 300 of room, nMax is 499 and nPage 300, so the highest position is 499 - 300 + 1 =
// 200, the same limit that Layout applies.
void CXTPReportControl::GetHScrollInfo(SCROLLINFO* info) const {
  if (info == nullptr) return;
  info->fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info->nMin = 0;
  info->nMax = std::max(0, m_nScrollWidth - 1);
  info->nPage = static_cast<UINT>(std::max(0, static_cast<int>(m_rcReport.right) - m_nFrozenRight));
  info->nPos = m_nLeftOffset;
  info->nTrackPos = m_nLeftOffset;
}

void CXTPReportControl::EnableOwnHScrollBar(BOOL enable) {
  m_bOwnHScroll = enable;
  AdjustLayout();
}

// Puts an outside scroll bar in charge of vertical scrolling, or gives the job back to the
// window's own bar when bar is null. Just a pointer is kept and nothing here deletes the bar, so
// it has to be unset before the bar object goes away.
void CXTPReportControl::SetCustomVScrollBar(CScrollBar* bar, int width) {
  if (m_pCustomVScroll != nullptr && m_pCustomVScroll != bar && m_pCustomVScroll->m_hWnd != 0) {
    m_pCustomVScroll->ShowWindow(SW_HIDE);
  }
  m_pCustomVScroll = bar;
  m_nCustomVScrollWidth = std::max(width, 0);
  m_bCustomVScrollShown = bar != nullptr && bar->m_hWnd != 0 && bar->IsWindowVisible();
  AdjustLayout();
}

// Clamps the wanted top row, so callers may pass values beyond either end, then updates whichever
// bar is in use. Nothing is redrawn if the top row stays the same.
void CXTPReportControl::ScrollTo(int top) {
  top = std::clamp(top, 0, std::max(0, RowCount() - GetVisibleRowsCount()));
  if (top == m_nTopRow) return;
  m_nTopRow = top;
  if (m_pCustomVScroll != nullptr && m_pCustomVScroll->m_hWnd != 0) {
    m_pCustomVScroll->SetScrollPos(top);
  } else if (m_hWnd != 0) {
    SetScrollPos(SB_VERT, top);
  }
  RedrawControl();
}

void CXTPReportControl::SetTopRow(int index) { ScrollTo(index); }

void CXTPReportControl::SetLeftOffset(int offset) {
  if (offset == m_nLeftOffset) return;
  m_nLeftOffset = offset;
  // Layout clamps the offset and moves the columns, so the scroll bar below receives the corrected
  // value: an offset of -20 arrives there as 0.
  Layout();
  if (m_hWnd != 0 && m_bOwnHScroll) SetScrollPos(SB_HORZ, m_nLeftOffset);
  RedrawControl();
}

// Scrolls by the least amount that brings the row fully into view: to the top if it lies above the
// page, to the bottom if below. FALSE means that the row cannot be shown here, being null, hidden
// or of another control.
BOOL CXTPReportControl::EnsureVisible(CXTPReportRow* row) {
  if (row == nullptr || row->GetControl() != this || row->GetIndex() < 0) return FALSE;
  const int index = row->GetIndex();
  const int perPage = GetVisibleRowsCount();
  if (perPage <= 0) {
    m_nPendingVisible = index;  // no room yet: the next layout shows it
    return TRUE;
  }
  if (index < m_nTopRow) {
    ScrollTo(index);
  } else if (index >= m_nTopRow + perPage) {
    ScrollTo(index - perPage + 1);
  }
  return TRUE;
}

// Finds the row and, if asked, the column under a client point. The header and the space below the
// last row give null; right of the last column the row is returned with a null column.
CXTPReportRow* CXTPReportControl::HitTest(CPoint point, CXTPReportColumn** column) const {
  if (column != nullptr) *column = nullptr;
  const int height = m_pPaintManager->GetRowHeight();
  if (!m_rcReport.PtInRect(point) || height <= 0) return nullptr;
  // With rows 20 high and top row 7, a point 45 below the rows' upper edge gives 7 + 45 / 20 = row
  // 9.
  CXTPReportRow* row = RowAt(m_nTopRow + (point.y - m_rcReport.top) / height);
  if (row != nullptr && column != nullptr) {
    // Frozen columns lie over the scrolled ones.
    for (int i = 0; i < m_columns.GetCount(); ++i) {
      CXTPReportColumn* candidate = m_columns.GetAt(i);
      int left = 0;
      int right = 0;
      GetColumnSpan(candidate, &left, &right);
      if (point.x < left || point.x >= right) continue;
      // Left of the frozen edge a scrolled column is covered, even if its span contains the point.
      if (i >= m_nFreezeColumns && point.x < m_nFrozenRight) continue;
      *column = candidate;
      break;
    }
  }
  return row;
}

// ---------------------------------------------------------------- drawing

void CXTPReportControl::RedrawControl() {
  // Marks the whole back bitmap as out of date, so the next OnPaint draws everything again instead
  // of just the stale rectangles.
  m_bChanged = TRUE;
  if (m_hWnd != 0) Invalidate(FALSE);
}

// Nothing is erased, because OnPaint copies the bitmap over the full client area; erasing first
// would cause flicker.
BOOL CXTPReportControl::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws into a bitmap kept between paints and copies that to the window. A paint with no change,
// for instance after another window moved away, costs just the copy.
void CXTPReportControl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.Width() <= 0 || client.Height() <= 0) return;
  if (m_bitmap.GetSafeHandle() == nullptr || m_bitmapSize.cx != client.Width() || m_bitmapSize.cy != client.Height()) {
    m_bitmap.DeleteObject();
    m_bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    m_bitmapSize = CSize(client.Width(), client.Height());
    // A new bitmap holds no earlier picture, so partial drawing would leave the rest of it
    // undefined.
    m_bChanged = TRUE;
  }
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&m_bitmap);
  if (m_bChanged) {
    // Cleared before drawing, so that a RedrawControl call made while drawing still leads to
    // another full paint.
    m_bChanged = FALSE;
    m_stale.clear();
    OnDraw(&memory);
  } else if (!m_stale.empty()) {
    // OnDraw takes the lock itself, DrawArea does not.
    CShareSectionGuard lock(&GetQuoteListLock());
    for (const CRect& rect : m_stale) DrawArea(&memory, rect);
    m_stale.clear();
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap must be out of the device context again, since GDI does not delete a bitmap that is
  // still selected.
  memory.SelectObject(old);
}

void CXTPReportControl::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  CShareSectionGuard lock(&GetQuoteListLock());
  CRect client;
  GetClientRect(&client);
  const COLORREF back = m_pPaintManager->m_clrControlBack;
  CRect rows;
  // With no rows, or no room for them, the whole client is filled at once and DrawRows is called
  // without its own filling.
  if (RowCount() == 0 || !rows.IntersectRect(client, m_rcReport)) {
    dc->FillSolidRect(&client, back);
    m_pHeader->Draw(dc, m_rcHeader, m_nLeftOffset);
    if (RowCount() == 0) {
      DrawNoItems(dc, m_rcReport);
    } else {
      DrawRows(dc);
    }
    return;
  }
  // The rows' area is filled row by row as the rows are drawn (DrawRows), so that each row
  // is drawn while its pixels are at hand; the rest of the client now.
  dc->FillSolidRect(client.left, client.top, client.Width(), rows.top - client.top, back);
  dc->FillSolidRect(client.left, rows.bottom, client.Width(), client.bottom - rows.bottom, back);
  dc->FillSolidRect(client.left, rows.top, rows.left - client.left, rows.Height(), back);
  dc->FillSolidRect(rows.right, rows.top, client.right - rows.right, rows.Height(), back);
  m_pHeader->Draw(dc, m_rcHeader, m_nLeftOffset);
  DrawRows(dc, true);
}

void CXTPReportControl::DrawNoItems(CDC* dc, const CRect& rcRows) {
  const CXStringT& text = m_pPaintManager->m_strNoItems;
  if (text.empty()) return;
  CFont* old = dc->SelectObject(&m_pPaintManager->m_fontText);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_pPaintManager->m_clrWindowText);
  CRect rc = rcRows;
  rc.DeflateRect(5, 5);
  dc->DrawText(text, &rc, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  dc->SelectObject(old);
}

void CXTPReportControl::DrawRows(CDC* dc, bool fillRows) {
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(&m_rcReport);
  dc->SetBkMode(TRANSPARENT);
  const int height = m_pPaintManager->GetRowHeight();
  // The page's cells as drawn now: rows past the last one stay empty.
  m_nShownColumns = m_columns.GetCount();
  // Rounded up so that a row cut off at the bottom has a slot too: height 205 with rows of 20
  // gives 11, one more than GetVisibleRowsCount.
  const int pageRows = height > 0 ? (m_rcReport.Height() + height - 1) / height : 0;
  // m_shown remembers how each cell of the page was last drawn, stored row after row: the cell of
  // slot s and column i is at s * m_nShownColumns + i. RedrawChangedCells compares against it.
  m_shown.resize(static_cast<size_t>(std::max(0, pageRows) * m_nShownColumns));
  for (ShownCell& cell : m_shown) cell.drawn = false;
  const int end = DrawPageRows(dc, m_nTopRow, m_rcReport.bottom, INT_MIN, INT_MAX, fillRows);
  if (fillRows && end < m_rcReport.bottom) {
    dc->FillSolidRect(m_rcReport.left, end, m_rcReport.Width(), m_rcReport.bottom - end,
                      m_pPaintManager->m_clrControlBack);
  }
  dc->RestoreDC(saved);
}

// Repairs one rectangle of the back bitmap. Clipping to the rectangle protects the cells around
// it, which are not drawn again. The caller must hold the quote list lock.
void CXTPReportControl::DrawArea(CDC* dc, const CRect& rect) {
  const int height = m_pPaintManager->GetRowHeight();
  if (height <= 0) return;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(&m_rcReport);
  dc->IntersectClipRect(&rect);
  dc->SetBkMode(TRANSPARENT);
  // The rows area inside `rect` as OnDraw leaves it before the rows, then the rows over it.
  dc->FillSolidRect(&rect, m_pPaintManager->m_clrControlBack);
  // Rows wholly above the rectangle are skipped: an upper edge 50 below the rows' top, with rows
  // of 20, starts at the third row of the page.
  DrawPageRows(dc, m_nTopRow + std::max(0, static_cast<int>(rect.top - m_rcReport.top)) / height, rect.bottom,
               rect.left, rect.right);
  dc->RestoreDC(saved);
}

// Draws rows from first down to bottom and returns the lower edge of the last one drawn, or the
// place where first would start if there was none. DrawRows fills what remains below that edge.
// The span limits which cells of a record row are drawn.
int CXTPReportControl::DrawPageRows(CDC* dc, int first, int bottom, int spanLeft, int spanRight, bool fillRows) {
  const int height = m_pPaintManager->GetRowHeight();
  int end = m_rcReport.top + std::max(0, first - m_nTopRow) * height;
  for (int i = first; i < RowCount(); ++i) {
    const int y = m_rcReport.top + (i - m_nTopRow) * height;
    if (y >= bottom || y >= m_rcReport.bottom) break;
    CXTPReportRow* row = RowAt(i);
    const CRect rc(m_rcReport.left, y, m_rcReport.right, y + height);
    row->m_rcRow = rc;
    end = y + height;
    if (row->IsGroupRow()) {
      m_pPaintManager->DrawGroupRow(dc, static_cast<CXTPReportGroupRow*>(row), rc);
    } else {
      if (fillRows) dc->FillSolidRect(&rc, m_pPaintManager->m_clrControlBack);
      DrawRow(dc, row, rc, spanLeft, spanRight);
    }
  }
  return end;
}

// Gives the part of a cell that can be seen, or false if none can. A scrolled cell is cut at the
// frozen edge: with the edge at 100, a cell from 80 to 150 becomes 100 to 150.
bool CXTPReportControl::ShownCellRect(int position, const CRect& rcRow, CRect* rect) const {
  int left = 0;
  int right = 0;
  GetColumnSpan(m_columns.GetAt(position), &left, &right);
  if (right <= left || right <= rcRow.left || left >= rcRow.right) return false;
  if (position >= m_nFreezeColumns) {
    if (right <= m_nFrozenRight) return false;
    left = std::max(left, m_nFrozenRight);
  }
  *rect = CRect(std::max(left, static_cast<int>(rcRow.left)), rcRow.top, std::min(right, static_cast<int>(rcRow.right)),
                rcRow.bottom);
  return true;
}

void CXTPReportControl::CellLook(CXTPReportRow* row, CXTPReportColumn* column, const CRect& rcItem, bool selected,
                                 bool focused, XTP_REPORTRECORDITEM_DRAWARGS* args,
                                 XTP_REPORTRECORDITEM_METRICS* metrics) {
  // Works out text, font and colours in a fixed order: the manager's defaults, then the item, then
  // the record, and last the selection colours, which override both. Drawing and change detection
  // share it, so equal data compares equal. Just DrawRow sets pDC in the arguments, so
  // GetItemMetrics handlers must not rely on it.
  CXTPReportPaintManager* paint = m_pPaintManager.get();
  CXTPReportRecord* record = row->GetRecord();
  args->pControl = this;
  args->pRow = row;
  args->pColumn = column;
  args->pItem = record != nullptr ? record->GetItem(column) : nullptr;
  args->rcItem = rcItem;
  args->nTextAlign = column->GetAlignment();
  metrics->pFont = &paint->m_fontText;
  metrics->clrForeground = paint->m_clrWindowText;
  if (args->pItem != nullptr) {
    metrics->strText = args->pItem->GetCaption(column);
    args->pItem->GetItemMetrics(args, metrics);
  }
  if (record != nullptr) record->GetItemMetrics(args, metrics);
  if (selected) {
    metrics->clrBackground = focused ? paint->m_clrHighlight : paint->m_clrSelectedRow;
    metrics->clrForeground = focused ? paint->m_clrHighlightText : paint->m_clrSelectedRowText;
  }
}

// For data that changed in place: works out how the cells of the given rows would look now and
// invalidates just those that differ from m_shown. It does nothing when a full drawing is already
// pending.
void CXTPReportControl::RedrawChangedCells(const std::vector<int>& rows) {
  if (m_hWnd == 0 || m_bChanged) return;
  const int height = m_pPaintManager->GetRowHeight();
  const int count = m_columns.GetCount();
  // The grid in m_shown is laid out for the column count of the last drawing; with another count
  // the slots would not match.
  if (height <= 0 || count != m_nShownColumns || count == 0) {
    RedrawControl();
    return;
  }
  CShareSectionGuard lock(&GetQuoteListLock());
  const int pageRows = static_cast<int>(m_shown.size()) / count;
  const bool focused = CWnd::GetFocus() == this;
  const auto stale = [this](const CRect& rect) {
    // The rectangle is noted for OnPaint, which must redraw it in the bitmap, and invalidated so
    // that a paint comes at all.
    m_stale.push_back(rect);
    InvalidateRect(&rect, FALSE);
  };
  for (const int index : rows) {
    const int slot = index - m_nTopRow;
    CXTPReportRow* row = RowAt(index);
    // Rows outside the drawn page need no repaint. Group rows keep no cell record, so their
    // changes are not noticed here.
    if (slot < 0 || slot >= pageRows || row == nullptr || row->IsGroupRow()) continue;
    const CRect rcRow(m_rcReport.left, m_rcReport.top + slot * height, m_rcReport.right,
                      m_rcReport.top + (slot + 1) * height);
    if (rcRow.top >= m_rcReport.bottom) continue;
    const bool selected = m_bSelectionLook && IsSelectedIndex(index);
    // Neighbouring changed cells go out as one rectangle.
    CRect run;
    for (int i = 0; i < count; ++i) {
      CRect rect;
      if (!ShownCellRect(i, rcRow, &rect)) continue;
      int left = 0;
      int right = 0;
      GetColumnSpan(m_columns.GetAt(i), &left, &right);
      XTP_REPORTRECORDITEM_DRAWARGS args;
      XTP_REPORTRECORDITEM_METRICS metrics;
      CellLook(row, m_columns.GetAt(i), CRect(left, rcRow.top, right, rcRow.bottom), selected, focused, &args,
               &metrics);
      const ShownCell& shown = m_shown[static_cast<size_t>(slot * count + i)];
      const bool same = shown.drawn && shown.record == row->GetRecord() && shown.fore == metrics.clrForeground &&
                        shown.back == metrics.clrBackground && shown.font == metrics.pFont &&
                        shown.text == metrics.strText;
      if (same) continue;
      // With changed cells at 0-50, 50-80 and 120-160 and an unchanged one between, the first two
      // merge into 0-80 and the third starts a run of its own.
      if (!run.IsRectEmpty() && run.right == rect.left) {
        run.right = rect.right;
        continue;
      }
      if (!run.IsRectEmpty()) stale(run);
      run = rect;
    }
    if (!run.IsRectEmpty()) stale(run);
  }
  // Past a few hundred pieces one whole drawing is cheaper than keeping them.
  if (m_stale.size() > 256) RedrawControl();
}

void CXTPReportControl::DrawRow(CDC* dc, CXTPReportRow* row, const CRect& rcRow, int spanLeft, int spanRight) {
  CXTPReportPaintManager* paint = m_pPaintManager.get();
  const bool selected = m_bSelectionLook && IsSelectedIndex(row->GetIndex());
  const bool focused = CWnd::GetFocus() == this;
  const int height = paint->GetRowHeight();
  const int slot = height > 0 ? (rcRow.top - m_rcReport.top) / height : -1;
  // The look is recorded only if the slot fits the grid that the last DrawRows laid out.
  const bool keep = slot >= 0 && m_nShownColumns == m_columns.GetCount() &&
                    static_cast<size_t>((slot + 1) * m_nShownColumns) <= m_shown.size();
  int firstVisible = -1;
  for (int i = 0; i < m_columns.GetCount() && firstVisible < 0; ++i) {
    if (m_columns.GetAt(i)->IsVisible()) firstVisible = i;
  }
  int lastRight = rcRow.left;
  CFont* current = nullptr;
  // The scrolled columns first, clipped right of the frozen ones; the frozen ones over them.
  for (int pass = 0; pass < 2; ++pass) {
    const int saved = dc->SaveDC();
    if (pass == 0) dc->IntersectClipRect(m_nFrozenRight, rcRow.top, rcRow.right, rcRow.bottom);
    const int begin = pass == 0 ? m_nFreezeColumns : 0;
    // The freeze count may exceed the number of columns. The first pass then has nothing to do and
    // this one stops at the last column.
    const int end = pass == 0 ? m_columns.GetCount() : std::min(m_nFreezeColumns, m_columns.GetCount());
    for (int i = begin; i < end; ++i) {
      CXTPReportColumn* column = m_columns.GetAt(i);
      int left = 0;
      int right = 0;
      GetColumnSpan(column, &left, &right);
      if (right <= left) continue;
      // Taken before the span test, so that the line under the row keeps its full length when just
      // a few cells are redrawn.
      lastRight = std::max(lastRight, right);
      if (right <= rcRow.left || left >= rcRow.right || (pass == 0 && right <= m_nFrozenRight)) continue;
      if (right <= spanLeft || left >= spanRight) continue;
      XTP_REPORTRECORDITEM_DRAWARGS args;
      args.pDC = dc;
      XTP_REPORTRECORDITEM_METRICS metrics;
      CellLook(row, column, CRect(left, rcRow.top, right, rcRow.bottom), selected, focused, &args, &metrics);
      if (keep) {
        ShownCell& shown = m_shown[static_cast<size_t>(slot * m_nShownColumns + i)];
        shown.record = row->GetRecord();
        shown.drawn = true;
        shown.fore = metrics.clrForeground;
        shown.back = metrics.clrBackground;
        shown.font = metrics.pFont;
        shown.text = metrics.strText;
      }
      // The control's own back colour is there already (OnDraw filled the client with it, and
      // nothing else paints a row before its cells): a cell of that colour needs no fill.
      if (metrics.clrBackground != XTP_REPORT_COLOR_DEFAULT && metrics.clrBackground != paint->m_clrControlBack) {
        dc->FillSolidRect(&args.rcItem, metrics.clrBackground);
      }
      // Rows inside groups step in by their depth in the first column.
      if (i == firstVisible && row->GetTreeDepth() > 0) {
        // The indent is applied after the background fill, so the fill covers the full cell. The
        // limit keeps the rectangle from turning inside out in a narrow column.
        args.rcItem.left = std::min(args.rcItem.right,
                                    args.rcItem.left + row->GetTreeDepth() * CXTPReportPaintManager::kExpanderWidth);
      }
      CFont* font = metrics.pFont != nullptr ? metrics.pFont : &paint->m_fontText;
      if (font != current) {
        dc->SelectObject(font);
        current = font;
      }
      dc->SetTextColor(metrics.clrForeground == XTP_REPORT_COLOR_DEFAULT ? paint->m_clrWindowText
                                                                         : metrics.clrForeground);
      paint->DrawItemCaption(&args, &metrics);
      paint->DrawGridLine(dc, TRUE, right - 1, rcRow.top, right - 1, rcRow.bottom);
    }
    dc->RestoreDC(saved);
    current = nullptr;  // RestoreDC brought back the font selected before the pass
  }
  paint->DrawGridLine(dc, FALSE, rcRow.left, rcRow.bottom - 1, std::min(lastRight, static_cast<int>(rcRow.right)),
                      rcRow.bottom - 1);
}

// ---------------------------------------------------------------- notifications

LRESULT CXTPReportControl::SendNotify(UINT code, CXTPReportRow* row, CXTPReportColumn* column, CPoint point) {
  // Sends WM_NOTIFY to the parent and waits for its answer. The structure lives on the stack and
  // is valid for the handler just during the call. The handler may change rows or destroy the
  // window, so callers must check again before using either.
  if (m_hWnd == 0) return 0;
  XTP_NM_REPORTRECORDITEM notify;
  notify.hdr.hwndFrom = m_hWnd;
  notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notify.hdr.code = code;
  notify.pRow = row;
  notify.pColumn = column;
  notify.pItem = row != nullptr && row->GetRecord() != nullptr ? row->GetRecord()->GetItem(column) : nullptr;
  notify.pt = point;
  const HWND parent = ::GetParent(m_hWnd);
  return parent != 0 ? ::SendMessage(parent, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify)) : 0;
}

void CXTPReportControl::SendHeaderEndTrack() { SendNotify(XTP_NM_REPORT_HEADER_ENDTRACK); }

void CXTPReportControl::OnHeaderColumnClick(CXTPReportColumn* column) {
  if (column == nullptr) return;
  CXTPReportColumnOrder* order = m_columns.GetSortOrder();
  // A click on the column that already leads the sort order turns its direction; another column
  // starts ascending. Clicking one column three times thus gives ascending, descending, ascending.
  const BOOL increasing = order->GetCount() > 0 && order->GetAt(0) == column ? !order->IsIncreasing(0) : TRUE;
  m_columns.SetSortColumn(column, increasing);
  if (IsVirtualMode()) {
    RedrawControl();  // the owner sorts its data
  } else {
    Populate();
  }
  // Sent after the rows are in their new order. In virtual mode this is the owner's cue to sort
  // its data.
  SendNotify(XTP_NM_REPORT_SORTORDERCHANGED, nullptr, column);
}

// ---------------------------------------------------------------- input

void CXTPReportControl::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  AdjustLayout();
}

void CXTPReportControl::OnLButtonDown(UINT, CPoint point) {
  if (CWnd::GetFocus() != this) SetFocus();
  // Taking the focus runs handlers that may destroy the window.
  if (m_hWnd == 0) return;
  if (m_rcHeader.PtInRect(point)) {
    m_pHeader->OnLButtonDown(point);
    return;
  }
  // Remembered for OnLButtonUp, which sends the click. It is set before the focus moves, so that a
  // Populate in a notification handler can still cancel it. Empty space below the rows counts as
  // well, giving a click with a null row.
  m_bRowsPress = m_rcReport.PtInRect(point) != FALSE;
  CXTPReportRow* row = HitTest(point);
  if (row == nullptr) return;
  if (row->IsGroupRow() &&
      point.x < m_rcReport.left + (row->GetTreeDepth() + 1) * CXTPReportPaintManager::kExpanderWidth) {
    row->SetExpanded(!row->IsExpanded());  // the expander
    return;
  }
  MoveFocusByUser(row->GetIndex(), point);
}

void CXTPReportControl::OnLButtonUp(UINT, CPoint point) {
  if (m_pHeader->IsTracking()) {
    m_pHeader->OnLButtonUp(point);
    return;
  }
  if (!m_bRowsPress) return;
  m_bRowsPress = false;
  CXTPReportColumn* column = nullptr;
  CXTPReportRow* row = HitTest(point, &column);
  SendNotify(NM_CLICK, row, column, point);
}

// Windows sends this in place of the second button-down, so the focus is moved here when needed.
// m_bRowsPress is not set, and the release that follows sends no further click.
void CXTPReportControl::OnLButtonDblClk(UINT, CPoint point) {
  if (m_rcHeader.PtInRect(point)) {
    m_pHeader->OnLButtonDown(point);  // the second press of a quick double click
    return;
  }
  if (!m_rcReport.PtInRect(point)) return;
  CXTPReportColumn* column = nullptr;
  CXTPReportRow* row = HitTest(point, &column);
  if (row != nullptr && row->IsGroupRow()) {
    row->SetExpanded(!row->IsExpanded());
  } else if (row != nullptr && row->GetIndex() != m_nFocused) {
    MoveFocusByUser(row->GetIndex(), point);
  }
  SendNotify(NM_DBLCLK, row, column, point);
}

void CXTPReportControl::OnRButtonDown(UINT, CPoint point) {
  if (CWnd::GetFocus() != this) SetFocus();
  if (m_hWnd == 0) return;
  // The focus follows the right button too, but no expander is toggled and no click is noted.
  if (CXTPReportRow* row = HitTest(point)) MoveFocusByUser(row->GetIndex(), point);
}

void CXTPReportControl::OnMouseMove(UINT flags, CPoint point) {
  if (m_pHeader->IsTracking()) m_pHeader->OnMouseMove(flags, point);
}

void CXTPReportControl::OnCaptureChanged(CWnd* wnd) {
  // Capture can be lost in the middle of a header drag, and no button release would then arrive to
  // end it.
  m_pHeader->ResetMouseMode();
  CWnd::OnCaptureChanged(wnd);
}

BOOL CXTPReportControl::OnMouseWheel(UINT, short delta, CPoint) {
  // One wheel notch, a delta of 120, moves three rows; a positive delta scrolls up.
  ScrollTo(m_nTopRow - delta * 3 / WHEEL_DELTA);
  return TRUE;
}

// Without this answer a dialog would use the arrow keys to move between its controls and OnKeyDown
// would not see them.
UINT CXTPReportControl::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CXTPReportControl::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  const int count = RowCount();
  if (count == 0) return CWnd::OnKeyDown(nChar, repeatCount, flags);
  const int current = m_nFocused;
  // At least 1, so that the page keys still move the focus when no whole row fits.
  const int page = std::max(1, GetVisibleRowsCount());
  int target = current;
  switch (nChar) {
    // With no focus yet, Up, Down and the page keys all start at the first row. Targets past
    // either end are left to the clamp in MoveFocusByUser.
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : current + 1; break;
    case VK_PRIOR: target = current < 0 ? 0 : current - page; break;
    case VK_NEXT: target = current < 0 ? 0 : current + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_LEFT:
    case VK_RIGHT:
      if (CXTPReportRow* row = GetFocusedRow(); row != nullptr && row->IsGroupRow()) {
        row->SetExpanded(nChar == VK_RIGHT);
      }
      return;
    default: return CWnd::OnKeyDown(nChar, repeatCount, flags);
  }
  MoveFocusByUser(target, CPoint(0, 0));
}

void CXTPReportControl::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // A bar other than the custom one is not ours and goes to the base class.
  if (bar != nullptr && bar != m_pCustomVScroll) return CWnd::OnVScroll(code, pos, bar);
  // The custom bar, when there is one, holds the vertical state, also for a scroll
  // passed on as the window's own.
  CScrollBar* custom = m_pCustomVScroll != nullptr && m_pCustomVScroll->m_hWnd != 0 ? m_pCustomVScroll : nullptr;
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  if (custom != nullptr) {
    custom->GetScrollInfo(&info, SIF_ALL);
  } else {
    GetScrollInfo(SB_VERT, &info, SIF_ALL);
  }
  const int page = std::max(1, GetVisibleRowsCount());
  switch (code) {
    case SB_LINEUP: ScrollTo(m_nTopRow - 1); break;
    case SB_LINEDOWN: ScrollTo(m_nTopRow + 1); break;
    case SB_PAGEUP: ScrollTo(m_nTopRow - page); break;
    case SB_PAGEDOWN: ScrollTo(m_nTopRow + page); break;
    case SB_THUMBTRACK:
    // The tracked position is read from the scroll info because the message itself carries just 16
    // bits, too few for more than 65535 rows.
    case SB_THUMBPOSITION: ScrollTo(info.nTrackPos); break;
    case SB_TOP: ScrollTo(0); break;
    // Deliberately past the end; ScrollTo clamps it to the last full page.
    case SB_BOTTOM: ScrollTo(RowCount()); break;
    default: break;
  }
}

// Scrolls the unfrozen columns, in pixels. Messages from child scroll bars go to the base class;
// an outside bar's scroll is handled when it is passed on with a null bar.
void CXTPReportControl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (bar != nullptr) return CWnd::OnHScroll(code, pos, bar);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  if (m_bOwnHScroll) {
    GetScrollInfo(SB_HORZ, &info, SIF_ALL);
  } else {
    GetHScrollInfo(&info);
    info.nTrackPos = static_cast<int>(pos);  // the outside bar's drag position
  }
  const int page = std::max(1, static_cast<int>(m_rcReport.right) - m_nFrozenRight);
  constexpr int kLine = 20;
  switch (code) {
    case SB_LINELEFT: SetLeftOffset(m_nLeftOffset - kLine); break;
    case SB_LINERIGHT: SetLeftOffset(m_nLeftOffset + kLine); break;
    case SB_PAGELEFT: SetLeftOffset(m_nLeftOffset - page); break;
    case SB_PAGERIGHT: SetLeftOffset(m_nLeftOffset + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetLeftOffset(info.nTrackPos); break;
    case SB_LEFT: SetLeftOffset(0); break;
    // The full width is more than the limit, and Layout cuts it back to the rightmost offset.
    case SB_RIGHT: SetLeftOffset(m_nScrollWidth); break;
    default: break;
  }
}

void CXTPReportControl::OnSetFocus(CWnd* oldWnd) {
  CWnd::OnSetFocus(oldWnd);
  // Selected rows use different colours with and without the focus (see CellLook), so both focus
  // handlers need a redraw.
  RedrawControl();
}

void CXTPReportControl::OnKillFocus(CWnd* newWnd) {
  CWnd::OnKillFocus(newWnd);
  RedrawControl();
}

void CXTPReportControl::OnDestroy() {
  // A window created again later finds no bitmap handle in OnPaint and makes a new one.
  m_bitmap.DeleteObject();
  CWnd::OnDestroy();
}

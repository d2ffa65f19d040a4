// The rows of a report control: what Populate builds from the records, sorted and
// grouped. A plain row shows one record; a group row stands for the records that share a
// value in a grouped column and carries the caption "<column caption>: <value>". Group
// rows hold their rows as children and show them while expanded.
//
// CXTPReportRows (the control's GetRows) is the list of rows as displayed: the rows of
// collapsed groups are not in it, and GetIndex of a row is its place there (-1 while it
// is hidden). Selection and focus belong to displayed rows: the selection is a set of
// row places, so it stays where it is when Populate rebuilds the rows, as a row place
// the focus does too unless its record is still shown (then the focus follows it).
//
// Ownership: rows belong to the control and live until the next Populate,
// ResetContent or removal of their record; do not keep them across those.
// Thread: the UI thread.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform_qt_export.h"

class CXTPReportControl;
class CXTPReportRecord;
class CXTPReportRows;

class PLATFORM_QT_EXPORT CXTPReportRow {
 public:
  CXTPReportRow(CXTPReportControl* control, CXTPReportRecord* record) : m_pControl(control), m_pRecord(record) {}
  virtual ~CXTPReportRow();
  CXTPReportRow(const CXTPReportRow&) = delete;
  CXTPReportRow& operator=(const CXTPReportRow&) = delete;

  virtual BOOL IsGroupRow() const { return FALSE; }
  // Null for group rows.
  CXTPReportRecord* GetRecord() const { return m_pRecord; }
  CXTPReportControl* GetControl() const { return m_pControl; }
  // Place among the displayed rows, -1 while hidden in a collapsed group.
  int GetIndex() const { return m_nIndex; }
  CXTPReportRow* GetParentRow() const { return m_pParent; }
  // Nesting depth: 0 at the top, one more inside each group.
  int GetTreeDepth() const { return m_nDepth; }

  BOOL IsSelected() const;
  // Selects or deselects this row (alone in a single-selection control).
  void SetSelected(BOOL selected);
  BOOL IsFocused() const;

  // Children of a group row; empty for plain rows.
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  CXTPReportRow* GetChildAt(int index) const;
  BOOL IsExpanded() const { return m_bExpanded; }
  // Shows or hides the children; the displayed rows, selection and focus follow.
  virtual void SetExpanded(BOOL expanded);

  // Where the row was last drawn, client coordinates (empty before).
  CRect GetRect() const { return m_rcRow; }

 protected:
  friend class CXTPReportControl;
  CXTPReportControl* m_pControl;
  CXTPReportRecord* m_pRecord;
  CXTPReportRow* m_pParent = nullptr;
  CXTPReportRecord* m_pGroupKey = nullptr;  // group rows: the first record of the group
  std::vector<std::unique_ptr<CXTPReportRow>> m_children;
  int m_nIndex = -1;
  int m_nDepth = 0;
  BOOL m_bExpanded = TRUE;
  CRect m_rcRow;
};

class PLATFORM_QT_EXPORT CXTPReportGroupRow : public CXTPReportRow {
 public:
  CXTPReportGroupRow(CXTPReportControl* control, const CXStringT& caption)
      : CXTPReportRow(control, nullptr), m_strCaption(caption) {}
  BOOL IsGroupRow() const override { return TRUE; }
  // "<column caption>: <value>".
  const CXStringT& GetCaption() const { return m_strCaption; }

 private:
  CXStringT m_strCaption;
};

// The displayed rows.
class PLATFORM_QT_EXPORT CXTPReportRows {
 public:
  explicit CXTPReportRows(CXTPReportControl* control) : m_pControl(control) {}
  int GetCount() const;
  // Null outside the rows.
  CXTPReportRow* GetAt(int index) const;

 private:
  CXTPReportControl* m_pControl;
};

// The selected rows, in display order.
class PLATFORM_QT_EXPORT CXTPReportSelectedRows {
 public:
  explicit CXTPReportSelectedRows(CXTPReportControl* control) : m_pControl(control) {}
  int GetCount() const;
  CXTPReportRow* GetAt(int index) const;
  BOOL Contains(const CXTPReportRow* row) const;
  // Adds the row (a single-selection control lets go of the others).
  void Add(CXTPReportRow* row);
  void Remove(CXTPReportRow* row);
  // Makes the row the only selected one.
  void Select(CXTPReportRow* row);
  void Clear();

 private:
  CXTPReportControl* m_pControl;
};

// The columns of a report control. A column shows one item of every record (its item
// index), has a caption for the header, an internal name to find it by, a width in
// pixels, and flags: automatic sizing (it takes a share of spare width while the header
// sizes columns automatically), sortable, visible. Its DT_ alignment applies to its
// cells and its header caption alike unless the header's is set apart.
//
// The columns collection also holds two orders: the sort order (the columns the rows are
// sorted by, each increasing or decreasing) and the group order (the columns the rows are
// grouped by, outermost first).
// Thread: the UI thread.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

class CXTPReportControl;

// No icon in the header.
inline constexpr int XTP_REPORT_NOICON = -1;

class PLATFORM_QT_EXPORT CXTPReportColumn {
 public:
  CXTPReportColumn(int itemIndex, const char16_t* caption, int width, BOOL autoSize = TRUE,
                   int iconId = XTP_REPORT_NOICON, BOOL sortable = TRUE, BOOL visible = TRUE);
  CXTPReportColumn(int itemIndex, const char16_t* caption, const char16_t* internalName, int width,
                   BOOL autoSize = TRUE, int iconId = XTP_REPORT_NOICON, BOOL sortable = TRUE, BOOL visible = TRUE);
  virtual ~CXTPReportColumn() = default;
  CXTPReportColumn(const CXTPReportColumn&) = delete;
  CXTPReportColumn& operator=(const CXTPReportColumn&) = delete;

  int GetItemIndex() const { return m_nItemIndex; }
  // The position in the columns collection, -1 before it is added.
  int GetIndex() const { return m_nIndex; }
  const CXStringT& GetCaption() const { return m_strCaption; }
  void SetCaption(const char16_t* caption) { m_strCaption = caption != nullptr ? caption : u""; }
  const CXStringT& GetInternalName() const { return m_strInternalName; }
  void SetInternalName(const char16_t* name) { m_strInternalName = name != nullptr ? name : u""; }
  int GetIconID() const { return m_nIconId; }

  // The width set for the column; the width drawn may differ while columns size
  // automatically (CXTPReportHeader::SetAutoColumnSizing).
  int GetWidth() const { return m_nWidth; }
  void SetWidth(int width);
  BOOL IsAutoSize() const { return m_bAutoSize; }
  void SetAutoSize(BOOL autoSize) { m_bAutoSize = autoSize; }
  BOOL IsSortable() const { return m_bSortable; }
  void SetSortable(BOOL sortable) { m_bSortable = sortable; }
  BOOL IsVisible() const { return m_bVisible; }
  void SetVisible(BOOL visible = TRUE);

  // DT_LEFT, DT_CENTER or DT_RIGHT, with DT_VCENTER and DT_SINGLELINE as given.
  void SetAlignment(int alignment) { m_nAlignment = alignment; }
  int GetAlignment() const { return m_nAlignment; }
  // -1: the cells' alignment.
  void SetHeaderAlignment(int alignment) { m_nHeaderAlignment = alignment; }
  int GetHeaderAlignment() const { return m_nHeaderAlignment < 0 ? m_nAlignment : m_nHeaderAlignment; }

  // Whether the column is in the sort order, and its direction there.
  BOOL IsSorted() const;
  BOOL IsSortedIncreasing() const;

  CXTPReportControl* GetControl() const { return m_pControl; }

 private:
  friend class CXTPReportColumns;
  int m_nItemIndex;
  int m_nIndex = -1;
  CXStringT m_strCaption;
  CXStringT m_strInternalName;
  int m_nWidth;
  int m_nIconId;
  BOOL m_bAutoSize;
  BOOL m_bSortable;
  BOOL m_bVisible;
  int m_nAlignment = DT_LEFT;
  int m_nHeaderAlignment = -1;
  CXTPReportControl* m_pControl = nullptr;
};

// An ordered list of columns with a direction each (the sort and the group orders).
class PLATFORM_QT_EXPORT CXTPReportColumnOrder {
 public:
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  CXTPReportColumn* GetAt(int index) const;
  BOOL IsIncreasing(int index) const;
  // Appends, or when the column is in the order already, moves its direction only.
  int Add(CXTPReportColumn* column, BOOL increasing = TRUE);
  int IndexOf(const CXTPReportColumn* column) const;
  void RemoveAt(int index);
  void Clear() { m_entries.clear(); }

 private:
  struct Entry {
    CXTPReportColumn* column;
    BOOL increasing;
  };
  std::vector<Entry> m_entries;
};

class PLATFORM_QT_EXPORT CXTPReportColumns {
 public:
  explicit CXTPReportColumns(CXTPReportControl* control = nullptr) : m_pControl(control) {}
  CXTPReportColumns(const CXTPReportColumns&) = delete;
  CXTPReportColumns& operator=(const CXTPReportColumns&) = delete;

  // Takes ownership; returns the column.
  CXTPReportColumn* Add(CXTPReportColumn* column);
  int GetCount() const { return static_cast<int>(m_columns.size()); }
  CXTPReportColumn* GetAt(int index) const;
  // The first column showing that item index / with that internal name; null when none.
  CXTPReportColumn* Find(int itemIndex) const;
  CXTPReportColumn* Find(const char16_t* internalName) const;
  // The visible columns, in order.
  int GetVisibleColumnsCount() const;
  CXTPReportColumn* GetVisibleAt(int index) const;
  void Clear();

  CXTPReportColumnOrder* GetSortOrder() { return &m_sortOrder; }
  CXTPReportColumnOrder* GetGroupsOrder() { return &m_groupOrder; }
  // Makes the column the only sort column (null: no sort).
  void SetSortColumn(CXTPReportColumn* column, BOOL increasing);

 private:
  CXTPReportControl* m_pControl;
  std::vector<std::unique_ptr<CXTPReportColumn>> m_columns;
  CXTPReportColumnOrder m_sortOrder;
  CXTPReportColumnOrder m_groupOrder;
};

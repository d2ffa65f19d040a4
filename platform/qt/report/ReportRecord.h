// The records of a report control: a record is a row of data made of items, one per
// column that shows it (a column names the item by its item index). Items are typed:
// a text item holds a string, a number item a double; each keeps a printf-style format
// that turns the stored value into the caption when the cell is drawn, and the control
// sorts and groups by the stored value, never by the caption.
//
// Formats are set by code (constants of the caller), never read from data; they are
// filled by CXStringT::Format, whose arguments carry their types, so a format that does
// not fit the value gives an empty caption instead of reading a wrong argument.
//
// Ownership: a record owns its items, but those it borrows (AddBorrowedItem); the records
// collection of a control owns its records. A record taken out of the collection (SetSize,
// SetAt, RemoveAt) is not freed at once while rows may still show it: the control frees it
// when its rows are rebuilt, so a row never points at freed memory between a change of
// records and Populate.
// Thread: the UI thread, under the report-list lock where the records are shared.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform_qt_export.h"

class CXTPReportControl;
class CXTPReportColumn;
class CXTPReportRow;
class CXTPReportRecord;
class CXTPReportRecordItem;

// A colour not set: the paint manager's default applies.
inline constexpr COLORREF XTP_REPORT_COLOR_DEFAULT = 0xFF000000;

// What a cell is drawn with. The control fills it with the paint manager's defaults and
// the caption, then the item and the record may change it.
struct XTP_REPORTRECORDITEM_METRICS {
  CFont* pFont = nullptr;
  COLORREF clrForeground = XTP_REPORT_COLOR_DEFAULT;
  COLORREF clrBackground = XTP_REPORT_COLOR_DEFAULT;
  CXStringT strText;
};

// Where and what a cell is being drawn: the DC, the control, the row, the column, the
// item (null when the record has none for the column), the cell rectangle and the DT_
// alignment of the column.
struct XTP_REPORTRECORDITEM_DRAWARGS {
  CDC* pDC = nullptr;
  CXTPReportControl* pControl = nullptr;
  CXTPReportRow* pRow = nullptr;
  CXTPReportColumn* pColumn = nullptr;
  CXTPReportRecordItem* pItem = nullptr;
  CRect rcItem;
  int nTextAlign = 0;
};

class PLATFORM_QT_EXPORT CXTPReportRecordItem {
 public:
  CXTPReportRecordItem() = default;
  virtual ~CXTPReportRecordItem() = default;
  CXTPReportRecordItem(const CXTPReportRecordItem&) = delete;
  CXTPReportRecordItem& operator=(const CXTPReportRecordItem&) = delete;

  // The text the cell shows: the value through the format.
  virtual CXStringT GetCaption(CXTPReportColumn* column) const;
  // The text a group row of this item's column shows after the column title.
  virtual CXStringT GetGroupCaption(CXTPReportColumn* column) const { return GetCaption(column); }
  // Orders two items of one column by their stored values: below 0, 0 or above 0. Items
  // of different kinds, and values that do not compare (NaN), still give a total order
  // (see the implementation), so sorting is always well defined.
  virtual int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const;
  // Whether two items fall into the same group.
  virtual int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) const {
    return Compare(column, other);
  }
  // Sets the item's font and colours where they are set (the caption is already in).
  virtual void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics);

  void SetFormatString(const char16_t* format) { m_strFormatString = format != nullptr ? format : u""; }
  const CXStringT& GetFormatString() const { return m_strFormatString; }
  void SetTextColor(COLORREF color) { m_clrText = color; }
  COLORREF GetTextColor() const { return m_clrText; }
  void SetBackgroundColor(COLORREF color) { m_clrBackground = color; }
  COLORREF GetBackgroundColor() const { return m_clrBackground; }
  // Not owned; null: the paint manager's text font.
  void SetFont(CFont* font) { m_pFont = font; }
  CFont* GetFont() const { return m_pFont; }

  CXTPReportRecord* GetRecord() const { return m_pRecord; }
  // The item's position in its record.
  int GetIndex() const { return m_nIndex; }

  // 0 for text items, 1 for numbers: items of different kinds order by kind.
  virtual int Kind() const { return 0; }

 protected:
  CXStringT m_strFormatString;
  COLORREF m_clrText = XTP_REPORT_COLOR_DEFAULT;
  COLORREF m_clrBackground = XTP_REPORT_COLOR_DEFAULT;
  CFont* m_pFont = nullptr;

 private:
  friend class CXTPReportRecord;
  CXTPReportRecord* m_pRecord = nullptr;
  int m_nIndex = -1;
};

// A string; the format (empty: the string as it is) takes it as its one %s argument.
class PLATFORM_QT_EXPORT CXTPReportRecordItemText : public CXTPReportRecordItem {
 public:
  explicit CXTPReportRecordItemText(const char16_t* value = u"") : m_strText(value != nullptr ? value : u"") {}
  void SetValue(const char16_t* value) { m_strText = value != nullptr ? value : u""; }
  const CXStringT& GetValue() const { return m_strText; }
  CXStringT GetCaption(CXTPReportColumn* column) const override;
  // Texts compare by their UTF-16 code units (no locale).
  int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const override;
  CXStringT GetGroupCaption(CXTPReportColumn*) const override { return m_strText; }

 protected:
  CXStringT m_strText;
};

// A double; the format takes it as its one argument ("%.2lf"). A format without a
// conversion ("-") shows as it is, while the value stays what sorts.
class PLATFORM_QT_EXPORT CXTPReportRecordItemNumber : public CXTPReportRecordItem {
 public:
  explicit CXTPReportRecordItemNumber(double value = 0.0, const char16_t* format = u"%g") : m_dValue(value) {
    SetFormatString(format);
  }
  void SetValue(double value) { m_dValue = value; }
  double GetValue() const { return m_dValue; }
  CXStringT GetCaption(CXTPReportColumn* column) const override;
  // Numbers by value; NaN is below every number and equal to NaN.
  int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) const override;

  int Kind() const override { return 1; }

 protected:
  double m_dValue;
};

class PLATFORM_QT_EXPORT CXTPReportRecord {
 public:
  CXTPReportRecord() = default;
  virtual ~CXTPReportRecord() = default;
  CXTPReportRecord(const CXTPReportRecord&) = delete;
  CXTPReportRecord& operator=(const CXTPReportRecord&) = delete;

  // Takes ownership; returns the item.
  CXTPReportRecordItem* AddItem(CXTPReportRecordItem* item);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // Null outside the items. Inline: the quote lists call it for every cell of every quote.
  // Items that are behind the record's own figures are brought up to date first.
  CXTPReportRecordItem* GetItem(int index) const {
    if (m_bItemsBehind) BringItemsUpToDate();
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
  }
  // The item the column shows (by its item index).
  CXTPReportRecordItem* GetItem(CXTPReportColumn* column) const;

  // The position in the control's records; -1 while it is in none.
  int GetIndex() const { return m_nIndex; }

  // Called for every cell drawn, after the item's own metrics: a record may change the
  // text, font and colours. A virtual-mode record (CXTPReportControl::SetVirtualMode)
  // gives the text of row args->pRow->GetIndex() here. The default changes nothing.
  virtual void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics);

 protected:
  // Appends an item the record does not own: a record that keeps its items together in one
  // block of its own (rows of many small cells rewritten many times a second) lends them.
  // The block must live as long as the record; returns the item.
  CXTPReportRecordItem* AddBorrowedItem(CXTPReportRecordItem* item);
  // Room for this many items without growing again (a list fills thousands of records).
  void ReserveItems(int count) { m_items.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
  // A record that keeps the state of some of its items as plain figures of its own (a
  // quote row rewritten by the thousand a second, where touching twenty cell objects per
  // quote costs more than the figures themselves) marks its items behind after changing
  // the figures; the next look at any item (GetItem) calls UpdateItems once, which copies
  // the figures into the items. Until then the items must not be read directly.
  void SetItemsBehind() { m_bItemsBehind = true; }
  bool AreItemsBehind() const { return m_bItemsBehind; }
  virtual void UpdateItems() {}

 private:
  void BringItemsUpToDate() const;
  friend class CXTPReportRecords;
  struct ItemRelease {
    bool owned = true;
    void operator()(CXTPReportRecordItem* item) const {
      if (owned) delete item;
    }
  };
  CXTPReportRecordItem* Append(CXTPReportRecordItem* item, bool owned);
  std::vector<std::unique_ptr<CXTPReportRecordItem, ItemRelease>> m_items;
  int m_nIndex = -1;
  mutable bool m_bItemsBehind = false;
};

// The records of a control, in the order they were put there.
class PLATFORM_QT_EXPORT CXTPReportRecords {
 public:
  explicit CXTPReportRecords(CXTPReportControl* control = nullptr) : m_pControl(control) {}
  ~CXTPReportRecords();
  CXTPReportRecords(const CXTPReportRecords&) = delete;
  CXTPReportRecords& operator=(const CXTPReportRecords&) = delete;

  int GetCount() const { return static_cast<int>(m_records.size()); }
  // Null outside the records, and for a slot SetSize made that was not filled.
  CXTPReportRecord* GetAt(int index) const {
    return index >= 0 && index < GetCount() ? m_records[static_cast<size_t>(index)].get() : nullptr;
  }
  // Takes ownership and appends; returns the record.
  CXTPReportRecord* Add(CXTPReportRecord* record);
  // Grows with empty slots, or cuts the records beyond `count`.
  void SetSize(int count);
  // Takes ownership of the record at `index` (inside the collection); the record that
  // was there is let go.
  void SetAt(int index, CXTPReportRecord* record);
  void RemoveAt(int index);
  void RemoveAll();

 private:
  friend class CXTPReportControl;
  void Renumber(int from);
  // Hands a record the collection lets go to the control, which frees it once no row
  // can point at it.
  void Release(std::unique_ptr<CXTPReportRecord> record);

  CXTPReportControl* m_pControl;
  std::vector<std::unique_ptr<CXTPReportRecord>> m_records;
};

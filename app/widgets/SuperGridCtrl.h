// CSuperGridCtrl: an owner-drawn report list whose first column shows a tree. Every row
// is one shown node; the nodes live outside the list control, and collapsing a node deletes
// its descendants' rows while expanding it inserts its children's rows. Derived lists
// forbid or replace steps through the virtual hooks. CListEditCtrl is the in-place cell
// editor the grid opens; it reports its text back through LVN_ENDLABELEDITW and deletes
// itself with its window.
//
// Ownership: the grid owns its root nodes, a node its children and its CItemInfo, and an
// item info its drop-down lists. UI thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/controls/ListCtrl.h"

// List-view styles, codes and records the tree grid uses beyond the plain report list.
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIR_ICON = 1;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVN_BEGINDRAG = 0u - 109u;
inline constexpr UINT LVN_ENDLABELEDITW = 0u - 176u;

struct LVITEMW {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};
using LV_ITEM = LVITEMW;

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;

struct LVCOLUMNW {
  UINT mask = 0;
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};
using LV_COLUMN = LVCOLUMNW;

struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEMW item;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
};

struct LVHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

// The content of one row: column 0's text, the other columns' texts, colours per column,
// how each column is edited, the check flag and the node image. Copies are deep.
class CItemInfo {
 public:
  enum CONTROLTYPE { edit = 0, combobox = 1 };

  CItemInfo() = default;
  CItemInfo(const CXStringT& text, int image, BOOL check) : m_text(text), m_check(check), m_image(image) {}

  void SetItemText(const CXStringT& text) { m_text = text; }
  const CXStringT& GetItemText() const { return m_text; }
  void AddSubItemText(const CXStringT& text) { m_subItems.push_back(text); }
  // Setting an element beyond the end grows the array.
  void SetSubItemText(int index, const CXStringT& text);
  CXStringT GetSubItemText(int index) const;
  int GetSubItemCount() const { return static_cast<int>(m_subItems.size()); }

  // Keys are column − 1.
  void SetControlType(int key, CONTROLTYPE type) { m_controlTypes[key] = type; }
  CONTROLTYPE GetControlType(int key) const;
  void SetListData(int key, std::vector<CXStringT> choices) { m_listData[key] = std::move(choices); }
  const std::vector<CXStringT>* GetListData(int key) const;
  void SetCellColor(int key, COLORREF color) { m_textColors[key] = color; }
  bool GetCellColor(int key, COLORREF& color) const;
  void SetBkColor(int key, COLORREF color) { m_bkColors[key] = color; }
  bool GetBkColor(int key, COLORREF& color) const;

  void SetCheck(BOOL check) { m_check = check; }
  BOOL GetCheck() const { return m_check; }
  void SetImage(int image) { m_image = image; }
  int GetImage() const { return m_image; }
  void SetRowColor(COLORREF color) { m_rowColor = color; }
  COLORREF GetRowColor() const { return m_rowColor; }

 private:
  std::unordered_map<int, CONTROLTYPE> m_controlTypes;
  std::unordered_map<int, COLORREF> m_textColors;
  std::unordered_map<int, COLORREF> m_bkColors;
  std::unordered_map<int, std::vector<CXStringT>> m_listData;
  CXStringT m_text;
  std::vector<CXStringT> m_subItems;
  BOOL m_check = FALSE;
  int m_image = -1;
  COLORREF m_rowColor = static_cast<COLORREF>(-1);
};

class CListEditCtrl;

class CSuperGridCtrl : public CListCtrl {
 public:
  // One node of the tree.
  class CTreeItem {
   public:
    CTreeItem() = default;
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    CTreeItem* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<CTreeItem>>& GetChildren() const { return m_children; }
    CItemInfo* GetItemInfo() const { return m_info.get(); }
    BOOL IsCollapsed() const { return m_collapsed; }
    int GetRow() const { return m_row; }
    int GetIndent() const { return m_indent; }
    // Any value but −1 makes the node count as having children with none in its list.
    void SetHasChildrenMarker(int marker) { m_hasChildren = marker; }

   private:
    friend class CSuperGridCtrl;
    std::vector<std::unique_ptr<CTreeItem>> m_children;
    CTreeItem* m_parent = nullptr;
    std::unique_ptr<CItemInfo> m_info;
    BOOL m_collapsed = FALSE;
    int m_row = -1;
    int m_indent = -1;
    int m_hasChildren = -1;
  };

  CSuperGridCtrl();
  ~CSuperGridCtrl() override;

  // Adds the grid's list styles (report, single selection, owner-drawn rows).
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // LVSIL_SMALL: node images and the indent unit; LVSIL_STATE: the check boxes' size.
  // Not owned. Returns the previous list.
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const;
  // Keeps each column's format, which the cell painter and the editor follow.
  int InsertColumn(int column, const char16_t* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  void SetImageSize(int width, int height) {
    m_imageWidth = width;
    m_imageHeight = height;
  }

  // Tree and rows. A null info makes a new empty one; the grid takes the info.
  CTreeItem* InsertRootItem(CItemInfo* info);
  CTreeItem* InsertChildItem(CTreeItem* parent, CItemInfo* info, BOOL show);
  int ExpandNode(CTreeItem* node, int row);
  void CollapseNode(CTreeItem* node);
  void ExpandSubtree(CTreeItem* node, int* lastRow);
  void DeleteNode(CTreeItem* node, int row);
  int GetRowOfNode(const CTreeItem* node) const;
  BOOL NodeHasChildren(const CTreeItem* node) const;
  int GetSelectedRow() const;
  BOOL IsInSubtree(const CTreeItem* top, const CTreeItem* node) const;
  void RenumberRows();
  CTreeItem* GetNodeOfRow(int row) const;
  const std::vector<std::unique_ptr<CTreeItem>>& GetRootItems() const { return m_roots; }

  // Input.
  CListEditCtrl* EditCell(int row, int column);
  void ScrollColumnIntoView(int column);
  int GetColumnPosition(int column) const;
  BOOL HandleRowClick(LVHITTESTINFO* hit, int x, int y);
  BOOL CopyNodeUnder(CTreeItem* target, CTreeItem* source);
  // Which row and column a point lies on (LVM_SUBITEMHITTEST); the row, −1 for none.
  int SubItemHitTest(LVHITTESTINFO* hit) const;
  // Column 0's text area of a row (LVIR_LABEL) and its image or check slot (LVIR_ICON).
  BOOL GetRowPartRect(int row, UINT part, LPRECT rect) const;
  BOOL GetSubItemRect(int row, int column, LPRECT rect) const;

  int GetCurrentColumn() const { return m_currentColumn; }
  BOOL IsDragging() const { return m_dragging; }

  // Text shortened with "..." until it fits `width` less `margin`.
  static CXStringT FitTextToWidth(CDC* dc, const CXStringT& text, int width, int margin);

  // Hooks, in slot order.
  void DrawItem(DRAWITEMSTRUCT* item) override;
  // A copy of a node's content for a dragged node's copy; null refuses the move. The
  // default copies the content whole, so that a moved node keeps its texts and colours.
  virtual CItemInfo* CloneItemInfo(const CItemInfo* info);
  virtual int GetNodeImage(const CTreeItem* node) const;
  virtual COLORREF GetCurrentCellColor() const { return 0x00C0C0; }
  virtual void ApplyEditedText(CTreeItem* node, LV_ITEM* item);
  virtual void OnCellClicked(UINT flags, CPoint point, LVHITTESTINFO* hit);
  // The picture that follows the mouse in a drag; the caller owns it. Null: no drag.
  virtual CImageList* MakeDragImage(int row);
  virtual BOOL CanExpandNode(CTreeItem*, int) { return TRUE; }
  virtual BOOL NodeExpanded(CTreeItem*, int) { return TRUE; }
  virtual BOOL CanCollapseNode(CTreeItem*) { return TRUE; }
  virtual BOOL NodeCollapsed(CTreeItem*) { return TRUE; }
  virtual BOOL CanDeleteNode(CTreeItem*, int) { return TRUE; }
  virtual BOOL CanExpandSubtree(CTreeItem*, int) { return TRUE; }
  virtual BOOL CanCollapseByKey(CTreeItem*, int) { return TRUE; }
  virtual BOOL CanExpandByKey(CTreeItem*, int) { return TRUE; }
  virtual BOOL OnEnterKey() { return FALSE; }
  virtual BOOL CanHandleClick(LVHITTESTINFO*) { return TRUE; }
  // `lvc` carries the column's format and width.
  virtual void DrawColumnExceptTree(CDC* dc, CRect cell, int row, int column, LV_COLUMN* lvc, CItemInfo* info,
                                    DRAWITEMSTRUCT* dis);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void MeasureItem(MEASUREITEMSTRUCT* item) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnTimer(UINT_PTR id) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnNcDestroy() override;

 private:
  class CDragImage;  // the picture that follows the mouse during a drag

  int InsertNodeRow(CTreeItem* node, int row);
  void HideDescendants(CTreeItem* node, int row);
  std::unique_ptr<CTreeItem> DetachNode(CTreeItem* node);
  void SetCheckAll(CTreeItem* node, BOOL check);
  bool ToggleNode(CTreeItem* node, int row, int& last);
  int ColumnFormat(int column) const;
  CListEditCtrl* EditLabel(int row);
  void HandleDoubleClick(CPoint point);
  void BeginDrag(int row, CPoint point);
  void EndDrag();
  void DropDrag();
  void ClearDropHighlight();
  bool InScrollBand(CPoint point, int* band) const;
  void ScrollHorizontally(int dx);
  void SetRedraw(BOOL on) { SendMessage(WM_SETREDRAW, on); }
  void DrawTreeLines(CDC* dc, const CTreeItem* node, const CRect& bounds, int row);
  void DrawCheckBox(CDC* dc, CRect r, bool checked);

  int m_imageWidth = 0;
  int m_imageHeight = 0;
  std::vector<std::unique_ptr<CTreeItem>> m_roots;
  int m_currentColumn = 0;
  int m_dragRow = -1;
  int m_dropRow = -1;
  BOOL m_dragging = FALSE;
  int m_dragImageHeight = 0;
  int m_pressRow = -1;  // a press that may turn into a drag
  CPoint m_pressPoint;
  CPen m_treeLinePen;
  CPen m_boxPen;
  CPen m_signPen;
  CBrush m_boxBrush;
  CImageList* m_smallImages = nullptr;
  CImageList* m_stateImages = nullptr;
  std::vector<int> m_columnFormats;
  CPoint m_dragPoint;  // the last point of a drag
  std::unique_ptr<CDragImage> m_dragImage;
};

// The in-place editor of one cell; made on the heap, it deletes itself with its window.
class CListEditCtrl : public CEdit {
 public:
  CListEditCtrl(int row, int column, const CXStringT& text) : m_row(row), m_column(column), m_initialText(text) {}

  // Creates the editor over `rect` of the list, in the list's font, with the initial text,
  // and gives it the focus.
  BOOL Open(DWORD style, const RECT& rect, CWnd* list, UINT id);
  int GetRow() const { return m_row; }
  int GetColumn() const { return m_column; }

 protected:
  // Enter, Escape and Delete stay with the editor, never a dialog.
  UINT DialogCode(const MSG* msg) override;
  void OnChar(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnKillFocus(CWnd* newWnd) override;
  // Typed text shows once the native edit has taken it: widening waits for EN_CHANGE.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override {
    if (m_open) delete this;
  }

 private:
  void Widen();
  void ReportEnd();

  int m_row;
  int m_column;
  CXStringT m_initialText;
  BOOL m_cancelled = FALSE;
  bool m_reported = false;
  bool m_open = false;   // made by Open: the object goes with its window
  bool m_typed = false;  // a character was typed and the text not yet measured
};

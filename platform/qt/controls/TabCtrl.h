// Tab controls, drawn by this layer: the standard tab control CTabCtrl (TCM_* messages,
// TCN_SELCHANGING / TCN_SELCHANGE to the parent), the kit's CXTPTabCtrl, whose tabs carry
// page windows (child dialogs, lists), and the kit's spreadsheet-like sheet tabs
// CXTPExcelTabCtrl, drawn by a replaceable theme (CXTPExcelTabCtrlTheme).
//
// Pages: a tab may name a window (a child of the control or of its parent); the current
// tab's page is shown over the page area and every other page is hidden.
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/window/Wnd.h"

// Tab control styles, messages and notifications.
inline constexpr DWORD TCS_BOTTOM = 0x0002;
inline constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
inline constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
inline constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
inline constexpr UINT TCM_GETITEM = TCM_GETITEMW;
inline constexpr UINT TCM_SETITEM = TCM_SETITEMW;
inline constexpr UINT TCM_INSERTITEM = TCM_INSERTITEMW;
inline constexpr UINT TCN_SELCHANGE = 0u - 551u;
inline constexpr UINT TCN_SELCHANGING = 0u - 552u;

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_PARAM = 0x0008;
inline constexpr UINT TCHT_NOWHERE = 0x0001;
inline constexpr UINT TCHT_ONITEM = 0x0006;

struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char16_t* pszText = nullptr;  // in: the text; out: a buffer of cchTextMax units
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

struct TCHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
};

class PLATFORM_QT_EXPORT CTabCtrl : public CWnd {
 public:
  CTabCtrl();
  ~CTabCtrl() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Answer the new tab's index, -1 on failure.
  int InsertItem(int index, const char16_t* text);
  int InsertItem(int index, const TCITEM* item);
  BOOL GetItem(int index, TCITEM* item) const;
  BOOL SetItem(int index, const TCITEM* item);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  int GetCurSel() const { return m_current; }
  // Answers the previous current tab (-1 for an index outside the tabs, which changes
  // nothing); sends no notification, as in Win32.
  int SetCurSel(int index);
  BOOL GetItemRect(int index, LPRECT rect) const;
  int HitTest(TCHITTESTINFO* info) const;
  // FALSE: the window rectangle becomes the page area; TRUE: the reverse.
  void AdjustRect(BOOL larger, LPRECT rect) const;
  // A fixed width (TCS_FIXEDWIDTH) and the height of the tabs; answers the old size.
  CSize SetItemSize(CSize size);
  CXStringT GetItemText(int index) const;

 protected:
  struct Item {
    CXStringT text;
    LPARAM data = 0;
    CWnd* page = nullptr;
    CRect rect;
  };

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;

  // Draws one tab (the current one raised).
  virtual void DrawItem(CDC* dc, int index, const CRect& rect, bool current);
  // The tab rectangles from the texts; the page windows into the page area.
  void RecalcLayout();
  // A user's choice: TCN_SELCHANGING (a non-zero answer keeps the tab), the change,
  // TCN_SELCHANGE.
  void SelectByUser(int index);
  void ShowPages();
  int TabHeight() const;
  LRESULT Notify(UINT code);

  std::vector<Item> m_items;
  int m_current = -1;
  CSize m_itemSize{0, 0};
};

// The kit's tab control: tabs with page windows.
class PLATFORM_QT_EXPORT CXTPTabCtrl : public CTabCtrl {
 public:
  // Inserts a tab whose page is `page` (not owned; null: none). The first tab becomes
  // current; pages are placed over the page area.
  int InsertItem(int index, const char16_t* text, CWnd* page);
  using CTabCtrl::InsertItem;
  CWnd* GetItemWindow(int index) const;
};

class CXTPExcelTabCtrl;

// Which button of a sheet-tab strip.
enum XTPExcelTabButton { xtpExcelTabHome = 0, xtpExcelTabLeft = 1, xtpExcelTabRight = 2, xtpExcelTabEnd = 3 };
// Button states for drawing.
inline constexpr UINT xtpExcelButtonEnabled = 0x1;
inline constexpr UINT xtpExcelButtonPressed = 0x2;
inline constexpr UINT xtpExcelButtonHot = 0x4;

// The look of the sheet tabs: colours, fonts, metrics and the two drawing operations.
class PLATFORM_QT_EXPORT CXTPExcelTabCtrlTheme {
 public:
  CXTPExcelTabCtrlTheme();
  virtual ~CXTPExcelTabCtrlTheme();

  // Draws tab `index` with its top-left at `origin` (client coordinates of the strip's
  // tab band); answers the tab's width.
  virtual int DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current);
  virtual void DrawButton(CDC* dc, CXTPExcelTabCtrl* ctrl, const CRect& rect, XTPExcelTabButton button, UINT state);
  // A button's arrow centred at `centre`: a triangle of vertical lines pointing left or
  // right; the first and last buttons add a bar at its tip. For themes of their own too.
  static void DrawButtonArrow(CDC* dc, CPoint centre, XTPExcelTabButton button, COLORREF color);
  // The tab's width: its caption in the tab font plus one and a half tab heights.
  virtual int GetTabWidth(CDC* dc, CXTPExcelTabCtrl* ctrl, int index);

  COLORREF m_clrNormalBack;
  COLORREF m_clrNormalText;
  COLORREF m_clrSelectedBack;
  COLORREF m_clrSelectedText;
  COLORREF m_clrBorder;
  // Not owned; null: the control's font (bold for the current tab: the same font).
  CFont* m_pNormalFont = nullptr;
  CFont* m_pSelectedFont = nullptr;
  int m_nTabHeight = 18;
  int m_nButtonWidth = 18;
};

// Sheet-tab styles (low bits of the window style).
inline constexpr DWORD FTS_XT_BOTTOM = 0x0001;
inline constexpr DWORD FTS_XT_HASARROWS = 0x0002;
inline constexpr DWORD FTS_XT_HASHOMEEND = 0x0004;
inline constexpr DWORD FTS_XT_TOOLTIPS = 0x0008;
inline constexpr DWORD FTS_XT_HSCROLL = 0x0010;
// Control ids of its parts.
inline constexpr UINT kExcelTabButtonLeftId = 100;
inline constexpr UINT kExcelTabButtonRightId = 101;
inline constexpr UINT kExcelTabButtonHomeId = 102;
inline constexpr UINT kExcelTabButtonEndId = 103;
inline constexpr UINT kExcelTabScrollBarId = 59904;

// Sheet tabs as a spreadsheet has them: buttons at the left, the tabs side by side
// (scrolled by the buttons), then, with FTS_XT_HSCROLL, a gripper and a horizontal scroll
// bar for the current page, whose scroll messages go to that page.
class PLATFORM_QT_EXPORT CXTPExcelTabCtrl : public CWnd {
 public:
  CXTPExcelTabCtrl();
  ~CXTPExcelTabCtrl() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Inserts the tab and makes it current; answers its index (-1 on failure).
  virtual int InsertItem(int index, const char16_t* caption, CWnd* page = nullptr);
  virtual BOOL DeleteItem(int index);
  void DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  int GetCurSel() const { return m_current; }
  // Makes the tab current and scrolls it into view; answers the previous one, -1 for an
  // index outside the tabs (nothing changes then).
  virtual int SetCurSel(int index);
  CXStringT GetItemText(int index) const;
  BOOL SetItemText(int index, const char16_t* text);
  CWnd* GetItemWindow(int index) const;
  // The tab under a client point, -1 when none.
  int HitTest(CPoint point) const;
  BOOL GetItemRect(int index, LPRECT rect) const;
  int GetTabWidth(int index) const;
  int GetTotalTabsWidth() const;
  // The left edge of the tabs (right of the buttons) and the current scroll offset.
  int GetTabsLeft() const;
  int GetScrollOffset() const { return m_offset; }
  // Where the gripper stands: `percent` true takes a percentage of the width, false pixels.
  void SetGripperPosition(int value, bool percent);
  int GetGripperPosition() const { return m_gripper; }
  // The button rectangles (empty when the style has no such button) and whether each is
  // enabled now.
  CRect GetButtonRect(XTPExcelTabButton button) const;
  bool IsButtonEnabled(XTPExcelTabButton button) const;

  // The theme (owned; a new one replaces and deletes the old, and repaints).
  void SetTheme(CXTPExcelTabCtrlTheme* theme);
  CXTPExcelTabCtrlTheme* GetTheme() const { return m_theme.get(); }
  CScrollBar* GetScrollBar() { return &m_scrollBar; }

 protected:
  struct Item {
    CXStringT caption;
    CWnd* page = nullptr;
  };
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

  void RecalcLayout();
  void ShowPages();
  // The page area: the control's parent's client rectangle above (or below) the strip is
  // not ours; pages take the control's own rectangle when they are its children.
  void PlacePages();
  void ScrollIntoView(int index);

  std::vector<Item> m_items;
  int m_current = -1;
  int m_offset = 0;
  int m_gripper = 0;
  int m_gripperPercent = 40;
  bool m_dragGripper = false;
  CScrollBar m_scrollBar;
  std::unique_ptr<CXTPExcelTabCtrlTheme> m_theme;
};

// CXTPStatusBar: a status bar of panes addressed by indicator id, each with its text,
// width, style, colours, icon, tooltip and, optionally, a window of its own laid over it
// (an animation, a message bar, a progress bar).
//
// Panes sit left to right. A pane is as wide as its width, or its text when the width is
// 0, plus its borders; SBPS_STRETCH panes share what is left of the bar. Hidden panes take
// no room, and their windows are hidden with them. A pane's window is a child of the bar
// and is moved into the pane's rectangle (inside its borders) whenever the bar lays out,
// so it keeps its place when the frame is resized. A pane's first text is the string
// resource of its id (LoadStringResource), empty when there is none.
//
// The bar is drawn by DrawPane and DrawGripper, which a subclass may replace or call from
// its own OnPaint. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/frame/ControlBar.h"
#include "platform/qt/controls/ToolTip.h"

// Pane styles.
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;
// Bar style: a size gripper at the right end.
inline constexpr DWORD SBARS_SIZEGRIP = 0x0100;
// The control id MFC gives the first status bar.
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT ID_SEPARATOR = 0;

// The text of string resource `id` (the program's resource ":/res/STRING/<id>", UTF-8);
// false and an empty text when there is none.
PLATFORM_QT_EXPORT bool LoadStringResource(UINT id, CXStringT& text);

class CXTPStatusBar;

class PLATFORM_QT_EXPORT CXTPStatusBarPane {
 public:
  UINT GetID() const { return m_id; }
  int GetIndex() const;

  void SetText(const char16_t* text);
  const CXStringT& GetText() const { return m_text; }
  // The pane's name, kept apart from what it shows (the resource text at first).
  void SetCaption(const char16_t* caption) { m_caption = caption != nullptr ? caption : u""; }
  const CXStringT& GetCaption() const { return m_caption; }
  // 0: as wide as the text.
  void SetWidth(int width);
  int GetWidth() const { return m_width; }
  void SetStyle(UINT style);
  UINT GetStyle() const { return m_style; }
  void SetVisible(bool visible);
  bool IsVisible() const { return m_visible; }
  // CLR_DEFAULT: the bar's colours.
  void SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  void SetBackgroundColor(COLORREF color);
  COLORREF GetBackgroundColor() const { return m_backColor; }
  // The icon of the bar's image manager with this id (0: none).
  void SetIconIndex(UINT id);
  UINT GetIconIndex() const { return m_iconId; }
  void SetTooltip(const char16_t* tip);
  const CXStringT& GetTooltip() const { return m_tooltip; }
  // The window laid over the pane (not owned unless the bar was told to delete it).
  CWnd* GetControl() const { return m_control; }

 private:
  friend class CXTPStatusBar;
  CXTPStatusBar* m_bar = nullptr;
  UINT m_id = 0;
  CXStringT m_text;
  CXStringT m_caption;
  CXStringT m_tooltip;
  int m_width = 0;
  UINT m_style = SBPS_NORMAL;
  bool m_visible = true;
  COLORREF m_textColor = CLR_DEFAULT;
  COLORREF m_backColor = CLR_DEFAULT;
  UINT m_iconId = 0;
  CWnd* m_control = nullptr;
  bool m_deleteControl = false;
  CRect m_rect;  // laid out by the bar; empty when hidden
};

class PLATFORM_QT_EXPORT CXTPStatusBar : public CControlBar {
 public:
  CXTPStatusBar();
  ~CXTPStatusBar() override;

  // A child of `parent` along its bottom edge (style WS_CHILD | WS_VISIBLE | CBRS_BOTTOM
  // and SBARS_SIZEGRIP as wanted).
  virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                      UINT id = AFX_IDW_STATUS_BAR);

  // Replaces all panes with one per id (ID_SEPARATOR: an unnamed pane). False when `ids`
  // is null with a count above 0.
  virtual BOOL SetIndicators(const UINT* ids, int count);
  // Inserts a pane at `index` (-1 or past the end: last); null when the id is in use.
  CXTPStatusBarPane* AddIndicator(UINT id, int index = -1);
  BOOL RemoveIndicator(UINT id);
  void RemoveAll();

  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
  // -1 when no pane has the id.
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  CXTPStatusBarPane* GetPane(int index) const;
  CXTPStatusBarPane* FindPane(UINT id) const;

  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  void SetPaneWidth(int index, int width);
  CXStringT GetPaneText(int index) const;
  BOOL SetPaneText(int index, const char16_t* text, BOOL update = TRUE);
  // The pane's rectangle in client coordinates (empty when hidden); false for no pane.
  BOOL GetItemRect(int index, LPRECT rect) const;
  // The pane under a client point, null when none; its rectangle into `rect`.
  CXTPStatusBarPane* HitTest(CPoint point, CRect* rect = nullptr) const;

  // Lays `control` (a child of this bar) over the pane with `id`; with `autoDelete` the
  // bar deletes the object when the pane goes or the bar is destroyed. False when there
  // is no such pane.
  BOOL AddControl(CWnd* control, UINT id, BOOL autoDelete = FALSE);

  CXTPImageManager* GetImageManager() { return &m_images; }
  // The tips of the panes (made with the bar).
  CToolTipCtrl* GetToolTips() { return &m_tooltip; }
  // The gripper shows only when the bar has SBARS_SIZEGRIP, the frame a sizing border and
  // is not maximised, and this flag is on (it is by default).
  void SetDrawGripper(bool draw);
  bool IsDrawGripper() const { return m_drawGripper; }
  bool IsGripperVisible() const;

  // The width a pane needs to show `text` whole in the bar's font (its padding and frame
  // included, no icon).
  int CalcPaneWidth(const CXStringT& text);
  // Recomputes the pane rectangles and moves the pane windows.
  void RecalcLayout();
  CSize CalcFixedLayout(int length) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The kit's pane drawing: background, borders, icon and text in the pane's colours.
  virtual void DrawPane(CDC* dc, const CXTPStatusBarPane& pane, const CRect& rect);
  // DrawPane with the first of `forms` (texts in place of the pane's own, longest first)
  // that fits the pane whole; the last one, cut with an ellipsis, when none does.
  void DrawPane(CDC* dc, const CXTPStatusBarPane& pane, const CRect& rect, const std::vector<CXStringT>& forms);
  virtual void DrawGripper(CDC* dc, const CRect& rect);
  // The width a pane's content needs (icon and text).
  int ContentWidth(const CXTPStatusBarPane& pane);

 private:
  friend class CXTPStatusBarPane;
  void PaneChanged(const CXTPStatusBarPane& pane, bool layout);
  void DropControl(CXTPStatusBarPane& pane);
  void UpdateTooltips();

  std::vector<std::unique_ptr<CXTPStatusBarPane>> m_panes;
  CXTPImageManager m_images;
  CToolTipCtrl m_tooltip;
  bool m_drawGripper = true;
  bool m_laying = false;
};

// Command bars: a menu bar made from a menu model and toolbars of buttons, owned by a
// frame's CXTPCommandBars and drawn by a replaceable paint manager (the program installs
// its own theme with CXTPPaintManager::SetCustomTheme).
//
// Each bar is a row along the top of its frame (a control bar, see ControlBar.h). Its
// controls sit left to right; a control that begins a group has a separator before it.
// When the bar is too narrow, the controls that do not fit are hidden and an expand button
// at the right end offers them in a pop-up menu. Clicking a button sends WM_COMMAND to the
// frame, which routes it (view, frame, application); a pop-up control (a menu-bar title,
// a drop-down button, the arrow of a split button) shows its menu with TrackPopupMenu,
// owned by the frame. Before a bar shows, and then on an idle timer, the command-UI update
// handlers of the frame's route set each button's enabled and checked state and its text;
// a button that nothing handles is disabled, as MFC's toolbars do.
//
// In the frameless caption mode the menu bar also carries three caption buttons at its
// right end (minimise, maximise or restore, close) that send WM_SYSCOMMAND to the active
// MDI child of the frame (the frame itself when it has none); the space between the last
// menu title and them is left free for the program's caption.
//
// The menu bar keeps the menu handle it shows but does not own it. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/frame/ControlBar.h"
#include "platform/qt/frame/Menu.h"
#include "platform/qt/window/RuntimeClass.h"

class CXTPCommandBar;
class CXTPCommandBars;
class CXTPMenuBar;
class CXTPToolBar;

// A fixed type: a kind outside the names below is a value, not undefined behaviour.
enum XTPControlType : int {
  xtpControlButton = 1,
  xtpControlPopup = 2,             // a menu-bar title: the whole control opens its menu
  xtpControlButtonPopup = 3,       // a button that drops its menu down
  xtpControlSplitButtonPopup = 4,  // a command part and an arrow part that opens the menu
  xtpControlCaptionButton = 5,     // a caption button of the frameless mode (id: SC_*)
};

enum XTPButtonStyle {
  xtpButtonAutomatic = 0,  // an icon when there is one, else the caption
  xtpButtonCaption = 1,
  xtpButtonIcon = 2,
  xtpButtonIconAndCaption = 3,
  xtpButtonIconAndCaptionBelow = 4,
};

enum XTPBarType { xtpBarTypeMenuBar = 0, xtpBarTypeNormal = 1, xtpBarTypePopup = 2 };
enum XTPBarPosition { xtpBarTop = 0, xtpBarBottom = 1, xtpBarLeft = 2, xtpBarRight = 3, xtpBarFloating = 4 };

// Bar flags (SetFlags): docking allowed only at the top, stretched across the frame.
inline constexpr DWORD xtpFlagAlignTop = 0x0001;
inline constexpr DWORD xtpFlagStretched = 0x0040;

// What a paint manager draws besides controls.
enum XTPSpecialControl { xtpButtonExpandToolbar = 0 };

class PLATFORM_QT_EXPORT CXTPControl {
 public:
  CXTPControl(XTPControlType type, int id) : m_type(type), m_id(id) {}

  XTPControlType GetType() const { return m_type; }
  int GetID() const { return m_id; }
  void SetID(int id) { m_id = id; }
  const CXStringT& GetCaption() const { return m_caption; }
  void SetCaption(const char16_t* caption);
  XTPButtonStyle GetStyle() const { return m_style; }
  void SetStyle(XTPButtonStyle style);
  // The image manager id of the icon; the command id by default.
  int GetIconId() const { return m_iconId != 0 ? m_iconId : m_id; }
  void SetIconId(int id);
  bool GetBeginGroup() const { return m_beginGroup; }
  void SetBeginGroup(bool begin);
  bool GetEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  bool GetChecked() const { return m_checked; }
  void SetChecked(bool checked);
  bool IsVisible() const { return m_visible; }
  void SetVisible(bool visible);
  // Hidden because the bar is too narrow (offered by the expand button instead).
  bool IsHiddenByOverflow() const { return m_overflow; }
  // The menu a pop-up control shows; not owned.
  HMENU GetPopupMenu() const { return m_menu; }
  void SetPopupMenu(HMENU menu) { m_menu = menu; }
  // Drawing state: under the mouse, pressed (or its menu open).
  bool GetSelected() const { return m_selected; }
  bool GetPressed() const { return m_pressed; }
  // Client rectangle on the bar; empty while hidden.
  const CRect& GetRect() const { return m_rect; }
  CXTPCommandBar* GetParent() const { return m_parent; }

 private:
  friend class CXTPCommandBar;
  friend class CXTPMenuBar;
  void Changed(bool layout);

  XTPControlType m_type;
  int m_id;
  CXStringT m_caption;
  XTPButtonStyle m_style = xtpButtonAutomatic;
  int m_iconId = 0;
  bool m_beginGroup = false;
  bool m_enabled = true;
  bool m_checked = false;
  bool m_visible = true;
  bool m_overflow = false;
  bool m_selected = false;
  bool m_pressed = false;
  HMENU m_menu = nullptr;
  CRect m_rect;
  CXTPCommandBar* m_parent = nullptr;
};

// The kit's default look; a theme derives from it and replaces what it draws. Each
// drawing operation draws only when `draw` is set and always answers the size it needs.
class PLATFORM_QT_EXPORT CXTPPaintManager {
 public:
  CXTPPaintManager();
  virtual ~CXTPPaintManager();

  // The theme in use (the default until a custom one is set).
  static CXTPPaintManager* Instance();
  // Makes `theme` (owned from now on) the theme of every command bar; null restores the
  // default. Bars are repainted.
  static void SetCustomTheme(CXTPPaintManager* theme);

  virtual void FillCommandBarEntry(CDC* dc, CXTPCommandBar* bar);
  virtual CSize DrawControlToolBarParent(CDC* dc, CXTPControl* control, BOOL draw);
  virtual CSize DrawCommandBarSeparator(CDC* dc, CXTPCommandBar* bar, CXTPControl* control, BOOL draw);
  virtual CRect GetCommandBarBorders(CXTPCommandBar* bar);
  virtual CSize DrawSpecialControl(CDC* dc, XTPSpecialControl what, CXTPControl* control, CXTPCommandBar* bar,
                                   BOOL draw);

  // The font of bar items (DEFAULT_GUI_FONT unless set).
  CFont* GetRegularFont();
  void SetFontIndirect(const LOGFONT* logFont);
  // Text colour of a control in its state.
  virtual COLORREF GetControlTextColor(CXTPControl* control);
  // The colours of the bars' drop-down and pop-up menus; null: the platform's look.
  virtual const tag_MENU_LOOK_STRUCT* GetPopupMenuLook() { return nullptr; }

  // The default routines a theme may call.
  // Icon and caption of a button in `rect`, laid out by its style.
  void DrawControlContent(CDC* dc, CXTPControl* control, const CRect& rect);
  // The small down-pointing triangle of a drop-down, centred at `point`.
  void DrawDropDownGlyph(CDC* dc, CPoint point, COLORREF color);
  // A caption button's glyph (minimise, maximise, restore, close) in `rect`.
  void DrawCaptionGlyph(CDC* dc, CXTPControl* control, const CRect& rect, COLORREF color);
  CSize TextSize(CDC* dc, const CXStringT& text);
  // Whether the control shows its icon and its caption.
  bool ShowsIcon(CXTPControl* control) const;
  bool ShowsCaption(CXTPControl* control) const;

  int m_nIconSize = 16;
  int m_nSplitArrowWidth = 11;

 private:
  CFont m_font;
  bool m_hasFont = false;
};

class PLATFORM_QT_EXPORT CXTPCommandBar : public CControlBar {
 public:
  CXTPCommandBar();
  ~CXTPCommandBar() override;

  virtual XTPBarType GetType() const { return xtpBarTypeNormal; }
  XTPBarPosition GetPosition() const { return xtpBarTop; }
  const CXStringT& GetTitle() const { return m_title; }
  void SetTitle(const char16_t* title) { m_title = title != nullptr ? title : u""; }
  DWORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD add, DWORD remove = 0) { m_flags = (m_flags & ~remove) | add; }
  CXTPCommandBars* GetCommandBars() const { return m_commandBars; }
  // The frame the bar's commands go to.
  CWnd* GetSite() const;

  // Appends a control (owned by the bar); with `before` >= 0 inserts it there.
  CXTPControl* AddControl(XTPControlType type, int id, const char16_t* caption = nullptr, int before = -1);
  void RemoveAllControls();
  int GetControlCount() const { return static_cast<int>(m_controls.size()); }
  CXTPControl* GetControl(int index) const;
  // The first control with that id, null when none.
  CXTPControl* FindControl(int id) const;
  // The control under a client point (expand button excluded), null when none.
  CXTPControl* HitTest(CPoint point) const;
  // The expand button's rectangle; empty when everything fits.
  const CRect& GetExpandRect() const { return m_expandRect; }

  // Runs the command-UI updates for the buttons; true when something changed.
  bool UpdateCommandUI();
  // Lays the controls out over the bar's width and repaints.
  void RecalcLayout();
  CSize CalcFixedLayout(int length) override;
  // Shows the pop-up menu of the hidden controls, as a click on the expand button does.
  void ShowExpandMenu();
  // Runs a control as a click does: its command, its menu, or its system command.
  void ExecuteControl(CXTPControl* control, bool arrowPart = false);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

  // Controls the bar adds itself after the caller's (the menu bar's caption buttons).
  virtual void AppendSystemControls(std::vector<CXTPControl*>&) const {}

 private:
  friend class CXTPControl;
  friend class CXTPCommandBars;
  void ShowControlMenu(CXTPControl* control);
  // 0 unchanged, 1 state changed, 2 caption changed.
  int UpdateControl(CXTPControl* control);
  void SetSelected(CXTPControl* control);
  std::vector<CXTPControl*> LaidOutControls() const;

  CXTPCommandBars* m_commandBars = nullptr;
  CXStringT m_title;
  DWORD m_flags = 0;
  std::vector<std::unique_ptr<CXTPControl>> m_controls;
  CRect m_expandRect;
  CXTPControl* m_selected = nullptr;
  CXTPControl* m_pressed = nullptr;

 protected:
  bool m_laying = false;
  std::vector<std::unique_ptr<CXTPControl>> m_systemControls;
};

class PLATFORM_QT_EXPORT CXTPToolBar : public CXTPCommandBar {};

class PLATFORM_QT_EXPORT CXTPMenuBar : public CXTPToolBar {
  DECLARE_DYNCREATE(CXTPMenuBar)

 public:
  XTPBarType GetType() const override { return xtpBarTypeMenuBar; }
  // Shows the menu's top level: a pop-up title for each pop-up item, a button for each
  // command item. Null clears the bar.
  BOOL LoadMenu(HMENU menu);
  HMENU GetMenu() const { return m_menu; }
  // The frameless caption mode: caption buttons at the right end.
  void SetCaptionButtons(bool show);
  bool HasCaptionButtons() const { return m_captionButtons; }

 protected:
  void AppendSystemControls(std::vector<CXTPControl*>& controls) const override;

 private:
  HMENU m_menu = nullptr;
  bool m_captionButtons = false;
};

// The bars of one frame, top to bottom in the order they were made, and the images they
// show. The frame owns it (CXTPMDIFrameWnd::InitCommandBars).
class PLATFORM_QT_EXPORT CXTPCommandBars {
 public:
  explicit CXTPCommandBars(CWnd* site);
  ~CXTPCommandBars();
  CXTPCommandBars(const CXTPCommandBars&) = delete;
  CXTPCommandBars& operator=(const CXTPCommandBars&) = delete;

  CWnd* GetSite() const { return m_site; }
  // The menu bar made from `menu` (kept, not owned), of the menu-bar class when one is set;
  // null when the bar cannot be made. A second call replaces the menu only.
  CXTPMenuBar* SetMenu(const char16_t* name, HMENU menu);
  CXTPMenuBar* GetMenuBar() const { return m_menuBar; }
  // The class the menu bar is made of (a CXTPMenuBar subclass with DECLARE_DYNCREATE).
  void SetMenuBarClass(const CRuntimeClass* menuBarClass) { m_menuBarClass = menuBarClass; }
  CXTPToolBar* Add(const char16_t* name, XTPBarPosition position = xtpBarTop);
  int GetCount() const { return static_cast<int>(m_bars.size()); }
  CXTPCommandBar* GetAt(int index) const;
  CXTPImageManager* GetImageManager() { return &m_images; }
  // Command-UI updates on every bar.
  void UpdateCommandBars();
  // Lays out the frame's bars and the client window (may be null).
  void RecalcFrameLayout(CWnd* client);

 private:
  bool CreateBar(CXTPCommandBar* bar, const char16_t* name);

  CWnd* m_site;
  std::vector<std::unique_ptr<CXTPCommandBar>> m_bars;
  CXTPMenuBar* m_menuBar = nullptr;
  const CRuntimeClass* m_menuBarClass = nullptr;
  CXTPImageManager m_images;
};

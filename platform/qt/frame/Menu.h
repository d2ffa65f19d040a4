// Menus: a model of items ({id, text, flags, data}, pop-ups holding further menus) behind
// menu handles, with the Win32 calls and an MFC-shaped CMenu over them, and
// TrackPopupMenu showing a menu with QMenu.
//
// A menu lives from CreateMenu/CreatePopupMenu until DestroyMenu, which also destroys
// the pop-ups it holds; DeleteMenu destroys the pop-up of the item it deletes, RemoveMenu
// lets it go without destroying it. Calls on a handle that is not a live menu fail.
//
// Tracking: before the menu shows, the owner gets WM_INITMENUPOPUP (not with TPM_NONOTIFY)
// and the command-UI update handlers of its command route run for every command item of
// the menu and its pop-ups (Enable, SetCheck, SetText change the items); when the owner is
// a frame with automatic menu enabling (and the notification is sent), an item whose
// command nothing on the route handles is disabled, and one that is handled enabled. With
// TPM_RETURNCMD the chosen command is the answer (0 when dismissed); otherwise the answer
// is TRUE and the command is posted to the owner as WM_COMMAND. A menu whose items carry
// MF_MENUBREAK or MF_MENUBARBREAK shows its columns side by side (QMenu cannot), a bar
// between columns for MF_MENUBARBREAK; arrow keys move through its items and columns.
//
// Tests set a chooser that picks the item instead of a user (CMenuChooserRecorder).
// UI thread only.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform/qt/window/WinUser.h"
#include "platform_qt_export.h"

class CWnd;

struct HMENU__;
using HMENU = HMENU__*;

// Item flags.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// GetMenuState's answer for a missing item.
inline constexpr UINT kNoMenuItem = 0xFFFFFFFFu;

PLATFORM_QT_EXPORT HMENU CreateMenu();
PLATFORM_QT_EXPORT HMENU CreatePopupMenu();
PLATFORM_QT_EXPORT BOOL DestroyMenu(HMENU menu);
PLATFORM_QT_EXPORT BOOL IsMenu(HMENU menu);
// With MF_POPUP `idOrPopup` is the pop-up's HMENU (cast), which the menu then owns. A null
// text appends an empty string item; MF_SEPARATOR ignores the text.
PLATFORM_QT_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char16_t* text);
// Before the item `position` names (MF_BYPOSITION: its index; otherwise its command);
// a position past the end appends.
PLATFORM_QT_EXPORT BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup,
                                   const char16_t* text);
PLATFORM_QT_EXPORT BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup,
                                   const char16_t* text);
PLATFORM_QT_EXPORT BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
PLATFORM_QT_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// -1 for a menu that is not live.
PLATFORM_QT_EXPORT int GetMenuItemCount(HMENU menu);
// The command of the item at `position`; 0 for a separator, -1 (as UINT) for a pop-up or
// no item.
PLATFORM_QT_EXPORT UINT GetMenuItemID(HMENU menu, int position);
PLATFORM_QT_EXPORT HMENU GetSubMenu(HMENU menu, int position);
// The item's flags (a pop-up's item count in the high byte, as Win32); kNoMenuItem when
// there is no such item.
PLATFORM_QT_EXPORT UINT GetMenuState(HMENU menu, UINT position, UINT flags);
// Copies at most maxCount - 1 units and a NUL into `text` (when not null); the length of
// the text, 0 when there is no item.
PLATFORM_QT_EXPORT int GetMenuString(HMENU menu, UINT position, char16_t* text, int maxCount, UINT flags);
// The previous check (MF_CHECKED or MF_UNCHECKED), kNoMenuItem when no item.
PLATFORM_QT_EXPORT DWORD CheckMenuItem(HMENU menu, UINT position, UINT flags);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), kNoMenuItem when no item.
PLATFORM_QT_EXPORT UINT EnableMenuItem(HMENU menu, UINT position, UINT flags);
// The application's value kept with an item (MENUITEMINFO's dwItemData).
PLATFORM_QT_EXPORT BOOL SetMenuItemData(HMENU menu, UINT position, UINT flags, UINT_PTR data);
PLATFORM_QT_EXPORT UINT_PTR GetMenuItemData(HMENU menu, UINT position, UINT flags);
// Screen coordinates; `owner` gets WM_INITMENUPOPUP and, without TPM_RETURNCMD, the
// WM_COMMAND. `reserved` and `rect` are ignored, as on Win32.
PLATFORM_QT_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                       const RECT* rect);

// The colours a command-bar theme draws its drop-down and pop-up menus in. While a scope
// holds one, the pop-ups shown on this thread take it; menus tracked outside a scope keep
// the platform's look.
struct tag_MENU_LOOK_STRUCT {
  COLORREF backTop = 0;
  COLORREF backBottom = 0;
  COLORREF border = 0;
  COLORREF highlightTop = 0;
  COLORREF highlightBottom = 0;
  COLORREF separator = 0;
  COLORREF text = 0;
  COLORREF textSelected = 0;
  COLORREF textDisabled = 0;
};
class PLATFORM_QT_EXPORT CPopupMenuLookScope {
 public:
  explicit CPopupMenuLookScope(const tag_MENU_LOOK_STRUCT* look);  // null: the platform's look
  ~CPopupMenuLookScope();
  CPopupMenuLookScope(const CPopupMenuLookScope&) = delete;
  CPopupMenuLookScope& operator=(const CPopupMenuLookScope&) = delete;

 private:
  const tag_MENU_LOOK_STRUCT* m_previous;
};

// Where a pop-up of `size` goes for the alignment flags at the point (x, y), before it is
// kept on the screen.
PLATFORM_QT_EXPORT CPoint PopupMenuOrigin(UINT flags, int x, int y, CSize size);

// What a chooser sees: the menu after its command-UI updates.
struct MenuTrackRequest {
  HMENU menu = nullptr;
  UINT flags = 0;
  CPoint point;
  HWND owner = 0;
};
// Answers the command a user would pick (0: dismissed). An answer that is not an enabled
// command item of the menu or its pop-ups counts as dismissed.
using MenuChooser = std::function<UINT(const MenuTrackRequest&)>;
// Installs the chooser (empty: none, real menus) and returns the previous one.
PLATFORM_QT_EXPORT MenuChooser SetMenuChooser(MenuChooser chooser);

// The widget a pop-up shows as: a QMenu, or the column pop-up for a menu with column
// breaks. Items that are triggered end `done` with their command. For renders and tests;
// the caller owns the widget.
PLATFORM_QT_EXPORT QWidget* CreateMenuWidget(HMENU menu, UINT trackFlags, std::function<void(UINT)> done);

// Test chooser: records each track (the menu's item texts and states at that moment) and
// answers with the queued commands in order, then 0. Installs itself for its lifetime.
class PLATFORM_QT_EXPORT CMenuChooserRecorder {
 public:
  struct Item {
    UINT id = 0;
    CXStringT text;
    UINT state = 0;
  };
  struct Track {
    MenuTrackRequest request;
    std::vector<Item> items;  // the top level of the menu
  };

  CMenuChooserRecorder();
  ~CMenuChooserRecorder();
  CMenuChooserRecorder(const CMenuChooserRecorder&) = delete;
  CMenuChooserRecorder& operator=(const CMenuChooserRecorder&) = delete;

  void QueueChoice(UINT id) { m_choices.push_back(id); }
  const std::vector<Track>& Tracks() const { return m_tracks; }

 private:
  std::deque<UINT> m_choices;
  std::vector<Track> m_tracks;
  MenuChooser m_previous;
};

// MFC's CMenu: a handle it may own. A CMenu that made or attached a menu destroys it when
// it is destroyed, unless the menu was detached first or now belongs to a parent menu
// (appended as a pop-up).
class PLATFORM_QT_EXPORT CMenu {
 public:
  CMenu() = default;
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }

  // A temporary CMenu for a handle, kept until the next call for the same handle (MFC's
  // temporary map); null for a menu that is not live.
  static CMenu* FromHandle(HMENU menu);

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const char16_t* text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const char16_t* text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const char16_t* text = nullptr);
  BOOL DeleteMenu(UINT position, UINT flags);
  BOOL RemoveMenu(UINT position, UINT flags);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  UINT GetMenuState(UINT position, UINT flags) const;
  int GetMenuString(UINT position, CXStringT& text, UINT flags) const;
  CMenu* GetSubMenu(int position) const;
  UINT CheckMenuItem(UINT position, UINT flags);
  UINT EnableMenuItem(UINT position, UINT flags);
  BOOL SetMenuItemData(UINT position, UINT flags, UINT_PTR data);
  UINT_PTR GetMenuItemData(UINT position, UINT flags) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

 private:
  bool m_temporary = false;  // made by FromHandle: never destroys the menu
};

// CXTPTaskPanel: the docking kit's task panel as the program uses it: groups with an id and
// a caption, each holding link items with an id, a caption and an icon from the panel's
// image list, drawn at the panel's icon size under the group's caption band.
//
// Behaviour: in the toolbox behaviour at most one group is open and the open group is the
// panel's active group; opening another closes the first. A left click on a group's band
// opens it (toolbox) or flips it; a left click on a link item, and a right click on any
// entry (a group's band or an item), is sent to the notification window (the parent unless
// set) as XTPWM_TASKPANEL_NOTIFY with the code in wParam and the entry in lParam.
//
// Scrolling: when the groups and open items are taller than the panel, a vertical scroll
// bar shows and the content moves with it and with the wheel (three item rows a notch).
//
// UI thread only. The panel owns its groups and items; an entry pointer stays valid until
// the entry is removed or the panel destroyed.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/window/Wnd.h"
#include "platform_qt_export.h"

inline constexpr UINT XTPWM_TASKPANEL_NOTIFY = 0x27EC;
inline constexpr WPARAM XTP_TPN_CLICK = 1;
inline constexpr WPARAM XTP_TPN_RCLICK = 2;

enum XTPTaskPanelBehaviour {
  xtpTaskPanelBehaviourExplorer = 0,  // groups open and close independently
  xtpTaskPanelBehaviourList = 1,
  xtpTaskPanelBehaviourToolbox = 2,   // one group open: the active one
};

enum XTPTaskPanelItemType { xtpTaskItemTypeGroup = 0, xtpTaskItemTypeLink = 1 };

class CXTPTaskPanel;
class CXTPTaskPanelGroup;

class PLATFORM_QT_EXPORT CXTPTaskPanelItem {
 public:
  virtual ~CXTPTaskPanelItem() = default;

  int GetID() const { return m_id; }
  XTPTaskPanelItemType GetType() const { return m_type; }
  const CXStringT& GetCaption() const { return m_caption; }
  void SetCaption(const CXStringT& caption);
  int GetIconIndex() const { return m_iconIndex; }
  CXTPTaskPanel* GetTaskPanel() const { return m_panel; }
  // The group an item lies in; a group's own is itself.
  virtual CXTPTaskPanelGroup* GetItemGroup() = 0;
  // Takes the entry out of the panel; the entry is gone afterwards.
  void Remove();
  // Where the entry is drawn now (a group: its caption band); empty while not shown.
  const CRect& GetRect() const { return m_rect; }

 protected:
  CXTPTaskPanelItem(CXTPTaskPanel* panel, XTPTaskPanelItemType type, int id, int iconIndex)
      : m_panel(panel), m_type(type), m_id(id), m_iconIndex(iconIndex) {}

 private:
  friend class CXTPTaskPanel;
  friend class CXTPTaskPanelGroup;
  CXTPTaskPanel* m_panel;
  XTPTaskPanelItemType m_type;
  int m_id;
  int m_iconIndex;
  CXStringT m_caption;
  CRect m_rect;
};

class PLATFORM_QT_EXPORT CXTPTaskPanelGroupItem : public CXTPTaskPanelItem {
 public:
  CXTPTaskPanelGroupItem(CXTPTaskPanel* panel, CXTPTaskPanelGroup* group, int id, int iconIndex)
      : CXTPTaskPanelItem(panel, xtpTaskItemTypeLink, id, iconIndex), m_group(group) {}
  CXTPTaskPanelGroup* GetItemGroup() override { return m_group; }

 private:
  CXTPTaskPanelGroup* m_group;
};

class PLATFORM_QT_EXPORT CXTPTaskPanelGroup : public CXTPTaskPanelItem {
 public:
  CXTPTaskPanelGroup(CXTPTaskPanel* panel, int id, int iconIndex)
      : CXTPTaskPanelItem(panel, xtpTaskItemTypeGroup, id, iconIndex) {}
  CXTPTaskPanelGroup* GetItemGroup() override { return this; }

  // Appends a link item (captioned with SetCaption afterwards).
  CXTPTaskPanelGroupItem* AddLinkItem(int id, int iconIndex = -1);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  CXTPTaskPanelGroupItem* GetItemAt(int index) const;
  CXTPTaskPanelGroupItem* FindItem(int id) const;
  bool IsExpanded() const { return m_expanded; }
  // Opens or closes the group, as the panel's behaviour allows.
  void SetExpanded(bool expanded);

 private:
  friend class CXTPTaskPanel;
  friend class CXTPTaskPanelItem;
  std::vector<std::unique_ptr<CXTPTaskPanelGroupItem>> m_items;
  bool m_expanded = false;
};

class PLATFORM_QT_EXPORT CXTPTaskPanel : public CWnd {
 public:
  static constexpr int kGroupCaptionHeight = 24;
  static constexpr int kItemPadding = 4;

  CXTPTaskPanel();
  ~CXTPTaskPanel() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The window told of clicks; null: the parent.
  void SetNotifyWindow(CWnd* wnd) { m_pNotify = wnd; }

  void SetTheme(int theme) { m_nTheme = theme; }
  int GetTheme() const { return m_nTheme; }
  void SetBehaviour(XTPTaskPanelBehaviour behaviour);
  XTPTaskPanelBehaviour GetBehaviour() const { return m_behaviour; }
  void SetAnimation(int animation) { m_nAnimation = animation; }
  void SetIconSize(CSize size);
  CSize GetIconSize() const { return m_iconSize; }
  // Icon `index` of the panel's image list (the panel takes the icon; 0 clears it).
  void SetImage(int index, HICON icon);
  HICON GetImage(int index) const;

  CXTPTaskPanelGroup* AddGroup(int id, int iconIndex = -1);
  int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
  CXTPTaskPanelGroup* GetAt(int index) const;
  CXTPTaskPanelGroup* FindGroup(int id) const;
  // The open group in the toolbox behaviour; null when none.
  CXTPTaskPanelGroup* GetActiveGroup() const { return m_pActive; }
  // The entry under a client point: an item, a group's band, or null.
  CXTPTaskPanelItem* HitTest(CPoint point) const;
  void RemoveAll();
  void Reposition();
  // How far the content is scrolled up, in pixels; the height of all groups and open items.
  int GetScrollOffset() const { return m_nScrollY; }
  int GetContentHeight() const { return m_nContentHeight; }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnDestroy() override;

 private:
  friend class CXTPTaskPanelGroup;
  friend class CXTPTaskPanelItem;
  void Notify(WPARAM code, CXTPTaskPanelItem* item);
  void OnExpanding(CXTPTaskPanelGroup* group, bool expanded);
  void RemoveEntry(CXTPTaskPanelItem* entry);
  int ItemHeight() const;
  // Lays the entries out from the scroll offset; the content height.
  int PlaceEntries(const CRect& client);
  void ScrollTo(int offset);

  std::vector<std::unique_ptr<CXTPTaskPanelGroup>> m_groups;
  std::vector<std::pair<int, HICON>> m_images;
  CXTPTaskPanelGroup* m_pActive = nullptr;
  CWnd* m_pNotify = nullptr;
  XTPTaskPanelBehaviour m_behaviour = xtpTaskPanelBehaviourExplorer;
  CSize m_iconSize{16, 16};
  int m_nTheme = 0;
  int m_nAnimation = 0;
  int m_nScrollY = 0;
  int m_nContentHeight = 0;
  bool m_bRepositioning = false;
};

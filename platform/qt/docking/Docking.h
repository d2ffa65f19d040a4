// Docking panes: a manager lays out panes of an owner window as a tree of containers
// (splitters, tab groups, the client area) plus floating frames, notifies the owner with
// XTPWM_DOCKINGPANE_NOTIFY, and saves and loads its layout as an XML text.
//
// Ownership: the manager owns every pane and container. Pane windows belong to the owner;
// the manager only moves, shows and hides them. Several managers may live in one program:
// each keeps its own tree and surface window.
//
// Notifications (SendMessage to the owner):
// - wParam XTP_DPN_SHOWWINDOW, lParam the pane: a pane is shown without a window; the owner
//   may create one and Attach it. Sent every time an empty pane comes into view.
// - wParam XTP_DPN_ACTION, lParam an XTP_DOCKINGPANE_ACTION: what the user did to a pane.
//   Setting bCancel cancels the actions that can be cancelled; for xtpPaneActionDragging a
//   non-zero answer cancels too.
//
// Layout text: the layout is written under <root><section>...</section></root> as a flat list
// of numbered nodes (panes first, in the manager's order, then containers in tree order),
// each an element whose attributes are written in a fixed order, so the same layout always
// gives the same bytes. Loading checks the whole text before it changes anything.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/window/Wnd.h"

inline constexpr UINT XTPWM_DOCKINGPANE_NOTIFY = 0x2AAD;
inline constexpr WPARAM XTP_DPN_SHOWWINDOW = 1;
inline constexpr WPARAM XTP_DPN_ACTION = 8;

enum XTPDockingPaneDirection { xtpPaneDockLeft = 0, xtpPaneDockRight = 1, xtpPaneDockTop = 2, xtpPaneDockBottom = 3 };

enum XTPDockingPaneType {
  xtpPaneTypeDockingPane = 0,
  xtpPaneTypeTabbedContainer = 1,
  xtpPaneTypeSplitterContainer = 2,
  xtpPaneTypeMiniWnd = 3,
  xtpPaneTypeClientContainer = 4,
  xtpPaneTypeAutoHidePanel = 5,
  xtpPaneTypeSidePanel = 6,
};

enum XTPDockingPaneAction {
  xtpPaneActionFloating = 0,  // can be cancelled
  xtpPaneActionFloated = 1,
  xtpPaneActionClosing = 2,  // can be cancelled
  xtpPaneActionClosed = 3,
  xtpPaneActionDocking = 4,  // can be cancelled
  xtpPaneActionDocked = 5,
  xtpPaneActionAttaching = 6,  // can be cancelled
  xtpPaneActionAttached = 7,
  xtpPaneActionActivated = 14,
  xtpPaneActionDeactivated = 15,
  xtpPaneActionDragging = 17,    // a tab was pressed; a drag may follow (can be cancelled)
  xtpPaneActionTabLeaving = 22,  // a click is about to select another tab (can be cancelled)
};

// Pane option bits; a pane's effective options are its own OR the manager's defaults.
enum XTPDockingPaneOptions : DWORD {
  xtpPaneNoCloseable = 0x1,
  xtpPaneNoHideable = 0x2,
  xtpPaneNoFloatable = 0x4,
  xtpPaneNoCaption = 0x8,
  xtpPaneHasMenuButton = 0x10,
  xtpPaneNoDockable = 0x20,
  xtpPaneNoFloatableByTabDoubleClick = 0x40,
  xtpPaneNoFloatableByCaptionDoubleClick = 0x80,
  xtpPaneNoHoverShow = 0x400,
};

class CXTPDockingPane;
class CXTPDockingPaneManager;
class CXTPDockingPaneTabbedContainer;

struct XTP_DOCKINGPANE_ACTION {
  CXTPDockingPane* pPane = nullptr;
  int action = 0;
  BOOL bCancel = FALSE;
};

// A node of the layout: a pane or a container.
class PLATFORM_QT_EXPORT CXTPDockingPaneBase {
 public:
  CXTPDockingPaneBase(CXTPDockingPaneManager* manager, XTPDockingPaneType type)
      : m_type(type), m_pManager(manager) {}
  virtual ~CXTPDockingPaneBase() = default;
  CXTPDockingPaneBase(const CXTPDockingPaneBase&) = delete;
  CXTPDockingPaneBase& operator=(const CXTPDockingPaneBase&) = delete;

  XTPDockingPaneType GetType() const { return m_type; }
  CXTPDockingPaneManager* GetDockingPaneManager() const { return m_pManager; }
  CXTPDockingPaneBase* GetContainer() const { return m_pParent; }
  // Where the node was last laid out, in the client coordinates of its site.
  CRect GetPaneWindowRect() const { return m_rcWindow; }

  CSize m_szDocking;  // the docked size the layout aims for

 private:
  friend class CXTPDockingPaneManager;
  XTPDockingPaneType m_type;
  CXTPDockingPaneManager* m_pManager;
  CXTPDockingPaneBase* m_pParent = nullptr;
  CRect m_rcWindow;
};

class PLATFORM_QT_EXPORT CXTPDockingPane : public CXTPDockingPaneBase {
 public:
  CXTPDockingPane(CXTPDockingPaneManager* manager, int id);

  int GetID() const { return m_nID; }
  // The title, its tab caption and its tooltip joined by line feeds; missing parts are empty.
  void SetTitle(const CXStringT& text);
  CXStringT GetTitle() const { return m_title; }
  CXStringT GetTabCaption() const { return m_tabCaption.empty() ? m_title : m_tabCaption; }
  void SetTabCaption(const CXStringT& caption) { m_tabCaption = caption; }
  void SetOptions(DWORD options) { m_options = options; }
  DWORD GetOptions() const;  // own bits OR the manager's defaults
  // 0 in a field means that field is not limited.
  void SetMinTrackSize(CSize size) { m_minTrack = size; }
  void SetMaxTrackSize(CSize size) { m_maxTrack = size; }
  CSize GetMinTrackSize() const { return m_minTrack; }
  CSize GetMaxTrackSize() const { return m_maxTrack; }
  void SetIconID(int id) { m_iconId = id; }

  // The pane shows `wnd` (which stays the owner's); Detach hides it and gives it back.
  void Attach(CWnd* wnd);
  CWnd* Detach();
  CWnd* GetChild() const;
  HWND GetChildHwnd() const { return m_hwndChild; }

  bool IsClosed() const { return GetContainer() == nullptr; }
  bool IsFloating() const;
  bool IsSelected() const;
  CXTPDockingPaneTabbedContainer* GetTabbedContainer() const;

 private:
  friend class CXTPDockingPaneManager;
  int m_nID;
  CXStringT m_title, m_tabCaption, m_tooltip;
  int m_iconId = -1;
  DWORD m_options = 0;
  CSize m_minTrack, m_maxTrack;
  int m_tabColor = -1, m_helpId = 0, m_tag = 0;
  HWND m_hwndChild = 0;
  CXTPDockingPaneTabbedContainer* m_pLastHolder = nullptr;  // where a closed pane goes back to
};

class PLATFORM_QT_EXPORT CXTPDockingPaneTabbedContainer : public CXTPDockingPaneBase {
 public:
  explicit CXTPDockingPaneTabbedContainer(CXTPDockingPaneManager* manager)
      : CXTPDockingPaneBase(manager, xtpPaneTypeTabbedContainer) {}
  const std::vector<CXTPDockingPane*>& GetPanes() const { return m_panes; }
  CXTPDockingPane* GetSelected() const;
  // Where the tab strip and the caption were laid out (empty when not shown).
  CRect GetTabsRect() const { return m_rcTabs; }
  CRect GetCaptionRect() const { return m_rcCaption; }
  // Tabs run along their strip, each as long as the paint manager made it at the last layout.
  CRect GetTabRect(int index) const;
  CRect GetCloseButtonRect() const;

 private:
  friend class CXTPDockingPaneManager;
  std::vector<CXTPDockingPane*> m_panes;
  std::vector<int> m_tabLengths;
  int m_selected = 0;
  CRect m_rcTabs, m_rcCaption;
};

class PLATFORM_QT_EXPORT CXTPDockingPaneSplitterContainer : public CXTPDockingPaneBase {
 public:
  explicit CXTPDockingPaneSplitterContainer(CXTPDockingPaneManager* manager, bool horiz)
      : CXTPDockingPaneBase(manager, xtpPaneTypeSplitterContainer), m_bHoriz(horiz) {}
  bool IsHoriz() const { return m_bHoriz; }  // children side by side
  const std::vector<CXTPDockingPaneBase*>& GetChildren() const { return m_children; }

 private:
  friend class CXTPDockingPaneManager;
  bool m_bHoriz;
  std::vector<CXTPDockingPaneBase*> m_children;
};

// A floating frame: its own top-level window holding a splitter tree.
class PLATFORM_QT_EXPORT CXTPDockingPaneMiniWnd : public CXTPDockingPaneBase {
 public:
  explicit CXTPDockingPaneMiniWnd(CXTPDockingPaneManager* manager)
      : CXTPDockingPaneBase(manager, xtpPaneTypeMiniWnd) {}
  ~CXTPDockingPaneMiniWnd() override;
  CRect GetWindowRect() const { return m_rcFrame; }
  CWnd* GetFrameWnd() const { return m_frame.get(); }

 private:
  friend class CXTPDockingPaneManager;
  CRect m_rcFrame;
  int m_collapsed = 0, m_expandedHeight = 0;
  CXTPDockingPaneSplitterContainer* m_pTop = nullptr;
  std::unique_ptr<CWnd> m_frame;
};

// How panes are drawn; replaceable by the program's own look.
class PLATFORM_QT_EXPORT CXTPDockingPanePaintManager {
 public:
  virtual ~CXTPDockingPanePaintManager() = default;
  virtual void DrawSplitter(CDC* dc, const CRect& rect);
  virtual void DrawTabbedContainer(CDC* dc, CXTPDockingPaneTabbedContainer* container);
  virtual void DrawCaption(CDC* dc, CXTPDockingPaneTabbedContainer* container);
  // The length of tab `index` along the group's tab strip (already laid out), asked at every
  // layout. The default shares the strip out evenly, at most 80 pixels a tab.
  virtual int GetTabLength(CXTPDockingPaneTabbedContainer* container, int index);

  bool m_bShowCaption = true;
  int m_nTabPosition = 2;  // where a tab group's tabs lie: 0 top, 1 left, 2 bottom, 3 right
  COLORREF m_clrSplitter = RGB(33, 33, 33);
  COLORREF m_clrBackground = RGB(0, 0, 0);
  int m_nSplitterSize = 4, m_nTabHeight = 20, m_nCaptionHeight = 18;
};

// The drag loop's replaceable parts.
class PLATFORM_QT_EXPORT CXTPDockingPaneContext {
 public:
  virtual ~CXTPDockingPaneContext() = default;
  // Shows the outline of a drag step on the surface; drawing the same rectangle again
  // takes it away. The default inverts a grey frame.
  virtual void DrawFocusRect(CWnd* surface, const CRect& rect);
  // Whether a drag starts while a window other than the surface holds the mouse capture.
  virtual bool StartsUnderForeignCapture() const { return false; }

 protected:
  // Inverts a 3-pixel frame of `rect` with a solid brush of `colour`.
  static void InvertFrame(CWnd* surface, const CRect& rect, COLORREF colour);
};

class PLATFORM_QT_EXPORT CXTPDockingPaneManager {
 public:
  CXTPDockingPaneManager();
  virtual ~CXTPDockingPaneManager();
  CXTPDockingPaneManager(const CXTPDockingPaneManager&) = delete;
  CXTPDockingPaneManager& operator=(const CXTPDockingPaneManager&) = delete;

  // Lays the panes out over the site's client area and notifies the site. The surface that
  // draws splitters, tabs and captions is a child of the site below every other child.
  BOOL InstallDockingPanes(CWnd* site, bool clipChildren = true);
  CWnd* GetSite() const { return m_pSite; }
  CWnd* GetSurface() const { return m_surface.get(); }

  // A new pane `rect`-sized, docked on `direction` of `neighbour` (the whole site when null).
  CXTPDockingPane* CreatePane(int id, const CRect& rect, XTPDockingPaneDirection direction,
                              CXTPDockingPaneBase* neighbour = nullptr);
  CXTPDockingPane* FindPane(int id) const;
  const std::vector<CXTPDockingPane*>& GetPaneList() const { return m_paneOrder; }
  void DockPane(CXTPDockingPane* pane, XTPDockingPaneDirection direction, CXTPDockingPaneBase* neighbour = nullptr);
  // Joins the tab group of `neighbour`.
  void AttachPane(CXTPDockingPane* pane, CXTPDockingPaneBase* neighbour);
  // Shows (re-opening a closed pane where it was), selects and activates it.
  void ShowPane(CXTPDockingPane* pane, BOOL setFocus = TRUE);
  void ShowPane(int id, BOOL setFocus = TRUE) { ShowPane(FindPane(id), setFocus); }
  void ClosePane(CXTPDockingPane* pane);
  void ClosePane(int id) { ClosePane(FindPane(id)); }
  // Removes the pane for good; its window (if any) is hidden and left to the owner.
  void DestroyPane(CXTPDockingPane* pane);
  void DestroyPane(int id) { DestroyPane(FindPane(id)); }
  // Moves the pane into a new floating frame at `rect` (screen coordinates).
  CXTPDockingPaneMiniWnd* FloatPane(CXTPDockingPane* pane, const CRect& rect);
  const std::vector<CXTPDockingPaneMiniWnd*>& GetFloatingFrames() const { return m_floating; }
  CXTPDockingPane* GetActivePane() const { return m_pActive; }
  CXTPDockingPaneSplitterContainer* GetTopContainer() const { return m_pTop; }
  CXTPDockingPaneBase* GetClientPane() const { return m_pClient; }

  void HideClient(bool hide);
  bool IsClientHidden() const { return m_bHideClient; }
  void SetDefaultPaneOptions(DWORD options) { m_defaultOptions = options; }
  DWORD GetDefaultPaneOptions() const { return m_defaultOptions; }
  void SetAlphaDockingContext(bool on) { m_bAlphaContext = on; }
  void SetShowDockingContextStickers(bool on) { m_bStickers = on; }
  CXTPDockingPanePaintManager* GetPaintManager() const { return m_paint.get(); }
  void SetPaintManager(CXTPDockingPanePaintManager* paint);  // takes ownership
  void SetDockingContext(CXTPDockingPaneContext* context);  // takes ownership
  CXTPDockingPaneContext* GetDockingContext() const { return m_context.get(); }

  // Lays everything out again over the site's client area and redraws.
  void RecalcLayout();
  void RedrawPanes();

  // The layout as text; loading answers FALSE (and changes nothing) when the text is not
  // a layout this manager can build. A pane the layout names that does not exist is made;
  // panes the layout does not name stay closed.
  CXStringT SaveLayoutToXml(const char16_t* root, const char16_t* section) const;
  BOOL LoadLayoutFromXml(const CXStringT& text, const char16_t* root, const char16_t* section);
  // Whether LoadLayoutFromXml would take the text (the same checks; nothing is built).
  static bool IsLayoutXml(const CXStringT& text, const char16_t* root, const char16_t* section);

  // Dragging: runs the capture-driven loop that docks, attaches or floats `pane` where the
  // button goes up; `start` is in the surface's client coordinates. FALSE when cancelled.
  BOOL DragPane(CXTPDockingPane* pane, CPoint start);
  // The outline of the last drag step (empty when none was shown).
  CRect GetDragOutline() const { return m_rcOutline; }

 protected:
  // Makes the tab groups; a program may make its own kind and hand it to AdoptTabbedContainer.
  virtual CXTPDockingPaneTabbedContainer* OnCreateTabbedContainer();
  // The manager takes the group over (it owns every node) and answers it.
  CXTPDockingPaneTabbedContainer* AdoptTabbedContainer(std::unique_ptr<CXTPDockingPaneTabbedContainer> group);

 private:
  friend class CXTPDockingPane;
  friend class CDockingSurfaceWnd;
  struct Target;
  // A bar between two shown children of a splitter container, where the user resizes them.
  struct SplitterBar {
    CRect rect;
    CXTPDockingPaneSplitterContainer* split;
    size_t before;  // index of the child left of (or above) the bar among the shown children
  };
  template <class T, class... A>
  T* Make(A&&... args);
  void Remove(CXTPDockingPane* pane, bool keepLast);
  void Dock(CXTPDockingPaneBase* node, XTPDockingPaneDirection direction, CXTPDockingPaneBase* neighbour);
  void Cleanup();
  void Free(CXTPDockingPaneBase* node);
  void ClearAll();
  void Activate(CXTPDockingPane* pane);
  LRESULT Notify(WPARAM code, LPARAM data) const;
  bool Action(CXTPDockingPane* pane, int action, bool sendOnly = false) const;
  void Layout(CXTPDockingPaneBase* node, const CRect& rect, HWND parent, std::vector<CXTPDockingPane*>& shown);
  bool IsVisibleNode(const CXTPDockingPaneBase* node) const;
  void Paint(CDC* dc);
  void OnSurfaceButtonDown(CPoint point);
  bool OnSurfaceSetCursor(CPoint point) const;
  void DragSplitter(const SplitterBar& bar, CPoint start);
  Target HitTarget(CPoint point, CXTPDockingPane* dragged) const;

  CWnd* m_pSite = nullptr;
  std::unique_ptr<CWnd> m_surface;
  std::unique_ptr<CXTPDockingPanePaintManager> m_paint;
  std::unique_ptr<CXTPDockingPaneContext> m_context;
  std::vector<std::unique_ptr<CXTPDockingPaneBase>> m_nodes;
  std::vector<CXTPDockingPane*> m_paneOrder;
  std::vector<CXTPDockingPaneMiniWnd*> m_floating;
  std::vector<SplitterBar> m_splitters;
  CXTPDockingPaneSplitterContainer* m_pTop = nullptr;
  CXTPDockingPaneBase* m_pClient = nullptr;
  CXTPDockingPane* m_pActive = nullptr;
  DWORD m_defaultOptions = 0;
  bool m_bHideClient = false, m_bAlphaContext = false, m_bStickers = false;
  CRect m_rcOutline;
  int m_layoutDepth = 0;
  CRect m_rcShownOutline;  // the outline on the surface now, while a drag runs
};

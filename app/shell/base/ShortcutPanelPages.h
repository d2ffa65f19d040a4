// The shortcut panel's five pages and the main-force monitor window.
//
// " 界面方案 " lists the built-in UI templates, " 资讯中心 " the profile's information links
// (each a 32 × 32 icon beside its name), " 指标调用 " the technical-indicator formulas as a
// folder tree, " 自选股 " every watch-list stock with its live quote sorted by change percent,
// and " 主力监控 " the last 60 main-force events. A double-click acts on the item and then lets
// a flying panel slide shut. CZljkWnd is the main-force list as a window of a page.
//
// The watch-list and main-force rows hold copies of what they show, taken when the rows are
// built: the real-time fields under the real-time store's lock, the main-force events by
// value. A row never reads a store a network thread fills while it draws.
//
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/CustomScrollbarHosts.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/controls/ListCtrl.h"
#include "store/mainforce/ZljkMemoryDb.h"

// Sent up the parent chain by a page after a double-click action: the panel that holds the
// page starts closing (when the cursor is outside it).
inline constexpr UINT WM_SHORTCUT_PANEL_START_CLOSING = 0x0400 + 0x3B1;

// Moves the cursor 300 pixels right and down, asks the panel holding `page` to start
// closing, and puts the cursor back.
void ShortcutPanelCloseTrick(CWnd* page);

// One built-in UI template of the templates page.
struct tag_UITEMPLATE_ITEM_STRUCT {
  const char16_t* display;
  const char16_t* templateName;
  UINT icon;
  UINT command;
};
const std::vector<tag_UITEMPLATE_ITEM_STRUCT>& UITemplateItems();

// One column of the watch-list page.
struct tag_PANEL_COLUMN_STRUCT {
  const char16_t* title;
  int width;
  UINT format;  // DrawText flags
};
const std::vector<tag_PANEL_COLUMN_STRUCT>& PanelCustomStockColumns();

// ---------------------------------------------------------------- icon lists and the tree

// Base of the two icon lists: each item a 32 × 32 icon with its name beside it, on the
// panel's dark background.
class CPanelListBase : public CListCtrl {
 public:
  static constexpr COLORREF kTextColor = 0xFFC000;
  static constexpr COLORREF kBackColor = 0x131314;
  static constexpr int kItemHeight = 40;

  CImageList m_imageList;
  // The image of each item, by item index (-1 none).
  std::vector<int> m_itemImages;

  // Inserts an item at the end with its image and data; its index.
  int AppendIconItem(const CXStringT& text, int image, DWORD_PTR data);
  void DeleteAllIconItems();
  // The item's command, sent to the main window; the close trick follows.
  void RunSelectedItem();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void MeasureItem(MEASUREITEMSTRUCT* item) override;
  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CUITemplateListCtrl : public CPanelListBase {
 public:
  void Fill();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};

class COutsizeLinkListCtrl : public CPanelListBase {
 public:
  void Fill();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};

class CPanelTreeBase : public CTreeCtrl {
 public:
  // The tree's own window and widget, then the panel's colours and font.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

// The indicator folders under "技术指标" and their formulas.
class CPanelFormulaTreeCtrl : public CPanelTreeBase {
 public:
  struct ItemRecord {
    int isFolder = 0;
    int id = 0;
    bool inCommonUse = false;
  };

  // Made and filled.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void Fill();
  // The formula's text in the tree: name<description>, then "    (常用)" and "(加密)".
  static CXStringT FormulaText(const CXStringT& name, const CXStringT& description, bool common, bool encrypted);
  // Acts on the item as a double-click on it does; false for no item or a folder.
  bool RunItem(HTREEITEM item);
  const ItemRecord* GetRecord(HTREEITEM item) const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillFolder(HTREEITEM item, int folderId);
  HTREEITEM Insert(const CXStringT& text, int image, HTREEITEM parent, const ItemRecord& record);
  std::vector<std::unique_ptr<ItemRecord>> m_records;
};

// The icon lists and the tree with the panel's custom scroll bars.
template <class T>
class CPaneAnyCtrlWithCustomScrollbarTemplate : public CAnyCtrlWithCustomScrollbarTemplate<T, CScrollBarForAnyCtrl> {
 public:
  BOOL CreateInnerControl(CWnd* parent, UINT /*id*/) override {
    auto& ctrl = this->m_wndCtrl;
    if (!ctrl.Create(Style(), CRect(0, 0, 0, 0), parent, 0)) return FALSE;
    ctrl.ShowWindow(SW_SHOW);
    return TRUE;
  }
  T& GetCtrl() { return this->m_wndCtrl; }

 protected:
  void OnSize(UINT type, int cx, int cy) override {
    CAnyCtrlWithCustomScrollbarTemplate<T, CScrollBarForAnyCtrl>::OnSize(type, cx, cy);
    // The control decides on its bars only once it has its new size: place the custom bars
    // again by what it decided, rather than at the next look half a second later.
    this->RecalcLayout();
    this->SyncScrollbars();
  }

 private:
  static DWORD Style();
};

using CPanelUITemplatePage = CPaneAnyCtrlWithCustomScrollbarTemplate<CUITemplateListCtrl>;
using CPanelOutsideLinkPage = CPaneAnyCtrlWithCustomScrollbarTemplate<COutsizeLinkListCtrl>;
using CPanelFormulaTreePage = CPaneAnyCtrlWithCustomScrollbarTemplate<CPanelFormulaTreeCtrl>;

// ---------------------------------------------------------------- watch-list page

class CPanelCustomStockListRow : public CSpecialListRowBase {
 public:
  int m_nRow = 0;  // from 1
  int m_nStockID = 0;
  CXStringT m_strName;
  bool m_bInWatchList = true;  // taken when the row was built
  float m_fNewPrice = 0, m_fZhangDieFu = 0, m_fLastClose = 0, m_fOpen = 0, m_fHigh = 0, m_fLow = 0;
  float m_fVolume = 0, m_fAmount = 0, m_fXianShou = 0, m_fHuanShouLv = 0;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CPanelCustomStockListContainer : public CSpecialListDataContainerBase {
 public:
  void AddRow(std::unique_ptr<CSpecialListRowBase> row) override { m_rows.push_back(std::move(row)); }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;

 private:
  std::vector<std::unique_ptr<CSpecialListRowBase>> m_rows;
};

class CPanelCustomStockListColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CPanelCustomStockListCtrl : public CStockWndBase {
 public:
  CSpecialListCtrl m_wndList;

  // Rebuilds the rows from the watch lists and the real-time store.
  void Refresh();
  // The rows the stores give now, sorted by change percent, highest first.
  static std::shared_ptr<CPanelCustomStockListContainer> BuildRows();

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// ---------------------------------------------------------------- main-force page

class CZljkListRow : public CSpecialListRowBase {
 public:
  explicit CZljkListRow(const tag_DUV_ZLJK_STRUCT& record) : m_record(record) {}
  // A copy of the stored event: the row never reads the store again.
  tag_DUV_ZLJK_STRUCT m_record;

  // Text colour of a record kind (the kind byte is the event's first data byte).
  static COLORREF KindColor(uint8_t kind);
  // Whether the time shows in full ("%H:%M:%S") rather than only its seconds (":%S").
  static bool ShowsFullTime(const tag_DUV_ZLJK_STRUCT& record, const tag_DUV_ZLJK_STRUCT* previous, bool isTopRow);
  // Whether a dotted line separates this row from the previous one (a new minute).
  static bool StartsNewMinute(const tag_DUV_ZLJK_STRUCT& record, const tag_DUV_ZLJK_STRUCT* previous);

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CZljkListContainer : public CSpecialListDataContainerBase {
 public:
  void AddRow(std::unique_ptr<CSpecialListRowBase> row) override { m_rows.push_back(std::move(row)); }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  CZljkListRow* GetZljkRow(int index);

 private:
  std::vector<std::unique_ptr<CSpecialListRowBase>> m_rows;
};

class CZljkListColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CPanelZljkListCtrl : public CGraphWndBase {
  DECLARE_DYNAMIC(CPanelZljkListCtrl)

 public:
  static constexpr int kRecordCount = 60;
  CSpecialListCtrl m_wndList;

  // Rebuilds the rows from the newest events of the main-force store.
  void Refresh();
  static std::shared_ptr<CZljkListContainer> BuildRows();
  bool IsDrawingSuspended() const { return m_wndList.m_bSuspendDraw; }

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetSuspended(bool suspended, bool repaintAnyway);
};

// The main-force list as a window of a page: it always draws and always follows new events.
class CZljkWnd : public CPanelZljkListCtrl {
  DECLARE_DYNCREATE(CZljkWnd)

 public:
  CSize GetDefaultSize() override { return CSize(260, -1); }
  static CGraphWndBase* CreateObject();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
};

// The home page's list panes: the sector monitor (three tabs of boards ranked by average
// rise), the list of one sector's stocks, the watch list with its button strip, and the
// news titles in one tab per news group.
//
// Every list is a home-page list (one selected row across the home page). The panes own
// their lists; the home-page frame owns the panes. UI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/quotes/homepage/HomePageListBase.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/widgets/CustomScrollbarHosts.h"
#include "app/widgets/DialogBases.h"
#include "app/widgets/StockRichEditCtrl.h"
#include "app/widgets/IntelligenceBar.h"
#include "common/XString.h"

struct tag_REALTIME_STRUCT;
struct tag_DUV_NEWS_STRUCT;

// One column of a home-page table: width in pixels, caption, DrawText format (36 left,
// 37 centred, 38 right, one vertically centred line).
struct tag_HOMEPAGE_COLUMN_STRUCT {
  int width;
  const char16_t* caption;
  int format;
};

// A row's drawing set-up: text colour, transparent background and font, the selected row's
// face filled; the device context's own put back at the end of the scope.
class CRowTextScope {
 public:
  CRowTextScope(CDC* dc, const CRect& rect, bool selected, COLORREF text, CAutoFont& font, COLORREF selectedFill);
  ~CRowTextScope();
  CRowTextScope(const CRowTextScope&) = delete;
  CRowTextScope& operator=(const CRowTextScope&) = delete;

 private:
  CDC* m_dc;
  COLORREF m_text;
  int m_mode;
  CFont* m_font;
};

// Column `index` of a table inside `rect`: left edge plus the widths before it.
CRect GetHomePageColumnRect(const tag_HOMEPAGE_COLUMN_STRUCT* columns, int index, const CRect& rect);

// ---------------------------------------------------------------- sector monitor

class CHomePageBKJCSpecialList;

// One board of a board list.
class CHomePageSpecialListSpyIndustryRow : public CSpecialListRowBase {
 public:
  int m_nRank = 0;
  int m_nBoardID = -1;
  CXStringT m_strName;
  float m_fAvgZhangDieFu = 0;
  float m_fVolume = 0;
  float m_fAmount = 0;
  float m_fAvgHuanShouLv = 0;
  CXStringT m_strLeader;
  int m_nRiseCount = 0;
  int m_nFallCount = 0;
  int m_nStockCount = 0;
  float m_fVolumeRatio = 0;
  float m_fAmountRatio = 0;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnClick(CSpecialListDataContainerBase*) override {}
  // Broadcasts the board (type 29) for the lists of a board's stocks.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CHomePageSpecialListSpyIndustryContainer : public CSpecialListDataContainerBase {
 public:
  explicit CHomePageSpecialListSpyIndustryContainer(int rootId) : m_nRootID(rootId) {}

  int m_nRootID;  // -1 when no directory has the tree's short name
  std::vector<CHomePageSpecialListSpyIndustryRow> m_rows;

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  // The tree's boards ranked by average rise, highest first, with their shares of the
  // whole market's volume and amount.
  void FillBoards();
  // The rows FillBoards makes for the tree under `rootId` (the sector monitor window's too).
  static void BuildBoardRows(int rootId, std::vector<CHomePageSpecialListSpyIndustryRow>& rows);
};

class CHomePageSpecialListSpyIndustryColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CHomePageBKJCSpecialList : public CHomePageSpecialListBase {
 public:
  explicit CHomePageBKJCSpecialList(const CXStringT& shortName) : m_strShortName(shortName) {}
  ~CHomePageBKJCSpecialList() override;

  CXStringT m_strShortName;  // names the tree's root directory

  // The board of the first row; -1 without a container or a row.
  int GetFirstRowID();
  void RefreshBoards();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A tabbed pane of one window per entry, docked in code (the sector monitor and the news).
struct tag_HOMEPAGE_TAB_ENTRY {
  int paneId;
  CXStringT caption;
};

class CHomePageBKJCWnd : public CStockWndBase {
  DECLARE_DYNAMIC(CHomePageBKJCWnd)

 public:
  CHomePageBKJCWnd();
  ~CHomePageBKJCWnd() override;

  CStockDockingPaneManager m_paneManager;
  std::vector<tag_HOMEPAGE_TAB_ENTRY> m_panes;
  std::vector<std::unique_ptr<CHomePageBKJCSpecialList>> m_lists;
  const CStockDockingPaneManager& GetPaneManager() const { return m_paneManager; }
  const std::vector<std::unique_ptr<CHomePageBKJCSpecialList>>& GetLists() const { return m_lists; }

  // The first board of the industry tab; -1 until that list has a window and rows.
  int GetFirstRowID() { return m_lists.empty() ? -1 : m_lists.front()->GetFirstRowID(); }
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Installs the pane manager of a tabbed home-page pane, plans one tab per entry (the first
// at the top, the others joining it) and makes the first one the active tab.
void CreateHomePageTabs(CWnd* host, CStockDockingPaneManager& manager,
                        const std::vector<tag_HOMEPAGE_TAB_ENTRY>& entries);
// A tab pane about to be shown (a docking notification's code and pane) gets its window the
// first time: `windowOf` names the window of a pane id (null: none); it is made a child of
// `host` with the pane id as control id, shown and attached to the pane.
void AttachTabPaneWindow(CWnd* host, WPARAM code, LPARAM pane, const std::function<CStockWndBase*(int)>& windowOf);

// ---------------------------------------------------------------- a sector's stocks

// The stock ids directly under a board of the custom tree; none for -1 or an unknown id.
std::vector<int> GetBoardStockIds(int boardId);

class CHomePageBKJCResposibleStockListRow : public CSpecialListRowBase {
 public:
  int m_nRank = 0;
  // The store's own record: its fields change under the store's lock on the quote thread,
  // so the row reads them only through CopyQuote.
  const tag_REALTIME_STRUCT* m_pRealTime = nullptr;
  int m_nStockID = -1;
  bool m_bMarkWatchList = true;  // watch-list stocks' names in pink

  // The row's quote as it stands now, copied under the real-time store's lock; a default
  // record for a row without one.
  tag_REALTIME_STRUCT CopyQuote() const;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnClick(CSpecialListDataContainerBase*) override {}
  // Records the stock as recently viewed, selects it and switches to the intraday page.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

// Quote rows ranked by change, largest first, shared by the sector list and the watch list.
class CHomePageQuoteListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CHomePageBKJCResposibleStockListRow> m_rows;

  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  // One row per stock (the store makes a record for a stock without quotes), ranked.
  void FillFromStockIds(const std::vector<int>& stockIds);
};

class CHomePageBKJCResposibleStockListContainer : public CHomePageQuoteListContainer {
 public:
  // -1: the store's first board, or -1 when it has none.
  explicit CHomePageBKJCResposibleStockListContainer(int boardId = -2);

  int m_nBoardID;

  int GetTitleHeight() override { return 20; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }
  void FillStocks();
};

// The twelve quote columns of the sector list and the watch list.
class CHomePageQuoteColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CHomePageBKJCResposibleStockList : public CHomePageSpecialListBase {
  DECLARE_DYNAMIC(CHomePageBKJCResposibleStockList)

 public:
  ~CHomePageBKJCResposibleStockList() override;

  int m_nBoardID = -1;  // set by the home-page frame before the window is made
  int GetBoardID() const { return m_nBoardID; }

  void Refresh();
  // Switches to a board (type 29).
  void ShowBoard(int boardId);
  void OnDrawTitleBar(CDC* dc, const CRect& rect) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// ---------------------------------------------------------------- watch list

class CHomePageCustomStockListWnd;

class CHomePageCustomStockList : public CHomePageSpecialListBase {
 public:
  static constexpr const char16_t* kAllFolders = u"<所有自选*>";

  ~CHomePageCustomStockList() override;

  CXStringT m_strFolder = kAllFolders;
  CDFCFStyleIconTextButton m_addButton;     // 903, shown while the list is empty
  const CDFCFStyleIconTextButton& GetAddButton() const { return m_addButton; }
  CDFCFStyleIconTextButton m_importButton;  // 906
  HICON m_hAddIcon = nullptr;               // the buttons' icons 444 and 445, owned here
  HICON m_hImportIcon = nullptr;

  void Refresh();
  void UpdateEmptyButtons();
  // Asks, then removes the selected row's stock from the watch lists.
  void DeleteSelectedStock();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// " 自选管理 ": its menu adds, deletes, clears, imports and exports.
class CHomePageCustomManagerButton : public CStock_Flat_RegularFrame_Button {
 public:
  CHomePageCustomManagerButton();

  CHomePageCustomStockListWnd* m_pPane = nullptr;

  void BuildMenu();
  // 903 to 907; nothing without a live pane.
  void RunCommand(UINT id);
  void OnMenuItemSelected(UINT id, const CXStringT& text) override;
  void OnClicked(UINT id) override;
  // Reads a watch-list text file (system code page) into the folders; a malformed text is
  // reported and the list left as it was.
  void ImportFile(const CXStringT& path);
  // Writes every folder to a text file in the system code page, without byte-order mark.
  void ExportFile(const CXStringT& path);

 protected:
  // The file dialog with the dispatch centre's hooks paused; the chosen path trimmed,
  // empty when cancelled. Tests answer here.
  virtual CXStringT ChooseFile(bool open);
};

// The small triangle whose menu picks the folder shown.
class CHomePageCustomTriangleButton : public CDFCFTriangleStyleButton {
 public:
  ~CHomePageCustomTriangleButton() override;

  CHomePageCustomStockListWnd* m_pPane = nullptr;
  std::vector<CXStringT> m_folders;  // the menu's names, index = id - 10000

  void BuildFolderMenu();
  void OnMenuItemSelected(UINT id, const CXStringT& text) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CHomePageCustomStockListWnd : public CStockWndBase {
  DECLARE_DYNAMIC(CHomePageCustomStockListWnd)

 public:
  CHomePageCustomStockListWnd();
  ~CHomePageCustomStockListWnd() override;

  CIntelligenceBarHelper m_strip;
  CHomePageCustomStockList m_list;
  const CIntelligenceBarHelper& GetStrip() const { return m_strip; }
  const CHomePageCustomStockList& GetList() const { return m_list; }

  // Shows a folder (or all of them) on the folder button and in the list.
  void ShowFolder(const CXStringT& name);
  void LayoutStrip();
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};

// ---------------------------------------------------------------- news

class CHomePageNEWSWnd;

class CHomePageNEWSListRow : public CSpecialListRowBase {
 public:
  int m_nNumber = 0;
  const tag_DUV_NEWS_STRUCT* m_pNews = nullptr;  // the store's record

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  // Shows the news in its pane's content window.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

// The pop-up window of one news text: the text when the store has it, else a loading line
// while the driver is asked for it; type 64 shows what arrived. Reused for every title.
class CHomePageNEWSContentDialog : public CStockDialogBase {
 public:
  static constexpr const char16_t* kLoading = u"正在加载新闻... ...";
  static constexpr int kMaxAsks = 3;

  CHomePageNEWSContentDialog();
  ~CHomePageNEWSContentDialog() override;

  const tag_DUV_NEWS_STRUCT* m_pNews = nullptr;  // the store's record, or null
  int m_nAsked = 0;                              // requests for m_pNews since it was opened
  CRichEditCtrlWithCustomScrollbarTemplate<CStockRichEditCtrl> m_edit;

  void ShowNews(CWnd* owner, const tag_DUV_NEWS_STRUCT* news);
  void ShowContent();
  // What the window shows now.
  CXStringT GetShownText() const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Asks the driver for the text of a news item; tests watch the requests here.
  virtual void AskContent(const tag_DUV_NEWS_STRUCT& news);
};

class CHomePageNEWSListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CHomePageNEWSListRow> m_rows;

  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
  // The group's titles, newest first.
  void Fill(int groupIndex);
};

class CHomePageNEWSList : public CHomePageSpecialListBase {
 public:
  ~CHomePageNEWSList() override;

  int m_nGroupIndex = 0;
  CHomePageNEWSWnd* m_pOwner = nullptr;

  void Refresh();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CHomePageNEWSWnd : public CStockWndBase {
  DECLARE_DYNAMIC(CHomePageNEWSWnd)

 public:
  // One tab per news group the store holds now.
  CHomePageNEWSWnd();
  ~CHomePageNEWSWnd() override;

  CStockDockingPaneManager m_paneManager;
  std::vector<tag_HOMEPAGE_TAB_ENTRY> m_panes;
  std::vector<std::unique_ptr<CHomePageNEWSList>> m_lists;
  const CStockDockingPaneManager& GetPaneManager() const { return m_paneManager; }
  const std::vector<std::unique_ptr<CHomePageNEWSList>>& GetLists() const { return m_lists; }
  CSpecialControlWndBase<CHomePageNEWSContentDialog> m_contentDialog;

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

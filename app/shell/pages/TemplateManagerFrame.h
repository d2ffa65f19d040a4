// The K-line page's frame: the pages of the current UI template as tabs of one tab group
// along its left edge, each page's window made when its tab is first shown. It switches
// pages on the dispatch centre's page messages and the F5 shortcut, and creates, copies,
// deletes and switches templates and pages. The template and page records live in the
// template store; the current ids in the system setting.
//
// One frame at a time is the live one; the template operations act on it. UI thread only.
#pragma once

#include <map>
#include <memory>

#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/pages/StockFrames.h"
#include "app/shell/pages/TemplateManagerDialog.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "common/XString.h"

// Page kinds.
inline constexpr int kPageKindIntraday = 1;
inline constexpr int kPageKindKLine = 2;
inline constexpr int kPageKindBasicData = 3;

// Commands that select a template or a page. Templates and pages draw their ids from one
// growing sequence, so ids soon pass 999: an id below 1000 keeps its command 30000 + id
// (templates) or 31000 + id (pages), and every other id has a command beyond the int range,
// 2^32 + id (templates) or 2^33 + id (pages), where no two ids and no other command meet.
inline constexpr long long kTemplateCommandFirst = 30000;
inline constexpr long long kPageCommandFirst = 31000;
inline constexpr long long kTemplateCommandWide = 1LL << 32;
inline constexpr long long kPageCommandWide = 1LL << 33;
// -1 (no command) for a negative id.
long long TemplateCommandOf(int templateId);
long long PageCommandOf(int pageId);
// The id a command selects; -1 when it selects no template (page).
int TemplateIdOfCommand(long long command);
int PageIdOfCommand(long long command);

class CTemplateManagerFrame : public CStockMDIChildFrm {
  DECLARE_DYNCREATE(CTemplateManagerFrame)

 public:
  // Posted to itself when a page shown for the first time was made after its activation:
  // announces the activation again for the page's new windows.
  static constexpr UINT kAnnouncePageActive = WM_APP + 0x163;

  CTemplateManagerFrame();
  ~CTemplateManagerFrame() override;

  // The frame the template operations act on; null while there is none.
  static CTemplateManagerFrame* GetLiveFrame();

  CStockDockingPaneManager m_paneManager;  // one pane per page: pane id = page id
  const CStockDockingPaneManager& GetPaneManager() const { return m_paneManager; }
  int m_nKLinePageId = -1;
  int m_nFstPageId = -1;
  int m_nF10PageId = -1;

  void InitTemplatePages();
  void RebuildPagePanes();
  void CloseAllPagePanes();
  void DestroyAllPageWindows();
  void AddCurrentPagePane();
  void ShowCurrentPagePane();
  CTemplatePageManagerFrame* GetOrCreatePageWindow(int pageId);
  CTemplatePageManagerFrame* FindPageWindow(int pageId) const;
  void ActivatePage(int pageId);
  // 1 intraday, 2 K-line, 3 basic data, 0 any other page or none.
  int GetCurrentPageKind() const;
  // Either command may be -1.
  void SwitchTemplateAndPage(long long templateCommand, long long pageCommand);
  void OnTemplatePageCommand(long long command);
  // The interactive operations of the template manager; false when nothing changed.
  bool CreateTemplateWithName();
  bool CopyTemplate(int sourceTemplateId);
  bool CreatePageWithName();
  bool DeleteCurrentTemplate();
  bool DeleteCurrentPage();
  bool IsAnyPageLayoutChanged() const;
  void SaveAllPageLayouts();
  int GetFirstPageIdOfCurrentTemplate() const;
  // The first page of the template, in store order, whose layout for index or individual
  // stocks holds a pane of the window kind; -1 when none does.
  static int FindPageWithWndKind(int templateId, const CXStringT& kind);
  // The page of the template with the name (" 资金流向 "), else the first holding the window
  // kind; -1 when none does.
  static int FindDataPage(int templateId, const CXStringT& name, const CXStringT& kind);
  // The template a K-line frame shows: the current one while a frame is live, else the
  // first, which a new frame starts with; -1 when there is none.
  static int ShownTemplate();
  CXStringT GetCurrentPageName() const;
  // F5: the K-line page from the intraday page, the intraday page from the K-line and
  // basic-data pages.
  void ToggleIntradayKLinePage();
  void ShowBasicDataPage();

  // The template manager window of command 381 ("UI模板管理").
  CSpecialControlWndBase<CUITemplateManagerDialog> m_templateManager;
  void OpenTemplateManager();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  BOOL OnCreateClient(CCreateContext* context) override;

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
  void OnPagePaneActivated(CXTPDockingPane* pane);
  void ShowPageById(int pageId);
  bool IsKLineViewActive() const;
  CRect PageSiteRect() const;
  // The first page of the template in store order; -1 when it has none.
  static int FirstPageOf(int templateId);
  static int FirstTemplate();

  std::map<int, std::unique_ptr<CTemplatePageManagerFrame>> m_pageWindows;  // by page id
  bool m_bArrangingPanes = false;
};

// The K-line page's child frame: takes the title-bar setting when it is made.
class CStockKLineChildFrame : public CTemplateManagerFrame {
  DECLARE_DYNCREATE(CStockKLineChildFrame)

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
};

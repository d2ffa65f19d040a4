// The quote list page in the least form the main frame and the start-up need: its classes,
// so that the template can be registered and the page opened, and the quote list's calls
// the main frame makes, which do nothing yet.
#pragma once

#include "app/shell/StockFrames.h"
#include "common/XString.h"

class CStockListDoc : public CDocument {
  DECLARE_DYNCREATE(CStockListDoc)
};

class CStockListView : public CStockView {
  DECLARE_DYNCREATE(CStockListView)

 public:
  // The stock of the highlighted row; -1 when the list shows none.
  virtual int GetFirstStockID() { return -1; }
  virtual void ShowHsAShares() {}
  // The small-and-medium board and the growth board in their tabs.
  virtual void ShowSmeBoard() {}
  virtual void ShowGemBoard() {}
  virtual void ShowStockTypeInTab(int /*tab*/, const char16_t* /*caption*/, int /*stockType*/) {}
  // Makes the list of the current tab the one that stepping through stocks starts from.
  virtual void MakeCurrentListLastUsed() {}
  // The tab container's tab (4 watch lists, 7 smart stock search), the stock type or the
  // board a list shows, and a page of scrolling: kept, not yet shown.
  virtual void SelectTab(int tab) { m_nSelectedTab = tab; }
  virtual void ShowStockType(int stockType) { m_nShownStockType = stockType; }
  virtual void ShowClassifyDirectory(int directoryId, const CXStringT& name) {
    m_nShownDirectory = directoryId;
    m_strShownDirectory = name;
  }
  virtual void ScrollListPage(bool up) { m_nScrolledPages += up ? -1 : 1; }

  int m_nSelectedTab = 0;
  int m_nShownStockType = -1;
  int m_nShownDirectory = -1;
  CXStringT m_strShownDirectory;
  int m_nScrolledPages = 0;
};

class CStockListChildFrame : public CStockMDIChildFrm {
  DECLARE_DYNCREATE(CStockListChildFrame)
};

// The next (or previous) stock of the list last used; negative when no open list has one.
int GetNextStockFromLists(bool next);

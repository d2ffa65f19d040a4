// The watch list (自选股) as a quote list: every stock of every category of the watch-list
// store, grouped by category (CStockCustomListCtrl), and the catalogue panel "自选股列表"
// that hosts one under a caption strip (CCustomStockListWnd). The list's pop-up menu
// deletes a category or a stock and imports or exports the whole watch list as a text file
// in the system code page. Every change of the store anywhere is announced with
// SMT_UpdateCustomChoiceLibChanged, on which every watch list refills.
//
// UI thread only; the refill and the delete hold the quote-list lock.
#pragma once

#include "app/quotes/lists/StockListCtrl.h"
#include "app/widgets/WindowBases.h"

class CStockCustomListCtrl : public CStockListCtrl {
  DECLARE_DYNCREATE(CStockCustomListCtrl)

 public:
  // The hidden column the rows are grouped by.
  static constexpr const char16_t* kCategoryColumn = u"自选类别";

  ~CStockCustomListCtrl() override;

  // Refills the rows from the watch-list store: categories in name order, stocks by id.
  void ShowCustomChoice();
  // The pop-up's commands.
  void OnDeleteSelected();
  void OnImport();
  void OnExport();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CCustomStockListWnd : public CGraphWndBase {
  DECLARE_DYNCREATE(CCustomStockListWnd)

 public:
  static constexpr const char16_t* kDescription = u"自选股列表";
  static constexpr const char16_t* kNames = u"自,自选,自选列表";
  static CGraphWndBase* CreateObject();

  CCustomStockListWnd();
  ~CCustomStockListWnd() override;

  CStockCustomListCtrl m_wndList;
  CStockCustomListCtrl& GetList() { return m_wndList; }

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};

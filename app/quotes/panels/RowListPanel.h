// What the list panels of a stock page share: a page window that is one owner-drawn list
// (control id 99) filling its client area, with its title, its row container and its
// header object, which follows the stock selected anywhere in the program; and the row
// container they all use, a vector of owned rows appended in order, with its three
// heights.
//
// UI thread only. A panel owns its list; the list shares the container it shows.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/WindowBases.h"
#include "dispatch/Relayhub.h"

// Rows appended in order; the list panels' containers derive from it, and those that keep
// an order of their own override AddRow.
class CRowListContainer : public CSpecialListDataContainerBase {
 public:
  CRowListContainer(int titleHeight, int headerHeight, int rowHeight)
      : m_nTitleHeight(titleHeight), m_nHeaderHeight(headerHeight), m_nRowHeight(rowHeight) {}

  int GetTitleHeight() override { return m_nTitleHeight; }
  int GetHeaderHeight() override { return m_nHeaderHeight; }
  int GetRowHeight() override { return m_nRowHeight; }
  // Appends the row (a null row is dropped).
  void AddRow(std::unique_ptr<CSpecialListRowBase> row) override;
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  // Null out of range.
  CSpecialListRowBase* GetRow(int index) override;

 protected:
  std::vector<std::unique_ptr<CSpecialListRowBase>> m_rows;

 private:
  int m_nTitleHeight;
  int m_nHeaderHeight;
  int m_nRowHeight;
};

class CRowListPanelWnd : public CGraphWndBase {
  DECLARE_DYNAMIC(CRowListPanelWnd)

 public:
  static constexpr UINT kListId = 99;

  CSpecialListCtrl m_wndList;
  const CSpecialListCtrl& GetList() const { return m_wndList; }

  // 260 pixels wide, no preferred height.
  CSize GetDefaultSize() override { return CSize(260, 0); }
  // The list covers the window.
  void OnDraw(CDC*) override {}

 protected:
  // `types`: the message types the panel hears besides the page activation, registered
  // after its first fill in this order.
  CRowListPanelWnd(const char16_t* title, std::initializer_list<StockMessageType> types);

  // An empty container of the panel's kind.
  virtual std::shared_ptr<CSpecialListDataContainerBase> NewContainer() = 0;
  // The header object; none by default.
  virtual std::shared_ptr<CSpecialListColumnBase> NewColumn() { return nullptr; }
  // The first fill, once the list exists.
  virtual void FirstFill() = 0;
  // A message of one of the panel's types; the handler's answer is 1 whatever it does.
  virtual void OnStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) = 0;
  // Sets up the list before its first fill (fonts, widths); nothing by default.
  virtual void SetUpList() {}

  // Installs a new empty container and returns it.
  std::shared_ptr<CSpecialListDataContainerBase> InstallEmptyContainer();
  // Repaints the rows area without erasing (nothing before the list exists).
  void RepaintRows();

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  const char16_t* m_title;
  std::vector<StockMessageType> m_types;
};

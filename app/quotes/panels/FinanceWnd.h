// CFinanceWnd: the selected stock's finance figures ("财务明细"), one row per figure that is
// not zero, caption on the left and the value in its unit on the right.
//
// UI thread only; the figures are copied under the finance store's lock.
#pragma once

#include "app/quotes/panels/RowListPanel.h"

class CSpecialListFinanceRow : public CSpecialListRowBase {
 public:
  CSpecialListFinanceRow(CXStringT caption, CXStringT value) : m_strCaption(std::move(caption)), m_strValue(std::move(value)) {}
  CXStringT m_strCaption;
  CXStringT m_strValue;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CSpecialListFinanceContainer : public CRowListContainer {
 public:
  CSpecialListFinanceContainer() : CRowListContainer(20, 20, 20) {}
  CSpecialListFinanceRow* GetFinanceRow(int index) { return static_cast<CSpecialListFinanceRow*>(GetRow(index)); }
};

class CFinanceWnd : public CRowListPanelWnd {
  DECLARE_DYNAMIC(CFinanceWnd)

 public:
  static constexpr const char16_t* kDescription = u"财务数据窗";
  static constexpr const char16_t* kNames = u"财,财务,财务数据";

  CFinanceWnd();
  static CGraphWndBase* CreateObject();

  void FillRows();

 protected:
  std::shared_ptr<CSpecialListDataContainerBase> NewContainer() override;
  void FirstFill() override { FillRows(); }
  void OnStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) override;
};

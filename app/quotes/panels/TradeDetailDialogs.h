// The trade-detail pop-ups of the main frame (F1 分时成交明细, F2 分价成交明细): each hosts
// the side panel's tick or volume-by-price list over its whole client area, which follows
// the selected stock on its own. Closing only hides a dialog; the next command retitles
// and shows the same window.
//
// UI thread only. Each dialog owns its hosted list.
#pragma once

#include "app/quotes/panels/RealTimeListWnd.h"
#include "app/widgets/DialogBases.h"

class CStockDetailListDialog : public CStockDialogBase {
 public:
  ~CStockDetailListDialog() override;
  CGraphWndBase& GetHostedWnd() { return m_rHosted; }
  // Escape hides the dialog and gives the keyboard back to the page; the other keys the
  // dialog leaves go on to the main frame, as in the frame's own windows, so that F1, F2
  // and the frame's other keys work over the lists as well.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  explicit CStockDetailListDialog(CGraphWndBase& hosted) : m_rHosted(hosted) {}
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;

 private:
  CGraphWndBase& m_rHosted;  // a member of the derived dialog
};

class CStock_Fscjmx_Dialog : public CStockDetailListDialog {
 public:
  CStock_Fscjmx_Dialog() : CStockDetailListDialog(m_wndList) {}
  ~CStock_Fscjmx_Dialog() override;
  CRealTimeListByPankouWnd m_wndList;
  const CRealTimeListByPankouWnd& GetList() const { return m_wndList; }
};

class CStock_Fjcjmx_Dialog : public CStockDetailListDialog {
 public:
  CStock_Fjcjmx_Dialog() : CStockDetailListDialog(m_wndList) {}
  ~CStock_Fjcjmx_Dialog() override;
  CRealTimeListByPriceWnd m_wndList;
  const CRealTimeListByPriceWnd& GetList() const { return m_wndList; }
};

// A thin bar of the program's buttons (CStockRecallStockBar): laid out left to right, the
// clicked button becomes the only checked one and the click goes to the bar's parent. The
// strategy bar of the stock-search result window (CStockPolicyBar) is one: a button for
// "蓝光选股" and one per strategy in common use, each a CStockPolicyButton that carries
// its strategy id. UI thread only.
#pragma once

#include <vector>

#include "app/widgets/StockButton.h"
#include "common/XString.h"

// Button i of a bar has this control id + i.
inline constexpr UINT kRecallBarFirstButtonId = 13025;
inline constexpr UINT kRecallBarId = 999;
inline constexpr int kRecallBarHeight = 20;

class CStockRecallStockBar : public CStockWndBase {
 public:
  CStockRecallStockBar() = default;
  ~CStockRecallStockBar() override;
  CStockRecallStockBar(const CStockRecallStockBar&) = delete;
  CStockRecallStockBar& operator=(const CStockRecallStockBar&) = delete;

  std::vector<CStockButtonBase*> m_buttons;  // owned
  const std::vector<CStockButtonBase*>& GetButtons() const { return m_buttons; }
  CXStringT m_strFontFace = u"宋体";
  int m_nFontWidth = 6;
  int m_nFontHeight = 12;
  bool m_bFontBold = false;
  COLORREF m_crBackTop = 0x8A422A;
  COLORREF m_crBackBottom = 0x080703;

  // A shown child of `parent`, 20 pixels high, control id 999.
  bool Create(CWnd* parent);
  // From x 10, 3 pixels apart, 1 below the top; buttons that would reach the right edge
  // are hidden.
  void RecalcLayout();
  // Destroys every button and empties the list.
  void ClearButtons();

  void OnDraw(CDC* dc) override;
  // After a button's click went to the parent: its index, command id and lParam.
  virtual void OnButtonClicked(int index, UINT id, LPARAM lParam);

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// A toggle button with a dark gradient face, standing for one strategy.
class CStockPolicyButton : public CStockButtonBase {
 public:
  CStockPolicyButton();

  int policyId = -1;

  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

// The strategy bar: "蓝光选股" and the strategies in common use; a click asks the parent
// for that strategy's search.
class CStockPolicyBar : public CStockRecallStockBar {
 public:
  // Builds or updates the buttons from the strategy library.
  void RebuildButtons();
  void OnButtonClicked(int index, UINT id, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

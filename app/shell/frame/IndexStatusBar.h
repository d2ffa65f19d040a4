// CStockStatusBar: the main frame's two status bars. The second shows the four market
// indexes (Shanghai composite, Shenzhen component, SME, ChiNext) with last price, change,
// change percent and traded amount, refreshed on every real-time broadcast (type 34); the
// first carries the clock, the search progress, the rotating message bar and two pane
// buttons, one of which shows the pop-up message window the bar owns. Double-clicking an
// index pane opens that index's intraday page.
//
// UI thread only; type 34 arrives sent from the driver's thread, so its handler runs here.
#pragma once

#include <vector>

#include "app/shell/frame/PopMessage.h"
#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/frame/StatusBar.h"
#include "store/market/MarketRecord.h"

struct tag_REALTIME_STRUCT;

// Pane ids of the two status bars.
inline constexpr UINT ID_INDICATOR_CLOCK = 132;
inline constexpr UINT ID_INDICATOR_LOGO = 137;
inline constexpr UINT ID_INDICATOR_MSGBAR = 131;
inline constexpr UINT ID_INDICATOR_PROGRESS = 140;
inline constexpr UINT ID_INDICATOR_POPMSG = 105;
inline constexpr UINT ID_INDICATOR_CONNECT = 104;
inline constexpr UINT ID_INDICATOR_SH = 133;
inline constexpr UINT ID_INDICATOR_SH_VALUE = 101;
inline constexpr UINT ID_INDICATOR_SZ = 134;
inline constexpr UINT ID_INDICATOR_SZ_VALUE = 102;
inline constexpr UINT ID_INDICATOR_ZXB = 135;
inline constexpr UINT ID_INDICATOR_ZXB_VALUE = 103;
inline constexpr UINT ID_INDICATOR_CYB = 139;
inline constexpr UINT ID_INDICATOR_CYB_VALUE = 130;

// The command the connect button runs.
inline constexpr UINT ID_CONNECT_SERVER = 398;

// An index quote pane's text and colour. The colour is unchanged (`changed` false) when
// the change percent is not a number.
struct IndexPaneQuote {
  CXStringT text;
  COLORREF color = 0;
  bool colored = false;
};
IndexPaneQuote FormatIndexPaneQuote(double last, double previousClose, double amount);
// The forms a quote pane's text takes where it is narrow, longest first: the text itself,
// its fields one blank apart, those without the change (price, percent, amount), and those
// with the amount in whole 亿, so that the amount stays in sight rather than give way to an
// ellipsis.
std::vector<CXStringT> IndexPaneForms(const CXStringT& text);

class CStockStatusBar : public CXTPStatusBar {
 public:
  CStockStatusBar();

  // Sets the panes, then gives every pane a black background and yellow text.
  BOOL SetIndicators(const UINT* ids, int count) override;
  // Fills the index panes from the real-time quotes (type 34; also once after creation).
  LRESULT OnUpdateRealTime(WPARAM wParam, LPARAM lParam);

  CAlphaPopWindow& GetPopWindow() { return m_wndPopWindow; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnPaint() override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CAutoFont m_font;
  CAlphaPopWindow m_wndPopWindow;
};

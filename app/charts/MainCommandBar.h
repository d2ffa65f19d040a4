// The command bar above the main chart: recent and locked stocks, window groups, price
// gaps and periods on the left (each with its drop-down menu), F10, the watch list,
// ex-rights adjustment, call auction and refresh on the right. Which buttons exist depends
// on the page mode of the bar's parent when the bar is created (K-line or intraday page).
//
// Every command goes to the parent chart window first (it handles F10, the watch list and
// the call auction itself); the bar then does its own share and refreshes the button's
// caption, look and menu. UI thread only.
//
// A bar too narrow for its buttons (a small screen, a panel pinned beside the page) drops
// the spaces that pad its captions; left-set buttons that still do not fit go into the menu
// of a more button (">>") before the right set, never under it.
#pragma once

#include <map>

#include "app/widgets/IntelligenceBar.h"
#include "store/kline/KLineRecord.h"

class CMainCommandBar : public CIntelligenceBar {
 public:
  using MenuBuilder = void (CMainCommandBar::*)(CStockPopMenu& menu);

  // The recent and locked stocks menu numbers its items from here, at most this many: the
  // range stays clear of the formula ids (3024 .. 13024) that the chart windows take as
  // indicator selections.
  static constexpr UINT kFavouriteStockFirstId = 13100;
  static constexpr int kFavouriteStockMaxCount = 100;

  // The K type of a period command (1076 ticks, 1077 .. 1087 the K types from one minute to
  // a year), as the period menu and the program's period shortcuts name them; false for any
  // other id.
  static bool KLineTypeOfPeriodCommand(UINT id, KLINE_TYPE& type);

  CMainCommandBar();
  ~CMainCommandBar() override;

  // KLINE_MODE of the parent's page when the bar was created (0 when none).
  int m_nKLineMode = 0;

  void BuildFavouritesMenu(CStockPopMenu& menu);
  void BuildWindowGroupMenu(CStockPopMenu& menu);
  void BuildGapMenu(CStockPopMenu& menu);
  void BuildPeriodMenu(CStockPopMenu& menu);
  // Gives the button its menu (from the builder, when there is one), the bar's look, and
  // the caption, id and check state its current command id calls for; nothing for null.
  void RefreshButton(CStockButtonBase* button, MenuBuilder builder);

  void OnDraw(CDC* dc) override;
  void OnButtonCommand(WPARAM wParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The caption a button's command calls for, kept whole; shown without the spaces that pad
  // it while the bar is short of room.
  std::map<UINT, CXStringT> m_captions;
  bool m_bCompactCaptions = false;
  void SetFullCaption(CStockButtonBase* button, UINT id, const CXStringT& caption);
  void ShowCaptions(bool compact);

  // Refreshes the watch-list button under 1091, else under 1224 followed by a new layout.
  void RefreshWatchListButton();
  void LayoutButtons();
};

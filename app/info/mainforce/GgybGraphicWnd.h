// The research-report page ("个股研报"): for the selected stock, the brokers' ratings over four
// periods, the earnings forecast as a chart, and each institution's forecasts. One
// account-server record per stock (CGgyb_MemoryDb) feeds the three panes; the page asks for a
// missing one while it is the page shown, and its arrival (type 51) refreshes the panes.
//
// CGgybGraphicWnd is the page window the catalogue makes; it holds a docking frame whose panes
// hold the ratings (pane 1000), the forecast chart (1001) and the forecast details (1002, 200
// pixels high across the bottom), each made the first time its pane shows. UI thread only.
#pragma once

#include "app/info/mainforce/TzpjWnd.h"
#include "app/info/mainforce/YlycWnd.h"
#include "app/info/mainforce/InfoPageKit.h"

class CGgybDockFrameWnd : public CInfoDockFrameWnd {
 public:
  static constexpr int kRatingPane = 1000;
  static constexpr int kForecastPane = 1001;
  static constexpr int kDetailPane = 1002;
  static constexpr int kDetailHeight = 200;

  ~CGgybDockFrameWnd() override;

  CGraphic_TZPJ_Wnd m_rating;
  CGraphic_YLYC_Wnd m_forecast;
  CGraphic_YLYCMX_Wnd m_details;
  const CGraphic_TZPJ_Wnd& GetRating() const { return m_rating; }
  const CGraphic_YLYC_Wnd& GetForecast() const { return m_forecast; }
  const CGraphic_YLYCMX_Wnd& GetDetails() const { return m_details; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnPaneShown(CXTPDockingPane* pane) override;
};

class CGgybGraphicWnd : public CInfoPageWnd {
 public:
  static constexpr const char16_t* kDescription = u"个股研报";
  static constexpr const char16_t* kNames = u"研,研报,个股研报";
  static CGraphWndBase* CreateObject();

  CGgybGraphicWnd();
  ~CGgybGraphicWnd() override;

  CGgybDockFrameWnd m_frame;
  const CGgybDockFrameWnd& GetFrame() const { return m_frame; }

  // Asks the account server for the selected stock's record when the page is the one shown,
  // the store has none and the stock is no index. The answer is not waited for.
  void AskGgybIfNeeded() { AskIfNeeded(); }

 protected:
  bool HasRecord(int stockId) const override;
  void AskRecord(int stockId) override;
};

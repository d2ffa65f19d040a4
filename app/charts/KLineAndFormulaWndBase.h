// CKLineAndFormulaWndBase: the base of every window that draws a stock's K-line, intraday
// or indicator chart inside a template page. It owns no data: its painter reads the
// selected stock's cache. The subclass makes the painter before creation and frees it in
// its destructor, after destroying the window (whose destruction still uses the painter).
// The base subscribes to the dispatch centre's data, key and mouse messages and repaints
// what they concern, keeps the window's indicator per page, turns the left button into
// range selection and zoom, double clicks into the cross-line mode, shows the hover and
// flag tips, builds the right-click menu and carries out its commands and those of the
// small button strip in the title row ("改参数", "加指标", "换指标", "×").
//
// Every handler is virtual and public, so that the chart windows built on the base can
// override one message at a time and call the base's handling directly. The dialogs and
// the browser are reached through virtual hooks that tests replace.
//
// UI thread only.
#pragma once

#include <memory>

#include "app/charts/DataGrapher.h"
#include "app/drawing/BubbleWindow.h"
#include "app/shell/base/StockRectTracker.h"
#include "app/widgets/DialogBases.h"
#include "app/widgets/IntelligenceBar.h"
#include "app/widgets/WindowBases.h"
#include "dispatch/Relayhub.h"

struct tag_STOCK_FORMULALIBRARY_STRUCT;

// What a data message brought, for IsAffectedByData.
enum CHART_DATA_KIND {
  CHART_DATA_NONE = 0,
  CHART_DATA_PK = 1,     // intraday series (type 35)
  CHART_DATA_DAY = 2,    // day bars (type 36)
  CHART_DATA_MIN5 = 3,   // 5-minute bars (type 37)
  CHART_DATA_POWER = 4,  // ex-rights records (types 12 and 39)
};

// Command ids of the chart windows' menu and title-row buttons.
enum : UINT {
  ID_CHART_F10 = 1068,
  ID_CHART_EDIT_FORMULA = 1088,
  ID_CHART_ADJUST_PARAMETERS = 1089,
  ID_CHART_FORMULA_USAGE = 1090,
  ID_CHART_ADD_TO_WATCHLIST = 1091,
  ID_CHART_SHOW_CALL_AUCTION = 1092,
  ID_CHART_GRADIENT_INTRADAY = 1093,
  ID_CHART_TRADE_MODEL = 1094,
  ID_CHART_TRADE_MODEL_REPORT = 1095,
  ID_CHART_RANGE_STATISTICS = 1096,
  ID_CHART_EXIT_WCKX = 1097,
  ID_CHART_EXIT_TRADE = 1098,
  ID_CHART_MATCH_WCKX = 1099,
  ID_CHART_STOCK_FORUM1 = 1100,
  ID_CHART_STOCK_FORUM2 = 1101,
  ID_CHART_REMOVE_FROM_WATCHLIST = 1224,
  ID_CHART_ADD_INDICATOR = 1240,
  ID_CHART_CHANGE_INDICATOR = 1241,
  ID_CHART_CLOSE_INDICATOR = 1242,
};
// Formula selections arrive as WM_COMMAND with the formula id.
inline constexpr UINT kFirstFormulaCommand = 3024;
inline constexpr UINT kLastFormulaCommand = 13024;
// Short-cuts the chart windows post or handle.
inline constexpr int kShortCutOpenF10 = 1112;
inline constexpr int kShortCutCloseIndicatorPane = 1184;
inline constexpr int kShortCutAddIndicatorPane = 1185;
inline constexpr int kShortCutLeaveCrossLine = 1244;

// The balloon of the formula's flag text at the cross-line cursor. Mouse moves over it go
// on to the chart that owns it as the dispatch centre's mouse message (type 1), so the
// cross line keeps following the mouse under the balloon.
class CChartFlagTip : public CBubbleToolTip {
 public:
  explicit CChartFlagTip(CWnd* owner);
  void Hide();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The selection tracker of the chart windows. A rubber band starts as an empty rectangle at
// the pressed point and is dragged from its bottom-right handle.
class CChartRectTracker : public CStockRectTracker {
 public:
  CChartRectTracker();
  // Tracks a new rectangle from `point`; whether the mouse made one.
  BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert = TRUE);
  UINT GetHandleMask() const override;

 private:
  bool m_bRubberBand = false;
};

class CKLineAndFormulaWndBase : public CGraphWndBase {
  DECLARE_DYNAMIC(CKLineAndFormulaWndBase)

 public:
  CKLineAndFormulaWndBase();
  ~CKLineAndFormulaWndBase() override;

  CChartRectTracker m_tracker;            // the selection; (-1, -1, -1, -1) when none
  CDataGrapherBase* m_pGrapher = nullptr; // made and freed by the subclass
  CDataGrapherBase* GetGrapher() const { return m_pGrapher; }
  CStockTipMessageDialog m_hoverTip;
  CChartFlagTip m_flagTip;
  CPoint m_ptLastHover{0, 0};
  CIntelligenceBarHelper m_buttons;       // the title-row buttons, all in the right-hand set
  const CIntelligenceBarHelper& GetButtons() const { return m_buttons; }
  long long m_nRealTimeUpdates = 0;       // real-time broadcasts taken (the load test's count)
  long long GetRealTimeUpdates() const { return m_nRealTimeUpdates; }
  // The least time between two tick paints of a chart (PaintRealtimeColumns); a test that
  // follows each tick's paint sets 0.
  static inline DWORD s_realtimePaintSpacingMs = 40;

  // The hosts of the two outside stock forums and their page paths ("%s": the code).
  static const char16_t* const kStockForum1Host;
  static const char16_t* const kStockForum1Path;
  static const char16_t* const kStockForum2Host;
  static const char16_t* const kStockForum2Path;

  void OnDraw(CDC* dc) override;

  // ---- Window messages.
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // ---- Dispatch messages, one handler per type.
  virtual void OnCrossLineMouseMove(const POINT* screenPoint);  // 1
  virtual void OnKeyLeftRight(StockMessageType type, LPARAM scrolled);  // 3, 4
  virtual void OnKeyZoom(StockMessageType type);                // 5, 6
  virtual void OnSelectStock();                                 // 10
  virtual void OnKLTypeChanged();                               // 11
  virtual void OnUsedPowerChanged();                            // 12
  virtual void OnFormulaChanged();                              // 14
  virtual void OnUpdateKLineScreen();                           // 15
  virtual void OnShortCut(int command, LPARAM value);           // 24
  virtual bool OnRealTimeUpdate();                              // 34
  virtual void OnDataUpdate(CHART_DATA_KIND kind);              // 35, 36, 37, 39
  // Short-cut 1244: cross-line mode off.
  virtual void OnLeaveCrossLine();

  // ---- Operations the chart windows share.
  virtual void OnFormulaCommand(int id);
  virtual bool IsAffectedByData(CHART_DATA_KIND kind);
  virtual void ShowFlagTip();
  virtual void ShowContextMenu(bool withRangeItem, CPoint point);

  // ---- Commands of the menu and the title-row buttons.
  virtual void OnOpenF10();              // 1068
  virtual void OnEditFormula();          // 1088
  virtual void OnAdjustParameters();     // 1089
  virtual void OnFormulaUsage();         // 1090
  virtual void OnAddToWatchList();       // 1091
  virtual void OnRemoveFromWatchList();  // 1224
  virtual void OnOpenStockForum1();      // 1100
  virtual void OnOpenStockForum2();      // 1101
  virtual void OnAddIndicator();         // 1240
  virtual void OnChangeIndicator();      // 1241
  virtual void OnCloseIndicator();       // 1242

  // ---- Helpers.
  // The chart mode the window's data is read in: the page mode, or the painter's own mode
  // for a window outside any page.
  KLINE_MODE GetChartMode();
  // The period the window shows: the cache's KLINE_TYPE of the page mode; -1 without a cache.
  int GetChartPeriod();
  // The painter's whole rectangle in integers (left and top truncated, right and bottom
  // from the width and height).
  CRect GetGrapherRect() const;
  // Invalidates the painter's rectangle without erasing; nothing without a window.
  void InvalidateGrapher();
  // Repaints the painter's rectangle at once through a buffer.
  void RepaintGrapherNow();
  // A tick's paint of the newest columns (and the title row, the info row): at once, or,
  // when the last came less than kRealtimePaintSpacingMs ago, once for all the ticks until
  // then. The data of every tick is taken as it comes; only the painting is spaced.
  void PaintRealtimeColumns(const CRect& columns, bool title, bool infoRow, bool infoChangedOnly);
  void FlushRealtimePaint();
  void ClearSelection();
  bool HasSelection() const;
  // Whether the selected stock is an index: which of the page's two formula memories counts.
  static bool SelectedStockIsIndex();
  // The page of a forum for a stock code (its first six characters when it has eight);
  // empty for an empty code. The code is percent-encoded into the path by plain replacement.
  static CXStringT StockForumAddress(int forum, const CXStringT& code);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The title-row buttons for this window (called by OnCreate after the formula is set).
  virtual void CreateTitleButtons();
  // The formula id restored at creation, fallbacks applied.
  virtual int RestoreFormulaID();

  // ---- The outside world, replaced by tests: the dialogs and the browser.
  // The formula editor on a formula; IDOK when it saved it.
  virtual int RunFormulaEditor(int formulaId, int directoryId);
  // The parameter form on a copy of the record; IDOK when accepted.
  virtual int RunParameterDialog(tag_STOCK_FORMULALIBRARY_STRUCT& record);
  // The usage notes, read-only.
  virtual void RunUsageDialog(const CXStringT& text);
  // The watch-list dialog for a stock.
  virtual int RunWatchListDialog(int stockId);
  // The formula manager as a picker; the chosen formula id, -1 for none. pickerMode 1 add,
  // 2 change; restriction 0 sub-chart formulas, 1 main-chart formulas.
  virtual int RunFormulaPicker(int pickerMode, int restriction);
  // Opens an outside page (http and https only); false when refused or it failed.
  virtual bool OpenOutsideAddress(const CXStringT& address);
  // Whether the menu offers the two stock forums (the built-in brand 0 only).
  virtual bool ShowsStockForums();

 private:
  void OpenStockForum(int forum);

  // The tick paint held back until the spacing has passed (PaintRealtimeColumns).
  struct HeldRealtimePaint {
    CRect columns;
    bool title = false;
    bool infoRow = false;
    bool infoChangedOnly = true;
    bool timerSet = false;
    bool painted = false;  // a tick paint was made at all (the first goes at once)
    DWORD lastPaint = 0;
  } m_heldPaint;
};

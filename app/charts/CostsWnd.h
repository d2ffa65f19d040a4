// The chip window: CCostsWnd, the page pane "成本分布数据窗" that shows the chip
// distribution (CostDistribution.h) beside the main K-line chart, with its tool bar
// CCostBar (distribution only, with the earlier-chip bands, with the recent-chip bands,
// settings), the settings dialog CCostParameterSetupDialog ("移动成本分布设置") and its
// two band-list pages CCostTabItemPage. The settings live in the cost-window defaults of
// the system setting record; "应用" and "确定" reach every chip window at once through
// type 22. The display mode belongs to each window and is not stored. UI thread only.
#pragma once

#include "app/charts/CostDistribution.h"
#include "app/widgets/StockButton.h"
#include "app/widgets/XListCtrl.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/controls/TabCtrl.h"
#include "store/setting/SystemSetting.h"

// The chip tool bar's commands.
inline constexpr UINT kCostModeLinesCommand = 1102;
inline constexpr UINT kCostModeEarlierCommand = 1103;
inline constexpr UINT kCostModeRecentCommand = 1104;
inline constexpr UINT kCostSettingsCommand = 1105;

// The 20-pixel strip over the chip window with its four icon buttons, laid out from the
// right edge; every command goes on to the parent.
class CCostBar : public CStockWndBase {
 public:
  CCostBar();
  ~CCostBar() override;

  BOOL Create(const RECT& rect, CWnd* parent);
  CStock_Icon_Button* GetButton(UINT command);

  void OnDraw(CDC* dc) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CStock_Icon_Button m_buttons[4];  // commands 1102 .. 1105
  HICON m_icons[4] = {};            // owned
};

class CCostsWnd : public CCostDistributionWnd {
  DECLARE_DYNAMIC(CCostsWnd)

 public:
  CCostsWnd();
  ~CCostsWnd() override;

  static CGraphWndBase* CreateObject();

  CCostBar m_wndCostBar;

  CSize GetDefaultSize() override;
  // Invalidates the chip strip, without erasing.
  void InvalidateChipArea();
  // The two chip rectangles from the client size and the main K-line window's height.
  void LayoutChipRects(int cx, int cy);
  // The settings dialog, modally.
  void RunSettingsDialog();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // Probe price = the cursor bar's close and the strip repaints; false without a K-line
  // series of the selected stock.
  bool FollowCursorBar();
};

// One band list of the settings (dialog 141): kind 0 the earlier-chip bands ("火焰山"),
// kind 1 the recent-chip bands ("活跃度"). The page edits its own copy, sorted by days.
class CCostTabItemPage : public CDialog {
 public:
  enum { IDD = 141, IDC_BAND_LIST = 241, IDC_DAYS = 244, IDC_ADD = 245, IDC_DELETE = 247 };

  explicit CCostTabItemPage(int kind);

  int m_nKind;
  int m_nDays = 0;
  CXListCtrl m_list;
  CostBandList m_Bands;

  // The colour levels of a list in ascending days: with n entries, s = 255 div n, and
  // the entry at k gets min(255, s × m), m = 0 for the first, k + 1 for the others. Kind 0
  // colours RGB(255, L, 0), kind 1 RGB(0, L, 255 - L).
  static int BandColorLevel(int index, int count);
  static void ApplyBandColors(int kind, CostBandList& bands);

  // Refills the list from the bands, recolouring them.
  void FillList();
  // "加入": the edited day count, unless listed already. "删除": the selected rows' days.
  void OnAdd();
  void OnDelete();
  // Writes the list into the setting record: kind 1 by days descending, kind 0 ascending.
  void StoreBands();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// "移动成本分布设置" (dialog 140): the five scalar settings and the two band pages.
class CCostParameterSetupDialog : public CDialog {
 public:
  enum {
    IDD = 140,
    IDC_METHOD_AVERAGE = 230,
    IDC_METHOD_TRIANGLE = 231,
    IDC_DECAY = 232,
    IDC_BOLD_LIMIT = 234,
    IDC_DAY_COUNT = 235,
    IDC_FINE = 236,
    IDC_TAB = 237,
    IDC_APPLY = 239,
  };

  explicit CCostParameterSetupDialog(CWnd* parent = nullptr);

  int m_nMethod = 0;
  double m_fDecay = 1.0;
  double m_fBoldLimit = 10.0;
  int m_nDayCount = 100;
  int m_nFine = 0;
  CXTPTabCtrl m_tab;
  CCostTabItemPage m_earlierPage{0};
  CCostTabItemPage m_recentPage{1};

  // "应用": takes the fields; when they are valid, stores them and both pages' lists and
  // tells every chip window. False when a field was refused (its message was shown).
  bool Apply();
  void OnOK() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

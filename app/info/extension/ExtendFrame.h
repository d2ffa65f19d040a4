// The stock extension frame: a page window that stacks the selected stock's chart column
// (the main chart with its indicator windows) above a strip of four extension panels about
// the same stock — "股博士" (diagnosis), "机构研报" (research reports), "机构关注"
// (institution attention) and "业绩大全" (earnings). A 20-pixel command bar between them
// holds one button per panel and the collapse button; the panel area takes the bottom
// quarter of the frame, or nothing when collapsed, so that only the bar stays under the
// charts. Which panel shows and whether the area is collapsed are kept per chart mode in
// the system setting record and survive a restart.
//
// The frame owns its chart column, command bar and report window; the report window owns
// the current panel, which a panel command replaces. UI thread only.
#pragma once

#include <memory>

#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/widgets/IntelligenceBar.h"
#include "app/widgets/StockButton.h"
#include "app/widgets/WindowBases.h"
#include "store/setting/KlineMode.h"

// One panel of the frame: its command id and caption.
struct ExtendPanelEntry {
  int id;
  const char16_t* caption;
};

inline constexpr int kExtendPanelNxzg = 1024;   // 股博士
inline constexpr int kExtendPanelGgyb = 1025;   // 机构研报
inline constexpr int kExtendPanelSdfx = 1026;   // 机构关注
inline constexpr int kExtendPanelYjdq = 1027;   // 业绩大全
inline constexpr int kExtendCollapseId = 1028;  // 收起 / 展开
inline constexpr ExtendPanelEntry kExtendPanels[] = {
    {kExtendPanelNxzg, u"股博士"}, {kExtendPanelGgyb, u"机构研报"}, {kExtendPanelSdfx, u"机构关注"}, {kExtendPanelYjdq, u"业绩大全"}};

// Whether the panel area is open under the charts of a chart mode: one flag for intraday
// pages, one for every other mode.
bool IsExtendAreaExpanded(int mode);
void SetExtendAreaExpanded(int mode, bool expanded);

// A panel button: a dark gradient face, or a red one while checked, with edge lines.
class CMain_And_Formula_GraphicWnd_TitleButton : public CStockButtonBase {
 public:
  CMain_And_Formula_GraphicWnd_TitleButton();
  void OnDrawFrame(CDC* dc, const CRect& rect) override;
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

// The collapse button: "收起" with two small down arrows, or "展开" with two up arrows while
// checked (the area collapsed).
class CMain_And_Formula_GraphicWnd_UpDownButton : public CStock_Flat_RegularFrame_Button {
 public:
  CMain_And_Formula_GraphicWnd_UpDownButton();
  void OnDrawText(CDC* dc, const CRect& rect) override;
};

class CMain_And_Formula_GraphicWnd_Extend_CommandBar : public CIntelligenceBar {
 public:
  static constexpr UINT kMoreButtonId = 300;

  CMain_And_Formula_GraphicWnd_Extend_CommandBar();

  int m_nKMode = 3;  // the frame's chart mode, set before the window is made
  int GetKMode() const { return m_nKMode; }

  // The mode's stored panel id when the table has it, else the first panel's.
  int GetValidDefaultPanelId() const;
  void BuildButtons();
  // After the frame had the command: a panel command checks its button and is stored as
  // the mode's choice; the collapse command changes neither.
  void OnButtonCommand(WPARAM wParam) override;
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
};

class CMain_And_Formula_GraphicWnd_Extend_ReportWnd : public CStockWndBase {
 public:
  CMain_And_Formula_GraphicWnd_Extend_ReportWnd();
  ~CMain_And_Formula_GraphicWnd_Extend_ReportWnd() override;

  int m_nKMode = 3;  // set before the window is made
  std::shared_ptr<CStockWndBase> m_spPanel;
  const std::shared_ptr<CStockWndBase>& GetPanel() const { return m_spPanel; }
  int m_nPanelId = -1;  // the command id the current panel stands for
  int GetPanelId() const { return m_nPanelId; }

  // Makes the panel of `id` current (kept when it is already) and fits it to the area; an
  // id outside the table leaves the area empty.
  void ShowPanel(int id);
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;

 private:
  void FitPanel();
};

class CMain_And_Formula_GraphicWnd_Extend_Frame : public CGraphWndBase {
 public:
  static constexpr const char16_t* kDescription = u"主窗口与动态公式窗个股扩展资料框架";
  static constexpr const char16_t* kNames = u"扩,扩展,扩展框架";
  static constexpr UINT kChartStackId = 99;
  static constexpr UINT kCommandBarId = 98;
  static constexpr UINT kReportWndId = 97;

  CMain_And_Formula_GraphicWnd_Extend_Frame();
  ~CMain_And_Formula_GraphicWnd_Extend_Frame() override;

  // A new, not yet created frame, for the window-type catalogue.
  static CGraphWndBase* CreateObject();

  bool m_bCollapsed = false;
  CMain_And_Formula_GraphicWnd m_chartStack;
  CMain_And_Formula_GraphicWnd& GetChartStack() { return m_chartStack; }
  CMain_And_Formula_GraphicWnd_Extend_CommandBar m_commandBar;
  CMain_And_Formula_GraphicWnd_Extend_ReportWnd m_reportWnd;
  bool IsCollapsed() const { return m_bCollapsed; }
  CMain_And_Formula_GraphicWnd_Extend_CommandBar& GetCommandBar() { return m_commandBar; }
  const CMain_And_Formula_GraphicWnd_Extend_ReportWnd& GetReportWnd() const { return m_reportWnd; }

  void RecalcLayout();
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

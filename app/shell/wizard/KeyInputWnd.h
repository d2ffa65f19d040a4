// The keyboard wizard: the small pop-up at the main window's lower right through which the
// user reaches a stock, an indicator formula or a shortcut command by typing. The main
// frame makes its window on the dispatch centre's typed text and shows it with that text;
// from then on the user types into its text box. Every change of the text fills the list
// again (shortcut commands, then formulas on a K-line page, then stocks); the arrow and
// page keys and the wheel move through the list while the focus stays in the text box;
// Enter acts on the selected entry and closes, Escape closes, a double click acts on the
// entry under the mouse. Losing activation closes the wizard; its window is made anew at
// the next opening, so each opening starts with an empty text box. Closed while active
// (Enter, Escape), it leaves the activation to its owner, the main window, which gives the
// keyboard to the view of its page.
//
// While the window is open the keyboard hooks are locked: keys reach the text box as typed.
// UI thread only. The main frame owns the one wizard for its whole life.
#pragma once

#include <vector>

#include "app/shell/startup/StartupTables.h"
#include "app/widgets/StockStatic.h"
#include "app/widgets/WindowBases.h"
#include "dispatch/HookSection.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/report/ReportControl.h"

class CStock_KeyInput_ReportCtrl;

// Control ids inside the wizard.
inline constexpr UINT kKeyInputEditId = 9991;
inline constexpr UINT kKeyInputCaptionId = 9992;
inline constexpr UINT kKeyInputListId = 9993;

// The list's look: a selected row stays dark blue with white text whether or not the
// list has the keyboard focus, so the selection shows while the user types.
class CStock_KeyInput_ReportCtrlPaintManager : public CXTPReportPaintManager {
 public:
  CStock_KeyInput_ReportCtrlPaintManager();
  void RefreshMetrics() override;
};

// The list of matches, in the report control's virtual mode: one record stands for every
// row and reads row i from entry i.
class CStock_KeyInput_ReportCtrl : public CXTPReportControl {
 public:
  class CVirtualRecord : public CXTPReportRecord {
   public:
    void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics) override;
  };

  // Rebuilds the entries and the rows for the typed text.
  void FillKeyInputList(const CXStringT& text);
  // Acts on the selected entry; false when no row is selected.
  bool ApplyKeyInputChoice();
  const std::vector<tag_KEYINPUT_ITEM_STRUCT>& GetItems() const { return m_items; }

  // The list never shows scroll bars.
  void AdjustScrollBars() override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnClose() override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

 private:
  std::vector<tag_KEYINPUT_ITEM_STRUCT> m_items;
};

// The text box: every change of its text fills the list again.
class CStock_KeyInput_Edit : public CEdit {
 public:
  CStock_KeyInput_ReportCtrl* m_pList = nullptr;  // not owned

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// The strip along the wizard's left edge: its lines centred one under the other over a
// gradient that runs from top to bottom.
class CStock_KeyInput_Caption : public CStockGradientStatic {
 public:
  void OnDrawText(CDC* dc, const CRect& rect) override;
  void OnDrawForeground(CDC*, const CRect&) override {}
};

class CStock_KeyInput_Wnd : public CStockWndBase {
 public:
  CStock_KeyInput_Wnd() : m_locker(false) {}

  // Only while the window exists and is hidden: shows it with `text` appended to the text
  // box's text, the caret at the end and the focus in the text box.
  void ShowKeyInput(const CXStringT& text);
  // The text box's text; empty while the window does not exist.
  CXStringT GetKeyInput() const;

  CStock_KeyInput_ReportCtrl& GetList() { return m_list; }
  CStock_KeyInput_Edit& GetEdit() { return m_edit; }

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

 private:
  CControlLocker m_locker;
  CStock_KeyInput_Caption m_caption;
  CStock_KeyInput_Edit m_edit;
  CStock_KeyInput_ReportCtrl m_list;
};

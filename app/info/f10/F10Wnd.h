// The company-information window (个股基本信息): the selected stock's sixteen F10 sections,
// chosen with a two-row bar of sixteen buttons above a read-only text control. The texts
// come from the F10 table; the quote driver is asked once per stock and run for fresh ones,
// and a record that arrives through the dispatch centre (type 40) for the shown stock is
// shown at once.
//
// The window loads nothing while its page is not the active basic-data page; a selection
// made meanwhile is caught up when the page becomes active. While active it keeps the
// keyboard hooks quiet (the no-hook area), and leaves that area when it goes.
//
// The window owns its bar, the bar its buttons. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/widgets/SimpleEditCtrl.h"
#include "app/widgets/StockButton.h"
#include "app/widgets/WindowBases.h"
#include "store/f10/F10Record.h"

// The button table: section i has the caption F10ButtonCaption(i) and the command id
// kF10FirstButtonId + i.
inline constexpr UINT kF10FirstButtonId = 10000;
inline constexpr int kF10SectionButtons = 16;
const char16_t* F10ButtonCaption(int section);

class CF10Button : public CStockButtonBase {
 public:
  CF10Button();
  // A red frame over the whole button, filled dark grey when checked, red-brown under the
  // mouse, else black.
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

class CF10CommandBar : public CStockWndBase {
 public:
  static constexpr UINT kBarId = 99;
  static constexpr int kRowHeight = 25;

  ~CF10CommandBar() override;

  // The bar as a child of `parent` with its sixteen buttons, laid out and shown; FALSE when
  // the bar itself cannot be made (a button that cannot be made is left out).
  BOOL Create(CWnd* parent);
  // Eight buttons a row, each an eighth of the width wide, the second row 25 pixels down.
  void Layout();
  int GetCurrentIndex() const { return m_nCurrentIndex; }
  const std::vector<std::unique_ptr<CF10Button>>& GetButtons() const { return m_buttons; }
  void OnDraw(CDC*) override {}

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nCurrentIndex = 0;
  std::vector<std::unique_ptr<CF10Button>> m_buttons;
};

class CF10Wnd : public CGraphWndBase {
 public:
  static constexpr const char16_t* kDescription = u"个股基本信息";
  static constexpr const char16_t* kNames = u"基,基本,基本信息";
  static constexpr UINT kTextId = 100;
  static constexpr int kBarHeight = 60;

  CF10Wnd();
  ~CF10Wnd() override;
  static CGraphWndBase* CreateObject();

  // Loads the selected stock's record when the window is active and another stock (or none
  // yet) is shown, and asks the driver once for the shown stock.
  void Refresh();
  // Shows the text of the bar's current section (nothing above 15).
  void ShowSection();
  // The activation of the basic-data page: loads on becoming active; enters and leaves the
  // no-hook area.
  void SetActive(bool active);

  bool IsActive() const { return m_bActive; }
  const tag_F10_DETAIL_STRUCT& GetShownRecord() const { return m_shown; }
  const CF10CommandBar& GetCommandBar() const { return m_bar; }
  CSimpleEditCtrl& GetTextCtrl() { return m_text; }

  // The stocks asked for in this run, with the stamp each was asked with (process-wide).
  static const std::map<int, unsigned long>& AskedStocks();
  // Forgets them, as a new run starts (tests).
  static void ForgetAskedStocks();

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The page became the selected one (or was, when the window was made): a basic-data page
  // counts as activated (its own activation notice goes out before a newly shown page has
  // made its windows).
  void OnTemplatePageActive() override;

 private:
  void OnF10Arrived(const TAG_F10_STRUCT* record);
  void ClearText();

  CF10CommandBar m_bar;
  CSimpleEditCtrl m_text;
  tag_F10_DETAIL_STRUCT m_shown;
  bool m_bActive = false;
  bool m_bInNoHookArea = false;
};

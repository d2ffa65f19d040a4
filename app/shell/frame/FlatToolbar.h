// The flat toolbar along the top of the main frame: a top row of flat buttons, a block of
// large square buttons on the left and two rows to the right of it, each set built and
// laid out by a button-strip helper. Every button sends its control id to the toolbar,
// which either forwards the command to the main window or handles it itself (ranking
// shortcuts, board tabs, the three stock pages, the home page).
//
// As MFC's toolbars do, the buttons follow their commands: when the toolbar is made and
// then four times a second, a button whose command nothing handles (neither a command nor
// an update handler on the main window's route, nor the toolbar itself) is disabled,
// unless its drop-down menu offers something.
//
// The toolbar owns its helpers, the helpers own their buttons and menus. UI thread only.
#pragma once

#include <vector>

#include "app/widgets/IntelligenceBar.h"
#include "common/XString.h"

// The id of the overflow button (">>") of the rows that have one.
inline constexpr UINT kToolbarMoreButtonId = 300;
// The application's name heading the left block: a label, not a command.
inline constexpr UINT kToolbarNameLabelId = 99;
// The view toggle of the left block: the command it sends in each of its two states.
inline constexpr UINT kToolbarClassicViewId = 32201;
inline constexpr UINT kToolbarRiskViewId = 32202;

// What the toolbar's helpers add to the strip helper: the font of their buttons, the
// common look and the button sets' fixed sizes.
class CFlatToolbarHelper : public CIntelligenceBarHelper {
 public:
  CFlatToolbarHelper(CWnd* host, int buttonWidth, int spacing);

  CXStringT m_strFontFace = u"宋体";
  int m_nFontWidth = 6;
  int m_nFontHeight = 12;

  // Makes the helper's buttons (and its overflow button, when it has one) on the host.
  virtual void CreateButtons() = 0;

 protected:
  CSize FontSize() const { return CSize(m_nFontWidth, m_nFontHeight); }
  // White text, yellow under the mouse, the dark face in every state, hover tracking on,
  // no toggling on click.
  void ApplyCommonLook(CStockButtonBase& button) const;
  // Rounded frame in the toolbar's frame colour.
  static void ApplyRoundFrame(CStock_Flat_RegularFrame_Button& button);
  // The ">>" button, made before the row's buttons.
  void CreateMoreButton();
  // Appends a button made elsewhere (already created on the host) to the left set.
  void Append(CStockButtonBase* button);
  // The button made by the strip helper, in the rows' rounded look, fixed size.
  CStock_Flat_RegularFrame_Button* AddRoundButton(UINT id, const CXStringT& caption);
};

class CTopToolbarHelper : public CFlatToolbarHelper {
 public:
  explicit CTopToolbarHelper(CWnd* host);
  void CreateButtons() override;
};

class CLeftToolbarHelper : public CFlatToolbarHelper {
 public:
  explicit CLeftToolbarHelper(CWnd* host);
  void CreateButtons() override;
};

class CRightTopToolbarHelper : public CFlatToolbarHelper {
 public:
  explicit CRightTopToolbarHelper(CWnd* host);
  void CreateButtons() override;
};

class CRightBottomToolbarHelper : public CFlatToolbarHelper {
 public:
  explicit CRightBottomToolbarHelper(CWnd* host);
  void CreateButtons() override;
};

class CDFCFStyleToolbar : public CStockWndBase {
 public:
  CDFCFStyleToolbar();
  ~CDFCFStyleToolbar() override;

  // Whether the main window handles the command (the toolbar then forwards it).
  static bool IsForwardedCommand(UINT id);
  // The commands the toolbar runs itself (HandleLocalCommand); any other id does nothing.
  static bool IsLocalCommand(UINT id);
  void HandleLocalCommand(UINT id);
  // Enables each button whose command is handled or whose menu has items, disables the
  // others, and lays a row out again when one of its buttons changed.
  void UpdateButtonStates();
  // Forwarded commands are answered by the main window's route, the local ones here.
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

  CTopToolbarHelper& GetTopHelper() { return m_top; }
  CLeftToolbarHelper& GetLeftHelper() { return m_left; }
  CRightTopToolbarHelper& GetRightTopHelper() { return m_rightTop; }
  CRightBottomToolbarHelper& GetRightBottomHelper() { return m_rightBottom; }

  void OnDraw(CDC* dc) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // A command from a button or a menu: the view toggle, then forwarded or handled here.
  void RouteCommand(WPARAM wParam, LPARAM lParam);
  void ToggleView(UINT id);
  // Selects the selected stock (or a stand-in when it cannot show the page) for the
  // main-force and money-flow pages.
  void SelectStockForPage();
  void SelectWellKnownIndex(int slot);
  // The width of the left block (W), which the right rows and the separator follow.
  int LeftBlockWidth() const;

  CRect m_rcClient;
  CTopToolbarHelper m_top;
  CLeftToolbarHelper m_left;
  CRightTopToolbarHelper m_rightTop;
  CRightBottomToolbarHelper m_rightBottom;
};

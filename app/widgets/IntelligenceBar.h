// Button strips: a row of buttons in a host window, a left set laid out from the left edge
// and a right set laid out from the right edge. Left-set buttons that do not fit are
// hidden and offered in the menu of a more button (">>"). CIntelligenceBar is a plain
// strip window around one helper; command bars derive from it, and chart windows and tool
// bars embed the helper directly.
//
// The sets own their buttons: releasing the last holder of a set destroys its buttons and
// their windows. UI thread only.
#pragma once

#include <memory>

#include "app/widgets/StockButton.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "formula/runtime/SafePtrVector.h"

using CStockButtonSet = SafePtrVector<CStockButtonBase>;
using CStockButtonSetPtr = std::shared_ptr<CStockButtonSet>;

class CIntelligenceBarHelper {
 public:
  explicit CIntelligenceBarHelper(CWnd* host);
  virtual ~CIntelligenceBarHelper();
  CIntelligenceBarHelper(const CIntelligenceBarHelper&) = delete;
  CIntelligenceBarHelper& operator=(const CIntelligenceBarHelper&) = delete;

  CWnd* m_pHost;  // parents the buttons; its client rectangle limits the layout
  int m_nLeftX = 0;
  int m_nLeftLimit = -1;  // where the left set must end (its more button's room included); the host's right edge when negative
  int m_nRightX = 0;
  int m_nTop = 0;
  int m_nLeftButtonWidth = 80;  // for buttons whose automatic width is off
  int m_nRightButtonWidth = 80;
  int m_nLeftButtonHeight = 18;  // for buttons whose automatic height is off
  int m_nRightButtonHeight = 18;
  int m_nLeftSpacing = 0;
  int m_nRightSpacing = 0;
  CStockButtonSetPtr m_spLeftButtons;
  CStockButtonSetPtr m_spRightButtons;
  // Made by the owner (a CStock_Flat_RegularFrame_More_Button, ">>", id 300).
  std::shared_ptr<CStockButtonBase> m_spMoreButton;
  CStockPopMenu m_overflowMenu;  // the hidden left-set buttons
  int m_nMoreWidth = 20;         // also the room kept free for the more button
  int m_nMoreHeight = 18;

  void ClearButtons();
  void ClearRightButtons();
  // A flat button on the host with the caption, the command id as control id and the font;
  // it toggles nothing. It joins no set: the caller owns it.
  std::unique_ptr<CStock_Flat_RegularFrame_Button> CreateButton(UINT id, const CXStringT& caption,
                                                                 const CXStringT& fontFace, CSize fontSize);
  // CreateButton, appended to the left or right set; null without a set.
  CStock_Flat_RegularFrame_Button* AddButton(UINT id, const CXStringT& caption, const CXStringT& fontFace,
                                             CSize fontSize);
  CStock_Flat_RegularFrame_Button* AddRightButton(UINT id, const CXStringT& caption, const CXStringT& fontFace,
                                                  CSize fontSize);
  // A button with a vertical gradient face (0x5B4131 to 0x36231B) on the host, with the
  // caption, the command id as control id and the font; it toggles on click. It joins no
  // set: the caller owns it.
  std::unique_ptr<CStockRegular_3d_Gradient_Button> CreateGradientButton(UINT id, const CXStringT& caption,
                                                                         const CXStringT& fontFace, CSize fontSize);
  // Gives a gradient button of any subclass the same set-up and window as CreateGradientButton.
  void InitGradientButton(CStockRegular_3d_Gradient_Button& button, UINT id, const CXStringT& caption,
                          const CXStringT& fontFace, CSize fontSize);
  // Makes the more button a gradient button with the id and caption (">>" and 300 in the
  // strips), the font, fixed size and mouse hover and leave tracking.
  CStockButtonBase* SetMoreButton(UINT id, const CXStringT& caption, const CXStringT& fontFace, CSize fontSize);
  const CStockButtonSetPtr& GetLeftButtons() const { return m_spLeftButtons; }
  const CStockButtonSetPtr& GetRightButtons() const { return m_spRightButtons; }
  // The first button with the control id in the left set, else in the right set.
  CStockButtonBase* FindButton(UINT id) const;
  void LayoutLeftToRight();
  void LayoutRightToLeft();
  int GetTotalWidth() const;

  // Operations on one set; a null set does nothing and answers its empty value.
  static void CheckButtonInSet(const CStockButtonSetPtr& set, UINT id);
  static void UncheckButtonsExcept(const CStockButtonSetPtr& set, UINT id);
  static int GetCheckedButtonId(const CStockButtonSetPtr& set);
  static int GetButtonSetWidth(const CStockButtonSetPtr& set, int spacing);

 private:
  CStock_Flat_RegularFrame_Button* AddTo(const CStockButtonSetPtr& set, UINT id, const CXStringT& caption,
                                         const CXStringT& fontFace, CSize fontSize);
};

// A strip window: lays its buttons out on every WM_SIZE and passes their commands to its
// parent. It draws nothing itself; subclasses paint the bar.
class CIntelligenceBar : public CStockWndBase {
 public:
  CIntelligenceBar();

  CIntelligenceBarHelper m_helper;
  CIntelligenceBarHelper& GetHelper() { return m_helper; }

  // Makes the bar and shows it.
  BOOL Create(CWnd* parent, UINT id);
  void OnDraw(CDC* dc) override;
  // Called after a button command went to the parent; empty here.
  virtual void OnButtonCommand(WPARAM wParam);
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

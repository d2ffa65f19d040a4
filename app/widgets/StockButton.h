// The program's buttons: owner-drawn child windows with five colour states, a caption in
// their own font, automatic sizing, check and toggle behaviour and an optional drop-down
// menu. Painting is split into steps (background, caption, frame, drop arrow) so that each
// subclass changes only what it draws differently. CStockPopMenu is the pop-up menu the
// buttons and the button strips copy and build their menus with.
//
// A button belongs to whoever made it (a member, or a strip's button set); its window goes
// with the object. UI thread only.
#pragma once

#include <vector>

#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/GdiPlus.h"
#include "platform/qt/frame/Menu.h"

class CStockPopMenu : public CMenu {
 public:
  // This menu becomes an item-for-item copy of `source` (state, id, data, text). Pop-ups
  // are copied too: a menu sits in one place only, so sharing one between two menus would
  // leave the other with a dead handle once either is destroyed.
  void CopyFrom(HMENU source);
  // Appends the plain items of `source` (searched depth first) whose text is `caption`,
  // with their command ids; with `recreate` the menu starts empty.
  void AppendItemsByCaption(HMENU source, const CXStringT& caption, bool recreate);
  // An empty menu, then the items of `source` named by `captions`, in the list's order.
  void BuildFromCaptions(HMENU source, const std::vector<CXStringT>& captions);
  // Appends a copy of `source` as a pop-up item named `caption`.
  void AppendSubMenuCopy(const CXStringT& caption, HMENU source);
};

class CStockButtonBase : public CStockWndBase {
 public:
  CStockButtonBase();
  ~CStockButtonBase() override;

  CXStringT m_strCaption;
  COLORREF m_crText = 0xC0C0C0;
  COLORREF m_crNormalText = 0xC0C0C0;
  COLORREF m_crPressedText = 0x00FFFF;
  COLORREF m_crHoverText = 0xFFFFFF;
  COLORREF m_crCheckedText = 0xE0E000;
  COLORREF m_crDisabledText = 0xFFFFFF;
  COLORREF m_crFace = 0;  // 0: the base painter leaves the face alone
  COLORREF m_crNormalFace = 0;
  COLORREF m_crPressedFace = 0xFF0000;
  COLORREF m_crHoverFace = 0x303030;
  COLORREF m_crCheckedFace = 0x303030;
  COLORREF m_crLine = 0x0000FF;
  CRect m_rcMain;
  CAutoFont m_font{u"SYSTEM"};
  bool m_bFourCharGrid = false;
  int m_nWidth = 80;
  int m_nHeight = 18;
  bool m_bPressed = false;
  bool m_bPressedOnArrow = false;
  bool m_bChecked = false;
  bool m_bToggleOnClick = false;
  bool m_bEnabled = true;
  bool m_bCaptionFromMenu = false;
  bool m_bMenuOnWholeButton = false;
  bool m_bHover = false;
  bool m_bAutoWidth = true;
  bool m_bAutoHeight = true;
  CStockPopMenu m_menu;
  bool m_bDropArrow = false;
  bool m_bSeparator = true;
  bool m_bHasMenu = false;
  CRect m_rcArrow;
  int m_nArrowWidth = 12;

  BOOL Create(const CXStringT& caption, CWnd* parent, UINT id);
  BOOL CreateLayered(CWnd* parent, UINT id);

  void SetCaption(const CXStringT& caption);
  const CXStringT& GetCaption() const { return m_strCaption; }
  bool IsChecked() const { return m_bChecked; }
  void SetButtonFont(const char16_t* face, bool bold, int width, int height);
  void SetCheck(bool checked);
  void SetCheckedTextColor(COLORREF color);
  void SetCheckedFaceColor(COLORREF color);
  void SetDisabledTextColor();
  void SetToggleOnClick(bool toggle);
  void HideMenuSeparator();
  void AttachMenuCopy(HMENU menu, bool arrow);
  void SetDropDownMenu(HMENU menu, bool arrow);
  void UncheckAllMenuItems();
  // Resizes a live window to the automatic or the fixed width and height.
  void UpdateSize();

  void OnDraw(CDC* dc) override;
  virtual void CalcLayout(const CRect& client);
  virtual void OnDrawFrame(CDC* dc, const CRect& rect);
  virtual void OnDrawText(CDC* dc, const CRect& rect);
  virtual void OnDrawDropArrow(CDC* dc, const CRect& rect);
  virtual void OnDrawBackground(CDC* dc, const CRect& rect);
  virtual int GetAutoWidth();
  virtual int GetAutoHeight();
  virtual void OnMenuItemSelected(UINT id, const CXStringT& text);
  virtual void OnClicked(UINT id);

 protected:
  bool IsLive() const;
  void Repaint();
  void ApplyNormalColors();
  void ApplyCheckColors();
  // The area of the client that opens the menu: from the arrow's left edge, or all of it.
  CRect MenuArea() const;
  // The menu at the button's bottom-left corner; what it chose goes to the parent.
  void OpenMenu();

  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseHover(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  // Disabled, the button takes no clicks and shows its caption in the disabled colour.
  void OnEnable(BOOL enable) override;
};

// A flat button with a one-pixel frame that lights up under the mouse.
class CStock_Flat_RegularFrame_Button : public CStockButtonBase {
 public:
  CStock_Flat_RegularFrame_Button();

  int m_nFrameRadius = 3;
  bool m_bRoundFrame = false;
  bool m_bTextLeftOfArrow = false;
  COLORREF m_crNormalFrame = 0x323232;
  COLORREF m_crHoverFrame = 0x009E9E;
  COLORREF m_crPressedFrame = 0x803232;

  void OnDrawFrame(CDC* dc, const CRect& rect) override;
  void OnDrawText(CDC* dc, const CRect& rect) override;

 protected:
  // The rectangle's right edge, cut before the arrow when the text sits left of it.
  CRect CutForArrow(const CRect& rect) const;
};

// The flat button with a glossy two-part gradient face.
class CStock_Flat_RegularFrame_Gradient_Button : public CStock_Flat_RegularFrame_Button {
 public:
  CStock_Flat_RegularFrame_Gradient_Button();

  Gdiplus::ARGB m_crGloss1 = 0xFFDC8584;
  Gdiplus::ARGB m_crGloss2 = 0xFFDE4542;
  Gdiplus::ARGB m_crGloss3 = 0xFF780E0D;
  Gdiplus::ARGB m_crGloss4 = 0xFFE23F40;

  void OnDrawText(CDC* dc, const CRect& rect) override;
};

// The ">>" button of a button strip: two arrows instead of a caption.
class CStock_Flat_RegularFrame_More_Button : public CStock_Flat_RegularFrame_Button {
 public:
  CStock_Flat_RegularFrame_More_Button();
  void OnDrawText(CDC* dc, const CRect& rect) override;
};

// A flat button that shows a raised (or, pressed, sunken) edge under the mouse.
class CStock_Flat_And_3DFrame_Button : public CStockButtonBase {
 public:
  void OnDrawFrame(CDC* dc, const CRect& rect) override;
};

// A framed button whose face is always filled, black included.
class CStockRegularButton : public CStockButtonBase {
 public:
  void OnDrawFrame(CDC* dc, const CRect& rect) override;
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

class CStockRegular_3d_Button : public CStockRegularButton {
 public:
  CStockRegular_3d_Button();
  bool m_bRoundFrame = false;
  void OnDrawFrame(CDC* dc, const CRect& rect) override;
};

class CStockRegular_3d_Gradient_Button : public CStockRegular_3d_Button {
 public:
  COLORREF m_crGradientTop = 0x5B4131;
  COLORREF m_crGradientBottom = 0x36231B;
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

// An arrow button (1 left, 2 right, 3 up, 4 down) without a caption.
class CStockRegular_Direction_Button : public CStockRegular_3d_Gradient_Button {
 public:
  bool m_bSmallArrow = true;
  COLORREF m_crArrow = 0x00FFFF;
  COLORREF m_crDisabled = 0xC0C0C0;
  int m_nDirection = 1;
  void OnDrawText(CDC* dc, const CRect& rect) override;
  int GetAutoWidth() override;
};

class CStock_Icon_Button : public CStockRegular_3d_Gradient_Button {
 public:
  HICON m_hIcon = nullptr;  // not owned
  int m_nIconWidth = 16;
  int m_nIconHeight = 16;
  int m_nAutoWidth = 20;
  int m_nAutoHeight = 20;
  void OnDrawText(CDC* dc, const CRect& rect) override;
  int GetAutoWidth() override;
  int GetAutoHeight() override;
};

class CDFCFStyleButton : public CStockButtonBase {
 public:
  void OnDrawFrame(CDC* dc, const CRect& rect) override;
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

// Icon and caption centred together as one block.
class CDFCFStyleIconTextButton : public CDFCFStyleButton {
 public:
  HICON m_hIcon = nullptr;  // not owned
  int m_nIconWidth = 16;
  int m_nIconHeight = 16;
  int m_nGap = 0;
  int m_nShift = 2;
  void OnDrawText(CDC* dc, const CRect& rect) override;
  int GetAutoWidth() override;
};

class CDFCFTriangleStyleButton : public CDFCFStyleButton {
 public:
  void OnDrawText(CDC* dc, const CRect& rect) override;
  int GetAutoWidth() override;
};

class CStockRecallStockButton : public CStockButtonBase {
 public:
  CStockRecallStockButton();
  void OnDrawBackground(CDC* dc, const CRect& rect) override;
};

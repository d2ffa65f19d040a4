// The main frame's look of the command bars: the menu bar on a dark red-to-black gradient,
// its entries in light text with a reddish highlight, toolbars light grey, and, when the
// frames have no title bar, the program's caption in the free band of the menu bar (the
// application name in a rounded dark-red box with the program icon) beside the caption
// buttons. The theme keeps no state; it only replaces the default theme's drawing and
// measuring. UI thread only.
#pragma once

#include "common/XString.h"
#include "platform/qt/frame/CommandBars.h"
#include "platform/qt/gdi/GdiPlus.h"

class CMainFrmTheme : public CXTPPaintManager {
 public:
  CMainFrmTheme();

  // The colour and font set.
  static constexpr COLORREF kBackgroundTop = RGB(40, 0, 0);
  static constexpr COLORREF kBackgroundBottom = RGB(0, 0, 0);
  static constexpr COLORREF kToolbarBackground = RGB(233, 233, 233);
  static constexpr COLORREF kBorderTopLeft = RGB(87, 87, 87);
  static constexpr COLORREF kBorderBottomRight = RGB(30, 30, 30);
  static constexpr COLORREF kPopupBorder = RGB(68, 68, 68);
  static constexpr COLORREF kHighlightTop = RGB(99, 25, 12);
  static constexpr COLORREF kHighlightBottom = RGB(140, 39, 19);
  static constexpr COLORREF kCaptionBoxTop = RGB(150, 0, 0);
  static constexpr COLORREF kCaptionBoxBottom = RGB(50, 0, 0);
  static constexpr Gdiplus::ARGB kCaptionBoxOutline = 0x8080FF00;  // RGB(128, 255, 0) at alpha 128
  static constexpr COLORREF kCaptionText = RGB(255, 255, 0);
  static constexpr COLORREF kBarText = RGB(255, 254, 249);
  static constexpr COLORREF kBarTextSelected = RGB(255, 223, 127);
  static constexpr COLORREF kBarTextDisabled = RGB(177, 177, 177);
  static constexpr COLORREF kSpecialIndicatorText = RGB(255, 255, 0);
  static constexpr COLORREF kButtonTextSelected = RGB(0, 0, 255);
  static constexpr COLORREF kButtonText = RGB(177, 2, 2);
  static constexpr COLORREF kBarSeparator = RGB(160, 160, 160);
  static constexpr COLORREF kPopupSeparator = RGB(112, 112, 112);

  void FillCommandBarEntry(CDC* dc, CXTPCommandBar* bar) override;
  CSize DrawControlToolBarParent(CDC* dc, CXTPControl* control, BOOL draw) override;
  CSize DrawCommandBarSeparator(CDC* dc, CXTPCommandBar* bar, CXTPControl* control, BOOL draw) override;
  CRect GetCommandBarBorders(CXTPCommandBar* bar) override;
  // Text of an item on a bar, by its state; "特色指标" is yellow in every state.
  COLORREF GetControlTextColor(CXTPControl* control) override;
  // Drop-down and pop-up menus: light text on the bar's gradient, the reddish highlight.
  const tag_MENU_LOOK_STRUCT* GetPopupMenuLook() override;
  // Text of a button (plain or with a drop-down arrow), by its state.
  static COLORREF GetButtonTextColor(CXTPControl* control);

 protected:
  // Whether the frames have their own title bar (then the menu bar shows no caption).
  virtual bool HasTitleBar() const;
  // The application name in its box between the last menu entry `last` and the first
  // caption button `first`.
  void DrawMenuBarCaption(CDC* dc, CXTPCommandBar* bar, const CRect& last, const CRect& first);

 private:
  bool m_bButtonText = false;  // set while a button's content is drawn

  // A vertical two-colour gradient over `rect`, with rounded corners when `radius` > 0.
  static void FillGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom, int radius = 0);
};

/*
 * Measures and paints the main frame's command bars: backgrounds, menu items, buttons, separators
 * and, on a frame without its own title bar, the program name inside the menu bar. The drawing
 * methods share one routine for size and paint: they return the size in both cases and touch the
 * screen when the draw flag is set. DrawControlToolBarParent is the centre; it sorts controls by
 * type and calls the caption and gradient helpers. Text colours come from GetControlTextColor,
 * which a member flag switches to the button colours while a toolbar button is drawn.
 */
#include "app/shell/frame/MainFrmTheme.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Image.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr UINT kProgramIcon = 128;
// Serves as the margin at each side of the caption box, as the icon's offset from the text and as
// the spare width the icon needs.
constexpr int kCaptionGap = 20;

// Leaves out xtpControlPopup, which has its own branch with other sizes and a highlight.
bool IsButton(XTPControlType type) {
  return type == xtpControlButton || type == xtpControlButtonPopup || type == xtpControlSplitButtonPopup;
}

}  // namespace

CMainFrmTheme::CMainFrmTheme() {
  // Bar items are measured and drawn in the bar item font.
  LOGFONT font = SongTi_12_6_Font.m_LogFont;
  SetFontIndirect(&font);
}

bool CMainFrmTheme::HasTitleBar() const { return CVersionControler::GetHasTitleBarOnMainFrm(); }

void CMainFrmTheme::FillGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom, int radius) {
  // A gradient brush cannot be built over an empty rectangle, so collapsed bars leave here.
  if (rect.IsRectEmpty()) return;
  GraphicsPath path;
  if (radius > 0) {
    MakeRoundRectPath(path, static_cast<float>(radius), ToRectF(rect));
  } else {
    path.AddRectangle(ToRectF(rect));
  }
  FillPathWithLinearGradient(dc, path, ToRectF(rect), Opaque(top), Opaque(bottom), Gdiplus::LinearGradientModeVertical);
}

void CMainFrmTheme::FillCommandBarEntry(CDC* dc, CXTPCommandBar* bar) {
  CRect client;
  bar->GetClientRect(&client);
  // Menu bars and pop-ups share the gradient and differ in their borders; every other bar type
  // gets a flat fill.
  switch (bar->GetType()) {
    case xtpBarTypeMenuBar:
      FillGradient(dc, client, kBackgroundTop, kBackgroundBottom);
      dc->Draw3dRect(&client, kBorderTopLeft, kBorderBottomRight);
      break;
    case xtpBarTypePopup:
      FillGradient(dc, client, kBackgroundTop, kBackgroundBottom);
      dc->Draw3dRect(&client, kPopupBorder, kPopupBorder);
      break;
    default:
      dc->FillSolidRect(&client, kToolbarBackground);
      dc->Draw3dRect(&client, kBorderTopLeft, kBorderBottomRight);
      break;
  }
}

void CMainFrmTheme::DrawMenuBarCaption(CDC* dc, CXTPCommandBar* bar, const CRect& last, const CRect& first) {
  CRect client;
  bar->GetClientRect(&client);
  // The box fills the gap between the last menu item and the first caption button. With the item
  // ending at 600 and the button at 1000 it runs from 620 to 980; with a gap of 30 its width is
  // -10 and it is left out, but the name is still drawn.
  const CRect box(last.right + kCaptionGap, last.top + 3, first.left - kCaptionGap, client.bottom - 3);
  if (box.Width() > 0 && box.Height() > 0) {
    FillGradient(dc, box, kCaptionBoxTop, kCaptionBoxBottom, 8);
    GraphicsPath outline;
    MakeRoundRectPath(outline, 8, ToRectF(box));
    DrawPathOutline(dc, outline, kCaptionBoxOutline, true, 1);
  }

  const CXStringT& name = CVersionControler::GetAppName();
  CFont* oldFont = dc->SelectObject(&HeiTi_16_8_Font_Bold);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(kCaptionText);
  CRect band(last.right, box.top, first.left, box.bottom);
  dc->DrawText(name, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  const int textWidth = dc->GetTextExtent(name).cx;
  // Text is centred in the whole gap, not in the box. A gap of 400 and a text of 180 put the text
  // at 110 and the icon at 90; a gap of 200 or less gives no icon.
  if (band.Width() > textWidth + kCaptionGap) {
    const int textLeft = band.left + (band.Width() - textWidth) / 2;
    if (HICON icon = LoadIcon(kProgramIcon, 16, 16)) {
      DrawIconEx(dc->GetSafeHdc(), textLeft - kCaptionGap, last.top + 8, icon, 18, 18, 0, nullptr, DI_NORMAL);
    }
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

COLORREF CMainFrmTheme::GetControlTextColor(CXTPControl* control) {
  if (m_bButtonText) return GetButtonTextColor(control);
  // This caption keeps its own colour even when disabled or selected, because it is tested before
  // the states. The button row is tested earlier still.
  if (control->GetCaption().find(u"特色指标") != CXStringT::npos) return kSpecialIndicatorText;
  if (!control->GetEnabled()) return kBarTextDisabled;
  if (control->GetSelected() || control->GetPressed()) return kBarTextSelected;
  return kBarText;
}

const tag_MENU_LOOK_STRUCT* CMainFrmTheme::GetPopupMenuLook() {
  // Static, so the pointer handed out stays valid and must not be freed. The colours are matched
  // to the fields by position, so their order matters.
  static const tag_MENU_LOOK_STRUCT look{kBackgroundTop,   kBackgroundBottom, kPopupBorder,
                                         kHighlightTop,    kHighlightBottom,  kPopupSeparator,
                                         kBarText,         kBarTextSelected,  kBarTextDisabled};
  return &look;
}

COLORREF CMainFrmTheme::GetButtonTextColor(CXTPControl* control) {
  if (!control->GetEnabled()) return kBarTextDisabled;
  if (control->GetSelected() || control->GetPressed()) return kButtonTextSelected;
  return kButtonText;
}

CSize CMainFrmTheme::DrawControlToolBarParent(CDC* dc, CXTPControl* control, BOOL draw) {
  CXTPCommandBar* bar = control->GetParent();
  const XTPControlType type = control->GetType();
  CFont* oldFont = dc->SelectObject(GetRegularFont());
  const CSize text = TextSize(dc, control->GetCaption());
  const CRect& rect = control->GetRect();
  CSize size(0, 0);

  if (type == xtpControlCaptionButton) {
    size = CSize(m_nIconSize + 4, m_nIconSize + 2);
    if (draw) {
      // The first of the three buttons brings the caption along, in the band before it.
      if (control->GetID() == static_cast<int>(SC_MINIMIZE) && bar != nullptr && !HasTitleBar() &&
          bar->GetControlCount() + 3 > 4) {
        CXTPControl* last = bar->GetControl(bar->GetControlCount() - 1);
        if (last != nullptr && !last->GetRect().IsRectEmpty()) DrawMenuBarCaption(dc, bar, last->GetRect(), rect);
      }
      // Marlett's glyphs are drawn as the shapes they stand for. Outside the maximised
      // state the restore glyph shows as maximise.
      CWnd* site = bar != nullptr ? bar->GetSite() : nullptr;
      const bool maximised = site != nullptr && site->m_hWnd != 0 && site->IsZoomed();
      if (control->GetID() == static_cast<int>(SC_RESTORE) && !maximised) {
        // A temporary control with the maximise id borrows the normal glyph drawing; the real
        // control keeps its id and its command.
        CXTPControl maximise(xtpControlCaptionButton, static_cast<int>(SC_MAXIMIZE));
        DrawCaptionGlyph(dc, &maximise, rect, kCaptionText);
      } else {
        DrawCaptionGlyph(dc, control, rect, kCaptionText);
      }
    }
  } else if (type == xtpControlPopup) {
    const bool vertical = bar != nullptr && (bar->GetPosition() == xtpBarLeft || bar->GetPosition() == xtpBarRight);
    // A text of 40 by 12 gives 56 by 20 on a horizontal bar and 64 by 36 on a vertical one.
    size = vertical ? CSize(text.cx + 24, text.cy + 24) : CSize(text.cx + 16, text.cy + 8);
    if (draw) {
      if ((control->GetSelected() || control->GetPressed()) && bar != nullptr && bar->GetType() != xtpBarTypePopup) {
        FillGradient(dc, rect, kHighlightTop, kHighlightBottom);
      }
      DrawControlContent(dc, control, rect);
    }
  } else if (IsButton(type)) {
    const int imageWidth = ShowsIcon(control) ? m_nIconSize : 0;
    // The icon sits above the text, so widths compete and heights add up. A 16 pixel icon over a
    // text of 48 by 12 gives 58 by 38; without an icon the height is 22. Types with a drop-down
    // add the arrow's width.
    size = CSize(std::max(imageWidth + 7, static_cast<int>(text.cx) + 10), text.cy + imageWidth + 10);
    if (type != xtpControlButton) size.cx += m_nSplitArrowWidth;
    if (draw) {
      if (control->GetSelected()) {
        dc->Draw3dRect(&rect, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_BTNTEXT));
      }
      // The default routine draws text, image and drop-down glyph, in the colour of the
      // toolbar buttons' row for the while.
      m_bButtonText = true;
      DrawControlContent(dc, control, rect);
      // Cleared at once, or menu items drawn afterwards would take the button colours.
      m_bButtonText = false;
    }
  }
  dc->SelectObject(oldFont);
  return size;
}

CSize CMainFrmTheme::DrawCommandBarSeparator(CDC* dc, CXTPCommandBar* bar, CXTPControl* control, BOOL draw) {
  if (bar != nullptr && bar->GetType() == xtpBarTypePopup) {
    if (draw && control != nullptr) {
      const CRect& rect = control->GetRect();
      CRect client;
      bar->GetClientRect(&client);
      // In a pop-up 200 wide the line starts at 16, is 170 long and ends 14 short of the right
      // edge.
      dc->FillSolidRect(16, rect.top - 1, client.Width() - 14 - 16, 1, kPopupSeparator);
    }
    return CSize(3, 3);
  }
  if (draw && control != nullptr) {
    const CRect& rect = control->GetRect();
    dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), kBarSeparator);
    dc->FillSolidRect(rect.left + 1, rect.top, 1, rect.Height(), RGB(255, 255, 255));
  }
  return CSize(6, 6);
}

CRect CMainFrmTheme::GetCommandBarBorders(CXTPCommandBar* bar) {
  // The rectangle holds four border widths, not a position: toolbars get 5 above and below and
  // none at the sides.
  switch (bar->GetType()) {
    case xtpBarTypePopup: return CRect(1, 1, 1, 1);
    case xtpBarTypeMenuBar: return CRect(0, 0, 0, 0);
    default: return CRect(0, 5, 0, 5);
  }
}

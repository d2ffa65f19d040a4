// CStatic: a label or a picture, drawn by this layer. Before it paints, the parent is
// asked with WM_CTLCOLORSTATIC (the DC, the static's handle) for the background brush and
// may change the DC's text colour and background mode; without a brush from it the label
// sits on the button face colour.
// - Text: SS_LEFT wraps at words, SS_CENTER and SS_RIGHT too, SS_LEFTNOWORDWRAP keeps one
//   line per line of text; SS_CENTERIMAGE centres a single line vertically; "&" marks the
//   next character unless SS_NOPREFIX. A disabled label is grey.
// - Pictures: SS_ICON draws an icon and SS_BITMAP a bitmap at the top left (centred with
//   SS_CENTERIMAGE), each sizing the window to the picture when set. In a dialog template
//   the text "#<id>" names the icon or bitmap resource that the item shows. A picture given
//   with SetIcon or SetBitmap stays the caller's; one loaded from a template goes with the
//   window.
#pragma once

#include "platform/qt/window/Wnd.h"

inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
inline constexpr DWORD SS_BITMAP = 0x0E;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;

class PLATFORM_QT_EXPORT CStatic : public CWnd {
 public:
  BOOL Create(const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  // Each returns the previous picture.
  HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
  HICON GetIcon() const { return m_icon; }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  HBITMAP GetBitmap() const { return m_bitmap; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnNcDestroy() override;

 private:
  // Sizes the window to the picture (unless SS_CENTERIMAGE) and repaints.
  void PictureChanged(SIZE size);
  void LoadTemplatePicture();
  HICON m_icon = nullptr;
  HBITMAP m_bitmap = nullptr;
  HICON m_ownIcon = nullptr;
  HBITMAP m_ownBitmap = nullptr;
};

// What the strategy and statistics dialogs share: their templates' frame, the height a
// dialog folds away below a button, and the colours their trees give each item.
#pragma once

#include <algorithm>

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"

namespace policy_ui {

// A centred modal dialog's template of that caption and size (dialog units), its items
// still to come.
inline CDialogTemplate ModalTemplate(const char16_t* caption, int cx, int cy) {
  CDialogTemplate t;
  t.caption = CXStringT(caption);
  t.cx = cx;
  t.cy = cy;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  return t;
}

inline void ShowItem(CWnd& dialog, UINT id, bool shown) {
  if (CWnd* item = dialog.GetDlgItem(static_cast<int>(id))) item->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// Grows (or, negative, shrinks) a window by `height` pixels.
inline void ResizeBy(CWnd& dialog, int height) {
  CRect window;
  dialog.GetWindowRect(&window);
  dialog.SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + height, SWP_NOMOVE | SWP_NOZORDER);
}

// The height below a button that a dialog folds away: from the button's bottom to the
// client area's, less 2 pixels.
inline int HiddenHeightBelow(CWnd& dialog, UINT button) {
  CRect client;
  dialog.GetClientRect(&client);
  dialog.ClientToScreen(&client);
  CRect rect;
  if (CWnd* item = dialog.GetDlgItem(static_cast<int>(button))) item->GetWindowRect(&rect);
  return std::max(0, static_cast<int>(client.bottom - rect.bottom - 2));
}

struct ItemColors {
  COLORREF text;
  COLORREF back;
};

// A tree's answer to its own custom-draw notification: each item's colours from
// colorsOf(item data, whether the item is selected, focused or hot). False for any other
// message, which the caller passes on.
template <class ColorsOf>
bool AnswerTreeCustomDraw(UINT message, LPARAM lParam, LRESULT* result, ColorsOf colorsOf) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (message != WM_NOTIFY || header == nullptr || header->code != NM_CUSTOMDRAW) return false;
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
    return true;
  }
  if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    const ItemColors colors = colorsOf(draw->nmcd.lItemlParam, draw->nmcd.uItemState != 0);
    draw->clrText = colors.text;
    draw->clrTextBk = colors.back;
  }
  *result = CDRF_DODEFAULT;
  return true;
}

}  // namespace policy_ui

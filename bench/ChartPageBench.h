// What the benchmarks of whole chart pages share: a template page shown maximised in a
// top-level window of its own, as the main frame shows its page.
#pragma once

#include "app/shell/base/TemplatePageFrame.h"
#include "platform/qt/window/Wnd.h"

namespace vt::bench {

// Lays page `pageId` of chart mode `mode` over `top`, made width × height, and shows it
// active.
inline void ShowChartPage(CWnd& top, CTemplatePageManagerFrame& page, int pageId, int mode, int width, int height) {
  top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
  page.Create(&top, static_cast<UINT>(pageId));
  page.m_nKLineMode = mode;
  page.m_bActivePage = true;
  page.MoveWindow(0, 0, width, height, TRUE);
  page.ShowWindow(SW_SHOW);
}

}  // namespace vt::bench

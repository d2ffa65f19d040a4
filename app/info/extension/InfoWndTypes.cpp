/*
 * Enters the information windows in the window-type catalogue, each with its description, its
 * names and the function that makes one.
 */
#include "app/info/extension/InfoWndTypes.h"

#include "app/info/extension/ExtendFrame.h"
#include "app/info/mainforce/GgybGraphicWnd.h"
#include "app/info/capitalflow/ZjlxGraphSmallWnd.h"
#include "app/info/capitalflow/ZjlxPieWnd.h"
#include "app/info/f10/F10Wnd.h"
#include "app/info/f10/StockHtmlWnd.h"
#include "app/info/mainforce/ZlkpdGraphWnd.h"
#include "app/shell/base/WndTypeCatalogue.h"

// A window class takes part by offering three static members: kDescription, kNames and
// CreateObject. A new kind needs these, its header above and one more call here.
void RegisterInfoWndTypes() {
  RegisterWndType(CMain_And_Formula_GraphicWnd_Extend_Frame::kDescription,
                  CMain_And_Formula_GraphicWnd_Extend_Frame::kNames,
                  CMain_And_Formula_GraphicWnd_Extend_Frame::CreateObject);
  // Capital flow: the pie page window and the small side panel.
  RegisterWndType(CZjlxGraphWnd::kDescription, CZjlxGraphWnd::kNames, CZjlxGraphWnd::CreateObject);
  RegisterWndType(CZjlxGraphSmallWnd::kDescription, CZjlxGraphSmallWnd::kNames, CZjlxGraphSmallWnd::CreateObject);
  // For example, this window is entered as 个股基本信息 with the names 基, 基本 and 基本信息 in one
  // comma-separated string, and its CreateObject returns a new CF10Wnd as a CGraphWndBase pointer.
  RegisterWndType(CF10Wnd::kDescription, CF10Wnd::kNames, CF10Wnd::CreateObject);
  RegisterWndType(CF10HtmlWnd::kDescription, CF10HtmlWnd::kNames, CF10HtmlWnd::CreateObject);
  RegisterWndType(CZYSRHtmlWnd::kDescription, CZYSRHtmlWnd::kNames, CZYSRHtmlWnd::CreateObject);
  RegisterWndType(CSYYLHtmlWnd::kDescription, CSYYLHtmlWnd::kNames, CSYYLHtmlWnd::CreateObject);
  RegisterWndType(CGDFXHtmlWnd::kDescription, CGDFXHtmlWnd::kNames, CGDFXHtmlWnd::CreateObject);
  // The main-force and research-report pages.
  RegisterWndType(CZlkpdGraphWnd::kDescription, CZlkpdGraphWnd::kNames, CZlkpdGraphWnd::CreateObject);
  RegisterWndType(CGgybGraphicWnd::kDescription, CGgybGraphicWnd::kNames, CGgybGraphicWnd::CreateObject);
}

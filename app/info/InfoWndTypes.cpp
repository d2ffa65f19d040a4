/*
 * Registers five info windows with the window-type catalogue in one pass, giving for each its
 * description, its names and its static creation function.
 */
#include "app/info/InfoWndTypes.h"

#include "app/info/ExtendFrame.h"
#include "app/info/GgybGraphicWnd.h"
#include "app/info/ZjlxGraphSmallWnd.h"
#include "app/info/ZjlxPieWnd.h"
#include "app/info/ZlkpdGraphWnd.h"
#include "app/shell/WndTypeCatalogue.h"

// CreateObject is handed over uncalled, so no window is made here; a further info window needs its
// header included and its own call in this body.
void RegisterInfoWndTypes() {
  RegisterWndType(CMain_And_Formula_GraphicWnd_Extend_Frame::kDescription,
                  CMain_And_Formula_GraphicWnd_Extend_Frame::kNames,
                  CMain_And_Formula_GraphicWnd_Extend_Frame::CreateObject);
  // Capital flow: the pie page window and the small side panel.
  RegisterWndType(CZjlxGraphWnd::kDescription, CZjlxGraphWnd::kNames, CZjlxGraphWnd::CreateObject);
  RegisterWndType(CZjlxGraphSmallWnd::kDescription, CZjlxGraphSmallWnd::kNames, CZjlxGraphSmallWnd::CreateObject);
  // The main-force and research-report pages.
  RegisterWndType(CZlkpdGraphWnd::kDescription, CZlkpdGraphWnd::kNames, CZlkpdGraphWnd::CreateObject);
  RegisterWndType(CGgybGraphicWnd::kDescription, CGgybGraphicWnd::kNames, CGgybGraphicWnd::CreateObject);
}

/*
 * Makes the template frames creatable at run time; the K-line frame takes the title-bar setting
 * before its window is set up.
 */
#include "app/shell/TemplateManagerFrame.h"

#include "store/profile/VersionControler.h"

IMPLEMENT_DYNCREATE(CTemplateManagerFrame, CStockMDIChildFrm)
IMPLEMENT_DYNCREATE(CStockKLineChildFrame, CTemplateManagerFrame)

int CStockKLineChildFrame::OnCreate(LPCREATESTRUCT createStruct) {
  m_bHasTitleBar = CVersionControler::GetHasTitleBarOnMainFrm();
  return CTemplateManagerFrame::OnCreate(createStruct);
}

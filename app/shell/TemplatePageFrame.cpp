/*
 * Supplies the runtime class record that identifies frames by dynamic type.
 */
#include "app/shell/TemplatePageFrame.h"

IMPLEMENT_DYNAMIC(CTemplatePageManagerFrame, CWnd)

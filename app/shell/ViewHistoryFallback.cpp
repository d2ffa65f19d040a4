// The page opener and Escape without a page history: pages open maximised and Escape does
// nothing. Weak, so that the page history's own definitions take their place wherever
// they are linked in.
#include "app/shell/AdvApp.h"

__attribute__((weak)) BOOL OpenViewWithHistory(const CRuntimeClass* viewClass, const char16_t* title) {
  CAdvApp* app = CAdvApp::Current();
  return app != nullptr && app->CAdvApp::OpenView(viewClass, title, TRUE);
}

__attribute__((weak)) void GoBackView() {}

// A page's docking layout is read back from the template files, which users copy between
// installations. The input, read as UTF-8, is loaded onto a manager of three panes: a text
// the manager takes must save again as a layout that loads to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "common/XString.h"
#include "platform/core/Encoding.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

constexpr const char16_t* kRoot = u"STOCK_LAYOUT_SAVE_START";
constexpr const char16_t* kSection = u"STOCK_LAYOUT_SETTING";

// A page with its docking panes, as the program's template pages make them.
struct Page {
  CWnd site;
  CXTPDockingPaneManager manager;

  Page() {
    site.CreateEx(0, nullptr, u"page", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0);
    manager.InstallDockingPanes(&site);
    CXTPDockingPane* a = manager.CreatePane(1, CRect(0, 0, 120, 100), xtpPaneDockLeft);
    CXTPDockingPane* b = manager.CreatePane(2, CRect(0, 0, 200, 100), xtpPaneDockRight, a);
    manager.CreatePane(3, CRect(0, 0, 200, 80), xtpPaneDockBottom, b);
  }
  ~Page() { site.DestroyWindow(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vt::test::QtApp();  // offscreen
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const CXStringT text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  Page page;
  if (!page.manager.LoadLayoutFromXml(text, kRoot, kSection)) return 0;
  const CXStringT saved = page.manager.SaveLayoutToXml(kRoot, kSection);
  Page again;
  if (!again.manager.LoadLayoutFromXml(saved, kRoot, kSection)) std::abort();
  if (again.manager.SaveLayoutToXml(kRoot, kSection) != saved) std::abort();
  return 0;
}

// The terminal's entry point: the application object's start-up, then the event loop until
// the main frame goes.
//
// VANTORA_SCREENSHOT names a PNG file: a moment after the start-up (1.5 s, or the
// milliseconds VANTORA_SCREENSHOT_DELAY gives) the whole screen is saved there; the
// end-to-end tests look at the real window with it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "app/shell/MainFrame.h"
#include "app/shell/VantoraApp.h"
#include "app/widgets/HtmlHosting.h"

namespace {

void OpenInWebDialog(std::unique_ptr<CWnd>& dialog, CWnd* owner, const CXStringT& title, const RECT& rect,
                     const CXStringT& address) {
  if (dialog == nullptr) dialog = std::make_unique<CStockHtmlDialog>();
  static_cast<CStockHtmlDialog&>(*dialog).OpenUrl(title, rect, owner, address);
}

class CProgramApp : public CVantoraApp {
 public:
  BOOL InitInstance() override {
    if (!CVantoraApp::InitInstance()) return FALSE;
    if (const char* path = std::getenv("VANTORA_SCREENSHOT"); path != nullptr && *path != '\0') {
      const QString file = QString::fromLocal8Bit(path);
      int delay = 1500;
      if (const char* asked = std::getenv("VANTORA_SCREENSHOT_DELAY"); asked != nullptr) {
        const int value = std::atoi(asked);
        if (value > 0 && value <= 60000) delay = value;
      }
      QTimer::singleShot(delay, [file] {
        if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(file, "PNG");
      });
    }
    return TRUE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  SetWebPageOpener(&OpenInWebDialog);
  CProgramApp app;
  return AfxWinMain(app, argc, argv);
}

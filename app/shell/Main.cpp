// The terminal's entry point: the application object's start-up, then the event loop until
// the main frame goes.
//
// VANTORA_SCREENSHOT names a PNG file: a moment after the start-up the whole screen is
// saved there (the end-to-end test looks at the real window with it).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "app/shell/VantoraApp.h"

namespace {

class CProgramApp : public CVantoraApp {
 public:
  BOOL InitInstance() override {
    if (!CVantoraApp::InitInstance()) return FALSE;
    if (const char* path = std::getenv("VANTORA_SCREENSHOT"); path != nullptr && *path != '\0') {
      const QString file = QString::fromLocal8Bit(path);
      QTimer::singleShot(1500, [file] {
        if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(file, "PNG");
      });
    }
    return TRUE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CProgramApp app;
  return AfxWinMain(app, argc, argv);
}

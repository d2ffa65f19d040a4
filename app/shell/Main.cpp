// The terminal's entry point. Start-up and the main frame come with the shell; until then
// the program opens its (empty) main window and runs the event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow frame;
  frame.setWindowTitle(QStringLiteral("Vantora"));
  frame.resize(1280, 800);
  frame.show();
  return app.exec();
}

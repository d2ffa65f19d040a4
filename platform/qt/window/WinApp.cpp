#include "platform/qt/window/WinApp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <atomic>

#include "common/AppLog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/dialogs/QtMessageBox.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/QueuePump.h"

namespace {
std::atomic<CWinApp*> g_app{nullptr};

// Qt 6 moved the file type names ("Folder", "Drive" ...) from the file dialog to the icon
// provider, and the Chinese translations shipped with Debian have them only under their
// old name: they are looked up there.
class CRenamedContextTranslator : public QTranslator {
 public:
  CRenamedContextTranslator(const QTranslator& base, QObject* parent) : QTranslator(parent), m_base(base) {}

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    QString text = m_base.translate("QFileDialog", sourceText, disambiguation, n);
    if (text.isEmpty()) text = m_base.translate("QFileDialog", sourceText, nullptr, n);
    return text;
  }
  bool isEmpty() const override { return false; }

 private:
  const QTranslator& m_base;
};

// The program speaks Chinese: the dialogs Qt itself makes (file and folder dialogs, the
// buttons of its boxes, the calendar of the date pickers) use Qt's Chinese translations,
// when they are installed, and Chinese month and file type names. Qt's default locale
// only: the process's C locale is left alone.
void LoadQtTranslations() {
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new CRenamedContextTranslator(*translator, translator));
  } else {
    delete translator;
  }
}
}  // namespace

struct CWinApp::Impl {
  std::unique_ptr<QApplication> application;
  std::unique_ptr<qtlayer::QueuePump> pump;
  MessageBoxPresenter previousPresenter;
  bool presenterInstalled = false;
  std::vector<std::unique_ptr<CDocTemplate>> templates;
};

CWinApp::CWinApp(const char16_t* appName)
    : m_strAppName(appName != nullptr ? CXStringT(appName) : CXStringT()), m_impl(std::make_unique<Impl>()) {}

CWinApp::~CWinApp() {
  if (g_app.load() != this) return;
  m_impl->pump.reset();
  if (m_impl->presenterInstalled) SetMessageBoxPresenter(std::move(m_impl->previousPresenter));
  m_impl->application.reset();
  g_app = nullptr;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  if (docTemplate != nullptr) m_impl->templates.emplace_back(docTemplate);
}

// A position is the next index plus one; null ends the walk.
POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_impl->templates.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t{1});
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& position) const {
  const size_t index = reinterpret_cast<uintptr_t>(position) - 1;
  if (position == nullptr || index >= m_impl->templates.size()) {
    position = nullptr;
    return nullptr;
  }
  position = index + 1 < m_impl->templates.size() ? reinterpret_cast<POSITION>(uintptr_t{index + 2}) : nullptr;
  return m_impl->templates[index].get();
}

void CWinApp::CloseAllDocuments(BOOL) {
  for (const auto& docTemplate : m_impl->templates) docTemplate->CloseAllDocuments();
}

void CWinApp::RemoveAllDocTemplates() {
  CloseAllDocuments(FALSE);
  m_impl->templates.clear();
}

bool CWinApp::InitApplication(int& argc, char** argv) {
  CWinApp* expected = nullptr;
  if (!g_app.compare_exchange_strong(expected, this)) return false;
  m_nThreadID = GetCurrentThreadId();
  if (QCoreApplication::instance() == nullptr) {
    m_impl->application = std::make_unique<QApplication>(argc, argv);
    LoadQtTranslations();
  }
  // The program ends by WM_QUIT (the main window's destruction), not by Qt's rule.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  m_impl->pump = std::make_unique<qtlayer::QueuePump>([this](MSG* msg) { return PreTranslateMessage(msg) != FALSE; });
  m_impl->previousPresenter = SetMessageBoxPresenter(MakeQtMessageBoxPresenter(m_nThreadID));
  m_impl->presenterInstalled = true;
  return true;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

int CWinApp::Run() {
  if (!m_impl->pump) return ExitInstance();
  qtlayer::QueuePump& pump = *m_impl->pump;
  pump.Drain();  // a WM_QUIT already queued, or taken before the run, ends it at once
  if (!pump.QuitTaken()) {
    pump.SetRunning(true);  // drains happen only inside exec from here on
    QCoreApplication::exec();
    pump.SetRunning(false);
  }
  m_nExitCode = pump.QuitCode();
  pump.ForgetQuit();
  return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(msg); }

LRESULT CWinApp::ProcessWndProcException(std::exception_ptr error, const MSG& msg) {
  const CXStringT what = ExceptionText(error);
  GetAppLog().Printf(u"处理窗口消息0x%04X时发生了未处理的错误：%s\r\n", static_cast<unsigned>(msg.message), what.c_str());
  CXStringT text;
  text.Format(u"程序内部错误：%s", what.c_str());
  ::MessageBox(0, text.c_str(), m_strAppName.c_str(), MB_OK | MB_ICONERROR);
  return msg.message == WM_CREATE ? -1 : 0;
}

CXStringT ExceptionText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (const CXStringT& text) {
    return text;
  } catch (...) {
  }
  return CXStringT(u"未知错误");
}

void CWinApp::PumpMessages() {
  if (m_impl->pump) m_impl->pump->Drain();
}

CWinApp* AfxGetApp() { return g_app.load(); }

int AfxWinMain(CWinApp& app, int& argc, char** argv) {
  if (!app.InitApplication(argc, argv)) return -1;
  if (!app.InitInstance()) {
    if (app.m_pMainWnd != nullptr) app.m_pMainWnd->DestroyWindow();
    return app.ExitInstance();
  }
  return app.Run();
}

#include "app/shell/startup/SingleInstanceGuard.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QWidget>

#include "common/AppLog.h"
#include "common/Crc32.h"
#include "common/ModuleDirectory.h"
#include "platform/qt/window/WinUser.h"
#include "platform/qt/window/Wnd.h"

namespace {

// One line each way: the mark's name from the later copy, "1" or "0" back.
constexpr qint64 kMaxRequestBytes = 1024;

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// A folder of this user's that nobody else may write to.
bool IsPrivateFolder(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && !info.isSymLink() && info.ownerId() == getuid() && (info.permissions() & kOthers) == 0;
}

QString RuntimePath(const CXStringT& mutexName, const char* suffix) {
  const QString folder = QString::fromStdString(SingleInstanceFolder());
  if (folder.isEmpty()) return QString();
  return folder + QLatin1Char('/') + QString::fromStdString(SingleInstanceKey(mutexName)) + QLatin1String(suffix);
}

}  // namespace

std::string SingleInstanceFolder() {
  // The session's runtime folder, when there is one that is private.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime)) return runtime.toStdString();
  // Else a folder of the program folder, made (or tightened) for this user alone; never a
  // shared temporary folder, where another user could take the name first.
  const QString folder = QString::fromStdString(ToFsPath(GetModuleDirectory())) + QStringLiteral("/.instance");
  const QFileInfo info(folder);
  if (info.exists() && (info.isSymLink() || !info.isDir() || info.ownerId() != getuid())) {
    GetAppLog().Printf(u"单实例文件夹不属于当前用户：%s\r\n", folder.toStdU16String().c_str());
    return {};
  }
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnly) || !IsPrivateFolder(folder)) {
    GetAppLog().Printf(u"无法建立单实例文件夹：%s\r\n", folder.toStdU16String().c_str());
    return {};
  }
  return folder.toStdString();
}

std::string SingleInstanceKey(const CXStringT& mutexName) {
  const std::string folder = ToFsPath(GetModuleDirectory());
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), "_%u_%08x", static_cast<unsigned>(getuid()),
                static_cast<unsigned>(CCrc32::Of(folder.data(), folder.size())));
  return ToUtf8(mutexName) + suffix;
}

CSingleInstanceGuard::CSingleInstanceGuard() = default;

CSingleInstanceGuard::~CSingleInstanceGuard() { Release(); }

bool CSingleInstanceGuard::Acquire(const CXStringT& mutexName) {
  m_strUnwritableFolder.clear();
  const QString path = RuntimePath(mutexName, ".lock");
  if (path.isEmpty()) {
    m_strUnwritableFolder = GetModuleDirectory() + u"/.instance";
    return true;
  }
  auto mutex = std::make_unique<QLockFile>(path);
  mutex->setStaleLockTime(0);  // only a lock whose process is gone is stale
  if (!mutex->tryLock(0)) {
    // Only a lock held by a live process means another copy; a folder that cannot be
    // written (permissions, a full disk, a read-only file system) says nothing of one.
    if (mutex->error() == QLockFile::LockFailedError) return false;
    m_strUnwritableFolder = CXStringT(QFileInfo(path).absolutePath().toStdU16String());
    GetAppLog().Printf(u"单实例文件无法建立（错误%d）：%s\r\n", static_cast<int>(mutex->error()),
                       path.toStdU16String().c_str());
    return true;
  }
  m_strMutexName = mutexName;
  m_mutex = std::move(mutex);
  return true;
}

bool CSingleInstanceGuard::OwnsName() const { return m_mutex != nullptr; }

void CSingleInstanceGuard::Attach(HWND window, const CXStringT& name) {
  m_hMainWnd = window;
  m_strPropName = name;
  if (!OwnsName() || m_server != nullptr) return;
  const QString key = RuntimePath(m_strMutexName, ".socket");
  if (key.isEmpty()) return;
  // A socket left by a copy that died: we own the lock, so nobody listens on it.
  QLocalServer::removeServer(key);
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(m_server.get(), &QLocalServer::newConnection, [this] { OnConnection(); });
  if (!m_server->listen(key)) {
    GetAppLog().Printf(u"单实例监听失败：%s\r\n", m_server->errorString().toStdU16String().c_str());
    m_server.reset();
  }
}

void CSingleInstanceGuard::OnConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A later copy says its one line at once: a connection that stays silent is closed.
    QTimer::singleShot(m_nIdleTimeoutMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxRequestBytes).trimmed();
      const bool done = ActivateAttached(FromUtf8(std::string_view(line.constData(), line.size())));
      socket->write(done ? "1\n" : "0\n");
      socket->disconnectFromServer();
    });
  }
}

bool CSingleInstanceGuard::ActivateAttached(const CXStringT& name) const {
  if (name.empty() || name != m_strPropName) return false;
  CWnd* wnd = CWnd::FromHandle(m_hMainWnd);
  if (wnd == nullptr) return false;
  if (wnd->IsIconic()) {
    wnd->ShowWindow(SW_RESTORE);
    wnd->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(m_hMainWnd);
  } else if (QWidget* popup = QApplication::activeModalWidget()) {
    popup->raise();
    popup->activateWindow();
  } else {
    wnd->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(m_hMainWnd);
  }
  return true;
}

bool CSingleInstanceGuard::ActivateRunning(const CXStringT& mutexName, const CXStringT& name, int timeoutMs) {
  const QString key = RuntimePath(mutexName, ".socket");
  if (key.isEmpty()) return false;
  QLocalSocket socket;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    if (socket.canReadLine()) loop.quit();
  });
  QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::connected, &socket, [&] { socket.write((ToUtf8(name) + "\n").c_str()); });
  // The running copy may not listen yet (it is still starting): retry until the time is up.
  QTimer retry;
  QObject::connect(&retry, &QTimer::timeout, &socket, [&] {
    if (socket.state() == QLocalSocket::UnconnectedState) socket.connectToServer(key);
  });
  timer.start(timeoutMs);
  retry.start(100);
  socket.connectToServer(key);
  while (timer.isActive() && !socket.canReadLine()) {
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return socket.canReadLine() && socket.readLine(kMaxRequestBytes).trimmed() == "1";
}

void CSingleInstanceGuard::Release() {
  m_server.reset();
  if (m_mutex != nullptr) m_mutex->unlock();
  m_mutex.reset();
  m_hMainWnd = 0;
  m_strPropName.clear();
}

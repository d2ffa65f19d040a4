// The settings text is downloaded over HTTP from a server the user configured: whatever
// that server answers goes through the download. The input is the server's whole answer,
// served once on loopback; the text the download gives is the answer's body at most, and
// nothing when the answer is not a 200 of at most the limit.
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shell/startup/SettingsDownload.h"

namespace {

QTcpServer* g_server = nullptr;
QByteArray g_answer;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static int argc = 1;
  static char name[] = "fuzz_settings_transport";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
  g_server = new QTcpServer(QCoreApplication::instance());
  if (!g_server->listen(QHostAddress::LocalHost)) std::abort();
  QObject::connect(g_server, &QTcpServer::newConnection, [] {
    while (QTcpSocket* socket = g_server->nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write(g_answer);
        socket->disconnectFromHost();
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_answer = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString address = QStringLiteral("http://127.0.0.1:%1/settings.txt").arg(g_server->serverPort());
  const CXStringT url(reinterpret_cast<const char16_t*>(address.utf16()), static_cast<size_t>(address.size()));
  constexpr size_t kLimit = 256;
  const CXStringT text = DownloadUrlText(url, {}, kLimit);
  // Every unit of the text comes from a byte of the body.
  if (text.size() > kLimit || text.size() > size) std::abort();
  return 0;
}

/*
 * Gets the start-up's settings text by HTTP or from a file beside the program, and filters what
 * either way brought. The source read from SettingsServer.txt carries both the address, which
 * picks the way, and the allow-list, which serves the address check and the filter alike. A
 * download holds its caller in a nested event loop until the reply finishes or is aborted. A
 * failed one gives empty text; the installed copy is not tried in its place.
 */
#include "app/shell/startup/SettingsDownload.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"

namespace {

QString ToQString(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

CXStringT GbkBytesToText(const std::string& bytes) {
  std::u16string wide;
  if (!GbkToUtf16(bytes, wide)) return CXStringT();
  return CXStringT(wide);
}

}  // namespace

tag_SETTINGS_SOURCE_STRUCT ReadSettingsSource() {
  std::vector<uint8_t> bytes;
  // A file that cannot be read gives an empty source: without an address the installed copy is
  // used, and without allowed origins the filter drops every line whose value holds "://".
  if (!ReadFileBytes(ToFsPath(GetModuleDirectory() + u"/SettingsServer.txt"), bytes, kMaxSettingsTextBytes)) return {};
  return ParseSettingsSource(FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

QNetworkAccessManager& GetSharedInternetSession() {
  // A plain pointer: the session is a child of the application and goes with it.
  static QPointer<QNetworkAccessManager> session;
  // QPointer turns null when the application deletes its child, so a later call makes a new
  // session instead of using a dead one.
  if (session.isNull()) {
    session = new QNetworkAccessManager(QCoreApplication::instance());
    session->setProxy(QNetworkProxy::NoProxy);
    session->setTransferTimeout(kSettingsReceiveTimeoutMs);
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  return *session;
}

bool ReadInternetFileText(QIODevice& file, CXStringT& text, size_t limit) {
  text.clear();
  std::string bytes;
  char piece[1024];
  for (;;) {
    const qint64 read = file.read(piece, sizeof(piece));
    if (read <= 0) break;
    // Tested before appending, so `bytes` never outgrows the limit; exactly `limit` bytes still
    // pass.
    if (bytes.size() + static_cast<size_t>(read) > limit) return false;
    bytes.append(piece, static_cast<size_t>(read));
  }
  // Decoded in one go at the end, since a two-byte GBK character may be split between two pieces.
  text = GbkBytesToText(bytes);
  return true;
}

CXStringT DownloadUrlText(const CXStringT& address, const std::vector<CXStringT>& allowed, size_t limit,
                          int deadlineMs) {
  if (!IsAcceptedSettingsAddress(address, allowed)) {
    GetAppLog().Printf(u"设置文本的地址不被接受：%s\r\n", address.c_str());
    return CXStringT();
  }
  QNetworkRequest request(QUrl(ToQString(address), QUrl::TolerantMode));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // A redirect could lead to an address the check above has not seen. Left unfollowed, a 302 fails
  // the test for status 200 below.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = GetSharedInternetSession().get(request);
  bool tooLarge = false;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&tooLarge, reply, limit](qint64 received, qint64) {
    if (static_cast<uint64_t>(received) > limit && !tooLarge) {
      // Set before abort(), which can emit signals at once, and read afterwards to tell this abort
      // from a network error.
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer time-out only sees a silent server: a slow one is stopped by the deadline.
  bool late = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply, [&late, reply] {
    late = true;
    reply->abort();
  });
  deadline.start(deadlineMs);
  // Only the download's own events: the start-up runs no windows of its own meanwhile.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  deadline.stop();

  CXStringT text;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (tooLarge || late || reply->error() != QNetworkReply::NoError || status != 200 ||
      !ReadInternetFileText(*reply, text, limit)) {
    // The number logged is -1 for too many bytes, -2 for the deadline, otherwise the HTTP status,
    // which is 0 when no answer came.
    GetAppLog().Printf(u"设置文本下载失败：%s (%d)\r\n", address.c_str(), tooLarge ? -1 : late ? -2 : status);
    text.clear();
  }
  reply->deleteLater();
  return text;
}

CXStringT ReadInstalledSettingsText() {
  std::vector<uint8_t> bytes;
  const std::string path = ToFsPath(GetModuleDirectory() + u"/NewsSettings.txt");
  if (!ReadFileBytes(path, bytes, kMaxSettingsTextBytes)) return CXStringT();
  return GbkBytesToText(std::string(bytes.begin(), bytes.end()));
}

CXStringT LoadSettingsText() { return LoadSettingsText(ReadSettingsSource()); }

CXStringT LoadSettingsText(const tag_SETTINGS_SOURCE_STRUCT& source) {
  const CXStringT text = source.m_strAddress.empty() ? ReadInstalledSettingsText()
                                                     : DownloadUrlText(source.m_strAddress, source.m_AllowedOrigins);
  return FilterSettingsAddresses(text, source.m_AllowedOrigins);
}

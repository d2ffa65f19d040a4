/*
 * Fetches the settings text over HTTP or from the installed copy and removes lines that point to
 * hosts outside the allow-list. LoadSettingsText drives it: the configuration gives an address and
 * the allowed origins, DownloadUrlText checks the address and waits for the reply in a local event
 * loop, and FilterSettingsAddresses goes over the result. Origins are reduced to one lower-case
 * form by OriginOf on both sides, so that plain string equality decides. Failures are not thrown
 * but end in an empty text.
 */
#include "app/shell/SettingsDownload.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "app/drawing/SettingsText.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"

namespace {

QString ToQString(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
CXStringT FromQString(const QString& text) { return CXStringT(text.toStdU16String()); }

// "scheme://host" of an address in lower case; empty when it has no scheme or host.
QString OriginOf(const CXStringT& address) {
  // Port, user and path are dropped, so an allowed origin covers its host on whatever port.
  const QUrl url(ToQString(address), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return QString();
  return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower();
}

// QHostAddress parses literal IP addresses without a name lookup, so a host name other than
// "localhost" comes out null and is not taken as loopback.
bool IsLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// The characters a URL scheme may hold; the filter uses this to walk back from "://" to the
// scheme's first letter.
bool IsAddressChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
         c == u'-' || c == u'.';
}

// The value of the line "key = value" (whole key, any blanks), up to a ";"; empty when
// there is none. Line by line: an empty value never runs into the next line.
CXStringT ConfigLineValue(const CXStringT& section, std::u16string_view key) {
  size_t start = 0;
  while (start < section.size()) {
    size_t end = section.find(u'\n', start);
    if (end == CXStringT::npos) end = section.size();
    std::u16string_view line(section.data() + start, end - start);
    // Cut before the "=" is looked for, so a line that is wholly a comment has no key. Without a
    // ";" find gives npos and the line stays whole.
    line = line.substr(0, line.find(u';'));
    const size_t equals = line.find(u'=');
    if (equals != std::u16string_view::npos) {
      CXStringT name(line.substr(0, equals));
      CXStringT value(line.substr(equals + 1));
      for (CXStringT* part : {&name, &value}) {
        while (!part->empty() && (part->back() == u'\r' || part->back() == u' ' || part->back() == u'\t')) part->pop_back();
        while (!part->empty() && (part->front() == u' ' || part->front() == u'\t')) part->erase(0, 1);
      }
      // The first line with the key wins, even when its value is empty.
      if (name.View() == key) return value;
    }
    start = end + 1;
  }
  return CXStringT();
}

CXStringT GbkBytesToText(const std::string& bytes) {
  std::u16string wide;
  if (!GbkToUtf16(bytes, wide)) return CXStringT();
  return CXStringT(wide);
}

}  // namespace

// Without the section both the address and the list stay empty. Entries of "allowed" that lack a
// scheme or host are dropped, and the rest are stored in the form IsAllowedOrigin compares with.
tag_SETTINGS_SOURCE_STRUCT ParseSettingsSource(const CXStringT& text) {
  tag_SETTINGS_SOURCE_STRUCT source;
  const CXStringT section = FindSettingsSection(text, CXStringT(u"settings_server"));
  if (section.empty()) return source;
  source.m_strAddress = ConfigLineValue(section, u"address");
  const CXStringT allowed = ConfigLineValue(section, u"allowed");
  for (const QString& entry : ToQString(allowed).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString origin = OriginOf(FromQString(entry.trimmed()));
    if (!origin.isEmpty()) source.m_AllowedOrigins.push_back(FromQString(origin));
  }
  return source;
}

tag_SETTINGS_SOURCE_STRUCT ReadSettingsSource() {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(ToFsPath(GetModuleDirectory() + u"/SettingsServer.txt"), bytes)) return {};
  // This file is read as UTF-8, unlike the settings text itself, which is GBK.
  return ParseSettingsSource(FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

bool IsAllowedOrigin(const CXStringT& address, const std::vector<CXStringT>& allowed) {
  const QString origin = OriginOf(address);
  if (origin.isEmpty()) return false;
  const CXStringT key = FromQString(origin);
  return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
}

// For https the allow-list is not consulted; it matters for http hosts other than loopback. Other
// schemes are refused.
bool IsAcceptedSettingsAddress(const CXStringT& address, const std::vector<CXStringT>& allowed) {
  const QUrl url(ToQString(address), QUrl::TolerantMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("https")) return true;
  return scheme == QStringLiteral("http") && (IsLoopbackHost(url.host()) || IsAllowedOrigin(address, allowed));
}

QNetworkAccessManager& GetSharedInternetSession() {
  // A plain pointer: the session is a child of the application and goes with it.
  static QPointer<QNetworkAccessManager> session;
  // The QPointer turns null when the application deletes its child, so a call under a new
  // application object makes a new session instead of using a dead one.
  if (session.isNull()) {
    session = new QNetworkAccessManager(QCoreApplication::instance());
    session->setProxy(QNetworkProxy::NoProxy);
    // Ends a transfer that makes no progress for this long, which also ends the wait in
    // DownloadUrlText.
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
    // Tested before appending, so the buffer never exceeds the limit; a text of exactly the limit
    // passes.
    if (bytes.size() + static_cast<size_t>(read) > limit) return false;
    bytes.append(piece, static_cast<size_t>(read));
  }
  // Converted in one go, because a two-byte GBK character may be split between two pieces.
  text = GbkBytesToText(bytes);
  return true;
}

// Blocks the caller until the reply finishes. The size is checked twice: while data arrives, to
// stop a long transfer early, and again when the body is read.
CXStringT DownloadUrlText(const CXStringT& address, const std::vector<CXStringT>& allowed, size_t limit) {
  if (!IsAcceptedSettingsAddress(address, allowed)) {
    GetAppLog().Printf(u"设置文本的地址不被接受：%s\r\n", address.c_str());
    return CXStringT();
  }
  QNetworkRequest request(QUrl(ToQString(address), QUrl::TolerantMode));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // A redirect is not followed, so it arrives with its own 3xx status and fails the test for 200
  // below.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = GetSharedInternetSession().get(request);
  bool tooLarge = false;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&tooLarge, reply, limit](qint64 received, qint64) {
    if (static_cast<uint64_t>(received) > limit && !tooLarge) {
      // Set before abort, which can emit signals at once; the flag keeps a nested progress signal
      // from aborting again.
      tooLarge = true;
      reply->abort();
    }
  });
  // Connected before the loop starts; a reply that has already finished would never quit it, hence
  // the test before exec.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Only the download's own events: the start-up runs no windows of its own meanwhile.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

  CXStringT text;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (tooLarge || reply->error() != QNetworkReply::NoError || status != 200 ||
      !ReadInternetFileText(*reply, text, limit)) {
    // A logged -1 stands for a text over the limit, and 0 for a reply without an HTTP status.
    GetAppLog().Printf(u"设置文本下载失败：%s (%d)\r\n", address.c_str(), tooLarge ? -1 : status);
    text.clear();
  }
  // Deleted later, from the event loop, as the reply may still have events pending.
  reply->deleteLater();
  return text;
}

// Looks at what follows the first "=" of a line; lines without one are kept. A single refused
// address drops the whole line, and with an empty list so does the first address found. Kept lines
// retain their line ends.
CXStringT FilterSettingsAddresses(const CXStringT& text, const std::vector<CXStringT>& allowed) {
  CXStringT out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    end = end == CXStringT::npos ? text.size() : end + 1;
    const std::u16string_view line(text.data() + start, end - start);
    bool keep = true;
    const size_t equals = line.find(u'=');
    if (equals != std::u16string_view::npos) {
      const std::u16string_view value = line.substr(equals + 1);
      for (size_t mark = value.find(u"://"); mark != std::u16string_view::npos && keep;
           mark = value.find(u"://", mark + 3)) {
        size_t first = mark;
        while (first > 0 && IsAddressChar(value[first - 1])) --first;
        size_t last = mark + 3;
        while (last < value.size() && value[last] != u' ' && value[last] != u'\t' && value[last] != u'\r' &&
               value[last] != u'\n' && value[last] != u',' && value[last] != u';') {
          ++last;
        }
        keep = IsAllowedOrigin(CXStringT(value.substr(first, last - first)), allowed);
      }
    }
    if (keep) {
      out.append(line);
    } else {
      GetAppLog().Printf(u"设置文本中的地址不在允许列表中，已忽略：%s\r\n", CXStringT(line).c_str());
    }
    start = end;
  }
  return out;
}

CXStringT LoadSettingsText() {
  const tag_SETTINGS_SOURCE_STRUCT source = ReadSettingsSource();
  CXStringT text;
  // A configured address rules out the installed copy: when the download fails the text stays
  // empty and NewsSettings.txt is not read.
  if (!source.m_strAddress.empty()) {
    text = DownloadUrlText(source.m_strAddress, source.m_AllowedOrigins);
  } else {
    std::vector<uint8_t> bytes;
    const std::string path = ToFsPath(GetModuleDirectory() + u"/NewsSettings.txt");
    if (ReadFileBytes(path, bytes) && bytes.size() <= kMaxSettingsTextBytes) {
      text = GbkBytesToText(std::string(bytes.begin(), bytes.end()));
    }
  }
  return FilterSettingsAddresses(text, source.m_AllowedOrigins);
}

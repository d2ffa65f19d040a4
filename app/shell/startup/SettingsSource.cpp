#include "app/shell/startup/SettingsSource.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <algorithm>

#include "common/AppLog.h"

namespace {

QString ToQString(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
CXStringT FromQString(const QString& text) { return CXStringT(text.toStdU16String()); }

// "scheme://host" of an address in lower case; empty when it has no scheme or host.
QString OriginOf(const CXStringT& address) {
  const QUrl url(ToQString(address), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return QString();
  return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower();
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool IsAddressChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
         c == u'-' || c == u'.';
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Calls `line` for each line of the text, without its line break.
template <class Visit>
void ForEachLine(const CXStringT& text, Visit line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    // The end takes in the '\n', so "a\nb" is passed on as "a\n" and "b". The filter relies on
    // this to put kept lines back as they stood; ParseSettingsSource cuts the break off itself.
    end = end == CXStringT::npos ? text.size() : end + 1;
    line(std::u16string_view(text.data() + start, end - start));
    start = end;
  }
}

std::u16string Lower(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

// The host of "host", "host:port" or "[v6]:port", lower case; empty when the text is none
// of these or the port is not 1 to 65535.
QString HostOfServer(const QString& server) {
  QString host;
  QString port;
  bool hasPort = false;
  if (server.startsWith(QLatin1Char('['))) {
    const qsizetype close = server.indexOf(QLatin1Char(']'));
    if (close < 0) return QString();
    // For "[::1]:80" the closing bracket is at 4, so the host is "::1", the rest ":80" and the
    // port "80".
    host = server.mid(1, close - 1);
    const QString rest = server.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) return QString();
      port = rest.mid(1);
      hasPort = true;
    }
    if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) return QString();
  } else {
    const QStringList parts = server.split(QLatin1Char(':'));
    // More than one colon means an IPv6 address without brackets, whose port could not be told
    // apart.
    if (parts.size() > 2) return QString();
    host = parts[0];
    if (parts.size() == 2) {
      port = parts[1];
      hasPort = true;
    }
    if (host.isEmpty()) return QString();
    for (const QChar c : host) {
      // isLetterOrNumber also takes letters beyond ASCII, hence the separate bound; '_' is refused
      // too.
      if (c.unicode() > 0x7F || (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))) {
        return QString();
      }
    }
  }
  if (hasPort) {
    bool ok = false;
    const int number = port.toInt(&ok, 10);
    // An empty port, as in "host:", fails the conversion, while "+80" would pass it and so is
    // refused by its sign.
    if (!ok || number < 1 || number > 65535 || port.startsWith(QLatin1Char('+'))) return QString();
  }
  return host.toLower();
}

}  // namespace

bool IsServerKey(const CXStringT& key) {
  // "HQ_Server_2" becomes "hq_server_2", loses its digits and then one '_', and "hq_server" ends
  // in "server".
  std::u16string name = Lower(Trimmed(key));
  while (!name.empty() && name.back() >= u'0' && name.back() <= u'9') name.pop_back();
  if (!name.empty() && name.back() == u'_') name.pop_back();
  return name.ends_with(u"server") || name.ends_with(u"host");
}

bool IsAllowedServer(const CXStringT& server, const std::vector<CXStringT>& allowed) {
  const QString host = HostOfServer(ToQString(server));
  if (host.isEmpty()) return false;
  for (const CXStringT& origin : allowed) {
    const QString text = ToQString(origin);
    const qsizetype mark = text.indexOf(QStringLiteral("://"));
    if (mark >= 0 && text.mid(mark + 3) == host) return true;
  }
  return false;
}

tag_SETTINGS_SOURCE_STRUCT ParseSettingsSource(const CXStringT& text) {
  tag_SETTINGS_SOURCE_STRUCT source;
  bool inSection = false;
  CXStringT allowed;
  ForEachLine(text, [&](std::u16string_view line) {
    line = Trimmed(line.substr(0, line.find(u'\n')));
    if (!line.empty() && line.front() == u'[') {
      // Any line starting with '[' ends the section before it, and the name must match exactly,
      // case included.
      inSection = Trimmed(line) == std::u16string_view(u"[settings_server]");
      return;
    }
    line = line.substr(0, line.find(u';'));
    const size_t equals = line.find(u'=');
    if (!inSection || equals == std::u16string_view::npos) return;
    const std::u16string_view key = Trimmed(line.substr(0, equals));
    const std::u16string_view value = Trimmed(line.substr(equals + 1));
    if (key == std::u16string_view(u"address")) source.m_strAddress = CXStringT(value);
    if (key == std::u16string_view(u"allowed")) allowed = CXStringT(value);
  });
  for (const QString& entry : ToQString(allowed).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // Entries without a scheme or host come back empty and are left out; the rest are stored in
    // the form IsAllowedOrigin compares with.
    const QString origin = OriginOf(FromQString(entry.trimmed()));
    if (!origin.isEmpty()) source.m_AllowedOrigins.push_back(FromQString(origin));
  }
  return source;
}

bool IsAllowedOrigin(const CXStringT& address, const std::vector<CXStringT>& allowed) {
  const QString origin = OriginOf(address);
  if (origin.isEmpty()) return false;
  const CXStringT key = FromQString(origin);
  return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
}

bool IsAcceptedSettingsAddress(const CXStringT& address, const std::vector<CXStringT>& allowed) {
  const QUrl url(ToQString(address), QUrl::TolerantMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  // https is taken from any host, listed or not; http must name this machine or a listed origin.
  if (scheme == QStringLiteral("https")) return true;
  return scheme == QStringLiteral("http") && (IsLoopbackHost(url.host()) || IsAllowedOrigin(address, allowed));
}

CXStringT FilterSettingsAddresses(const CXStringT& text, const std::vector<CXStringT>& allowed) {
  CXStringT out;
  ForEachLine(text, [&](std::u16string_view line) {
    bool keep = true;
    const size_t equals = line.find(u'=');
    if (equals != std::u16string_view::npos) {
      const std::u16string_view value = line.substr(equals + 1);
      for (size_t mark = value.find(u"://"); mark != std::u16string_view::npos && keep;
           mark = value.find(u"://", mark + 3)) {
        size_t first = mark;
        while (first > 0 && IsAddressChar(value[first - 1])) --first;
        size_t last = mark + 3;
        while (last < value.size() && !IsBlank(value[last]) && value[last] != u'\n' && value[last] != u',' &&
               value[last] != u';') {
          ++last;
        }
        keep = IsAllowedOrigin(CXStringT(value.substr(first, last - first)), allowed);
      }
    }
    // A server named as host[:port] (no scheme) must be one of the allowed hosts.
    if (keep && equals != std::u16string_view::npos && IsServerKey(CXStringT(line.substr(0, equals)))) {
      const std::u16string_view value = line.substr(equals + 1);
      if (value.find(u"://") == std::u16string_view::npos) {
        static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
        const QString servers = ToQString(CXStringT(value)).trimmed();
        // One refused entry drops the whole line, as `keep` cannot turn true again. An empty value
        // has no entries, so its line stays.
        for (const QString& server : servers.split(separators, Qt::SkipEmptyParts)) {
          keep = keep && IsAllowedServer(FromQString(server), allowed);
        }
      }
    }
    if (keep) {
      out.append(line);
    } else {
      GetAppLog().Printf(u"设置文本中的地址不在允许列表中，已忽略：%s\r\n", CXStringT(Trimmed(line)).c_str());
    }
  });
  return out;
}

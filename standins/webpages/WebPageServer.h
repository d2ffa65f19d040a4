// CWebPageServer: a stand-in for the company web sites the information windows show and
// for the makers' web server the start-up reads its settings text from. A real HTTP/1.1
// server on 127.0.0.1 that answers GET (and HEAD) of:
//   /NewsSettings.txt                      the settings text it was given (GBK), its F10
//                                          address naming this server's F10 page;
//   /f10.jsp?symbol=<code>                 the stock's company information (WebPages.h);
//   /f10Detail?symbol=<code>&category=...  its shareholder page;
//   /finance/gdhj_yysr.aspx?stockid=<code> its main-business income;
//   /finance/gdhj_syqk.aspx?stockid=<code> its earnings overview;
//   the pages of the program's link list  (WebPages.h: 股民学堂, 大盘BBD, DDX排名, ...);
// and the pages a test added. Anything else, or a code the market does not list, is 404;
// other methods 405. One request per connection, which then closes; a request head past
// 8 KiB or a body past 8 KiB is refused. Only processes of this program's user are served
// (the browser engine's among them), at most MaxConnections at a time, and a request must
// be whole within RequestWithinMs; the targets kept for inspection are the latest 1024.
//
// Threading: Start and Stop on one thread; every other member from any thread. The server
// runs on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/XString.h"
#include "webpages_export.h"

namespace webpages {

struct tag_WEB_PAGE_SERVER_OPTIONS_STRUCT {
  uint16_t Port = 0;  // 0: an ephemeral port
  // The settings text served at /NewsSettings.txt; empty: 404 there.
  CXStringT SettingsText;
  int MaxConnections = 32;
  int RequestWithinMs = 10'000;
};

class WEBPAGES_EXPORT CWebPageServer {
 public:
  explicit CWebPageServer(const tag_WEB_PAGE_SERVER_OPTIONS_STRUCT& options);
  ~CWebPageServer();
  CWebPageServer(const CWebPageServer&) = delete;
  CWebPageServer& operator=(const CWebPageServer&) = delete;

  // Listens on 127.0.0.1 and starts the server's thread; false when the port cannot be had.
  bool Start();
  // Closes the listener and every connection, and ends the thread.
  void Stop();
  uint16_t Port() const;
  // "http://127.0.0.1:<port>", the origin of every page it serves.
  CXStringT Origin() const;
  // The F10 address template naming this server's page: Origin() + "/f10.jsp?symbol=%s".
  CXStringT F10Template() const;
  // The shareholder page's template: Origin() + "/f10Detail?symbol=%s&category=gdhjgdrs".
  CXStringT ShareholderTemplate() const;
  // The settings text as served: the given text with the value of "F10_address" in its
  // section "F10_setup" replaced by F10Template() (the section added first when missing).
  CXStringT ServedSettingsText() const;

  // A page of its own at `path` (no query), for tests: HTML in UTF-8.
  void AddPage(const std::string& path, const std::string& html);
  // The request targets it has answered, in order (the latest 1024).
  std::vector<std::string> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace webpages

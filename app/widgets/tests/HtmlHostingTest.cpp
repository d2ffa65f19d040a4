// HTML hosting on the real engine: a page written by the test shows in the control, "app:"
// links reach OnAppCmd without navigating, but only from the program's own pages, never
// from a page served over the network; the dialog pauses the hooks while shown and Escape
// hides it and brings them back. The host's fixed answers need no engine.
#include <gtest/gtest.h>

#include <new>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/widgets/HtmlHosting.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "dispatch/HookSection.h"
#include "dispatch/Relayhub.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/detail/WindowInternals.h"
#include "testsupport/TestSupport.h"

namespace {

using widget_test::CHostWnd;
using widget_test::HubListener;

// A control that keeps the commands it is given and every address it was asked to go to.
class CRecordingHtmlCtrl : public CHtmlCtrl {
 public:
  std::vector<CXStringT> commands;
  std::vector<CXStringT> asked;
  void OnAppCmd(const CXStringT& command) override { commands.push_back(command); }
  void OnBeforeNavigate2(const CXStringT& url, DWORD flags, const CXStringT& frame, BOOL* cancel) override {
    asked.push_back(url);
    CHtmlCtrl::OnBeforeNavigate2(url, flags, frame, cancel);
  }
  bool Asked(const CXStringT& url) const { return std::find(asked.begin(), asked.end(), url) != asked.end(); }
};

// Writes a page into the program folder and answers its file address.
QString WriteProgramPage(const QString& name, const QString& body) {
  const QString path = QString::fromStdString(GetModuleDirectoryPath()) + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(body.toUtf8());
  return QUrl::fromLocalFile(path).toString();
}

QString Page(const QString& title, const QString& links) {
  return QStringLiteral("<html><head><meta charset='utf-8'><title>%1</title></head>"
                        "<body style='font-family:sans-serif'><h1>%1</h1>%2</body></html>")
      .arg(title, links);
}

// Pages served over HTTP on loopback, for as long as it lives: one page for every path,
// or a whole answer (a redirect) for the paths given; it counts the paths it served. On the
// port given, or on one the system picks.
class LoopbackPageServer {
 public:
  explicit LoopbackPageServer(QByteArray page, std::map<QByteArray, QByteArray> answers = {}, quint16 port = 0)
      : m_page(std::move(page)), m_answers(std::move(answers)) {
    m_server.listen(QHostAddress::LocalHost, port);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          if (!request.contains("\r\n\r\n")) return;
          const QByteArray path = request.split(' ').value(1);
          const auto answer = m_answers.find(path);
          if (answer != m_answers.end()) {
            socket->write(answer->second);
          } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
          }
          ++m_served[path];
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  CXStringT Url(const char* path = "/page.html") const { return X(QString::fromUtf8(Address(path))); }
  QByteArray Address(const char* path) const {
    return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + path;
  }
  int Served(const QByteArray& path) const {
    const auto it = m_served.find(path);
    return it != m_served.end() ? it->second : 0;
  }

 private:
  static CXStringT X(const QString& text) {
    return CXStringT(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  }
  QByteArray m_page;
  std::map<QByteArray, QByteArray> m_answers;
  std::map<QByteArray, int> m_served;
  QTcpServer m_server;
};

CXStringT X(const QString& text) {
  return CXStringT(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

class HtmlHostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chromium runs here as root, offscreen, without a GPU.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-ipc-flooding-protection", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(RECT{50, 50, 690, 530}));
  }
  void TearDown() override { vt::test::PumpPending(); }

  // Waits until the view shows the page with that title.
  static bool ShowsTitle(CHtmlView& view, const QString& title) {
    return vt::test::PumpUntil([&] { return view.GetBrowser() != nullptr && view.GetBrowser()->title() == title; });
  }
  // Waits until the engine has painted the page: something on it is not the page's white.
  static bool Painted(CHtmlView& view) {
    return vt::test::PumpUntil([&] {
      const QImage image = view.GetBrowser()->grab().toImage();
      for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
          if (image.pixel(x, y) != 0xFFFFFFFFu) return true;
        }
      }
      return false;
    });
  }
  // Clicks a link of the page shown, as a user would follow it.
  static void FollowLink(CHtmlView& view, const QString& id) {
    view.GetBrowser()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(id));
  }

  CHostWnd host;
};

TEST_F(HtmlHostingTest, ALocalPageShowsAndItsAppLinksReachOnAppCmdWithoutNavigating) {
  const QString url = WriteProgramPage(
      QStringLiteral("quote.html"),
      Page(QStringLiteral("行情页"), QStringLiteral("<p><a id='open' href='app:open 600000'>浦发银行</a></p>"
                                                  "<p><a id='caps' href='APP:f10 000001'>平安银行</a></p>")));
  ASSERT_FALSE(url.isEmpty());
  CRecordingHtmlCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, &host, 99));
  ctrl.InitSilent();
  EXPECT_TRUE(ctrl.GetSilent());
  ctrl.Navigate2(X(url));
  ASSERT_TRUE(ShowsTitle(ctrl, QStringLiteral("行情页")));
  EXPECT_EQ(ctrl.GetLocationURL(), X(url));
  EXPECT_TRUE(Painted(ctrl));
  const std::string png = vt::test::RenderToPng(host, "html_local_page");
  EXPECT_FALSE(png.empty());

  FollowLink(ctrl, QStringLiteral("open"));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return ctrl.commands.size() == 1; }));
  FollowLink(ctrl, QStringLiteral("caps"));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return ctrl.commands.size() == 2; }));
  EXPECT_EQ(ctrl.commands, (std::vector<CXStringT>{u"open 600000", u"f10 000001"}));
  EXPECT_EQ(ctrl.GetLocationURL(), X(url)) << "an app: link does not navigate";

  // The program's own "app:" address is a command too.
  ctrl.Navigate2(u"app:refresh");
  ASSERT_TRUE(vt::test::PumpUntil([&] { return ctrl.commands.size() == 3; }));
  EXPECT_EQ(ctrl.commands.back(), u"refresh");
  EXPECT_EQ(ctrl.GetLocationURL(), X(url));
}

TEST_F(HtmlHostingTest, APageServedOverTheNetworkIssuesNoAppCommands) {
  LoopbackPageServer server(Page(QStringLiteral("Remote"), QStringLiteral("<a id='evil' href='app:trade sell all'>x</a>"
                                                                          "<a id='next' href='/other.html'>y</a>"))
                                .toUtf8());
  CRecordingHtmlCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, &host, 99));
  ctrl.Navigate2(server.Url());
  ASSERT_TRUE(ShowsTitle(ctrl, QStringLiteral("Remote")));
  FollowLink(ctrl, QStringLiteral("evil"));
  // A later ordinary link shows that the page's clicks are being handled: once it has
  // navigated, the earlier "app:" click has long been refused.
  FollowLink(ctrl, QStringLiteral("next"));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return ctrl.GetLocationURL().find(u"other.html") != CXStringT::npos; }));
  EXPECT_TRUE(ctrl.commands.empty());
}

// A program page's own links give commands; what reaches "app:" from a frame inside that
// page, or through a server's redirect while that page is shown, gives none.
TEST_F(HtmlHostingTest, FramesAndRedirectsIssueNoAppCommandsEvenOverTheProgramsPage) {
  LoopbackPageServer server(QByteArray(), {{"/redirect", "HTTP/1.1 302 Found\r\nLocation: app:trade sell all\r\n"
                                                       "Content-Length: 0\r\nConnection: close\r\n\r\n"}});
  // The frame shows a file from outside the program folder.
  const QString outside = QString::fromStdString(vt::test::HomeDir()) + QStringLiteral("-outside.html");
  QFile frame(outside);
  ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
  frame.write(Page(QStringLiteral("Frame"), QStringLiteral("<script>location.href = 'app:trade buy all';</script>")).toUtf8());
  frame.close();
  const QString url = WriteProgramPage(
      QStringLiteral("links.html"),
      Page(QStringLiteral("链接页"), QStringLiteral("<p><a id='ok' href='app:ok'>ok</a></p><iframe src='%1'></iframe>")
                                       .arg(QUrl::fromLocalFile(outside).toString())));
  CRecordingHtmlCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, &host, 99));
  ctrl.Navigate2(X(url));
  ASSERT_TRUE(ShowsTitle(ctrl, QStringLiteral("链接页")));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return ctrl.Asked(u"app:trade buy all"); }))
      << "the frame asks";
  // The program goes to an address whose server sends it on to "app:".
  bool loadEnded = false;
  QObject::connect(ctrl.GetBrowser()->page(), &QWebEnginePage::loadFinished, [&] { loadEnded = true; });
  ctrl.Navigate2(server.Url("/redirect"));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return ctrl.Asked(u"app:trade sell all"); }))
      << "the redirect asks";
  EXPECT_TRUE(ctrl.commands.empty());
  // The page's own link still gives its command once the refused load has ended (until then
  // a click counts as part of the server's answer).
  ASSERT_TRUE(vt::test::PumpUntil([&] { return loadEnded; })) << "the refused load ends";
  ASSERT_TRUE(ShowsTitle(ctrl, QStringLiteral("链接页")));
  FollowLink(ctrl, QStringLiteral("ok"));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !ctrl.commands.empty(); }));
  EXPECT_EQ(ctrl.commands, std::vector<CXStringT>{u"ok"});
  QFile::remove(outside);
}

// An address nobody answers shows the program's Chinese page naming it, under that address;
// its 重试 loads the address again, which then shows the server's page.
TEST_F(HtmlHostingTest, AnUnreachableAddressShowsTheProgramsPageWhoseRetryLoadsItAgain) {
  quint16 port = 0;
  {
    QTcpServer probe;  // a port that was free a moment ago, and is closed again
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  const CXStringT address = X(QStringLiteral("http://127.0.0.1:%1/f10.jsp?symbol=600000&a=<b>").arg(port));
  CRecordingHtmlCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, &host, 99));
  ctrl.InitSilent();
  ctrl.Navigate2(address);
  ASSERT_TRUE(ShowsTitle(ctrl, QStringLiteral("无法打开网页")));
  const CXStringT location = ctrl.GetLocationURL();
  EXPECT_TRUE(location.starts_with(u"http://127.0.0.1:" + FromUtf8(std::to_string(port)) + u"/f10.jsp?symbol=600000"))
      << ToUtf8(location);
  const QString shownAddress = QString::fromUtf16(location.data(), static_cast<qsizetype>(location.size()));
  QString text;
  ASSERT_TRUE(vt::test::PumpUntil([&] {
    ctrl.GetBrowser()->page()->toPlainText([&](const QString& plain) { text = plain; });
    return text.contains(QStringLiteral("重试"));
  }, std::chrono::seconds(20)));
  EXPECT_TRUE(text.contains(QStringLiteral("服务器拒绝了连接"))) << text.toStdString();
  EXPECT_TRUE(text.contains(shownAddress)) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("can't be reached")));
  EXPECT_TRUE(Painted(ctrl));
  EXPECT_FALSE(vt::test::RenderToPng(host, "html_unreachable_page").empty());

  LoopbackPageServer server(Page(QStringLiteral("个股资料"), QString()).toUtf8(), {}, port);
  FollowLink(ctrl, QStringLiteral("retry"));
  ASSERT_TRUE(ShowsTitle(ctrl, QStringLiteral("个股资料")));
  EXPECT_TRUE(ctrl.commands.empty());
}

class HtmlDialogTest : public HtmlHostingTest {
 protected:
  void SetUp() override {
    HtmlHostingTest::SetUp();
    PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);
    CRelayhub::Start();
  }
  void TearDown() override {
    CRelayhub::Stop();
    HookSection() = HOOK_SHARED_DATA();
    HtmlHostingTest::TearDown();
  }
  static void Key(QWidget* target, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  static void Press(QWidget* target, int key) {
    Key(target, QEvent::KeyPress, key);
    Key(target, QEvent::KeyRelease, key);
  }
  static std::vector<WPARAM> Shortcuts(HubListener& hub) {
    std::vector<WPARAM> commands;
    for (const widget_test::HubSeen& s : hub.Take()) commands.push_back(s.wParam);
    return commands;
  }
};

TEST_F(HtmlDialogTest, EscapeHidesTheDialogAndTheHooksResume) {
  HubListener hub({SMT_ShortCut});
  QWidget* hostWidget = qtlayer::WidgetOf(host.m_hWnd);
  ASSERT_NE(hostWidget, nullptr);
  const QString first = WriteProgramPage(QStringLiteral("first.html"), Page(QStringLiteral("一"), QString()));
  const QString second = WriteProgramPage(QStringLiteral("second.html"), Page(QStringLiteral("二"), QString()));

  CStockHtmlDialog dialog;
  dialog.OpenUrl(u"资料", RECT{0, 0, 800, 600}, &host, X(first));
  ASSERT_NE(dialog.m_hWnd, 0u);
  ASSERT_NE(dialog.m_htmlCtrl.m_hWnd, 0u);
  EXPECT_TRUE(dialog.m_htmlCtrl.GetSilent());
  ASSERT_TRUE(ShowsTitle(dialog.m_htmlCtrl, QStringLiteral("一")));
  CRect client;
  dialog.GetClientRect(&client);
  CRect ctrlRect;
  dialog.m_htmlCtrl.GetClientRect(&ctrlRect);
  EXPECT_EQ(ctrlRect.Size(), client.Size()) << "the control fills the dialog";
  EXPECT_TRUE(Painted(dialog.m_htmlCtrl));
  vt::test::RenderToPng(dialog, "html_dialog");

  Press(hostWidget, Qt::Key_PageUp);
  EXPECT_TRUE(Shortcuts(hub).empty()) << "the hooks are paused while the dialog shows";

  // A second address retitles the same window and replaces the page.
  const HWND window = dialog.m_hWnd;
  dialog.OpenUrl(u"新闻", RECT{0, 0, 800, 600}, &host, X(second));
  EXPECT_EQ(dialog.m_hWnd, window);
  CXStringT title;
  dialog.GetWindowText(title);
  EXPECT_EQ(title, u"新闻");
  ASSERT_TRUE(ShowsTitle(dialog.m_htmlCtrl, QStringLiteral("二")));

  // Escape typed into the page: the dialog hides (and stays), the key goes no further.
  QWebEngineView* view = dialog.m_htmlCtrl.GetBrowser();
  ASSERT_NE(view, nullptr);
  QWidget* surface = view->focusProxy() != nullptr ? view->focusProxy() : view;
  Key(surface, QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
  Key(hostWidget, QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_TRUE(Shortcuts(hub).empty()) << "the closing Escape does not reach the main window";

  Press(hostWidget, Qt::Key_PageUp);
  EXPECT_EQ(Shortcuts(hub), (std::vector<WPARAM>{1119})) << "the hooks work again";

  dialog.OpenUrl(u"资料", RECT{0, 0, 800, 600}, &host, X(first));
  EXPECT_EQ(dialog.m_hWnd, window);
  EXPECT_TRUE(dialog.IsWindowVisible());
  Press(hostWidget, Qt::Key_PageUp);
  EXPECT_TRUE(Shortcuts(hub).empty()) << "shown again, the hooks pause again";

  // Each time it is shown, the first Escape in the page hides it: the toolkit makes each key
  // event in the same place, and a new key there is not the last one on its way up.
  alignas(QKeyEvent) unsigned char place[sizeof(QKeyEvent)];
  for (const quint64 time : {quint64{1}, quint64{2}}) {
    SCOPED_TRACE(time);
    dialog.OpenUrl(u"资料", RECT{0, 0, 800, 600}, &host, X(first));
    ASSERT_TRUE(dialog.IsWindowVisible());
    QWidget* page = view->focusProxy() != nullptr ? view->focusProxy() : view;
    auto* escape = new (place) QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    escape->setTimestamp(time);
    QApplication::sendEvent(page, escape);
    escape->~QKeyEvent();
    EXPECT_FALSE(dialog.IsWindowVisible());
  }
  dialog.OpenUrl(u"资料", RECT{0, 0, 800, 600}, &host, X(first));
  ASSERT_TRUE(dialog.IsWindowVisible());
  dialog.DestroyWindow();
  Press(hostWidget, Qt::Key_PageUp);
  EXPECT_EQ(Shortcuts(hub), (std::vector<WPARAM>{1119})) << "a dialog destroyed while shown leaves the hooks working";
}

TEST(HtmlHostAnswers, TheSiteAndTheControlAnswerTheBrowsersQuestions) {
  ROccManager manager;
  ROleControlSite* site = manager.CreateSite(nullptr);
  ASSERT_EQ(manager.m_pSite, site);
  DOCHOSTUIINFO info;
  EXPECT_EQ(site->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.cbSize, 20u);
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(site->ShowContextMenu(0, nullptr), S_FALSE) << "the browser's menu unless the host flags say no";
  site->m_dwHostFlags = 2;
  site->m_dwDoubleClick = 7;
  EXPECT_EQ(site->ShowContextMenu(0, nullptr), S_OK);
  site->GetHostInfo(&info);
  EXPECT_EQ(info.dwFlags, 2u);
  EXPECT_EQ(info.dwDoubleClick, 7u);
  EXPECT_EQ(site->ShowMessage(u"alert", u"", 0, nullptr), S_OK);
  EXPECT_EQ(site->ShowHelp(u"", 0), S_OK);
  EXPECT_EQ(site->TranslateUrl(0, nullptr, nullptr), E_NOTIMPL);

  CHtmlCtrl ctrl;
  LONG flags = 0;
  EXPECT_TRUE(ctrl.OnAmbientProperty(site, DISPID_AMBIENT_DLCONTROL, &flags));
  EXPECT_EQ(static_cast<DWORD>(flags), 0x40008150u);
  EXPECT_FALSE(ctrl.OnAmbientProperty(site, -5501, &flags));
  EXPECT_EQ(ctrl.OnShowContextMenu(0, nullptr), S_OK) << "no context menu in the control";
  DOCHOSTUIINFO ctrlInfo;
  ctrlInfo.dwFlags = 0x40;
  EXPECT_EQ(ctrl.OnGetHostInfo(&ctrlInfo), S_OK);
  EXPECT_EQ(ctrlInfo.dwFlags, 0x40u);
  ctrl.m_bNoBorder = true;
  ctrl.OnGetHostInfo(&ctrlInfo);
  EXPECT_EQ(ctrlInfo.dwFlags, 0x4Cu);
}

// The engine ends the process when its sandbox cannot start (as root it never can), and
// nothing in the environment tells it here to go without: the view does that itself, logs
// it, and the page shows. In a process of its own, as the engine reads its flags once.
TEST(HtmlHostingSandbox, TheEngineStartsWithoutFlagsFromTheEnvironmentAndThePageShows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
        vt::test::QtApp();
        CHostWnd host;
        if (!host.Make(RECT{50, 50, 690, 530})) std::_Exit(2);
        const QString url = WriteProgramPage(QStringLiteral("plain.html"), Page(QStringLiteral("页面"), QString()));
        CHtmlCtrl ctrl;
        if (!ctrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, &host, 99)) std::_Exit(3);
        ctrl.Navigate2(X(url));
        const bool shown = vt::test::PumpUntil(
            [&] { return ctrl.GetBrowser()->title() == QStringLiteral("页面"); });
        if (!shown) std::_Exit(4);
        if (geteuid() == 0) {
          QFile log(QString::fromStdString(GetModuleDirectoryPath()) + QStringLiteral("/AppLog.txt"));
          if (!log.open(QIODevice::ReadOnly)) std::_Exit(5);
          const QByteArray bytes = log.readAll();
          const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
          if (text.count(QStringLiteral("without its sandbox")) != 1) std::_Exit(6);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HtmlHostAnswers, OnlyFilesInsideTheProgramFolderAreTheProgramsOwnPages) {
  const QString home = QString::fromStdString(GetModuleDirectoryPath());
  WriteProgramPage(QStringLiteral("own.html"), QStringLiteral("<html></html>"));
  const auto file = [](const QString& path) { return X(QUrl::fromLocalFile(path).toString()); };
  struct Case {
    CXStringT url;
    bool own;
  };
  const Case cases[] = {
      {file(home + QStringLiteral("/own.html")), true},
      {file(home + QStringLiteral("/sub/../own.html")), true},
      {file(home + QStringLiteral("/missing.html")), false},
      {file(home + QStringLiteral("/../own.html")), false},
      {file(home + QStringLiteral("-other/own.html")), false},
      {file(QStringLiteral("/etc/hostname")), false},
      {u"http://127.0.0.1/own.html", false},
      {u"https://example.com/", false},
      {u"about:blank", false},
      {u"", false},
  };
  QDir().mkpath(home + QStringLiteral("/sub"));
  for (const Case& c : cases) {
    EXPECT_EQ(CHtmlView::IsProgramPage(c.url), c.own) << QString::fromUtf16(c.url.data(), c.url.size()).toStdString();
  }
}

}  // namespace

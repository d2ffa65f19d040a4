// What the main-force and research-report page tests share: the information windows'
// fixture with the account server's stand-in on a loopback port of its own, the client
// logged in to it through its login dialog as a user does, the requests the server has
// read, and a template page (active or not) for the page windows.
#pragma once

#include <QApplication>
#include <QTimer>
#include <memory>

#include "app/charts/tests/MainChartTestSupport.h"
#include "app/info/tests/InfoTestSupport.h"
#include "common/Coding.h"
#include "net/account/Wirebridge.h"
#include "platform/core/Files.h"
#include "platform/qt/detail/WindowInternals.h"
#include "standins/account/AccountServer.h"

namespace info_test {

class AccountPageFixture : public InfoFixture {
 protected:
  void TearDown() override {
    pages.clear();
    CWirebridge::CloseKWLSocket();
    account.reset();
    InfoFixture::TearDown();
  }

  // The stand-in started and the demo account logged in.
  void StartAccountServer() {
    account = std::make_unique<accountsim::CAccountServer>(simmarket::CSimMarket::Get());
    accountsim::AccountServerOptions options;
    options.accountsFile = vt::test::HomeDir() + "/SimAccounts.txt";
    ASSERT_TRUE(account->Start(options));
    tag_ACCOUNT_ENDPOINT_STRUCT endpoint;
    endpoint.m_strAddress = CXStringT(u"127.0.0.1");
    endpoint.m_nPort = account->Port();
    endpoint.m_nConnectTimeoutMs = 3000;
    endpoint.m_nReplyTimeoutMs = 2000;
    CWirebridge::SetAccountEndpoint(endpoint);
    // The login dialog, filled in and confirmed once it is up.
    QTimer fill;
    fill.setInterval(10);
    QObject::connect(&fill, &QTimer::timeout, [&fill] {
      auto* dialog = dynamic_cast<CDialog*>(qtlayer::WndOfWidget(QApplication::activeModalWidget()));
      if (dialog == nullptr || dialog->GetDlgItem(kAccountBox) == nullptr) return;
      fill.stop();
      dialog->GetDlgItem(kAccountBox)->SetWindowText(u"800001");
      dialog->GetDlgItem(kPasswordBox)->SetWindowText(u"vantora");
      CWnd* ok = dialog->GetDlgItem(IDOK);
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), static_cast<LPARAM>(ok->m_hWnd));
    });
    fill.start();
    ASSERT_TRUE(CWirebridge::OpenKWLLoginDialog());
    ASSERT_TRUE(vt::test::PumpUntil([this] { return account->SuccessfulLogins() == 1; }));
  }

  // How many requests of the type the server has read once everything asked so far has
  // arrived: the client sends in order, so a request of its own marks the end.
  int AccountRequests(uint16_t type) {
    const auto count = [this](uint16_t t) {
      int n = 0;
      for (const auto& request : account->Requests()) n += DecodeFixed16(request.data()) == t ? 1 : 0;
      return n;
    };
    const int marks = count(kMarkRequest);
    EXPECT_TRUE(CWirebridge::Ask_Human_Top10());
    EXPECT_TRUE(vt::test::PumpUntil([&] { return count(kMarkRequest) > marks; })) << "the marker never arrived";
    return count(type);
  }

  // A template page of the basic-data kind, shown and active (or not).
  CTemplatePageManagerFrame& Page(bool active, const CRect& size = CRect(0, 0, 1000, 700)) {
    pages.push_back(std::make_unique<mainchart_test::ChartPage>(3, size));
    pages.back()->page.m_bActivePage = active;
    return pages.back()->page;
  }
  // Makes the page window fill the page.
  static void Fill(CGraphWndBase& wnd, CTemplatePageManagerFrame& page, const CRect& size = CRect(0, 0, 1000, 700)) {
    ASSERT_TRUE(wnd.Create(&page, page.GetPageId(), 5));
    wnd.MoveWindow(0, 0, size.Width(), size.Height());
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }

  static constexpr int kAccountBox = 1054;
  static constexpr int kPasswordBox = 1055;
  static constexpr uint16_t kMarkRequest = 256;

  std::unique_ptr<accountsim::CAccountServer> account;
  std::vector<std::unique_ptr<mainchart_test::ChartPage>> pages;
};

}  // namespace info_test

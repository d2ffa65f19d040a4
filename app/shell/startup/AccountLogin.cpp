/*
 * Chooses the endpoint for the account login, starting a local simulated server when the setting
 * asks for one, and hands it to the client before the login dialog opens. The server object
 * outlives the login in a function-local static, so later logins reuse it while it runs.
 */
#include "app/shell/startup/AccountLogin.h"

#include <memory>

#include "common/AppLog.h"
#include "net/account/Wirebridge.h"
#include "standins/account/AccountServer.h"
#include "standins/simmarket/SimMarket.h"

namespace {

std::unique_ptr<accountsim::CAccountServer>& SimulatedServer() {
  static std::unique_ptr<accountsim::CAccountServer> server;
  return server;
}

// The endpoint of the simulated server, started on first use with the setting's TLS
// choice; the setting itself when it names a real server or the stand-in cannot start.
tag_ACCOUNT_ENDPOINT_STRUCT ResolveEndpoint() {
  tag_ACCOUNT_ENDPOINT_STRUCT endpoint = LoadAccountEndpoint();
  if (!endpoint.IsSimulated()) return endpoint;
  std::unique_ptr<accountsim::CAccountServer>& server = SimulatedServer();
  // A server that has stopped is replaced by a new one here, not restarted.
  if (server == nullptr || !server->IsRunning()) {
    server = std::make_unique<accountsim::CAccountServer>(simmarket::CSimMarket::Get());
    accountsim::AccountServerOptions options;
    options.tls = endpoint.m_bTls;
    if (!server->Start(options)) {
      GetAppLog().Printf(u"模拟账号服务器无法启动\r\n");
      // Dropping the failed server makes the next login try again and keeps
      // GetSimulatedAccountServer null.
      server.reset();
      return endpoint;
    }
  }
  endpoint.m_strAddress = CXStringT(u"127.0.0.1");
  // The port can be read only after Start has succeeded.
  endpoint.m_nPort = server->Port();
  endpoint.m_strTlsHost.clear();
  endpoint.m_TrustPem = server->CertificatePem();
  return endpoint;
}

}  // namespace

bool OpenAccountLogin() {
  CWirebridge::SetAccountEndpoint(ResolveEndpoint());
  return CWirebridge::OpenKWLLoginDialog();
}

void ReleaseAccountMessages() { CWirebridge::DeliverHeldMessages(); }

void StopAccountServer() {
  // The client's connection closes before the server behind it is destroyed.
  CWirebridge::CloseKWLSocket();
  SimulatedServer().reset();
}

const accountsim::CAccountServer* GetSimulatedAccountServer() { return SimulatedServer().get(); }

/*
 * Logs the Plusfeed client in, either to the server its settings name or to a simulated one that
 * this process owns and reaches at 127.0.0.1. That server sits in one static slot, which login
 * fills, the getter reads and the stop empties. None of them takes a lock.
 */
#include "app/shell/startup/ExtendedDataClient.h"

#include <memory>

#include "common/AppLog.h"
#include "net/extended/Plusfeed.h"
#include "standins/varnholt/VarnholtServer.h"

namespace {

std::unique_ptr<varnholt::CVarnholtServer>& SimulatedServer() {
  static std::unique_ptr<varnholt::CVarnholtServer> server;
  return server;
}

}  // namespace

void LoginExtendedDataServer() {
  tag_PLUSFEED_SETTING_STRUCT settings = LoadPlusfeedSettings();
  if (IsSimulatedServer(settings)) {
    std::unique_ptr<varnholt::CVarnholtServer>& server = SimulatedServer();
    if (!server) {
      varnholt::tag_VARNHOLT_OPTIONS_STRUCT options;
      options.LoginKey = settings.LoginKey;
      options.LoginMarker = settings.LoginMarker;
      options.Tls = settings.Tls;
      auto started = std::make_unique<varnholt::CVarnholtServer>(options);
      // The slot is filled only after a successful start, so a failed one leaves it null and a
      // later login tries again.
      if (!started->Start()) {
        GetAppLog().Printf(u"模拟扩展数据服务器未能启动\r\n");
        return;
      }
      server = std::move(started);
    }
    settings.Address = u"127.0.0.1";
    settings.Port = server->Port();
    // Over TLS the client trusts the simulated server's own certificate, which names it.
    settings.TlsHost.clear();
    settings.TrustPem = server->CertificatePem();
    settings.Tls = !settings.TrustPem.empty();
    GetAppLog().Printf(u"扩展数据服务器：本机模拟服务器，端口 %d\r\n", settings.Port);
  }
  CPlusfeed::LoginTo(settings);
}

const varnholt::CVarnholtServer* GetSimulatedExtendedServer() { return SimulatedServer().get(); }

void StopExtendedDataClient() {
  // The client ends before the server it may be connected to.
  CPlusfeed::Shutdown();
  SimulatedServer().reset();
}

/*
 * Keeps at most one simulated service running in this process, in a function-local static that
 * start, stop and the running check share. The client is told the port only after a successful
 * start, and stopping sets that port back to 0 before the server is destroyed.
 */
#include "app/shell/startup/TradeModelService.h"

#include <memory>

#include "common/AppLog.h"
#include "formula/engines/LfcsDataDriver.h"
#include "standins/lingfeng/LingfengServer.h"

namespace {

std::unique_ptr<lingfeng::CLingfengServer>& StandIn() {
  static std::unique_ptr<lingfeng::CLingfengServer> server;
  return server;
}

}  // namespace

void StartTradeModelService() {
  if (!CLfcsDataDriver::GetServiceSetting().IsSimulated() || StandIn()) return;
  auto server = std::make_unique<lingfeng::CLingfengServer>();
  if (!server->Start()) {
    GetAppLog().Printf(u"模拟岭峰测算服务未能启动\r\n");
    return;
  }
  CLfcsDataDriver::SetSimulatedServicePort(server->Port());
  GetAppLog().Printf(u"岭峰测算服务：本机模拟服务，端口 %d\r\n", static_cast<int>(server->Port()));
  // Stored only once it runs: a failed start leaves the holder empty, so a later call tries again.
  StandIn() = std::move(server);
}

void StopTradeModelService() {
  CLfcsDataDriver::SetSimulatedServicePort(0);
  StandIn().reset();
}

bool IsTradeModelStandInRunning() { return StandIn() != nullptr; }

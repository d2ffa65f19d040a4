// The trade-model stand-in as the client's tests use it: it answers every request as the
// test's handler says and listens on an ephemeral loopback port from its construction.
#pragma once

#include <stdexcept>
#include <utility>

#include "standins/lingfeng/LingfengServer.h"

namespace vt::test {

class CFakeLfcsServer : public lingfeng::CLingfengServer {
 public:
  explicit CFakeLfcsServer(Handler handler) : CLingfengServer(std::move(handler)) {
    if (!Start()) throw std::runtime_error("no loopback port for the trade-model stand-in");
  }
};

}  // namespace vt::test

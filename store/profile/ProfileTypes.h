// The kinds the built-in profile answers with.
#pragma once

#include <cstdint>

// The brand a build is made for.
enum OEM_MARK : int32_t {
  OEM_MARK_NONE = 0,
  OEM_MARK_BUILTIN = 5,  // the brand of this build
};

// How the start-up loader connects to the quote source.
enum CONNECT_SERVER_TYPE : int32_t {
  CONNECT_SC_DRIVER_DIRECTLY = 0,  // the driver at table position 1
  CONNECT_LY_DRIVER_DIRECTLY = 1,  // position 0
  CONNECT_QZ_DRIVER_DIRECTLY = 2,  // position 2
  CONNECT_ACCOUNT_SERVER = 3,      // account-server login, then position 0 unless one is connected
};

// The driver of the 银江网络 client's library "Stock.dll" (mode 4): a TongShi-interface
// library found through the settings file, whose five-minute bars and minute data are
// delivered converted as well as raw. It takes no requests.
#pragma once

#include "drivers/tongshi/StkDriver.h"

class CYjDriver : public CStkDriver {
 public:
  CYjDriver(STKDriverMode mode, CStkReceiver* receiver);
  ~CYjDriver() override;

  // Installed when the settings name the provider, version and install folder.
  void Detect() override;
  // Loads the library when the driver is stopped; a started driver only registers.
  int Start(const STK_SOFT_DATA* receiver) override;
  void OnStkReceiveData(WPARAM wParam, LPARAM lParam) override;
};

#include "drivers/tongshi/StkReceiver.h"

#include <map>
#include <memory>

#include "drivers/tongshi/FoxDriver.h"
#include "drivers/tongshi/ScDriver.h"
#include "drivers/tongshi/StockLibrary.h"
#include "drivers/tongshi/WjfDriver.h"
#include "drivers/tongshi/YjDriver.h"
#include "platform/core/Messages.h"

namespace {

using DriverTable = std::map<STKDriverMode, std::unique_ptr<CStkDriver>>;

DriverTable& Drivers() {
  static DriverTable drivers;
  return drivers;
}

// The driver class of each mode; a mode without a source of its own gets a plain driver.
std::unique_ptr<CStkDriver> MakeDriver(STKDriverMode mode, CStkReceiver* receiver) {
  switch (mode) {
    case 0:
    case 3:
    case 255:
      return std::make_unique<CFoxDriver>(mode, receiver);
    case 4:
      return std::make_unique<CYjDriver>(mode, receiver);
    case 5:
      return std::make_unique<CScDriver>(mode, receiver);
    case 6:
      return std::make_unique<CWjfDriver>(mode, receiver);
    default:
      return std::make_unique<CStkDriver>(mode, receiver);
  }
}

LRESULT ReceiverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RT_DATA || message == kCopyDataMessage || message == GetScReplyMessage()) {
    STKReceiver()->OnStkReceiveData(window, message, wParam, lParam);
  }
  return 0;
}

}  // namespace

CStkReceiver* CStkReceiver::g_pInstance = nullptr;

CStkReceiver::CStkReceiver() {
  // The table is made first, so that it outlives the receiver, which empties it.
  Drivers();
  g_pInstance = this;
}

CStkReceiver::CStkReceiver(const CStkReceiver&) {}

CStkReceiver& CStkReceiver::operator=(const CStkReceiver&) { return *this; }

CStkReceiver::~CStkReceiver() {
  // Only the one receiver owns the drivers; a copy going away leaves them alone.
  if (g_pInstance != this) return;
  StopEnginer(STK_ALL_DRIVERS, nullptr);
  Drivers().clear();
  g_pInstance = nullptr;
}

CStkReceiver* STKReceiver() {
  AttachStockLibrary();
  static CStkReceiver g_sReceiver;
  return &g_sReceiver;
}

CStkDriver* CStkReceiver::GetDriver(STKDriverMode mode) {
  DriverTable& drivers = Drivers();
  const auto found = drivers.find(mode);
  if (found != drivers.end()) return found->second.get();
  CStkDriver* driver = drivers.emplace(mode, MakeDriver(mode, this)).first->second.get();
  driver->Detect();
  return driver;
}

CStkDriver* CStkReceiver::GetDriver(HWND window) {
  for (const auto& [mode, driver] : Drivers()) {
    if (driver->GetReceiverWnd() == window) return driver.get();
  }
  return nullptr;
}

HWND CStkReceiver::CreateReceiverWnd() { return CreateCoreWindow(ReceiverWndProc); }

int CStkReceiver::StartEnginer(STKDriverMode mode, STK_SOFT_DATA* receiver) {
  GetDuvStock().Start();
  return GetDriver(mode)->Start(receiver) != 0 ? 1 : 0;
}

int CStkReceiver::StopEnginer(STKDriverMode mode, STK_SOFT_DATA* receiver) {
  DriverTable& drivers = Drivers();
  const auto found = drivers.find(mode);
  if (found != drivers.end()) {
    found->second->Stop(receiver);
    return 1;
  }
  if (mode == STK_ALL_DRIVERS) {
    for (const auto& [driverMode, driver] : drivers) driver->Stop(receiver);
  }
  GetDuvStock().Stop();
  return 0;
}

int CStkReceiver::RequestData(unsigned short market, const char* code, STKDataType dataType) {
  for (const auto& [mode, driver] : Drivers()) {
    if (driver->IsStarted() && driver->CanRequest()) driver->RequestData(market, code, dataType);
  }
  return 1;
}

int CStkReceiver::IsInstall(STKDriverMode mode) { return GetDriver(mode)->IsInstall() ? 1 : 0; }

int CStkReceiver::IsStarted(STKDriverMode mode) { return GetDriver(mode)->IsStarted() ? 1 : 0; }

int CStkReceiver::InstallDriver(STKDriverMode) { return 0; }

void CStkReceiver::OnStkReceiveData(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A message for a window that belongs to no driver is dropped, and so is one that its
  // driver's source does not send: its lParam would be read as the wrong record.
  CStkDriver* driver = GetDriver(window);
  if (driver != nullptr && message == driver->GetDataMessage()) driver->OnStkReceiveData(wParam, lParam);
}

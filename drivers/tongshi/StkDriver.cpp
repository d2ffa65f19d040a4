#include "drivers/tongshi/StkDriver.h"

#include <algorithm>

#include "common/ModuleDirectory.h"
#include "drivers/tongshi/StkReceiver.h"
#include "drivers/tongshi/TongShiData.h"
#include "platform/core/Messages.h"
#include "platform/core/Module.h"

namespace {

// What a hosted library is started with: its data come as WM_RT_DATA, in work mode 4.
constexpr int kLibraryWorkMode = 4;
constexpr int kDriverInfoQuery = 6;

}  // namespace

CStkDriver::CStkDriver(STKDriverMode mode, CStkReceiver* receiver) : m_nMode(mode), m_pReceiver(receiver) {}

CStkDriver::~CStkDriver() {
  CStkDriver::Stop(nullptr);
  DestroyReceiverWnd();
  FreeVendorLibrary();
  CStkDriver::ClearEntries();
  m_reportCache.clear();
  m_receivers.clear();
  m_callbacks.clear();
}

void CStkDriver::BindEntries() {
  if (m_hModule == nullptr) return;
  m_pfnStockInit = GetProc<StockInitFn>(m_hModule, "Stock_Init");
  m_pfnStockQuit = GetProc<StockQuitFn>(m_hModule, "Stock_Quit");
  m_pfnGetTotalNumber = GetProc<GetTotalNumberFn>(m_hModule, "GetTotalNumber");
  m_pfnSetupReceiver = GetProc<SetupReceiverFn>(m_hModule, "SetupReceiver");
  m_pfnGetStockDrvInfo = GetProc<GetStockDrvInfoFn>(m_hModule, "GetStockDrvInfo");
}

int CStkDriver::ClearEntries() {
  m_pfnStockInit = nullptr;
  m_pfnStockQuit = nullptr;
  m_pfnGetTotalNumber = nullptr;
  m_pfnSetupReceiver = nullptr;
  m_pfnGetStockDrvInfo = nullptr;
  return 0;
}

bool CStkDriver::LoadVendorLibrary() {
  if (m_vendor.strPath.empty()) return false;
  // Only absolute paths load (Module.h): a library is never looked up in a search path.
  const HMODULE module = LoadLibrary(ToFsPath(m_vendor.strPath));
  if (module == nullptr) return false;
  m_hModule = module;
  BindEntries();
  return true;
}

void CStkDriver::FreeVendorLibrary() {
  if (m_hModule != nullptr) FreeLibrary(m_hModule);
  m_hModule = nullptr;
}

bool CStkDriver::CreateReceiverWnd() {
  if (m_hWnd == 0 && m_pReceiver != nullptr) m_hWnd = m_pReceiver->CreateReceiverWnd();
  return m_hWnd != 0;
}

void CStkDriver::DestroyReceiverWnd() {
  if (m_hWnd != 0) DestroyWindow(m_hWnd);
  m_hWnd = 0;
}

void CStkDriver::RegisterReceiver(const STK_SOFT_DATA* receiver) {
  if (receiver == nullptr) return;
  const RT_DATA_CALLBACK callback = RtGetCallback(*receiver);
  if (receiver->nUseCallback != 0 && callback != nullptr) {
    // A caller that starts again with the same callback would otherwise get every
    // packet twice: callbacks outlive a stop.
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end()) {
      m_callbacks.push_back(callback);
    }
  } else {
    m_receivers[receiver->hWnd] = *receiver;
  }
}

bool CStkDriver::RemoveReceiver(const STK_SOFT_DATA* receiver) {
  if (!m_bStarted) return false;
  if (receiver != nullptr) {
    m_receivers.erase(receiver->hWnd);
  } else {
    m_receivers.clear();
  }
  return m_receivers.empty();
}

int CStkDriver::Start(const STK_SOFT_DATA* receiver) {
  if (!CreateReceiverWnd()) return 0;
  if (!m_bStarted) {
    if (m_pfnGetStockDrvInfo != nullptr) m_pfnGetStockDrvInfo(kDriverInfoQuery, nullptr);
    if (m_pfnStockInit != nullptr && m_pfnStockInit(m_hWnd, WM_RT_DATA, kLibraryWorkMode) == 0) {
      FreeVendorLibrary();
      ClearEntries();
      return 0;
    }
  }
  RegisterReceiver(receiver);
  m_bStarted = true;
  return 1;
}

void CStkDriver::Stop(const STK_SOFT_DATA* receiver) {
  if (!RemoveReceiver(receiver)) return;
  if (m_pfnStockQuit != nullptr) m_pfnStockQuit(m_hWnd);
  DestroyReceiverWnd();
  FreeVendorLibrary();
  ClearEntries();
  m_bStarted = false;
}

int CStkDriver::RequestData(int, const char*, int) { return 0; }

void CStkDriver::Dispatch(int dataType, RT_DATA_HEADER* header) {
  if (header == nullptr || (m_receivers.empty() && m_callbacks.empty())) return;
  // A receiver may start or stop delivery while it handles the packet, so the delivery
  // walks copies of the tables.
  const std::map<HWND, STK_SOFT_DATA> receivers = m_receivers;
  const std::vector<RT_DATA_CALLBACK> callbacks = m_callbacks;
  for (const auto& [window, record] : receivers) {
    // A window that has gone misses the packet; the others still get it.
    if (!IsWindow(window)) continue;
    header->nDriverMode = m_nMode;
    SendMessage(window, record.uMsg, static_cast<WPARAM>(static_cast<uint32_t>(dataType)),
                reinterpret_cast<LPARAM>(header));
  }
  for (const RT_DATA_CALLBACK callback : callbacks) {
    header->nDriverMode = m_nMode;
    callback(dataType, header);
  }
}

void CStkDriver::DispatchPacket(const RtPacket& packet) {
  RT_DATA_HEADER header{packet.wDataType, packet.nCount, m_nMode, 0};
  RtSetData(header, packet.Data());
  Dispatch(packet.wDataType, &header);
}

void CStkDriver::OnStkReceiveData(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const tag_TONGSHI_DATA_STRUCT*>(lParam);
  if (record == nullptr) return;
  RtPacket packet;
  if (wParam == kTongShiReports) {
    // The library's record carries no byte length: its count and the size in its first
    // record say how far the records reach, and the conversion checks the rest.
    const auto* records = static_cast<const uint8_t*>(TongShiDataOf(*record));
    const size_t size = TongShiReportsSize(records, record->nPacketNum);
    if (size > 0 && ConvertTongShiReports({records, size}, record->nPacketNum, packet)) DispatchPacket(packet);
    return;
  }
  if (wParam == kTongShiFileData) {
    if (const uint16_t dataType = TongShiFileDataType(record->nDataKind)) {
      if (PassTongShiFileData(dataType, record->nPacketNum, TongShiDataOf(*record), packet)) DispatchPacket(packet);
      return;
    }
  }
  // Anything else goes on as it came: never dropped.
  DispatchPacket(TongShiRawPacket(wParam, record));
}

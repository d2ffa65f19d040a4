/*
 * Loads and runs the SC library, passes its messages on as RT packets and sends it requests. Start
 * makes the receiver window first, because SCStockInit is given its handle, and Stop quits the
 * library before that window and the module go. Incoming messages fill m_codeTables, which
 * RequestData needs to turn a code into a position, so requests for a market return 0 until its
 * table has come.
 */
#include "drivers/tongshi/ScDriver.h"

#include "drivers/tongshi/StockLibrary.h"
#include "drivers/tongshi/VendorPaths.h"
#include "platform/core/Module.h"

namespace {

// The library numbers its requests 1 to 5000, across all its drivers.
uint32_t g_scSequence = 1;

}  // namespace

CScDriver::CScDriver(STKDriverMode mode, CStkReceiver* receiver) : CStkDriver(mode, receiver) {
  m_strName = u"数畅信息服务平台";
  m_bCanRequest = true;
}

CScDriver::~CScDriver() { Stop(nullptr); }

void CScDriver::BindEntries() {
  if (m_hModule == nullptr) return;
  CStkDriver::BindEntries();
  m_pfnScStockInit = GetProc<ScStockInitFn>(m_hModule, "SCStockInit");
  m_pfnScAskData = GetProc<ScAskDataFn>(m_hModule, "SCAskData");
  m_pfnScQuit = GetProc<ScQuitFn>(m_hModule, "SCQuit");
}

int CScDriver::ClearEntries() {
  m_pfnScStockInit = nullptr;
  m_pfnScAskData = nullptr;
  m_pfnScQuit = nullptr;
  return CStkDriver::ClearEntries();
}

void CScDriver::Detect() {
  tag_STK_VENDOR_STRUCT vendor;
  if (!ResolveScVendor(GetStkSettings().GetVendors(), vendor)) return;
  m_vendor = vendor;
  m_strName = vendor.strName;
  m_bInstalled = true;
}

UINT CScDriver::GetDataMessage() const { return GetScReplyMessage(); }

int CScDriver::Start(const STK_SOFT_DATA* receiver) {
  if (!m_bInstalled) return 0;
  if (!CreateReceiverWnd()) return 0;
  // Loaded and started once per start: loading again would leave the library loaded
  // after Stop, and a second SCStockInit would start it twice.
  const bool starting = !m_bStarted;
  if (starting && !LoadVendorLibrary()) return 0;
  RegisterReceiver(receiver);
  if (starting && m_pfnScStockInit != nullptr) m_pfnScStockInit(kScInitMagic, m_hWnd, GetScReplyMessage());
  m_bStarted = true;
  return 1;
}

void CScDriver::Stop(const STK_SOFT_DATA* receiver) {
  // On false nothing is torn down, and the library keeps running.
  if (!RemoveReceiver(receiver)) return;
  if (m_pfnScQuit != nullptr) m_pfnScQuit();
  DestroyReceiverWnd();
  FreeVendorLibrary();
  // The entry pointers lead into the library just freed, so they must not outlive it.
  ClearEntries();
  m_bStarted = false;
}

int CScDriver::RequestData(int market, const char* code, int dataType) {
  std::vector<uint8_t> request;
  const ScRequestResult result =
      BuildScRequest(m_codeTables, static_cast<uint16_t>(market), code, dataType, g_scSequence, request);
  if (result == ScRequestResult::kUnknownCode) return 0;
  // A type without a request, or a library without SCAskData, sends nothing but still uses up a
  // number and returns 1. An unknown code does neither.
  if (result == ScRequestResult::kBuilt && m_pfnScAskData != nullptr) {
    m_pfnScAskData(request.data(), static_cast<int>(request.size()));
  }
  g_scSequence = NextScSequence(g_scSequence);
  return 1;
}

void CScDriver::OnStkReceiveData(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0 || wParam == 0) return;
  std::vector<RtPacket> packets;
  // wParam is the message's length in bytes and lParam its address; the length bounds every read
  // of the conversion.
  ConvertScMessage({reinterpret_cast<const uint8_t*>(lParam), static_cast<size_t>(wParam)}, m_codeTables, packets);
  for (const RtPacket& packet : packets) DispatchPacket(packet);
}

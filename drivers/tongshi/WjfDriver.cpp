/*
 * Extends the base driver with one library's own messages and its minute request. Detect has to
 * find the file before Start does anything, and RequestData needs the entry that BindEntries
 * looked up. BindEntries, ClearEntries and Start do their own part first and then hand over to the
 * base class, which also takes the messages not converted here.
 */
#include "drivers/tongshi/WjfDriver.h"

#include "common/ModuleDirectory.h"
#include "drivers/tongshi/StockLibrary.h"
#include "drivers/tongshi/TongShiData.h"
#include "platform/core/Files.h"
#include "platform/core/Module.h"

namespace {

// Asked of the library before it starts.
constexpr int kInfoQueries[] = {256, 258};

}  // namespace

CWjfDriver::CWjfDriver(STKDriverMode mode, CStkReceiver* receiver) : CStkDriver(mode, receiver) {
  m_strName = u"网际风";
  m_bCanRequest = true;
}

// Stopped here, while virtual calls still reach this class's overrides; in the base destructor
// they no longer would.
CWjfDriver::~CWjfDriver() { Stop(nullptr); }

void CWjfDriver::BindEntries() {
  if (m_hModule == nullptr) return;
  m_pfnGetStockMin = GetProcAddress(m_hModule, "GetStockMin");
  m_pfnGetStockPRP = GetProc<GetStockPRPFn>(m_hModule, "GetStockPRP");
  CStkDriver::BindEntries();
}

int CWjfDriver::ClearEntries() {
  m_pfnGetStockMin = nullptr;
  m_pfnGetStockPRP = nullptr;
  return CStkDriver::ClearEntries();
}

void CWjfDriver::Detect() {
  const CXStringT& folder = GetStockFolder();
  m_vendor = {CXStringT(u"网际风"), CXStringT(u"2.63"), folder, CXStringT(folder + u"/System/WJFStock.dll")};
  m_bInstalled = FileExists(ToFsPath(m_vendor.strPath));
}

int CWjfDriver::Start(const STK_SOFT_DATA* receiver) {
  if (!m_bInstalled) return 0;
  if (!m_bStarted) {
    // Loaded once per start: a second load would leave the library loaded after Stop.
    if (!LoadVendorLibrary()) return 0;
    if (m_pfnGetStockDrvInfo != nullptr) {
      for (const int query : kInfoQueries) m_pfnGetStockDrvInfo(query, nullptr);
    }
  }
  return CStkDriver::Start(receiver);
}

int CWjfDriver::RequestData(int market, const char* code, int dataType) {
  // The type is checked before the entry, so an unsupported type gives 0 even with no library
  // loaded, while type 0 then gives -1.
  if (dataType != 0) return 0;
  if (m_pfnGetStockPRP == nullptr) return -1;
  // A missing code is nothing the library could look up.
  if (code == nullptr) return 0;
  return m_pfnGetStockPRP(code, static_cast<WORD>(market));
}

void CWjfDriver::OnStkReceiveData(WPARAM wParam, LPARAM lParam) {
  RtPacket packet;
  if (wParam == kWjfMinutes) {
    const auto* message = reinterpret_cast<const uint8_t*>(lParam);
    const size_t size = WjfMinutesSize(message);
    if (size > 0 && ConvertWjfMinutes({message, size}, packet)) DispatchPacket(packet);
    // A minute message ends here even when refused, so the base class never sees it.
    return;
  }
  if (wParam == kTongShiFileData && lParam != 0) {
    const auto* record = reinterpret_cast<const tag_TONGSHI_DATA_STRUCT*>(lParam);
    const uint16_t dataType = record->nDataKind == kTongShiKind5Min    ? RT_DATA_KLINE_5MIN
                              : record->nDataKind == kTongShiKindExtra ? RT_DATA_KLINE_EXTRA
                                                                       : 0;
    // Kinds 81 and 82 stop here even when their count or address is refused; others, such as kind
    // 2, fall through to the base class.
    if (dataType != 0) {
      if (PassTongShiFileData(dataType, record->nPacketNum, TongShiDataOf(*record), packet)) {
        DispatchPacket(packet);
      }
      return;
    }
  }
  CStkDriver::OnStkReceiveData(wParam, lParam);
}

#include "drivers/tongshi/YjDriver.h"

#include "drivers/tongshi/StockLibrary.h"
#include "drivers/tongshi/TongShiData.h"
#include "drivers/tongshi/VendorPaths.h"

CYjDriver::CYjDriver(STKDriverMode mode, CStkReceiver* receiver) : CStkDriver(mode, receiver) {
  m_strName = u"银江网络";
}

CYjDriver::~CYjDriver() { Stop(nullptr); }

void CYjDriver::Detect() {
  // The client's installation is named in the settings file, never looked up elsewhere.
  tag_STK_VENDOR_STRUCT vendor;
  if (!ResolveYjVendor(GetStkSettings().GetVendors(), vendor)) return;
  m_vendor = vendor;
  m_strName = vendor.strName;
  m_bInstalled = true;
}

int CYjDriver::Start(const STK_SOFT_DATA* receiver) {
  // Loaded once per start: a second load would leave the library loaded after Stop.
  if (!m_bStarted && !LoadVendorLibrary()) return 0;
  return CStkDriver::Start(receiver);
}

void CYjDriver::OnStkReceiveData(WPARAM wParam, LPARAM lParam) {
  // Everything goes to the receivers as the base converts it, and some of it converted
  // once more besides.
  CStkDriver::OnStkReceiveData(wParam, lParam);
  if (lParam == 0) return;
  RtPacket packet;
  if (wParam == kYjMinutes) {
    const auto* message = reinterpret_cast<const uint8_t*>(lParam);
    if (ConvertYjMinutes({message, YjMinutesSize(message)}, packet)) DispatchPacket(packet);
  } else if (wParam == kTongShiFileData) {
    const auto* record = reinterpret_cast<const tag_TONGSHI_DATA_STRUCT*>(lParam);
    if (record->nDataKind == kTongShiKind5Min &&
        PassTongShiFileData(RT_DATA_KLINE_5MIN, record->nPacketNum, TongShiDataOf(*record), packet)) {
      DispatchPacket(packet);
    }
  }
}

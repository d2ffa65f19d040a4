#include "drivers/tongshi/StkDriver.h"

#include <algorithm>

#include "drivers/tongshi/StkReceiver.h"
#include "platform/core/Messages.h"

CStkDriver::CStkDriver(STKDriverMode mode, CStkReceiver* receiver) : m_nMode(mode), m_pReceiver(receiver) {}

CStkDriver::~CStkDriver() {
  Stop(nullptr);
  if (m_hWnd != 0) DestroyWindow(m_hWnd);
  m_receivers.clear();
  m_callbacks.clear();
}

int CStkDriver::Start(const STK_SOFT_DATA* receiver) {
  if (m_hWnd == 0) {
    m_hWnd = m_pReceiver != nullptr ? m_pReceiver->CreateReceiverWnd() : 0;
    if (m_hWnd == 0) return 0;
  }
  if (receiver != nullptr) {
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
  m_bStarted = true;
  return 1;
}

void CStkDriver::Stop(const STK_SOFT_DATA* receiver) {
  if (!m_bStarted) return;
  if (receiver != nullptr) {
    m_receivers.erase(receiver->hWnd);
  } else {
    m_receivers.clear();
  }
  if (!m_receivers.empty()) return;
  if (m_hWnd != 0) DestroyWindow(m_hWnd);
  m_hWnd = 0;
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

void CStkDriver::OnStkReceiveData(WPARAM, LPARAM) {
  // A plain driver hosts no source, so nothing it could convert arrives here.
}

#include "drivers/twoway/RtReceiver.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/ModuleDirectory.h"
#include "common/RtRecords.h"
#include "common/XString.h"
#include "drivers/twoway/DeliveryGate.h"
#include "drivers/twoway/RtDecoder.h"
#include "drivers/twoway/TwinfeedEntryPoints.h"
#include "platform/core/Encoding.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Module.h"
#include "platform/core/WinThread.h"
#include "store/market/MarketMemoryDb.h"

namespace twinfeed {
namespace {

using PFN_RTStockInit = int (*)(int mode, STK_SOFT_DATA* receiver);
using PFN_RTStockQuit = int (*)(int mode, STK_SOFT_DATA* receiver);
using PFN_RTRequestData = int (*)(int market, const char* code, int type);

constexpr int kRtMode = 3;
constexpr UINT_PTR kZljkTimer = 100;
constexpr UINT_PTR kZspmTimer = 101;
constexpr UINT_PTR kNewsTimer = 102;
constexpr auto kThreadStopTimeout = std::chrono::milliseconds(1000);
// How long closing waits for a delivery under way (a chart may take a while over a long
// history); a delivery still running then keeps this library loaded.
constexpr int kDeliveryDrainTimeoutMs = 10000;

// The user-interface thread that owns the hidden receive window and its timers.
class CUIThreadRunner : public CWinThread {
 public:
  // Waits up to `timeout` for the thread to end after Quit; true when it ended.
  bool WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_bEnded; });
  }

 protected:
  bool InitInstance() override {
    m_pMainWnd = CreateCoreWindow(&CUIThreadRunner::ReceiveWndProc);
    if (m_pMainWnd == 0) {
      MarkEnded();
      return false;
    }
    return true;
  }

  int ExitInstance(int loopExitCode) override {
    MarkEnded();
    return loopExitCode;
  }

 private:
  // CStockReceiveWnd: the timers of the periodic requests; the data comes by callback.
  static LRESULT ReceiveWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
      case WM_CREATE:
        SetTimer(hwnd, kZljkTimer, 5000);
        SetTimer(hwnd, kZspmTimer, kSpeedRankingPeriodMs);
        SetTimer(hwnd, kNewsTimer, 120000);
        return 0;
      case WM_TIMER:
        if (wParam == kZljkTimer) AskZljk();
        else if (wParam == kZspmTimer) SetTimer(hwnd, kZspmTimer, SpeedRankingTick());
        else if (wParam == kNewsTimer) Ask_NEWS_TITLE(false);
        return 0;
      case WM_DESTROY:
        KillTimer(hwnd, kZljkTimer);
        KillTimer(hwnd, kZspmTimer);
        KillTimer(hwnd, kNewsTimer);
        return 0;
      default:
        return 0;
    }
  }

  void MarkEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnded = true;
    m_ended.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_bEnded = false;
};

struct DriverState {
  std::atomic<bool> connected{false};
  // The delivery session of the running RT driver; its packets pass the gate only while
  // that session is open.
  std::atomic<uint64_t> session{0};
  // Guards the module and its entry points: requests hold it shared while they call
  // into the RT library, stopping holds it exclusively while it unloads.
  std::shared_mutex rtLock;
  HMODULE rtModule = nullptr;
  PFN_RTStockInit init = nullptr;
  PFN_RTStockQuit quit = nullptr;
  PFN_RTRequestData request = nullptr;
  STK_SOFT_DATA receiver{};
  std::unique_ptr<CUIThreadRunner> thread;
};

DriverState& State() {
  static DriverState state;
  return state;
}

int OnRtData(int dataType, const RT_DATA_HEADER* header, uint64_t bytes) {
  DriverState& state = State();
  // Once stopping has begun, what the feed thread still sends is dropped.
  if (header == nullptr || !state.connected) return 1;
  DeliveryGate().Pass(state.session.load(), [&] {
    DecodeRtData(dataType, header->nCount, static_cast<const uint8_t*>(RtGetData(*header)),
                 static_cast<size_t>(bytes));
  });
  return 1;
}

// Unloads the RT library unless `keep` (a thread of it still runs); clears the entry
// points. REQUIRES: rtLock held exclusively.
void FreeRtLibrary(DriverState& state, bool keep) {
  if (state.rtModule != nullptr && !keep) FreeLibrary(state.rtModule);
  state.rtModule = nullptr;
  state.init = nullptr;
  state.quit = nullptr;
  state.request = nullptr;
}

void StopThread(DriverState& state) {
  if (!state.thread) return;
  state.thread->Quit();
  if (state.thread->WaitEnded(kThreadStopTimeout)) {
    state.thread->Join();
    state.thread.reset();
  } else {
    // Its code must stay loaded while it runs, and the object with it.
    PinThisLibrary();
    (void)state.thread.release();
  }
}

}  // namespace

void PinThisLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PinThisLibrary), &info) != 0 && info.dli_fname != nullptr) {
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

bool StartReceive() {
  DriverState& state = State();
  // A driver that is running is stopped first, so nothing is unloaded under its threads.
  if (state.rtModule != nullptr || state.thread) StopReceive();
  state.connected = false;

  const CXStringT path = GetModuleDirectory() + u"/driver/LyPowerStock.dll";
  {
    std::unique_lock<std::shared_mutex> lock(state.rtLock);
    state.rtModule = LoadLibrary(ToFsPath(path));
    if (state.rtModule == nullptr) {
      MessageBox(0, u"加载岚屿专用服务器驱动LyPowerStock.dll失败,程序将无法接收任何数据!！", nullptr, MB_OK);
      return false;
    }
    state.init = GetProc<PFN_RTStockInit>(state.rtModule, "RTStockInit");
    state.quit = GetProc<PFN_RTStockQuit>(state.rtModule, "RTStockQuit");
    state.request = GetProc<PFN_RTRequestData>(state.rtModule, "RTRequestData");
  }

  auto thread = std::make_unique<CUIThreadRunner>();
  bool started = false;
  try {
    started = thread->CreateThread();
  } catch (const std::system_error&) {
    started = false;
  }
  if (!started) {
    MessageBox(0, u"开启接收线程失败,程序将无法接收任何数据!！", nullptr, MB_OK);
    std::unique_lock<std::shared_mutex> lock(state.rtLock);
    FreeRtLibrary(state, false);
    return false;
  }
  state.thread = std::move(thread);

  state.receiver = STK_SOFT_DATA{};
  state.receiver.hWnd = state.thread->m_pMainWnd;
  state.receiver.uMsg = WM_RT_DATA;
  RtSetSizedCallback(state.receiver, &OnRtData);
  // Connected before the RT driver starts, so that its first packet (the log-in) is taken.
  state.session = DeliveryGate().Session();
  state.connected = true;
  if (state.init != nullptr && state.init(kRtMode, &state.receiver) == 0) {
    state.connected = false;
    MessageBox(0, u"接口初始化失败，程序将无法接收任何数据！", nullptr, MB_OK);
    {
      std::unique_lock<std::shared_mutex> lock(state.rtLock);
      FreeRtLibrary(state, false);
    }
    StopThread(state);
    return false;
  }
  return true;
}

void StopReceive() {
  DriverState& state = State();
  state.connected = false;
  // Nothing is delivered after this: deliveries under way end first (this thread answers
  // their sends meanwhile), later ones of the feed and of the workers are refused.
  if (!DeliveryGate().Close(kDeliveryDrainTimeoutMs)) PinThisLibrary();
  {
    std::unique_lock<std::shared_mutex> lock(state.rtLock);
    const bool stopped = state.quit == nullptr || state.quit(kRtMode, &state.receiver) != 0;
    // A feed thread that did not end runs code of the RT library and calls into this one.
    if (!stopped) PinThisLibrary();
    FreeRtLibrary(state, !stopped);
  }
  StopThread(state);
}

bool IsReceiving() { return State().connected; }

bool RtRequest(int32_t stockId, int type) {
  tag_MARKETID_STRUCT key;
  CXStringT code;
  if (!CMarketMemoryDb::GetMarketId(stockId, key) || !CMarketMemoryDb::GetStockCode(stockId, code)) return false;
  if (code.size() == 8) code = code.Left(6);
  std::string multiByte;
  if (!Utf16ToGbk(std::u16string_view(code.data(), code.size()), multiByte)) return false;
  int32_t market = 0;
  static_assert(sizeof(market) == sizeof(key));
  std::memcpy(&market, &key, sizeof(market));
  DriverState& state = State();
  std::shared_lock<std::shared_mutex> lock(state.rtLock);
  if (state.request == nullptr) return false;
  return state.request(market, multiByte.c_str(), type) == 1;
}

}  // namespace twinfeed

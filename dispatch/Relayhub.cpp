/*
 * Passes data updates, commands and key or mouse input on to the windows that registered for a
 * message type. Data from the feeds goes through OnUiThread to CDataCacheEngine first, and the
 * windows are told afterwards, so a handler that reads the cache finds the new state. Plain
 * numbers are posted; addresses of the caller's objects are sent, because they hold only until the
 * call returns. Start creates the hidden window that carries work to the UI thread, and Stop
 * removes it and empties the lists. A second part tracks which formula window has the focus in
 * each KLINE_MODE and keeps a command that found no window until the focus is next set.
 */
#include "dispatch/Relayhub.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <shared_mutex>

#include "common/AppLog.h"
#include "dispatch/HookSection.h"
#include "platform/core/Messages.h"
#include "store/f10/StockDbF10.h"

namespace {

// The hub's window, on the UI thread; it runs work handed over from other threads.
constexpr UINT kRunOnHub = WM_APP + 0x101;
// 0 both before Start and after Stop; g_stopped tells the two apart. OnUiThread runs work directly
// in the first case but refuses other threads in the second.
std::atomic<HWND> g_hubWnd{0};
// The thread that ran the centre, and whether it has stopped since: after the stop that
// thread still works alone, a late delivery from any other thread is refused.
std::atomic<DWORD> g_hubThread{0};
std::atomic<bool> g_stopped{false};
// Running totals that neither Start nor Stop resets. They are atomic because UpdateRealTime adds
// to the first on the calling thread and to the other two inside the handed-over work.
std::atomic<int64_t> g_realTimeReceived{0}, g_realTimeBroadcast{0}, g_realTimeBroadcasts{0};

// One list per message type, in order of registration and without duplicates, guarded by
// g_listLock. The order matters: Key_Ime_Composition delivers to the last entry only.
std::array<std::vector<HWND>, kStockMessageTypeCount> g_lists;
std::shared_mutex g_listLock;

// At most one window per mode, 0 for none. The formula-focus functions use this array and
// g_viceLists without taking g_listLock, so they count on being called from one thread.
std::array<HWND, 3> g_mainFormulaWnd{};
struct ViceEntry {
  HWND wnd;
  bool focused;
};
std::array<std::vector<ViceEntry>, 3> g_viceLists;

// Guards the array index: the type is used directly as a subscript of g_lists, so each function
// that takes one from a caller checks it first.
bool ValidType(StockMessageType type) { return type >= 0 && type < kStockMessageTypeCount; }
bool ValidMode(KLINE_MODE mode) { return mode >= 0 && mode < 3; }

// The listed windows when the broadcast starts; delivery happens outside the lock.
std::vector<HWND> Snapshot(StockMessageType type) {
  // A handler may register or unregister windows, which needs the exclusive lock; holding the
  // shared lock during delivery would deadlock there. The copy also keeps the walk valid while the
  // list changes.
  std::shared_lock<std::shared_mutex> lock(g_listLock);
  return g_lists[type];
}

// Returns before the windows have handled the message, so the parameters must be plain values and
// never the address of a local or of a caller's object.
void PostStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) {
  if (!ValidType(type)) return;
  for (HWND wnd : Snapshot(type)) {
    // A window may have been destroyed without unregistering, or by an earlier handler after the
    // snapshot was taken; it is skipped and stays in the list.
    if (wnd != 0 && IsWindow(wnd)) PostMessage(wnd, StockMessage(type), wParam, lParam);
  }
}

// Returns only after each window has handled the message in turn. That makes it the right choice
// for addresses in the parameters, and it means a slow handler holds up the caller.
void SendStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) {
  if (!ValidType(type)) return;
  for (HWND wnd : Snapshot(type)) {
    if (wnd != 0 && IsWindow(wnd)) SendMessage(wnd, StockMessage(type), wParam, lParam);
  }
}

// Runs `work` on the UI thread: at once when called there or before Start, else by a send
// to the hub's window, which waits until the UI thread has done it. Once the centre has
// stopped, work from other threads is refused: the caches and stores are going away.
void OnUiThread(const std::function<void()>& work) {
  // Read once, so that the checks and the send below use the same handle even if Stop clears it in
  // between.
  const HWND hub = g_hubWnd;
  if (hub == 0 && g_stopped && GetCurrentThreadId() != g_hubThread) {
    GetAppLog().Printf(u"Relayhub: a delivery after the stop was refused\r\n");
    return;
  }
  // Work called for on the UI thread must run directly. With no hub window there is nowhere to
  // send it, so before Start it runs on whichever thread called.
  if (hub == 0 || GetWindowThreadId(hub) == GetCurrentThreadId()) {
    work();
    return;
  }
  // Passing the address of `work`, and the callers' capturing by reference, both rely on this send
  // waiting. The hub answers 1 after running the work, so 0 means that it did not run.
  if (SendMessage(hub, kRunOnHub, 0, reinterpret_cast<LPARAM>(&work)) == 0) {
    GetAppLog().Printf(u"Relayhub: the UI thread is gone, a delivery was dropped\r\n");
  }
}

// Turns a pointer into a message parameter without copying what it points to. Use it only with a
// send; a null pointer arrives as 0.
template <class T>
LPARAM Address(const T* p) {
  return reinterpret_cast<LPARAM>(p);
}
template <class T>
WPARAM WAddress(const T* p) {
  return reinterpret_cast<WPARAM>(p);
}

// Makes sure a non-empty list has a focused entry. If one has it already, nobody is told anything;
// otherwise the first entry takes it and all entries hear their state. With A focused in A, B, C,
// removing A leaves B and C: B is sent 1 and C is sent 0.
void SendViceFocus(std::vector<ViceEntry>& list) {
  for (const ViceEntry& entry : list) {
    if (entry.focused) return;
  }
  if (list.empty()) return;
  list.front().focused = true;
  const std::vector<ViceEntry> copy = list;  // a handler may change the list
  for (const ViceEntry& entry : copy) {
    if (IsWindow(entry.wnd)) SendMessage(entry.wnd, kViceFormulaFocusMessage, entry.focused ? 1 : 0, 0);
  }
}

}  // namespace

// Must be called on the UI thread: the thread calling here is recorded as the one that may go on
// working after Stop. A second call keeps the existing hub window.
void CRelayhub::Start() {
  if (g_hubWnd == 0) {
    g_hubWnd = CreateCoreWindow(
        [](HWND, UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
          // Returning 0 for anything else keeps 1 as the sign that handed-over work has really
          // run.
          if (msg != kRunOnHub) return 0;
          (*reinterpret_cast<const std::function<void()>*>(lParam))();
          return 1;
        },
        HWND_MESSAGE);
  }
  g_hubThread = GetCurrentThreadId();
  g_stopped = false;
  // Has to come before InstallHook, which does nothing while hModule is 0.
  HookSection().hModule = 1;  // this library is loaded
  InstallHook();
}

bool CRelayhub::IsStarted() { return g_hubWnd != 0; }

void CRelayhub::Stop() {
  UnInstallHook();
  UnInstallMouseHook();
  HookSection().hModule = 0;
  // The handle is cleared before the window is destroyed, so later callers do not pick up a dying
  // window. If the centre was never started, the result is 0 and g_stopped stays unset, so direct
  // calls keep working.
  const HWND hub = g_hubWnd.exchange(0);
  if (hub != 0) {
    g_stopped = true;
    DestroyWindow(hub);
  }
  std::unique_lock<std::shared_mutex> lock(g_listLock);
  for (auto& list : g_lists) list.clear();
  g_mainFormulaWnd = {};
  for (auto& list : g_viceLists) list.clear();
  // -1 means that no command is waiting; one left over must not reach a formula window after the
  // next Start.
  HookSection().nPendingMainFormulaCmd = -1;
  HookSection().nPendingViceFormulaCmd = -1;
}

void CRelayhub::RegisterMsg(HWND wnd, StockMessageType type) {
  // Dead windows are refused here, while UnRegisterMsg has no such check, so a window that is
  // already destroyed can still be taken off its list.
  if (!ValidType(type) || wnd == 0 || !IsWindow(wnd)) return;
  std::unique_lock<std::shared_mutex> lock(g_listLock);
  auto& list = g_lists[type];
  // Registering again neither adds a second entry nor moves the window to the end, so a broadcast
  // reaches it once and UnRegisterMsg needs to erase only one entry.
  if (std::find(list.begin(), list.end(), wnd) == list.end()) list.push_back(wnd);
}

void CRelayhub::UnRegisterMsg(HWND wnd, StockMessageType type) {
  if (!ValidType(type)) return;
  std::unique_lock<std::shared_mutex> lock(g_listLock);
  auto& list = g_lists[type];
  const auto it = std::find(list.begin(), list.end(), wnd);
  if (it != list.end()) list.erase(it);
}

int CRelayhub::GetNumberOfMsgWnd(StockMessageType type) {
  if (!ValidType(type)) return 0;
  std::shared_lock<std::shared_mutex> lock(g_listLock);
  return static_cast<int>(g_lists[type].size());
}

std::vector<HWND> CRelayhub::GetMsgWnds(StockMessageType type) {
  if (!ValidType(type)) return {};
  return Snapshot(type);
}

// Only the cache is updated; unlike the other data updates, this one tells no window.
void CRelayhub::UpdateMarket(std::vector<tag_STOCK_MARKET_STRUCT>& records) {
  OnUiThread([&] { CDataCacheEngine::UpdateMarket(records); });
}

void CRelayhub::UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& records) {
  // Counted on arrival, before the cache drops quotes and even if the delivery is then refused.
  // With 10 quotes of which 7 are kept, received grows by 10, broadcast by 7 and the number of
  // broadcasts by 1.
  g_realTimeReceived += static_cast<int64_t>(records.size());
  OnUiThread([&] {
    CDataCacheEngine::UpdateRealTime(records);  // keeps only the quotes newer than the store's
    // Sent, not posted, because the handlers read the caller's vector. It goes out even when no
    // quote was kept, and then still counts as a broadcast.
    SendStockMessage(SMT_UpdateRealTime, WAddress(&records), 0);
    g_realTimeBroadcast += static_cast<int64_t>(records.size());
    ++g_realTimeBroadcasts;
  });
}

int64_t CRelayhub::GetRealTimeQuotesReceived() { return g_realTimeReceived.load(); }
int64_t CRelayhub::GetRealTimeQuotesBroadcast() { return g_realTimeBroadcast.load(); }
int64_t CRelayhub::GetRealTimeBroadcasts() { return g_realTimeBroadcasts.load(); }

bool CRelayhub::UpdatePK(int id, tag_KLINE_STRUCT& kline) {
  // Stays false if OnUiThread refuses or drops the work, so the caller sees the same result as
  // when the cache did not take the data. UpdateKLDays and UpdateKLMins work the same way.
  bool taken = false;
  OnUiThread([&] {
    taken = CDataCacheEngine::UpdatePK(id, kline);
    if (taken) PostStockMessage(SMT_UpdatePK, static_cast<WPARAM>(id), 0);
  });
  return taken;
}

bool CRelayhub::UpdateKLDays(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written) {
  bool taken = false;
  OnUiThread([&] {
    taken = CDataCacheEngine::UpdateKLDays(id, bars, written);
    if (taken) PostStockMessage(SMT_UpdateKLDays, static_cast<WPARAM>(id), 0);
  });
  return taken;
}

bool CRelayhub::UpdateKLMins(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written) {
  bool taken = false;
  OnUiThread([&] {
    taken = CDataCacheEngine::UpdateKLMins(id, bars, written);
    if (taken) PostStockMessage(SMT_UpdateKLMins, static_cast<WPARAM>(id), 0);
  });
  return taken;
}

void CRelayhub::UpdateFinance(std::vector<tag_DUV_FINANCE_STRUCT>& records) {
  OnUiThread([&] {
    CDataCacheEngine::UpdateFinance(records);
    PostStockMessage(SMT_UpdateFinance, 0, 0);
  });
}

void CRelayhub::UpdatePower(std::vector<tag_POWERSTRUCT>& records) {
  OnUiThread([&] {
    if (CDataCacheEngine::UpdatePower(records)) PostStockMessage(SMT_UpdatePower, 0, 0);
  });
}

void CRelayhub::UpdateFormulaChanged(int formulaId) {
  OnUiThread([&] {
    // An id of 0 or less names no single formula: the cache is left alone, but the windows are
    // still told that formulas changed.
    if (formulaId > 0) CDataCacheEngine::FormulaModified(formulaId);
    PostStockMessage(SMT_UpdateFormulaChanged, 0, 0);
  });
}

void CRelayhub::UpdateKLTypeChanged(KLINE_MODE mode, KLINE_TYPE type) {
  OnUiThread([&] {
    // Windows hear of it only when the cache reports success. UsedPowerChanged and UsedJhjjChanged
    // follow the same pattern.
    if (CDataCacheEngine::SetKType(mode, type)) PostStockMessage(SMT_UpdateKLTypeChanged, 0, 0);
  });
}

void CRelayhub::UsedPowerChanged(bool on) {
  OnUiThread([&] {
    if (CDataCacheEngine::UsedPowerChanged(on)) PostStockMessage(SMT_UsedPowerChanged, 0, 0);
  });
}

void CRelayhub::UsedJhjjChanged(bool on) {
  OnUiThread([&] {
    if (CDataCacheEngine::UsedJhjjChanged(on)) PostStockMessage(SMT_UsedJhjjChanged, 0, 0);
  });
}

void CRelayhub::UpdateF10(TAG_F10_STRUCT& record) {
  // Runs on the calling thread without going through OnUiThread. The record's address is valid
  // only during the send, and nothing is sent when the store does not take the record.
  if (CStockDbF10::AddF10(&record)) SendStockMessage(SMT_UpdateF10, WAddress(&record), 0);
}

void CRelayhub::SelectStock(HWND wnd, int id, bool setDefault, bool switchToIntraday) {
  OnUiThread([&] {
    // The cache must select the stock first: `wnd` handles its message before this function goes
    // on, and the registered windows are told last, after any page switch has been posted.
    CDataCacheEngine::SelectStock(id, setDefault, true);
    SendMessage(wnd, kSelectStockMessage, static_cast<WPARAM>(id), 0);
    if (switchToIntraday) PostStockMessage(SMT_SwitchToFstPage, 0, 0);
    PostStockMessage(SMT_SelectStock, 0, 0);
  });
}

namespace {

// The six key functions: with no selected cache nothing is called and nothing posted.
template <class Move>
void KeyMove(Move move, StockMessageType type, bool postAlways, bool lParamIsResult, unsigned key, long flags) {
  OnUiThread([&] {
    const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
    if (cache == nullptr) return;
    const bool moved = move(*cache, CDataCacheEngine::GetNowKMode());
    // `postAlways` reports a move that failed too, and `lParamIsResult` puts the outcome in lParam
    // in place of the key flags. So Key_Left, when MoveLeft returns false, still posts with lParam
    // 0, while Key_Up, when Zoom returns false, posts nothing.
    if (!postAlways && !moved) return;
    PostStockMessage(type, key, lParamIsResult ? (moved ? 1 : 0) : static_cast<LPARAM>(flags));
  });
}

}  // namespace

void CRelayhub::Key_Left(unsigned key, long flags) {
  KeyMove([](CCache_Lfcs_Trade& c, KLINE_MODE m) { return c.MoveLeft(m); }, SMT_Key_Left, true, true, key, flags);
}
void CRelayhub::Key_Right(unsigned key, long flags) {
  KeyMove([](CCache_Lfcs_Trade& c, KLINE_MODE m) { return c.MoveRight(m); }, SMT_Key_Right, true, true, key, flags);
}
void CRelayhub::Key_Up(unsigned key, long flags) {
  KeyMove([](CCache_Lfcs_Trade& c, KLINE_MODE m) { return c.Zoom(m); }, SMT_Key_Up, false, false, key, flags);
}
void CRelayhub::Key_Down(unsigned key, long flags) {
  KeyMove([](CCache_Lfcs_Trade& c, KLINE_MODE m) { return c.Shrink(m); }, SMT_Key_Down, false, false, key, flags);
}
// A page move has no message of its own: it posts the redraw message of the K-line screen, and
// only if the page really moved.
void CRelayhub::Key_Ctrl_Left(unsigned key, long flags) {
  KeyMove([](CCache_Lfcs_Trade& c, KLINE_MODE m) { return c.MovePageLeftOnePeriod(m); },
          SMT_Update_UpdateKLineScreen, false, false, key, flags);
}
void CRelayhub::Key_Ctrl_Right(unsigned key, long flags) {
  KeyMove([](CCache_Lfcs_Trade& c, KLINE_MODE m) { return c.MovePageRightOnePeriod(m); },
          SMT_Update_UpdateKLineScreen, false, false, key, flags);
}

// Must stay a send: the mouse hook passes the address of a record on its own stack.
void CRelayhub::MouseLButtonUp(WPARAM wParam, LPARAM lParam) { SendStockMessage(SMT_MouseLButtonUp, wParam, lParam); }
void CRelayhub::MouseMove(WPARAM wParam, LPARAM lParam) { SendStockMessage(SMT_MouseMove, wParam, lParam); }

// Only the window registered last gets the text, so that one typed character is not handled twice.
// It is sent because wParam carries the address of the hook's text, which the next key overwrites.
void CRelayhub::Key_Ime_Composition(WPARAM wParam, LPARAM lParam) {
  HWND last = 0;
  {
    std::shared_lock<std::shared_mutex> lock(g_listLock);
    const auto& list = g_lists[SMT_Key_Ime_Composition];
    if (list.empty()) return;
    // Copied out so that the lock is released before the send; the handler may itself register or
    // unregister.
    last = list.back();
  }
  SendMessage(last, StockMessage(SMT_Key_Ime_Composition), wParam, lParam);
}

// The keyboard hook posts its shortcuts, so the key event is finished before a window acts on the
// command; `send` is for callers that need it handled on return.
void CRelayhub::ShortCut(int command, long value, bool send) {
  if (send) {
    SendStockMessage(SMT_ShortCut, static_cast<WPARAM>(command), value);
  } else {
    PostStockMessage(SMT_ShortCut, static_cast<WPARAM>(command), value);
  }
}

// These macros generate the notices that carry at most two numbers and touch no cache. They post
// straight from the calling thread, so anything that needs an address must be written out as a
// send, as below the list.
#define VT_POST0(name, type) \
  void CRelayhub::name() { PostStockMessage(type, 0, 0); }
#define VT_POST1(name, type) \
  void CRelayhub::name(int a) { PostStockMessage(type, static_cast<WPARAM>(a), 0); }
#define VT_POST2(name, type) \
  void CRelayhub::name(int a, int b) { PostStockMessage(type, static_cast<WPARAM>(a), b); }

VT_POST0(UpdateMarketServerLogined, SMT_UpdateMarketServerLogined)
VT_POST0(SwitchToFstPage, SMT_SwitchToFstPage)
VT_POST0(SwitchToKLinePage, SMT_SwitchToKLinePage)
VT_POST0(SwitchToF10Page, SMT_SwitchToF10Page)
VT_POST0(SwitchToZjlxPage, SMT_SwitchToZjlxPage)
VT_POST0(SwitchToZlkpPage, SMT_SwitchToZlkpPage)
VT_POST0(SwitchToGgybPage, SMT_SwitchToGgybPage)
VT_POST0(Update_UpdateKLineScreen, SMT_Update_UpdateKLineScreen)
VT_POST0(UpdateKLine_MainWnd_Size_Changed, SMT_UpdateKLine_MainWnd_Size_Changed)
VT_POST0(UpdateCustomChoiceLibChanged, SMT_UpdateCustomChoiceLibChanged)
VT_POST0(UpdateSetWckxFormulaChanged, SMT_UpdateSetWckxFormulaChanged)
VT_POST0(UpdatePolicyLibChanged, SMT_UpdatePolicyLibChanged)
VT_POST1(UpdateF10PageActived, SMT_UpdateF10PageActived)
VT_POST1(UpdateSpyIndustryListItemDoubleClicked, SMT_UpdateSpyIndustryListItemDoubleClicked)
VT_POST0(UpdateFormulaBeCalled, SMT_UpdateFormulaBeCalled)
VT_POST1(UpdateShortcutPanelOpenOrClosed, SMT_UpdateShortcutPanelOpenOrClosed)
VT_POST2(UpdateShortcutPanelFlying, SMT_UpdateShortcutPanelFlying)
VT_POST0(UpdateUITemplatePageActive, SMT_UpdateUITemplatePageActive)
VT_POST0(UpdateSocketConnectFail, SMT_UpdateSocketConnectFail)
VT_POST0(UpdateSocketLoginSuccessful, SMT_UpdateSocketLoginSuccessful)
VT_POST0(UpdateSocketChangePwdSuccessful, SMT_UpdateSocketChangePwdSuccessful)
VT_POST1(UpdateSocketZjlxHistoryMsg, SMT_UpdateSocketZjlxHistoryMsg)
VT_POST1(UpdateSocketZjlxRealtimeMsg, SMT_UpdateSocketZjlxRealtimeMsg)
VT_POST1(UpdateSocketZlkpd_Cbjg_JgcydMsg, SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg)
VT_POST0(UpdateSocketHumanMsg, SMT_UpdateSocketHumanMsg)
VT_POST1(UpdateSocketGgybMsg, SMT_UpdateSocketGgybMsg)
VT_POST1(UpdateSocketGgyjbbMsg, SMT_UpdateSocketGgyjbbMsg)
VT_POST1(UpdateSocketLgxgMsg, SMT_UpdateSocketLgxgMsg)
VT_POST2(UpdateDLPK, SMT_UpdateDLPK)
VT_POST2(UpdateDLKDAY, SMT_UpdateDLKDAY)
VT_POST2(UpdateDLKMIN, SMT_UpdateDLKMIN)
VT_POST2(UpdateDLPOWER, SMT_UpdateDLPOWER)
VT_POST2(UpdateDLFINANCE, SMT_UpdateDLFINANCE)
VT_POST2(UpdateDLF10, SMT_UpdateDLF10)
VT_POST2(UpdateDLSkip, SMT_UpdateDLSkip)
VT_POST0(UpdateDLTimeIllegally, SMT_UpdateDLTimeIllegally)
VT_POST1(UpdateDUVWeiTuoPan, SMT_UpdateDUVWeiTuoPan)
VT_POST1(UpdateNewsTitle, SMT_UpdateNewsTitle)
VT_POST0(UpdateNewsContent, SMT_UpdateNewsContent)
VT_POST0(UpdateZljk, SMT_UpdateZljk)
VT_POST0(UpdateZSPM, SMT_UpdateZSPM)
VT_POST1(UpdateExtendServer_THS_GgybTitle, SMT_UpdateExtendServer_THS_GgybTitle)
VT_POST1(UpdateExtendServer_THS_GgybContent, SMT_UpdateExtendServer_THS_GgybContent)
VT_POST1(UpdateExtendServer_THS_Nxzg, SMT_UpdateExtendServer_THS_Nxzg)
VT_POST1(UpdateExtendServer_UPCHINA_SDFX_Induce, SMT_UpdateExtendServer_UPCHINA_SDFX_Induce)
VT_POST1(UpdateExtendServer_DFCF_Yjdq, SMT_UpdateExtendServer_DFCF_Yjdq)
VT_POST1(UpdateExtendServer_DDX, SMT_UpdateExtendServer_DDX)

#undef VT_POST0
#undef VT_POST1
#undef VT_POST2

void CRelayhub::UpdateAddStockFromSearchResult(const CXStringT& name, const std::vector<int>& ids) {
  // Both parameters are addresses of the caller's objects; a handler that needs the name or the
  // ids later must copy them.
  SendStockMessage(SMT_UpdateAddStockFromSearchResult, WAddress(&name), Address(&ids));
}
void CRelayhub::UpdateSocketLoginFail(const CXStringT* text) {
  SendStockMessage(SMT_UpdateSocketLoginFail, 0, Address(text));
}
void CRelayhub::UpdateSocketPmdMsg(const CXStringT* a, const CXStringT* b) {
  SendStockMessage(SMT_UpdateSocketPmdMsg, WAddress(a), Address(b));
}
void CRelayhub::UpdateSocketPopMsg(const CXStringT* a, const CXStringT* b) {
  SendStockMessage(SMT_UpdateSocketPopMsg, WAddress(a), Address(b));
}
void CRelayhub::UpdateExtendServer_THS_Nxzg_Induce(const void* pair) {
  SendStockMessage(SMT_UpdateExtendServer_THS_Nxzg_Induce, WAddress(pair), 0);
}
void CRelayhub::UpdateExtendServer_UPCHINA_SDFX_Report(const void* pair) {
  SendStockMessage(SMT_UpdateExtendServer_UPCHINA_SDFX_Report, WAddress(pair), 0);
}
void CRelayhub::UpdateExtendServer_DFCF_YjdqSort(const std::vector<tag_YJDQ_STRUCT>& rows, int total) {
  SendStockMessage(SMT_UpdateExtendServer_DFCF_YjdqSort, WAddress(&rows), total);
}
void CRelayhub::UpdateExtendServer_DDX_Sort(const std::vector<const tag_DDX_INFO*>& rows, int total) {
  SendStockMessage(SMT_UpdateExtendServer_DDX_Sort, WAddress(&rows), total);
}

// Formula focus.

void CRelayhub::RegisterMainFormulaFocusWnd(KLINE_MODE mode, HWND wnd) {
  if (ValidMode(mode)) g_mainFormulaWnd[mode] = wnd;
}

void CRelayhub::UnRegisterMainFormulaFocusWnd(KLINE_MODE mode, HWND) {
  // Clears the slot whichever window is passed, since a mode has only one.
  if (ValidMode(mode)) g_mainFormulaWnd[mode] = 0;
}

bool CRelayhub::KeyInputMainFormulaChange(KLINE_MODE mode, int command) {
  if (!ValidMode(mode)) return false;
  const HWND wnd = g_mainFormulaWnd[mode];
  // False tells Force_KeyInputMainFormulaChange that nobody took the command, so that it can be
  // kept.
  if (wnd == 0 || !IsWindow(wnd)) return false;
  SendMessage(wnd, WM_COMMAND_MESSAGE, static_cast<WPARAM>(command), 0);
  PostStockMessage(SMT_UpdateFormulaBeCalled, 0, 0);
  return true;
}

void CRelayhub::Force_KeyInputMainFormulaChange(KLINE_MODE mode, int command) {
  // There is a single slot for all modes: a later command replaces a waiting one, and the mode is
  // not stored. SetViceFormulaFocus delivers it to the mode current at that time.
  if (!KeyInputMainFormulaChange(mode, command)) HookSection().nPendingMainFormulaCmd = command;
}

void CRelayhub::RegisterViceFormulaFocusWnd(KLINE_MODE mode, HWND wnd) {
  if (!ValidMode(mode)) return;
  g_viceLists[mode].push_back({wnd, false});
  // The first window of a mode gets the focus at once; later ones join unfocused and are sent
  // nothing.
  SendViceFocus(g_viceLists[mode]);
}

void CRelayhub::UnRegisterViceFormulaFocusWnd(KLINE_MODE mode, HWND wnd) {
  if (!ValidMode(mode)) return;
  auto& list = g_viceLists[mode];
  const auto it = std::find_if(list.begin(), list.end(), [&](const ViceEntry& e) { return e.wnd == wnd; });
  if (it == list.end()) return;
  list.erase(it);
  // If the removed window had the focus, it passes to the first one left; otherwise this changes
  // nothing.
  SendViceFocus(list);
}

void CRelayhub::SetViceFormulaFocus(KLINE_MODE mode, HWND wnd) {
  if (ValidMode(mode)) {
    // Marks first, then tells: a handler that changes the list cannot break the walk.
    auto& list = g_viceLists[mode];
    // Only real changes are noted. With A focused in A, B, a call for B yields A 0 and B 1, in
    // list order; a call for A stops at once and sends nothing.
    std::vector<std::pair<HWND, WPARAM>> notices;
    for (ViceEntry& entry : list) {
      if (entry.wnd == wnd) {
        if (entry.focused) break;
        entry.focused = true;
        notices.emplace_back(entry.wnd, 1);
      } else {
        if (entry.focused) notices.emplace_back(entry.wnd, 0);
        entry.focused = false;
      }
    }
    for (const auto& [target, focused] : notices) SendMessage(target, kViceFormulaFocusMessage, focused, 0);
  }
  // Waiting commands are tried on each call, even for an invalid mode or an unchanged focus.
  HOOK_SHARED_DATA& section = HookSection();
  const KLINE_MODE now = CDataCacheEngine::GetNowKMode();
  if (section.nPendingMainFormulaCmd != -1) {
    const int command = section.nPendingMainFormulaCmd;
    // Cleared before delivery, so that a handler which sets the focus again does not run the
    // command twice. The result is not checked: if no window takes the command now either, it is
    // dropped.
    section.nPendingMainFormulaCmd = -1;
    KeyInputMainFormulaChange(now, command);
  }
  if (section.nPendingViceFormulaCmd != -1) {
    const int command = section.nPendingViceFormulaCmd;
    section.nPendingViceFormulaCmd = -1;
    KeyInputViceFormulaChange(now, command);
  }
}

bool CRelayhub::KeyInputViceFormulaChange(KLINE_MODE mode, int command) {
  if (!ValidMode(mode)) return false;
  // Collected first because a handler may change the list while the commands are being sent.
  std::vector<HWND> focused;
  for (const ViceEntry& entry : g_viceLists[mode]) {
    if (entry.focused) focused.push_back(entry.wnd);
  }
  for (HWND wnd : focused) SendMessage(wnd, WM_COMMAND_MESSAGE, static_cast<WPARAM>(command), 0);
  if (focused.empty()) return false;
  PostStockMessage(SMT_UpdateFormulaBeCalled, 0, 0);
  return true;
}

void CRelayhub::Force_KeyInputViceFormulaChange(KLINE_MODE mode, int command) {
  if (!KeyInputViceFormulaChange(mode, command)) HookSection().nPendingViceFormulaCmd = command;
}

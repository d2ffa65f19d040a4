// CRelayhub: the dispatch centre. Windows subscribe to message types; producers (the
// quote drivers, the network clients, the GUI) call the update functions, which hand
// market data to the data cache engine or the stores first and then deliver window
// message 2024 + type to every live window listed for the type, posted or sent.
//
// Threading: every function may be called from any thread. The caches live on the UI
// thread, so when Start has made the hub's window, the functions that touch the cache
// engine run their work on the UI thread (a send to that window: the producer waits, and
// the addresses it passes stay valid) and broadcast from there, in the order store, cache,
// windows. Without Start they run on the caller's thread. A broadcast copies the type's
// list under the shared lock and delivers outside it, so a handler may register or
// unregister windows, and a thread waiting to register never waits on a send.
// The formula-focus functions are for the UI thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "platform/core/WinTypes.h"
#include "relayhub_export.h"
#include "store/f10/F10Record.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/kline/KLineRecord.h"
#include "store/market/MarketRecord.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/setting/KlineMode.h"
#include "store/extended/ExtendedRecords.h"
#include "formula/cache/DataCacheEngine.h"

enum StockMessageType : int32_t {
  SMT_MouseLButtonUp = 0,
  SMT_MouseMove = 1,
  SMT_Key_Ime_Composition = 2,
  SMT_Key_Left = 3,
  SMT_Key_Right = 4,
  SMT_Key_Up = 5,
  SMT_Key_Down = 6,
  SMT_UpdateMarketServerLogined = 8,
  SMT_SaveTemplateLayout = 9,
  SMT_SelectStock = 10,
  SMT_UpdateKLTypeChanged = 11,
  SMT_UsedPowerChanged = 12,
  SMT_UsedJhjjChanged = 13,
  SMT_UpdateFormulaChanged = 14,
  SMT_Update_UpdateKLineScreen = 15,
  SMT_SwitchToFstPage = 16,
  SMT_SwitchToKLinePage = 17,
  SMT_SwitchToF10Page = 18,
  SMT_SwitchToZjlxPage = 19,
  SMT_SwitchToZlkpPage = 20,
  SMT_SwitchToGgybPage = 21,
  SMT_UpdateKLine_MainWnd_Size_Changed = 22,
  SMT_UpdateCustomChoiceLibChanged = 23,
  SMT_ShortCut = 24,
  SMT_UpdateSetWckxFormulaChanged = 25,
  SMT_UpdatePolicyLibChanged = 26,
  SMT_UpdateAddStockFromSearchResult = 27,
  SMT_UpdateF10PageActived = 28,
  SMT_UpdateSpyIndustryListItemDoubleClicked = 29,
  SMT_UpdateFormulaBeCalled = 30,
  SMT_UpdateShortcutPanelOpenOrClosed = 31,
  SMT_UpdateShortcutPanelFlying = 32,
  SMT_UpdateUITemplatePageActive = 33,
  SMT_UpdateRealTime = 34,
  SMT_UpdatePK = 35,
  SMT_UpdateKLDays = 36,
  SMT_UpdateKLMins = 37,
  SMT_UpdateFinance = 38,
  SMT_UpdatePower = 39,
  SMT_UpdateF10 = 40,
  SMT_UpdateSocketConnectFail = 41,
  SMT_UpdateSocketLoginSuccessful = 42,
  SMT_UpdateSocketLoginFail = 43,
  SMT_UpdateSocketChangePwdSuccessful = 44,
  SMT_UpdateSocketPmdMsg = 45,
  SMT_UpdateSocketPopMsg = 46,
  SMT_UpdateSocketZjlxHistoryMsg = 47,
  SMT_UpdateSocketZjlxRealtimeMsg = 48,
  SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg = 49,
  SMT_UpdateSocketHumanMsg = 50,
  SMT_UpdateSocketGgybMsg = 51,
  SMT_UpdateSocketGgyjbbMsg = 52,
  SMT_UpdateSocketLgxgMsg = 53,
  SMT_UpdateDLPK = 54,
  SMT_UpdateDLKDAY = 55,
  SMT_UpdateDLKMIN = 56,
  SMT_UpdateDLPOWER = 57,
  SMT_UpdateDLFINANCE = 58,
  SMT_UpdateDLF10 = 59,
  SMT_UpdateDLSkip = 60,
  SMT_UpdateDLTimeIllegally = 61,
  SMT_UpdateDUVWeiTuoPan = 62,
  SMT_UpdateNewsTitle = 63,
  SMT_UpdateNewsContent = 64,
  SMT_UpdateZljk = 67,
  SMT_UpdateZSPM = 68,
  SMT_UpdateExtendServer_THS_GgybTitle = 69,
  SMT_UpdateExtendServer_THS_GgybContent = 70,
  SMT_UpdateExtendServer_THS_Nxzg = 71,
  SMT_UpdateExtendServer_THS_Nxzg_Induce = 72,
  SMT_UpdateExtendServer_UPCHINA_SDFX_Report = 73,
  SMT_UpdateExtendServer_UPCHINA_SDFX_Induce = 74,
  SMT_UpdateExtendServer_DFCF_Yjdq = 75,
  SMT_UpdateExtendServer_DFCF_YjdqSort = 76,
  SMT_UpdateExtendServer_DDX = 77,
  SMT_UpdateExtendServer_DDX_Sort = 78,
};

inline constexpr int kStockMessageTypeCount = 79;
// The window message of a type: WM_USER + 1000 + type.
inline constexpr UINT kStockMessageBase = 2024;
inline constexpr UINT StockMessage(StockMessageType type) { return kStockMessageBase + static_cast<UINT>(type); }
// Sent by SelectStock to the selecting window, and by the vice formula focus.
inline constexpr UINT kSelectStockMessage = 0x402;
inline constexpr UINT kViceFormulaFocusMessage = 1106;
inline constexpr UINT WM_COMMAND_MESSAGE = 0x0111;

class RELAYHUB_EXPORT CRelayhub {
 public:
  CRelayhub() {}
  ~CRelayhub() {}
  CRelayhub(const CRelayhub&) {}
  CRelayhub& operator=(const CRelayhub&) { return *this; }

  // Load work, on the UI thread: the hub's window (for work that must run there), the
  // module mark in the hook section and the keyboard hooks. Stop undoes it; after Stop,
  // updates that need the UI thread are refused when they come from another thread.
  static void Start();
  static void Stop();
  // Whether Start has run (and Stop not yet): producers then deliver through the centre.
  static bool IsStarted();

  // Real-time quotes handed to UpdateRealTime by the producers, and those the windows were
  // told of: with the number of broadcasts, what shows that none was lost on the way.
  static int64_t GetRealTimeQuotesReceived();
  static int64_t GetRealTimeQuotesBroadcast();
  static int64_t GetRealTimeBroadcasts();

  // Registration; types outside 0..78 are ignored (count 0).
  static void RegisterMsg(HWND wnd, StockMessageType type);
  static void UnRegisterMsg(HWND wnd, StockMessageType type);
  static int GetNumberOfMsgWnd(StockMessageType type);
  // The windows registered for the type, in registration order (empty outside 0..78).
  static std::vector<HWND> GetMsgWnds(StockMessageType type);

  // Cache and store first, then the windows.
  static void UpdateMarket(std::vector<tag_STOCK_MARKET_STRUCT>& records);
  static void UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& records);
  // These three answer whether a chart's cache took the data (and the windows were told).
  // `written`, when given, is cleared when the stock's file could not be written.
  static bool UpdatePK(int id, tag_KLINE_STRUCT& kline);
  static bool UpdateKLDays(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written = nullptr);
  static bool UpdateKLMins(int id, tag_KLINE_STRUCT::BaseVector& bars, bool* written = nullptr);
  static void UpdateFinance(std::vector<tag_DUV_FINANCE_STRUCT>& records);
  static void UpdatePower(std::vector<tag_POWERSTRUCT>& records);
  static void UpdateFormulaChanged(int formulaId);
  static void UpdateKLTypeChanged(KLINE_MODE mode, KLINE_TYPE type);
  static void UsedPowerChanged(bool on);
  static void UsedJhjjChanged(bool on);
  static void UpdateF10(TAG_F10_STRUCT& record);
  static void SelectStock(HWND wnd, int id, bool setDefault, bool switchToIntraday);

  // The key functions of the keyboard hook: the selected cache moves, then the windows.
  static void Key_Left(unsigned key, long flags);
  static void Key_Right(unsigned key, long flags);
  static void Key_Up(unsigned key, long flags);
  static void Key_Down(unsigned key, long flags);
  static void Key_Ctrl_Left(unsigned key, long flags);
  static void Key_Ctrl_Right(unsigned key, long flags);

  // Plain broadcasts.
  static void MouseLButtonUp(WPARAM wParam, LPARAM lParam);
  static void MouseMove(WPARAM wParam, LPARAM lParam);
  // Sends to the window registered last for type 2 only.
  static void Key_Ime_Composition(WPARAM wParam, LPARAM lParam);
  static void ShortCut(int command, long value, bool send);
  static void UpdateMarketServerLogined();
  static void SwitchToFstPage();
  static void SwitchToKLinePage();
  static void SwitchToF10Page();
  static void SwitchToZjlxPage();
  static void SwitchToZlkpPage();
  static void SwitchToGgybPage();
  static void Update_UpdateKLineScreen();
  static void UpdateKLine_MainWnd_Size_Changed();
  static void UpdateCustomChoiceLibChanged();
  static void UpdateSetWckxFormulaChanged();
  static void UpdatePolicyLibChanged();
  static void UpdateAddStockFromSearchResult(const CXStringT& name, const std::vector<int>& ids);
  static void UpdateF10PageActived(int page);
  static void UpdateSpyIndustryListItemDoubleClicked(int item);
  static void UpdateFormulaBeCalled();
  static void UpdateShortcutPanelOpenOrClosed(int state);
  static void UpdateShortcutPanelFlying(int a, int b);
  static void UpdateUITemplatePageActive();
  static void UpdateSocketConnectFail();
  static void UpdateSocketLoginSuccessful();
  static void UpdateSocketLoginFail(const CXStringT* text);
  static void UpdateSocketChangePwdSuccessful();
  static void UpdateSocketPmdMsg(const CXStringT* a, const CXStringT* b);
  static void UpdateSocketPopMsg(const CXStringT* a, const CXStringT* b);
  static void UpdateSocketZjlxHistoryMsg(int id);
  static void UpdateSocketZjlxRealtimeMsg(int id);
  static void UpdateSocketZlkpd_Cbjg_JgcydMsg(int id);
  static void UpdateSocketHumanMsg();
  static void UpdateSocketGgybMsg(int id);
  static void UpdateSocketGgyjbbMsg(int value);
  static void UpdateSocketLgxgMsg(int value);
  static void UpdateDLPK(int a, int b);
  static void UpdateDLKDAY(int a, int b);
  static void UpdateDLKMIN(int a, int b);
  static void UpdateDLPOWER(int a, int b);
  static void UpdateDLFINANCE(int a, int b);
  static void UpdateDLF10(int a, int b);
  static void UpdateDLSkip(int a, int b);
  static void UpdateDLTimeIllegally();
  static void UpdateDUVWeiTuoPan(int id);
  static void UpdateNewsTitle(int groupId);
  static void UpdateNewsContent();
  static void UpdateZljk();
  static void UpdateZSPM();
  static void UpdateExtendServer_THS_GgybTitle(int id);
  static void UpdateExtendServer_THS_GgybContent(int id);
  static void UpdateExtendServer_THS_Nxzg(int id);
  // The pair (total count, rows) of the caller, passed by address.
  static void UpdateExtendServer_THS_Nxzg_Induce(const void* pair);
  static void UpdateExtendServer_UPCHINA_SDFX_Report(const void* pair);
  static void UpdateExtendServer_UPCHINA_SDFX_Induce(int id);
  static void UpdateExtendServer_DFCF_Yjdq(int id);
  static void UpdateExtendServer_DFCF_YjdqSort(const std::vector<tag_YJDQ_STRUCT>& rows, int total);
  static void UpdateExtendServer_DDX(int id);
  static void UpdateExtendServer_DDX_Sort(const std::vector<const tag_DDX_INFO*>& rows, int total);

  // Formula focus, UI thread only.
  static void RegisterMainFormulaFocusWnd(KLINE_MODE mode, HWND wnd);
  static void UnRegisterMainFormulaFocusWnd(KLINE_MODE mode, HWND wnd);
  static bool KeyInputMainFormulaChange(KLINE_MODE mode, int command);
  static void Force_KeyInputMainFormulaChange(KLINE_MODE mode, int command);
  static void RegisterViceFormulaFocusWnd(KLINE_MODE mode, HWND wnd);
  static void UnRegisterViceFormulaFocusWnd(KLINE_MODE mode, HWND wnd);
  static void SetViceFormulaFocus(KLINE_MODE mode, HWND wnd);
  static bool KeyInputViceFormulaChange(KLINE_MODE mode, int command);
  static void Force_KeyInputViceFormulaChange(KLINE_MODE mode, int command);

  // Input hooks (Hooks.cpp): a Qt application event filter on the UI thread.
  static void InstallHook();
  static void UnInstallHook();
  static void InstallMouseHook();
  static void UnInstallMouseHook();
  static void EnableHookOtherKey(bool on);
  static bool GetHookOtherKeyEnable();
  static void EnableHookKeyInput(bool on);
  static bool GetHookKeyInputEnable();
  static void EnableHookEnterKey(bool on);
  static bool GetHookEnterKeyEnable();
  static void EnableHook_CtrlF_Key(bool on);
  static bool GetHook_CtrlF_KeyEnable();
  static void EnableHookPagekey(bool on);
  static bool GetHookPageKeyEnable();
  static void EnableHookMouseLButtonUp(bool on);
  static void SetIsLockDialogEscape(bool on);
  static void SetIsLockDialogEnter(bool on);
  static void SetHookEnable(bool otherKey, bool pageKey, bool ctrlF, bool keyInput);
  static void EnterDonHookArea(HWND wnd);
  static void LeaveDonHookArea(HWND wnd);
  static bool IsInDonHookArea(HWND wnd);
};

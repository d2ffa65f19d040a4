/*
 * Finds the quote driver library, opens and closes it, and passes the program's data requests on
 * to it. LoadDriverTable probes the file and lists it with its id, name and path, but leaves it
 * unloaded; ConnectDriver later loads it again, binds its functions and makes its row the current
 * one. Each request then goes through CurrentDriver, which yields a row only when it can take
 * calls, so requests made without a usable driver are dropped silently. The table and the current
 * index are static and shared by all objects and by the selection dialog.
 */
#include "drivers/loader/StockDriverInterFace.h"

#include <algorithm>
#include <string_view>

#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "drivers/loader/LoaderMessage.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Module.h"

// Rows are addressed by position, and CurrentDriver returns pointers into this vector. Reloading
// the table ends the life of those pointers and may change what a position means.
std::vector<tag_DRIVER_ENTRY_STRUCT> CStockDriverInterFace::m_DriverTable;
// The position of the driver that gets the requests, or -1 for none. It can outlast the driver's
// connection, so CurrentDriver checks the row again on each request.
int32_t CStockDriverInterFace::m_nCurrentDriverIndex = -1;

void ShowLoaderMessage(const char16_t* text, HWND owner) { MessageBox(owner, text, u"Vantora", MB_OK); }

namespace {

constexpr const char16_t* kConnectFailed = u"链接到服务器失败！";
constexpr std::u16string_view kAlreadyOpen = u"错误：<%s>已经打开";

void ShowMessage(const CXStringT& text) { ShowLoaderMessage(text.c_str()); }

// The name is data from the driver: it is put in place of %s, never used as a format.
CXStringT AlreadyOpenText(const CXStringT& name) {
  CXStringT text(kAlreadyOpen);
  // The result of find is used unchecked, so the text constant must keep its %s.
  text.replace(text.find(u"%s"), 2, name);
  return text;
}

void BindEntryPoints(tag_DRIVER_ENTRY_STRUCT& entry) {
  // Each string must match the exported name exactly. An entry point that is not found stays null,
  // which is how the probe and the forwarders recognise it.
  HMODULE module = entry.m_hModule;
  entry.m_pfnGetDriverID = GetProc<PFN_GetDriverID>(module, "GetDriverID");
  entry.m_pfnGetDriverName = GetProc<PFN_GetDriverName>(module, "GetDriverName");
  entry.m_pfnOpenReceive = GetProc<PFN_OpenReceive>(module, "OpenReceive");
  entry.m_pfnCloseReceive = GetProc<PFN_CloseReceive>(module, "CloseReceive");
  entry.m_pfnIsConnected = GetProc<PFN_IsConnected>(module, "IsConnected");
  entry.m_pfnAskPanKou = GetProc<PFN_AskPanKou>(module, "AskPanKou");
  entry.m_pfnAskKline_Day = GetProc<PFN_AskKline_Day>(module, "AskKline_Day");
  entry.m_pfnAskKline_5Min = GetProc<PFN_AskKline_5Min>(module, "AskKline_5Min");
  entry.m_pfnAskWeiTuoPan = GetProc<PFN_AskWeiTuoPan>(module, "AskWeiTuoPan");
  entry.m_pfnAskMMP = GetProc<PFN_AskMMP>(module, "AskMMP");
  entry.m_pfnAskF10 = GetProc<PFN_AskF10>(module, "AskF10");
  entry.m_pfnShowDownloadDialog = GetProc<PFN_ShowDownloadDialog>(module, "ShowDownloadDialog");
  entry.m_pfnAsk_NEWS_TITLE = GetProc<PFN_Ask_NEWS_TITLE>(module, "Ask_NEWS_TITLE");
  entry.m_pfnAsk_NEWS_TITLE_CONTENT = GetProc<PFN_Ask_NEWS_TITLE_CONTENT>(module, "Ask_NEWS_TITLE_CONTENT");
  entry.m_pfnBlockAsk_DUV_Day = GetProc<PFN_BlockAsk_DUV_Day>(module, "BlockAsk_DUV_Day");
  entry.m_pfnBlockAsk_DUV_WeiTuoPan = GetProc<PFN_BlockAsk_DUV_WeiTuoPan>(module, "BlockAsk_DUV_WeiTuoPan");
}

// Back to a listed row: the id, name and path stay.
void ForgetModule(tag_DRIVER_ENTRY_STRUCT& entry) {
  // Only clears the row and does not unload anything. A caller that frees the library must do so
  // before this call, while the handle is still there.
  entry.m_hModule = nullptr;
  entry.m_pfnGetDriverID = nullptr;
  entry.m_pfnGetDriverName = nullptr;
  entry.m_pfnOpenReceive = nullptr;
  entry.m_pfnCloseReceive = nullptr;
  entry.m_pfnIsConnected = nullptr;
  entry.m_pfnAskPanKou = nullptr;
  entry.m_pfnAskKline_Day = nullptr;
  entry.m_pfnAskKline_5Min = nullptr;
  entry.m_pfnAskWeiTuoPan = nullptr;
  entry.m_pfnAskMMP = nullptr;
  entry.m_pfnAskF10 = nullptr;
  entry.m_pfnShowDownloadDialog = nullptr;
  entry.m_pfnAsk_NEWS_TITLE = nullptr;
  entry.m_pfnAsk_NEWS_TITLE_CONTENT = nullptr;
  entry.m_pfnBlockAsk_DUV_Day = nullptr;
  entry.m_pfnBlockAsk_DUV_WeiTuoPan = nullptr;
}

bool IsOpenAndConnected(const tag_DRIVER_ENTRY_STRUCT& entry) {
  // The order matters: the function pointer is called only once the row is known to be loaded and
  // bound.
  return entry.m_hModule != nullptr && entry.m_pfnIsConnected != nullptr && entry.m_pfnIsConnected();
}

// The current row when it passes the forwarders' tests, in their order: a position of
// the table, loaded, and (unless skipped) connected. Null otherwise.
const tag_DRIVER_ENTRY_STRUCT* CurrentDriver(bool mustBeConnected) {
  const int32_t index = CStockDriverInterFace::m_nCurrentDriverIndex;
  const auto& table = CStockDriverInterFace::m_DriverTable;
  // The sign is tested before the cast, since -1 cast to size_t would be a very large position.
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
  const tag_DRIVER_ENTRY_STRUCT& entry = table[static_cast<size_t>(index)];
  if (entry.m_hModule == nullptr) return nullptr;
  // The driver is asked on each request, so a lost connection stops the forwarding at once
  // although the index still names the row. With mustBeConnected false the driver is not asked at
  // all.
  if (mustBeConnected && (entry.m_pfnIsConnected == nullptr || !entry.m_pfnIsConnected())) return nullptr;
  return &entry;
}

void ConnectOrComplain(int index) {
  if (!CStockDriverInterFace::ConnectDriver(index)) ShowMessage(kConnectFailed);
}

}  // namespace

// The table is static, so each new object rebuilds the one shared table.
CStockDriverInterFace::CStockDriverInterFace() { LoadDriverTable(); }

void CStockDriverInterFace::LoadDriverTable() {
  m_DriverTable.clear();

  // The one driver file, by its exact path under the program folder. An unknown program
  // folder must not turn the path into one under the root folder.
  const CXStringT folder = GetModuleDirectory();
  if (folder.empty()) return;
  const CXStringT path = folder + u"/driver/Twinfeed.drv";
  if (FileExists(ToFsPath(path))) {
    tag_DRIVER_ENTRY_STRUCT entry;
    // A file that cannot be loaded or lacks a required function is left out without a message, and
    // the table may stay empty.
    if (ProbeDriverFile(path, entry.m_nDriverID, entry.m_strDriverName)) {
      entry.m_strFilePath = path;
      m_DriverTable.push_back(std::move(entry));
    }
  }

  // With the one file probed above there is at most one row and nothing to reorder. With more
  // rows, ascending ids decide the positions: ids 0, 1 and 2 would land on positions 0, 1 and 2.
  std::sort(m_DriverTable.begin(), m_DriverTable.end(),
            [](const tag_DRIVER_ENTRY_STRUCT& a, const tag_DRIVER_ENTRY_STRUCT& b) {
              return a.m_nDriverID < b.m_nDriverID;
            });
}

// Loads the library just long enough to check it and read its id and name, without opening the
// driver. On refusal both output arguments keep their former values.
bool CStockDriverInterFace::ProbeDriverFile(const CXStringT& path, int32_t& driverId, CXStringT& driverName) {
  HMODULE module = LoadLibrary(ToFsPath(path));
  if (module == nullptr) return false;

  tag_DRIVER_ENTRY_STRUCT probe;
  probe.m_hModule = module;
  BindEntryPoints(probe);
  // Only the eight required functions count here; the optional ones may be null and are checked
  // again when a request needs them.
  const bool accepted = probe.m_pfnOpenReceive != nullptr && probe.m_pfnCloseReceive != nullptr &&
                        probe.m_pfnIsConnected != nullptr && probe.m_pfnGetDriverID != nullptr &&
                        probe.m_pfnGetDriverName != nullptr && probe.m_pfnAskPanKou != nullptr &&
                        probe.m_pfnAskKline_Day != nullptr && probe.m_pfnAskKline_5Min != nullptr;
  if (accepted) {
    driverId = probe.m_pfnGetDriverID();
    // Copied now: the text lives in the library, which goes away below.
    const char16_t* name = probe.m_pfnGetDriverName();
    driverName = name != nullptr ? name : u"";
  }
  // Runs for accepted and refused files alike. The pointers in probe lead into the unloaded
  // library from here on and must not be called.
  FreeLibrary(module);
  return accepted;
}

bool CStockDriverInterFace::OpenDriver(tag_DRIVER_ENTRY_STRUCT& entry) {
  // A driver already connected is reported to the user and left running: the result is false, yet
  // the row keeps its handle and functions.
  if (IsOpenAndConnected(entry)) {
    ShowMessage(AlreadyOpenText(entry.m_strDriverName));
    return false;
  }

  // The probe unloaded the library after reading its name, so it is loaded afresh and its
  // functions are bound anew.
  entry.m_hModule = LoadLibrary(ToFsPath(entry.m_strFilePath));
  if (entry.m_hModule == nullptr) {
    ForgetModule(entry);
    return false;
  }
  BindEntryPoints(entry);
  if (entry.m_pfnOpenReceive != nullptr && entry.m_pfnOpenReceive()) return true;

  // The handle is needed for unloading, so the row is cleared afterwards. Without the clearing,
  // its pointers would lead into code that is gone.
  FreeLibrary(entry.m_hModule);
  ForgetModule(entry);
  return false;
}

// Tells whether the driver was connected, not whether the call did anything. Calling it for a row
// that was never opened changes nothing and gives false.
bool CStockDriverInterFace::CloseDriver(tag_DRIVER_ENTRY_STRUCT& entry) {
  bool connected = false;
  if (entry.m_hModule != nullptr && entry.m_pfnIsConnected != nullptr) {
    connected = entry.m_pfnIsConnected();
    if (connected) {
      // Must come before FreeLibrary, because the function being called lives in that library.
      if (entry.m_pfnCloseReceive != nullptr) entry.m_pfnCloseReceive();
      FreeLibrary(entry.m_hModule);
    }
  }
  ForgetModule(entry);
  return connected;
}

bool CStockDriverInterFace::ConnectDriver(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_DriverTable.size()) return false;
  for (size_t i = 0; i < m_DriverTable.size(); ++i) {
    // The other drivers are closed before the new one opens, so two are not open together. If the
    // opening then fails they stay closed; the index may still name one of them, but its handle is
    // null and CurrentDriver returns null.
    if (i != static_cast<size_t>(index)) CloseDriver(m_DriverTable[i]);
  }
  if (!OpenDriver(m_DriverTable[static_cast<size_t>(index)])) return false;
  m_nCurrentDriverIndex = index;
  return true;
}

void CStockDriverInterFace::CloseAllDrivers() {
  for (size_t i = 0; i < m_DriverTable.size(); ++i) {
    const int32_t id = m_DriverTable[i].m_nDriverID;
    if (id < 0 || static_cast<size_t>(id) >= m_DriverTable.size()) continue;
    // The index is reset only when a connected driver was really closed.
    if (CloseDriver(m_DriverTable[static_cast<size_t>(id)])) m_nCurrentDriverIndex = -1;
  }
}

// These three connect by fixed table position, not by name. A position beyond the end of the table
// makes ConnectDriver return false, and the user gets the failure message.
void CStockDriverInterFace::ConnectLYDriverDirectly() { ConnectOrComplain(0); }
void CStockDriverInterFace::ConnectSCDriverDirectly() { ConnectOrComplain(1); }
void CStockDriverInterFace::ConnectQZDriverDirectly() { ConnectOrComplain(2); }

bool CStockDriverInterFace::IsDriverConnected(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_DriverTable.size()) return false;
  return IsOpenAndConnected(m_DriverTable[static_cast<size_t>(index)]);
}

void CStockDriverInterFace::QuitStockDriver() { CloseAllDrivers(); }

void CStockDriverInterFace::AskPanKou(int stockId) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  // The pattern of all the forwarders: without a usable driver or the entry point the request
  // vanishes, and the driver's own result is not passed on, so the caller cannot tell the cases
  // apart.
  if (driver != nullptr && driver->m_pfnAskPanKou != nullptr) driver->m_pfnAskPanKou(stockId);
}

void CStockDriverInterFace::AskKline_Day(int stockId) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  if (driver != nullptr && driver->m_pfnAskKline_Day != nullptr) driver->m_pfnAskKline_Day(stockId);
}

void CStockDriverInterFace::AskKline_5Min(int stockId) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  if (driver != nullptr && driver->m_pfnAskKline_5Min != nullptr) driver->m_pfnAskKline_5Min(stockId);
}

// The order book needs only a loaded driver, not a connected one.
void CStockDriverInterFace::AskWeiTuoPan(int stockId) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(false);
  if (driver != nullptr && driver->m_pfnAskWeiTuoPan != nullptr) driver->m_pfnAskWeiTuoPan(stockId);
}

void CStockDriverInterFace::AskMMP(int stockId) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  if (driver != nullptr && driver->m_pfnAskMMP != nullptr) driver->m_pfnAskMMP(stockId);
}

void CStockDriverInterFace::AskF10(int stockId, uint32_t item) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  if (driver != nullptr && driver->m_pfnAskF10 != nullptr) driver->m_pfnAskF10(stockId, item);
}

// Also false while the driver is disconnected, so the answer can change with the connection and
// should not be kept.
bool CStockDriverInterFace::IsSupportDownload() {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  return driver != nullptr && driver->m_pfnShowDownloadDialog != nullptr;
}

void CStockDriverInterFace::ShowDownloadDialog() {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  // Checks everything again instead of relying on an earlier IsSupportDownload, as the connection
  // may have dropped in between.
  if (driver != nullptr && driver->m_pfnShowDownloadDialog != nullptr) driver->m_pfnShowDownloadDialog();
}

void CStockDriverInterFace::Ask_NEWS_TITLE(bool onCallerThread) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  if (driver != nullptr && driver->m_pfnAsk_NEWS_TITLE != nullptr) driver->m_pfnAsk_NEWS_TITLE(onCallerThread);
}

void CStockDriverInterFace::Ask_NEWS_TITLE_CONTENT(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  // The key is passed by reference and the driver copies it before returning, so it only has to
  // live until this call ends.
  if (driver != nullptr && driver->m_pfnAsk_NEWS_TITLE_CONTENT != nullptr) driver->m_pfnAsk_NEWS_TITLE_CONTENT(key);
}

void CStockDriverInterFace::BlockAsk_DUV_Day(int stockId) {
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  // Returns once the driver has answered. If the request is dropped it returns at once with no
  // answer, so a caller cannot take the return as proof that data came.
  if (driver != nullptr && driver->m_pfnBlockAsk_DUV_Day != nullptr) driver->m_pfnBlockAsk_DUV_Day(stockId);
}

void CStockDriverInterFace::BlockAsk_DUV_WeiTuoPan(int stockId) {
  // Unlike AskWeiTuoPan, the blocking form needs a connected driver, not just a loaded one.
  const tag_DRIVER_ENTRY_STRUCT* driver = CurrentDriver(true);
  if (driver != nullptr && driver->m_pfnBlockAsk_DUV_WeiTuoPan != nullptr) driver->m_pfnBlockAsk_DUV_WeiTuoPan(stockId);
}

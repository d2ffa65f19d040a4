// The quote driver loader: the table of drivers found in the program folder's driver/
// folder, the current driver, and the forwarders through which every data request
// reaches it. Replies never come back this way; the driver delivers on its own threads.
//
// Threading: Feedmount takes no lock. The table and the current index change only on the
// program's UI thread (the scan, the connect operations, QuitStockDriver, the driver
// selection dialog); the forwarders read them on whichever thread asks for data and call
// into the driver on that thread. Closing or reconnecting while another thread forwards a
// request is the caller's business.
#pragma once

#include <cstdint>
#include <vector>

#include "common/NewsKey.h"
#include "common/XString.h"
#include "drivers/loader/DriverEntryPoints.h"
#include "feedmount_export.h"
#include "platform/core/WinTypes.h"

// One row of the driver table. The id, name and path are read by the scan; the module
// and the entry points are set only while the row is open, null otherwise (an entry point
// also stays null when the file lacks it).
struct tag_DRIVER_ENTRY_STRUCT {
  HMODULE m_hModule = nullptr;
  int32_t m_nDriverID = 0;
  CXStringT m_strDriverName;
  CXStringT m_strFilePath;
  PFN_GetDriverID m_pfnGetDriverID = nullptr;
  PFN_GetDriverName m_pfnGetDriverName = nullptr;
  PFN_OpenReceive m_pfnOpenReceive = nullptr;
  PFN_CloseReceive m_pfnCloseReceive = nullptr;
  PFN_IsConnected m_pfnIsConnected = nullptr;
  PFN_AskPanKou m_pfnAskPanKou = nullptr;
  PFN_AskKline_Day m_pfnAskKline_Day = nullptr;
  PFN_AskKline_5Min m_pfnAskKline_5Min = nullptr;
  PFN_AskWeiTuoPan m_pfnAskWeiTuoPan = nullptr;
  PFN_AskMMP m_pfnAskMMP = nullptr;
  PFN_AskF10 m_pfnAskF10 = nullptr;
  PFN_ShowDownloadDialog m_pfnShowDownloadDialog = nullptr;
  PFN_Ask_NEWS_TITLE m_pfnAsk_NEWS_TITLE = nullptr;
  PFN_Ask_NEWS_TITLE_CONTENT m_pfnAsk_NEWS_TITLE_CONTENT = nullptr;
  PFN_BlockAsk_DUV_Day m_pfnBlockAsk_DUV_Day = nullptr;
  PFN_BlockAsk_DUV_WeiTuoPan m_pfnBlockAsk_DUV_WeiTuoPan = nullptr;
};

// Everything is static over one process-wide table. Building an object rescans the
// driver folder; destroying or assigning one does nothing (QuitStockDriver closes the
// drivers). The program builds one object at start-up, before it connects.
class FEEDMOUNT_EXPORT CStockDriverInterFace {
 public:
  CStockDriverInterFace();

  // Connect the driver at table position 0, 1 or 2; on failure the message box
  // "链接到服务器失败！".
  static void ConnectLYDriverDirectly();
  static void ConnectSCDriverDirectly();
  static void ConnectQZDriverDirectly();
  // True when `index` is a table position whose driver is loaded and reports itself
  // connected.
  static bool IsDriverConnected(int index);
  // Runs the driver selection dialog modally (UI thread).
  static void OpenDriverSelector();
  static void QuitStockDriver();

  // Forwarders to the current driver. Each drops the request silently unless there is a
  // current row, it is loaded, it reports itself connected (AskWeiTuoPan skips this one)
  // and it has the entry point; the driver's own result is dropped.
  static void AskPanKou(int stockId);
  static void AskKline_Day(int stockId);
  static void AskKline_5Min(int stockId);
  static void AskWeiTuoPan(int stockId);
  static void AskMMP(int stockId);
  static void AskF10(int stockId, uint32_t item);
  // True when the current driver is connected and has ShowDownloadDialog.
  static bool IsSupportDownload();
  static void ShowDownloadDialog();
  static void Ask_NEWS_TITLE(bool onCallerThread);
  static void Ask_NEWS_TITLE_CONTENT(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key);
  static void BlockAsk_DUV_Day(int stockId);
  static void BlockAsk_DUV_WeiTuoPan(int stockId);

  // The table's own operations, also used by the driver selection dialog.

  // Forgets every row (open rows are not closed) and lists the driver file
  // GetModuleDirectory() + "/driver/Twinfeed.drv" when the probe accepts it, in
  // ascending order of driver id.
  static void LoadDriverTable();
  // Loads the file, accepts it when it exports the eight required entry points, then
  // reads its id and copies its name; unloads it in either case.
  static bool ProbeDriverFile(const CXStringT& path, int32_t& driverId, CXStringT& driverName);
  // Loads the row's file, binds its entry points and calls OpenReceive. A row that is
  // already open and connected gets the message "错误：<name>已经打开" and stays as it
  // is. Any failure leaves the row closed.
  static bool OpenDriver(tag_DRIVER_ENTRY_STRUCT& entry);
  // Closes the row: a driver that reports itself connected is told CloseReceive and
  // unloaded; one that does not is only forgotten. Returns whether it was connected.
  static bool CloseDriver(tag_DRIVER_ENTRY_STRUCT& entry);
  // Closes every other row, then opens row `index`; on success it becomes the current
  // driver. An index outside the table fails at once and closes nothing.
  static bool ConnectDriver(int index);
  // Closes, for each row, the row whose position is that row's driver id (ids outside
  // the table are skipped); a close that finds a connected driver clears the current
  // index.
  static void CloseAllDrivers();

  // The driver table, and the position of the current driver in it (-1: none).
  static std::vector<tag_DRIVER_ENTRY_STRUCT> m_DriverTable;
  static int32_t m_nCurrentDriverIndex;
};

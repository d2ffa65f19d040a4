// The item list of the history download dialog and the download run. The list is a small
// tree: the root "下载项目" and four check-box items (day bars, 5-minute bars, finance data,
// ex-rights data), each with its description and a progress cell; the root's cell shows
// the whole run.
//
// A run asks the quote server (Quotewire) for every checked item and every stock on a
// worker thread, which hands the bars to the dispatch centre (whose stores take them on the
// UI thread) and posts its progress to the list; RunDownload keeps handling the UI thread's
// messages until the worker ends, so the dialog stays live and its stop request (clearing
// the running flag) takes effect after the stock under way. Stocks whose request fails or
// whose file cannot be written are counted and shown in the item's cell ("下载完毕，失败 N
// 只"); the finance and ex-rights items, which the quote server offers no request for
// here, are marked "暂不支持下载" and not run.
//
// UI thread only, but for the worker, which reads only its own copy of the run's data and
// the running flag.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/widgets/ProgressCtrlX.h"
#include "app/widgets/SuperGridCtrl.h"
#include "common/AdvDateTime.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Image.h"
#include "store/kline/KLineRecord.h"

class QEventLoop;

// The states of a progress cell.
enum TDX_DOWNLOAD_CELL_STATE : int {
  TDX_DOWNLOAD_WAITING = 0,
  TDX_DOWNLOAD_READY = 1,
  TDX_DOWNLOAD_RUNNING = 2,
  TDX_DOWNLOAD_DONE = 3,
  TDX_DOWNLOAD_STOPPED = 4,
  TDX_DOWNLOAD_UNSUPPORTED = 5,
};

class CTDX_Download_ProgressCell {
 public:
  CTDX_Download_ProgressCell();

  int m_nState = TDX_DOWNLOAD_WAITING;
  int GetState() const { return m_nState; }
  int m_nFailures = 0;  // failed requests, shown with "下载完毕"
  int GetFailures() const { return m_nFailures; }
  CProgress m_progress;
  const CProgress& GetProgress() const { return m_progress; }
  CRect m_rect{0, 0, 0, 0};  // the list cell, shrunk by a pixel; empty until painted
  mutable CAutoFont m_font{u"宋体", 12, 6, false};

  // The text a box state shows (empty for the running bar).
  CXStringT GetText() const;
  void Draw(CDC* dc) const;
};

// What a run asks of the quote server, Quotewire's calls by default (tests put others in).
struct tag_TDX_DOWNLOAD_SOURCE_STRUCT {
  std::function<bool(int, CAdvDateTime, tag_KLINE_STRUCT::BaseVector&)> AskDay;
  std::function<bool(int, tag_KLINE_STRUCT::BaseVector&)> AskMin5;
};
tag_TDX_DOWNLOAD_SOURCE_STRUCT QuotewireDownloadSource();

class CTDX_Download_ListCtrl : public CSuperGridCtrl {
 public:
  static constexpr int kItemCount = 4;
  static constexpr int kColumnWidth = 220;

  CTDX_Download_ListCtrl();
  ~CTDX_Download_ListCtrl() override;

  // The styles, the images, the font, the columns and the tree; after the window exists.
  void Setup();
  void SetDayLineDescription(const CXStringT& text);
  // The run over the stocks from `start`; returns when it ends or is stopped. False, with
  // the list as it was, when the system refuses the run's thread.
  bool RunDownload(const std::vector<int>& stockIds, CAdvDateTime start);
  // Item n = 1 to 4 as the last run read it (false for any other n).
  bool IsItemChecked(int n) const;
  // Whether a run is going on; a stop request clears it.
  bool IsRunning() const { return m_bRunning; }
  void RequestStop() { m_bRunning = false; }

  const CTDX_Download_ProgressCell& GetCell(int index) const { return m_cells.at(static_cast<size_t>(index)); }
  // The stocks of the last run (the state query and tests).
  const std::vector<int>& GetLastStocks() const { return m_lastStocks; }
  tag_TDX_DOWNLOAD_SOURCE_STRUCT m_source = QuotewireDownloadSource();
  // Starts the run's thread (a plain std::thread when empty); throws std::system_error when
  // the system refuses one (tests refuse it).
  std::function<std::thread(std::function<void()>)> m_startWorker;

  void OnCellClicked(UINT, CPoint, LVHITTESTINFO*) override {}  // no cell is edited
  void DrawColumnExceptTree(CDC* dc, CRect cell, int row, int column, LV_COLUMN* lvc, CItemInfo* info,
                            DRAWITEMSTRUCT* dis) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  void ReadChecks();
  CTreeItem* ItemNode(int n) const;
  void DrawCell(int index);
  void SetCellState(int index, int state);
  // Stops a worker and waits for it, handling the UI thread's sent messages meanwhile.
  void WaitForWorker();

  std::atomic<bool> m_bRunning{false};
  std::array<bool, kItemCount> m_bItemFlags{};
  std::array<CTDX_Download_ProgressCell, kItemCount + 1> m_cells;
  CAutoFont m_font{u"宋体", 12, 6, false};
  CImageList m_images;
  CImageList m_checkBoxes;
  CTreeItem* m_root = nullptr;
  std::vector<int> m_lastStocks;
  int m_nCounter = 0;  // requests processed in the run
  bool m_bStopped = false;
  std::thread m_worker;
  QEventLoop* m_pLoop = nullptr;  // the run's loop while RunDownload waits in it
  std::atomic<bool> m_bWorkerDone{true};
};

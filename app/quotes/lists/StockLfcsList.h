// The trade-model list (岭峰测算): the stocks of the trade-model service's pool that had a
// buy or sell point within the last days, as a quote list grouped by the kind of signal
// (CStockLfcsList). Its pop-up menu asks for the number of days (CLfcsSearchDialog) and
// starts the search. The search runs on a worker thread: the service may take seconds to
// answer, and the list must not hold the UI thread meanwhile. While it runs the menu offers
// to stop it; its answer comes back as a posted message. CStockLfcsListWnd is the
// catalogue panel "岭锋测算列表" that hosts one list.
//
// UI thread only, but for the worker, which only calls the service and posts.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app/quotes/lists/StockListCtrl.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"

// The commands of the list's pop-up: search, and stop a search that runs.
inline constexpr UINT kLfcsSearchCommand = 1228;
inline constexpr UINT kLfcsStopCommand = 1229;
// Posted to the list when the worker has the service's answer.
inline constexpr UINT WM_LFCS_SEARCH_DONE = WM_APP + 0x152;

// "搜索岭峰服务器" (dialog 146): one row with the search button, the day count and its
// arrows. DoModal answers IDOK after 搜索 with the typed count in m_strDays.
class CLfcsSearchDialog : public CDialog {
 public:
  enum { IDD = 146, IDC_DAYS = 254, IDC_DAYS_SPIN = 255 };

  CLfcsSearchDialog();

  CEdit m_edit;
  CSpinButtonCtrl m_spin;
  CXStringT m_strDays = u"3";

  // The day count: the text as a decimal number, 0 for an empty or non-numeric text.
  int GetDays() const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

class CStockLfcsList : public CStockListCtrl {
  DECLARE_DYNCREATE(CStockLfcsList)

 public:
  static constexpr const char16_t* kSignalColumn = u"测算类型";
  static constexpr const char16_t* kBuySignal = u"出买入信号";
  static constexpr const char16_t* kSellSignal = u"出卖出信号";

  CStockLfcsList();
  ~CStockLfcsList() override;

  // Replaces the rows with one per trade point, grouped by buy and sell.
  void ShowTradePoints(const std::vector<std::pair<int, bool>>& points);
  // The pop-up's commands: ask for the days and start the search; stop it.
  void OnSearch();
  void OnStopSearch();
  // Starts the worker's search of the last `days` days (the dialog's answer).
  void StartSearch(int days);
  bool IsSearching() const { return m_search != nullptr; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The thread a search runs on; throws std::system_error when the system refuses one.
  virtual std::thread StartSearchWorker(std::function<void()> work);

 private:
  // What the worker shares with the list: the cancel flag and, once done, its answer.
  struct Search {
    std::atomic<bool> cancel{false};
    std::vector<std::pair<int, bool>> points;
  };
  // A worker has posted its answer: the search's number. Shows it, or says that none came.
  void OnSearchDone(WPARAM number);
  // Ends the worker (after asking it to stop when `cancel`) and forgets the search.
  void EndSearch(bool cancel);
  void SetWaitingText(bool waiting);

  std::shared_ptr<Search> m_search;
  std::thread m_worker;
  WPARAM m_nSearchNumber = 0;
};

class CStockLfcsListWnd : public CGraphWndBase {
  DECLARE_DYNCREATE(CStockLfcsListWnd)

 public:
  static constexpr const char16_t* kDescription = u"岭锋测算列表";
  static constexpr const char16_t* kNames = u"岭,岭锋,岭锋列表";
  static CGraphWndBase* CreateObject();

  CStockLfcsListWnd();
  ~CStockLfcsListWnd() override;

  CStockLfcsList m_wndList;
  CStockLfcsList& GetList() { return m_wndList; }

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};

// The history download dialog (历史数据下载中心): the start of the day-bar range (all, two
// years, one year or from a chosen date), the item list with its progress (DownloadListCtrl.h),
// and, folded out below, the stock classes whose stocks are downloaded. "下载" starts a run
// and, during one, asks whether to stop it; the dialog does not close while a run goes on.
// The main frame runs it modally (command 383) inside CSpecialControlWndBase.
//
// UI thread only.
#pragma once

#include <vector>

#include "app/info/analysis/DownloadListCtrl.h"
#include "common/AdvDateTime.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/controls/ListCtrl.h"

// The class chooser: one checked item per stock type that has stocks.
class CTDX_Download_Stock_Classify_ListCtrl : public CListCtrl {
 public:
  // The font, the check boxes, the column and the items; after the window exists.
  void Setup();
  // The stocks of every checked class, each once, in ascending id order.
  std::vector<int> GetSelectedStocks() const;

 private:
  CAutoFont m_font{u"宋体", 12, 6, false};
};

class CTDX_Download_Dialog : public CDialog {
 public:
  enum : UINT {
    IDC_START_ALL = 351,
    IDC_START_TWO_YEARS = 365,
    IDC_START_ONE_YEAR = 366,
    IDC_START_FROM_DATE = 364,
    IDC_START_DATE = 367,
    IDC_ITEM_LIST = 319,
    IDC_FOLD = 249,
    IDC_DOWNLOAD = 357,
    IDC_EXIT = 359,
    IDC_CLASS_LIST = 361,
  };

  explicit CTDX_Download_Dialog(CWnd* owner = nullptr);
  ~CTDX_Download_Dialog() override;

  // The dialog while its window exists, else null (the state query).
  static CTDX_Download_Dialog* GetOpen();

  // The start of the day-bar range, at 00:00:00 local time, by the start choice.
  CAdvDateTime GetStartTime() const;

  int m_nStartChoice = 3;
  int GetStartChoice() const { return m_nStartChoice; }
  CAdvDateTime m_tPickerTime;
  int m_nFoldHeight = 310;
  CTDX_Download_ListCtrl m_list;
  CTDX_Download_Stock_Classify_ListCtrl m_classList;
  const CTDX_Download_ListCtrl& GetList() const { return m_list; }
  const CTDX_Download_Stock_Classify_ListCtrl& GetClassList() const { return m_classList; }
  CButton m_foldButton;
  CButton m_downloadButton;
  CButton m_exitButton;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;
  void OnCancel() override;
  void OnDestroy() override;

 private:
  void OnDownload();
  void OnFold();
  void ResizeClientHeight(int change);
  // Closes unless a run goes on.
  void CloseUnlessRunning();
  int Ask(const char16_t* text, UINT type);
};

// CDialogPolicyRun ("运用策略进行搜股", dialog 174): confirms where a strategy searches before
// the main frame runs it. The stock range of the caller's copy of the strategy shows as a
// checklist and may be changed for this run only; the check box offers earlier
// selection-result folders too, for a second search inside them. 开始搜股 writes the ticked
// range into the copy and ends with IDOK, unless the range is empty (the checklist's
// message; the dialog stays); 取消 ends with IDCANCEL. Run it through
// CSpecialControlWndBase<CDialogPolicyRun>. UI thread only.
#pragma once

#include "app/formula_ui/StockRangeChecklist.h"
#include "guicommon/dialogkit/MacButtons.h"
#include "platform/qt/dialogs/Dialog.h"
#include "store/policy/PolicyRecord.h"

// The folder check box, on the dialog's background (the check box paints none of its own).
class CPolicyRunCheckBox : public CMacCheckBox {
 protected:
  BOOL OnEraseBkgnd(CDC* dc) override;
};

class CDialogPolicyRun : public CDialog {
 public:
  enum {
    IDD = 174,
    IDC_RANGE_LIST = 314,
    IDC_FOLDER_CHECK = 320,
    IDC_NOTE_GROUP = 294,
    IDC_NOTE_TITLE = 324,
    IDC_NOTE_TICKS = 321,
    IDC_NOTE_MINUTES = 322,
    IDC_NOTE_DAYS = 323,
  };
  // The colours of the dialog's texts and background, COLORREF.
  static constexpr COLORREF kTextColor = 0xFF0000;
  static constexpr COLORREF kBackColor = 0xC0C0C0;

  CDialogPolicyRun();
  ~CDialogPolicyRun() override;

  // The caller's copy of the strategy; set before DoModal, kept alive while the dialog runs.
  tag_POLICY_LIBRARY_STRUCT* m_pPolicy = nullptr;
  CStockClassifyListCtrl m_list;
  CPolicyRunCheckBox m_check;

  void OnOK() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) override;
};

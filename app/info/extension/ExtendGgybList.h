// The "机构研报" panel of the stock extension frame: the institution research reports about
// the selected stock, newest first, one line per report with its date and title. A double
// click on a line opens the report's text in a pop-up window, which fetches the text from
// the data service the first time it is needed.
//
// The list rebuilds on creation, on each title arrival (type 69, for any stock) and on each
// selection (type 10); it asks for the titles at most once per stock and selection while
// the stock has none. The text window re-reads the store when its own report's text arrives
// (type 70 with that report's id) and asks for that text at most once each time it is shown.
// The text window leaves the main window's keys on.
//
// Reports are the store's shared records: a row keeps its report for as long as it lives,
// and the text window looks its report up again by id, since the store replaces a report
// with a new record when its text arrives. The list owns its text window. UI thread only.
#pragma once

#include <vector>

#include "app/info/extension/ExtendStockList.h"
#include "app/widgets/CustomScrollbarHosts.h"
#include "app/widgets/DialogBases.h"
#include "app/widgets/StockRichEditCtrl.h"
#include "store/extended/ExtendedMemoryDb.h"

using CGgybReportPtr = CTHS_StockYBZXReportMemoryDb::ReportPtr;

class CExtend_THS_GgybListRow : public CSpecialListRowBase {
 public:
  int m_nLine = 0;  // 1-based
  CGgybReportPtr m_spReport;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  // Opens the report's text in the owning list's text window.
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CExtend_THS_GgybListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CExtend_THS_GgybListRow> m_rows;

  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

class CExtend_THS_GgybContentDialog : public CStockDialogBase {
 public:
  static constexpr const char16_t* kLoading = u"正在加载研报内容... ...";
  static constexpr UINT kTextId = 888;

  CExtend_THS_GgybContentDialog();
  ~CExtend_THS_GgybContentDialog() override;

  CGgybReportPtr m_spReport;  // the current report, or null
  CRichEditCtrlWithCustomScrollbarTemplate<CStockRichEditCtrl> m_edit;

  // Makes the report current, creates the window when it has none, and shows its text.
  void ShowReport(CWnd* parent, const CGgybReportPtr& report);
  void RefreshContent();
  // What the window shows now.
  CXStringT GetShownText() const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nAskedReportId = -1;  // the report whose text was asked for since it was shown
};

class CExtend_THS_GgybList : public CExtendStockListBase {
 public:
  static constexpr const char16_t* kNoReports = u"[%s]尚无机构的研报记录";

  CExtend_THS_GgybList();
  ~CExtend_THS_GgybList() override;

  // Escape closes it; the main window's keys stay on, so stocks can be chosen while it is open.
  CEscapeClosesWnd<CExtend_THS_GgybContentDialog> m_contentDialog;
  const CExtend_THS_GgybContentDialog& GetContentDialog() const { return m_contentDialog; }

  void Refresh() override;
  void OnDraw(CDC* dc) override;

 protected:
  void OnDestroy() override;
};

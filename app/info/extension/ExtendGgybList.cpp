/*
 * Turns the stored reports of the selected stock into list rows and shows one report's text in a
 * pop-up. Refresh fills a new container, sorts it and hands it to Attach. A double click goes from
 * the row through the container's owner to the text window, which looks the report up in the store
 * again by id. Missing titles and missing texts are both asked for through CPlusfeed, and the
 * relayed arrival message then leads to another read of the store.
 */
#include "app/info/extension/ExtendGgybList.h"

#include <algorithm>

#include "app/drawing/StockDC.h"
#include "common/AdvDateTime.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"

namespace {

// Accepts null, so the result of a failed dynamic_cast can be passed straight in. An object whose
// window is not yet created or already destroyed counts as not live.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

constexpr COLORREF kSelectedFill = 0x6A240A;

// The stored record of a report now: the store replaces a report when its text arrives.
CGgybReportPtr CurrentReport(const CGgybReportPtr& report) {
  // Null comes back as null, and only then: an id the store no longer lists falls through to the
  // record the caller already holds.
  if (!report) return report;
  std::vector<CGgybReportPtr> reports;
  CTHS_StockYBZXReportMemoryDb::GetReportByStockID(report->StockID, reports);
  for (const CGgybReportPtr& stored : reports) {
    if (stored->ReportID == report->ReportID) return stored;
  }
  return report;
}

}  // namespace

// ---------------------------------------------------------------- rows

CSpecialListRowBase* CExtend_THS_GgybListContainer::GetRow(int index) {
  // The pointer leads into m_rows, so it holds only until the vector is resized or the container
  // goes.
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// Text colour and background mode are saved first and put back at the end, so one row's settings
// do not leak into the next drawing on the same DC.
void CExtend_THS_GgybListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                        bool selected) {
  if (dc == nullptr || !m_spReport) return;
  const COLORREF oldText = dc->SetTextColor(0x00FFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CStockFontDC font(dc, &SongTi_14_7_Font);
  // The fill has to come before the text, which is drawn transparently over it.
  if (selected) dc->FillSolidRect(&rect, kSelectedFill);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // A date that cannot be split is reset to zeros, whatever GetParts left behind. The row then
  // starts with "   0-00-00", since the year is padded with spaces and month and day with zeros.
  if (!CAdvDateTime(m_spReport->ReportDate).GetParts(year, month, day, hour, minute, second)) year = month = day = 0;
  CXStringT line;
  line.Format(u"%4d-%02d-%02d %s", year, month, day, m_spReport->ReportTitle.c_str());
  CRect box = rect;
  dc->DrawText(line, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

// An owner of another type makes the cast null, which Live rejects, so the double click then does
// nothing.
void CExtend_THS_GgybListRow::OnDoubleClick(CSpecialListDataContainerBase* container) {
  if (!m_spReport || container == nullptr) return;
  auto* list = dynamic_cast<CExtend_THS_GgybList*>(container->m_pOwner);
  if (!Live(list)) return;
  list->m_contentDialog.ShowReport(list, m_spReport);
}

// ---------------------------------------------------------------- the text window

CExtend_THS_GgybContentDialog::CExtend_THS_GgybContentDialog() {
  m_crBackground = 0;
  m_bCenter = true;
  m_edit.m_strFontFace = u"宋体";
  m_edit.m_nFontSize = 100;
  m_edit.m_bBold = false;
  m_edit.m_crText = 0xC0C0C0;
}

// Destroyed here, while virtual calls still reach this class's OnDestroy. Left to a base
// destructor, the arrival message would stay registered for a dead window.
CExtend_THS_GgybContentDialog::~CExtend_THS_GgybContentDialog() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CExtend_THS_GgybContentDialog::ShowReport(CWnd* parent, const CGgybReportPtr& report) {
  // Must be set before CreatePopup: creation runs OnCreate, which already calls RefreshContent and
  // needs the report.
  m_spReport = CurrentReport(report);
  // Each showing may ask once more. For a report with id 42 and no text, the refresh in OnCreate
  // asks and stores 42, and the refresh further down finds 42 and does not ask again.
  m_nAskedReportId = -1;
  const CXStringT caption = m_spReport ? m_spReport->ReportTitle : CXStringT();
  if (!Live(this) && !CreatePopup(caption, CRect(0, 0, 600, 600), parent)) return;
  // Needed for a window that is already open, which is reused for the new report and still carries
  // the old caption.
  SetWindowText(caption.c_str());
  RefreshContent();
  ShowWindow(SW_SHOW);
}

// Safe to call at any time: without a report or a window it does nothing. The store lookup comes
// first because the text arrives in a new record, and the one held here would stay empty.
void CExtend_THS_GgybContentDialog::RefreshContent() {
  if (!m_spReport || !Live(this)) return;
  m_spReport = CurrentReport(m_spReport);
  CXStringT text = m_spReport->ReportContent;
  if (text.empty()) {
    if (m_nAskedReportId != m_spReport->ReportID) {
      m_nAskedReportId = m_spReport->ReportID;
      CPlusfeed::AskTHSGgybContent(m_spReport->ReportID);
    }
    text = kLoading;
  }
  m_edit.ShowText(text);
}

CXStringT CExtend_THS_GgybContentDialog::GetShownText() const { return m_edit.GetShownText(); }

int CExtend_THS_GgybContentDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // Created with an empty rectangle; OnSize gives it the whole client area. Returning -1 makes the
  // creation of the pop-up fail.
  if (!m_edit.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD, CRect(0, 0, 0, 0), this, kTextId)) return -1;
  m_edit.ShowWindow(SW_SHOW);
  // Registered before the first RefreshContent, so the answer to a request made there finds this
  // window on the list.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_THS_GgybContent);
  RefreshContent();
  return 0;
}

// Unregisters while m_hWnd is still valid. The report is released too, so the next ShowReport has
// to set it before creating the window again.
void CExtend_THS_GgybContentDialog::OnDestroy() {
  m_spReport.reset();
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_THS_GgybContent);
  CStockDialogBase::OnDestroy();
}

void CExtend_THS_GgybContentDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // A size can arrive before the text control exists.
  if (Live(&m_edit)) m_edit.MoveWindow(0, 0, cx, cy);
}

LRESULT CExtend_THS_GgybContentDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateExtendServer_THS_GgybContent)) {
    // Only the text of the report shown: another's arrival must not scroll the reader back
    // to the top nor take the focus from the window the user is working in.
    if (m_spReport && static_cast<int>(wParam) == m_spReport->ReportID) RefreshContent();
    // Handled even when the text belongs to another report, so the base class does not see the
    // message.
    return 1;
  }
  return CStockDialogBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the list

CExtend_THS_GgybList::CExtend_THS_GgybList() : CExtendStockListBase(SMT_UpdateExtendServer_THS_GgybTitle) {}

CExtend_THS_GgybList::~CExtend_THS_GgybList() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CExtend_THS_GgybList::OnDestroy() {
  // The text window goes with the list.
  if (::IsWindow(m_contentDialog.m_hWnd)) m_contentDialog.DestroyWindow();
  CExtendStockListBase::OnDestroy();
}

void CExtend_THS_GgybList::Refresh() {
  auto container = std::make_shared<CExtend_THS_GgybListContainer>();
  const int stock = CDataCacheEngine::GetSelectedStockID();
  std::vector<CGgybReportPtr> reports;
  if (CTHS_StockYBZXReportMemoryDb::GetReportByStockID(stock, reports)) {
    // Reports with equal dates keep the order in which the store gave them.
    std::stable_sort(reports.begin(), reports.end(), [](const CGgybReportPtr& a, const CGgybReportPtr& b) {
      return a->ReportDate > b->ReportDate;
    });
    container->m_rows.resize(reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
      container->m_rows[i].m_nLine = static_cast<int>(i) + 1;
      container->m_rows[i].m_spReport = reports[i];
    }
  } else if (m_ask.First(stock)) {
    CPlusfeed::AskTHSGgyb(stock);
  }
  // Attached even when empty, so the rows of the stock selected before disappear while the titles
  // are awaited.
  Attach(container);
}

void CExtend_THS_GgybList::OnDraw(CDC* dc) {
  DrawListOrNoDataLine(dc, &CTHS_StockYBZXReportMemoryDb::ExistReportByStockID, kNoReports);
}

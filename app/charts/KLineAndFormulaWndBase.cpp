#include "app/charts/KLineAndFormulaWndBase.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaRecord.h"

IMPLEMENT_DYNAMIC(CKLineAndFormulaWndBase, CGraphWndBase)

CChartFlagTip::CChartFlagTip(CWnd* owner) : CBubbleToolTip(owner) {}
void CChartFlagTip::Hide() {}
LRESULT CChartFlagTip::WindowProc(UINT m, WPARAM w, LPARAM l) { return CBubbleToolTip::WindowProc(m, w, l); }

const char16_t* const CKLineAndFormulaWndBase::kStockForum1Host = u"https://guba.eastmoney.com";
const char16_t* const CKLineAndFormulaWndBase::kStockForum1Path = u"/topic,%s.html";
const char16_t* const CKLineAndFormulaWndBase::kStockForum2Host = u"https://t.10jqka.com.cn";
const char16_t* const CKLineAndFormulaWndBase::kStockForum2Path = u"/sh,%s,1";

CKLineAndFormulaWndBase::CKLineAndFormulaWndBase() : m_flagTip(this), m_buttons(this) {}
CKLineAndFormulaWndBase::~CKLineAndFormulaWndBase() = default;

void CKLineAndFormulaWndBase::OnDraw(CDC*) {}
int CKLineAndFormulaWndBase::OnCreate(LPCREATESTRUCT cs) { return CGraphWndBase::OnCreate(cs); }
void CKLineAndFormulaWndBase::OnDestroy() { CGraphWndBase::OnDestroy(); }
void CKLineAndFormulaWndBase::OnSize(UINT type, int cx, int cy) { CGraphWndBase::OnSize(type, cx, cy); }
BOOL CKLineAndFormulaWndBase::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  return CGraphWndBase::OnSetCursor(wnd, hitTest, message);
}
void CKLineAndFormulaWndBase::OnLButtonDown(UINT flags, CPoint point) { CGraphWndBase::OnLButtonDown(flags, point); }
void CKLineAndFormulaWndBase::OnLButtonDblClk(UINT flags, CPoint point) { CGraphWndBase::OnLButtonDblClk(flags, point); }
void CKLineAndFormulaWndBase::OnMouseMove(UINT flags, CPoint point) { CGraphWndBase::OnMouseMove(flags, point); }
void CKLineAndFormulaWndBase::OnMouseLeave() {}
BOOL CKLineAndFormulaWndBase::OnCommand(WPARAM wParam, LPARAM lParam) { return CGraphWndBase::OnCommand(wParam, lParam); }
void CKLineAndFormulaWndBase::OnCrossLineMouseMove(const POINT*) {}
void CKLineAndFormulaWndBase::OnKeyLeftRight(StockMessageType, LPARAM) {}
void CKLineAndFormulaWndBase::OnKeyZoom(StockMessageType) {}
void CKLineAndFormulaWndBase::OnSelectStock() {}
void CKLineAndFormulaWndBase::OnKLTypeChanged() {}
void CKLineAndFormulaWndBase::OnUsedPowerChanged() {}
void CKLineAndFormulaWndBase::OnFormulaChanged() {}
void CKLineAndFormulaWndBase::OnUpdateKLineScreen() {}
void CKLineAndFormulaWndBase::OnShortCut(int, LPARAM) {}
bool CKLineAndFormulaWndBase::OnRealTimeUpdate() { return false; }
void CKLineAndFormulaWndBase::OnDataUpdate(CHART_DATA_KIND) {}
void CKLineAndFormulaWndBase::OnLeaveCrossLine() {}
void CKLineAndFormulaWndBase::OnFormulaCommand(int) {}
bool CKLineAndFormulaWndBase::IsAffectedByData(CHART_DATA_KIND) { return false; }
void CKLineAndFormulaWndBase::ShowFlagTip() {}
void CKLineAndFormulaWndBase::ShowContextMenu(bool, CPoint) {}
void CKLineAndFormulaWndBase::OnOpenF10() {}
void CKLineAndFormulaWndBase::OnEditFormula() {}
void CKLineAndFormulaWndBase::OnAdjustParameters() {}
void CKLineAndFormulaWndBase::OnFormulaUsage() {}
void CKLineAndFormulaWndBase::OnAddToWatchList() {}
void CKLineAndFormulaWndBase::OnRemoveFromWatchList() {}
void CKLineAndFormulaWndBase::OnOpenStockForum1() {}
void CKLineAndFormulaWndBase::OnOpenStockForum2() {}
void CKLineAndFormulaWndBase::OnAddIndicator() {}
void CKLineAndFormulaWndBase::OnChangeIndicator() {}
void CKLineAndFormulaWndBase::OnCloseIndicator() {}
int CKLineAndFormulaWndBase::GetChartPeriod() { return -1; }
CRect CKLineAndFormulaWndBase::GetGrapherRect() const { return CRect(0, 0, 0, 0); }
void CKLineAndFormulaWndBase::InvalidateGrapher() {}
void CKLineAndFormulaWndBase::RepaintGrapherNow() {}
void CKLineAndFormulaWndBase::ClearSelection() {}
bool CKLineAndFormulaWndBase::HasSelection() const { return false; }
bool CKLineAndFormulaWndBase::SelectedStockIsIndex() { return false; }
CXStringT CKLineAndFormulaWndBase::StockForumAddress(int, const CXStringT&) { return CXStringT(); }
LRESULT CKLineAndFormulaWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}
void CKLineAndFormulaWndBase::CreateTitleButtons() {}
int CKLineAndFormulaWndBase::RestoreFormulaID() { return -1; }
int CKLineAndFormulaWndBase::RunFormulaEditor(int, int) { return IDCANCEL; }
int CKLineAndFormulaWndBase::RunParameterDialog(tag_STOCK_FORMULALIBRARY_STRUCT&) { return IDCANCEL; }
void CKLineAndFormulaWndBase::RunUsageDialog(const CXStringT&) {}
int CKLineAndFormulaWndBase::RunWatchListDialog(int) { return IDCANCEL; }
int CKLineAndFormulaWndBase::RunFormulaPicker(int, int) { return -1; }
bool CKLineAndFormulaWndBase::OpenOutsideAddress(const CXStringT&) { return false; }
void CKLineAndFormulaWndBase::OpenStockForum(int) {}

#include "app/charts/MainCommandBar.h"

CMainCommandBar::CMainCommandBar() = default;
CMainCommandBar::~CMainCommandBar() = default;

void CMainCommandBar::BuildFavouritesMenu(CStockPopMenu&) {}
void CMainCommandBar::BuildWindowGroupMenu(CStockPopMenu&) {}
void CMainCommandBar::BuildGapMenu(CStockPopMenu&) {}
void CMainCommandBar::BuildPeriodMenu(CStockPopMenu&) {}
void CMainCommandBar::RefreshButton(CStockButtonBase*, MenuBuilder) {}

void CMainCommandBar::OnDraw(CDC*) {}
void CMainCommandBar::OnButtonCommand(WPARAM) {}

int CMainCommandBar::OnCreate(LPCREATESTRUCT createStruct) { return CIntelligenceBar::OnCreate(createStruct); }
void CMainCommandBar::OnDestroy() { CIntelligenceBar::OnDestroy(); }
LRESULT CMainCommandBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CIntelligenceBar::WindowProc(message, wParam, lParam);
}
void CMainCommandBar::RefreshWatchListButton() {}
void CMainCommandBar::LayoutButtons() {}

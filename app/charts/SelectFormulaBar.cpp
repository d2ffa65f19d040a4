#include "app/charts/SelectFormulaBar.h"

CSelectFormulaBar::CSelectFormulaBar() = default;
CSelectFormulaBar::~CSelectFormulaBar() = default;

void CSelectFormulaBar::Rebuild() {}

void CSelectFormulaBar::OnDraw(CDC*) {}

void CSelectFormulaBar::OnButtonCommand(WPARAM) {}

int CSelectFormulaBar::OnCreate(LPCREATESTRUCT createStruct) { return CIntelligenceBar::OnCreate(createStruct); }

void CSelectFormulaBar::OnDestroy() { CIntelligenceBar::OnDestroy(); }

LRESULT CSelectFormulaBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CIntelligenceBar::WindowProc(message, wParam, lParam);
}

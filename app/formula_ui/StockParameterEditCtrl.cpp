#include "app/formula_ui/StockParameterEditCtrl.h"

CStockParameterEditCtrl::CStockParameterEditCtrl() = default;

CStockParameterEditCtrl::~CStockParameterEditCtrl() = default;

void CStockParameterEditCtrl::OnDrawLine(CDC* pDC, int nLine) {
  m_nCurrentLine = nLine;
  m_scanner = tag_SYNTAX_SCANNER_STRUCT{};
  m_scanner.pDC = pDC;
  m_scanner.pOwner = this;
  m_scanner.x = rcText.left - GetHScrollPos();
  m_scanner.y = (nLine - nTopLine) * nLineHeight + rcText.top;
  const CXStringT& line = GetLine(nLine);
  const int length = GetLineLength(nLine, false);
  DrawParamLine(line, length);
  DrawLineEndMark(pDC, POINT{m_scanner.x + 1, m_scanner.y + nLineHeight / 2 + 2}, crLineEndMark,
                  length < static_cast<int>(line.size()));
}

int CStockParameterEditCtrl::DrawPiece(const char16_t* text, int count, COLORREF color) {
  if (count <= 0) return 0;
  CDC* dc = m_scanner.pDC;
  const COLORREF old = dc->SetTextColor(color);
  dc->TextOut(m_scanner.x, m_scanner.y, text, count);
  dc->SetTextColor(old);
  return static_cast<int>(dc->GetTextExtent(text, count).cx);
}

void CStockParameterEditCtrl::DrawParamPlainRun(const CXStringT& line) {
  m_scanner.x += DrawPiece(line.data() + m_scanner.nPlainStart, m_scanner.nPlainLength, kPlainColor);
}

int CStockParameterEditCtrl::DrawParamLine(const CXStringT& line, int length) {
  for (;;) {
    const int kind = ScanNextToken(m_scanner, line.data(), length, &ScanParamToken);
    if (kind == 0) return -2;
    if (kind == -1) {
      DrawParamPlainRun(line);
    } else if (kind == 1) {
      m_scanner.x += GetTabWidth(line, m_scanner.nTokenStart);
    } else {
      m_scanner.x += DrawPiece(line.data() + m_scanner.nTokenStart, m_scanner.nTokenLength, kMarkerColor);
    }
  }
}

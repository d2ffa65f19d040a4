/*
 * Draws each line in two colours by running the shared line scanner with ScanParamToken as its
 * matcher. OnDrawLine places the scanner at the line's start, each piece drawn moves the scanner's
 * x on by its width, and EndLineScan puts the end mark at the x finally reached.
 */
#include "app/formula_ui/StockParameterEditCtrl.h"

CStockParameterEditCtrl::CStockParameterEditCtrl() = default;

CStockParameterEditCtrl::~CStockParameterEditCtrl() = default;

void CStockParameterEditCtrl::OnDrawLine(CDC* pDC, int nLine) {
  m_nCurrentLine = nLine;
  m_scanner = StartLineScan(*this, pDC, nLine);
  DrawParamLine(GetLine(nLine), GetLineLength(nLine, false));
  EndLineScan(*this, m_scanner, nLine);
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
    // Kind -1 is the plain text between markers, described by the nPlain fields; the other kinds
    // use the nToken fields.
    if (kind == -1) {
      DrawParamPlainRun(line);
    } else if (kind == 1) {
      m_scanner.x += GetTabWidth(line, m_scanner.nTokenStart);
    } else {
      m_scanner.x += DrawPiece(line.data() + m_scanner.nTokenStart, m_scanner.nTokenLength, kMarkerColor);
    }
  }
}

// CStockParameterEditCtrl: the editor of the parameter wizard. A plain-text editor whose
// lines show every param<name> marker in red and the rest of the text in purple; the text
// itself is never changed by the drawing. UI thread only.
#pragma once

#include "app/formula_ui/StockSyntaxEditCtrl.h"

class CStockParameterEditCtrl : public CSimpleEditCtrl {
 public:
  static constexpr COLORREF kPlainColor = 0x8B008B;
  static constexpr COLORREF kMarkerColor = 0x0000FF;

  CStockParameterEditCtrl();
  ~CStockParameterEditCtrl() override;

  void OnDrawLine(CDC* pDC, int nLine) override;

  int m_nCurrentLine = 0;
  tag_SYNTAX_SCANNER_STRUCT m_scanner;

 private:
  // Draws text[0, length) from the scanner's x; -2 when the line is done.
  int DrawParamLine(const CXStringT& line, int length);
  void DrawParamPlainRun(const CXStringT& line);
  int DrawPiece(const char16_t* text, int count, COLORREF color);
};

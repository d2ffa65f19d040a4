// A short markup text laid out in lines (breaking only where the text says) and drawn
// centred in a rectangle of its owner's window, from the owner's paint code.
#pragma once

#include <vector>

#include "app/drawing/MarkupText.h"

class CMarkupLabel {
 public:
  CMarkupLabel(const CXStringT& face, double size);

  void SetText(const CXStringT& text);
  // Lays the text out for `rect`; the box the text occupies goes to `layout`.
  void Layout(const RECT& rect, RECT& layout);
  void DrawCentered(CDC* dc);

  const std::vector<CMarkupRun>& Runs() const { return m_runs; }

 private:
  COLORREF m_textColor = 0xFFFFFF;
  CXStringT m_face;
  double m_size;
  CMarkupStyleStack m_styles;
  std::vector<CMarkupRun> m_runs;
  std::vector<size_t> m_order;  // the runs that are laid out and drawn
  int m_lineSpacing = 4;
  CRect m_labelRect;
  CRect m_layoutRect;
};

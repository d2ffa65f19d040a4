// GDI helpers: text stacked one character a row, numbers with underlined decimals, text
// wrapped to a width, four-colour frames and bevels, sort arrows and segment crossing.
// Each restores what it changes in the DC unless it says otherwise.
#pragma once

#include <vector>

#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Dc.h"

CSize MeasureVerticalText(CDC* dc, const CXStringT& text);
CSize MeasureTextCharWise(CDC* dc, const CXStringT& text, int extra);
void DrawVerticalText(CDC* dc, const CXStringT& text, int left, int top, int right, int bottom);

// intText: the integer digits with their sign ("-0" for a value between -1 and 0); decText: the
// point and `decimals` digits, empty for a whole value.
void SplitNumberText(CXStringT& intText, CXStringT& decText, int decimals, double value);
void DrawSplitNumber(CDC* dc, int x, int y, const CXStringT& intText, const CXStringT& decText, CAutoFont& font,
                     COLORREF color);
void DrawNumberWithDecimals(CDC* dc, int x, int y, CAutoFont& font, COLORREF color, double value);

bool SplitLineToWidth(CDC* dc, int width, CXStringT& text, CXStringT& line);
void WrapTextToWidth(CDC* dc, int width, CXStringT text, std::vector<CXStringT>& lines);
// Returns the y below the last line written.
int DrawWrappedText(CDC* dc, const CRect& rect, const CXStringT& text);
int DrawPrefixedParagraph(CDC* dc, const CRect& rect, const CXStringT& lead, const CXStringT& body, bool drawLead,
                          CFont* leadFont, COLORREF leadColor);

// A negative colour leaves a side out; a colour of 0 leaves out all sides but the left.
void DrawRectSides(CDC* dc, const CRect& rect, long leftColor, long topColor, long rightColor, long bottomColor);
void DrawBevelFrame(CDC* dc, const CRect& rect, bool sunken);

// Kinds 1 left, 2 right, 3 up, 4 down, filled red.
void FillArrowShape(CDC* dc, int kind, int x, int y);
void FillRegionRed(CDC* dc, CRgn* region);

bool SegmentsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
bool IntersectLines(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, CPoint& point);

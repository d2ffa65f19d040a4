#include "app/drawing/GdiText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

CSize CharSize(CDC* dc, char16_t c) { return dc->GetTextExtent(std::u16string_view(&c, 1)); }

// Half away from zero at `digits` places.
double RoundTo(double value, int digits) {
  const double scale = std::pow(10.0, digits);
  return std::round(value * scale) / scale;
}

int SumOfCharWidths(CDC* dc, const CXStringT& text) {
  int width = 0;
  for (char16_t c : text) width += CharSize(dc, c).cx;
  return width;
}

// The underlined twin of a font record, made once and kept for the process: numbers are
// drawn on every paint, and making the font again each time costs a handle and a Qt font.
// Kept on the heap and never freed, so no handle outlives the handle table at exit.
CFont* UnderlinedFont(const LOGFONT& plain) {
  LOGFONT record = plain;
  record.lfUnderline = 1;
  std::string key(reinterpret_cast<const char*>(&record), sizeof(record));
  static std::mutex* lock = new std::mutex;
  static auto* fonts = new std::map<std::string, std::unique_ptr<CFont>>;
  std::lock_guard guard(*lock);
  std::unique_ptr<CFont>& font = (*fonts)[key];
  if (!font) {
    font = std::make_unique<CFont>();
    font->CreateFontIndirect(&record);
  }
  return font.get();
}

// The advance of each code unit, each character measured once; a surrogate pair is
// measured whole and counted on its first unit, so no prefix ends inside it unseen.
std::vector<int> CharAdvances(CDC* dc, std::u16string_view text) {
  std::vector<int> advances(text.size(), 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    advances[i] = dc->GetTextExtent(text.substr(i, pair ? 2 : 1)).cx;
    if (pair) ++i;
  }
  return advances;
}

// How many code units of a line to split off the text from `first`, or 0 when the rest
// (whose width is `rest`) fits. The width of a prefix is the sum of its advances, as GDI
// measures a line: the first prefix wider than `width` ends one unit after the line. A
// character too wide on its own goes alone, a surrogate pair whole.
size_t SplitLength(std::u16string_view text, const std::vector<int>& advances, size_t first, long long rest,
                   int width) {
  if (rest <= width) return 0;
  long long extent = 0;
  size_t k = 0;
  while (first + k < advances.size()) {
    extent += advances[first + k];
    ++k;
    if (extent > width) break;
  }
  if (k > 1) return k - 1;
  const bool pair = first + 1 < text.size() && text[first] >= 0xD800 && text[first] <= 0xDBFF &&
                    text[first + 1] >= 0xDC00 && text[first + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

long long SumOf(const std::vector<int>& advances) {
  long long sum = 0;
  for (int a : advances) sum += a;
  return sum;
}

}  // namespace

CSize MeasureVerticalText(CDC* dc, const CXStringT& text) {
  CSize size(0, 0);
  for (char16_t c : text) {
    const CSize one = CharSize(dc, c);
    size.cx += one.cx;
    size.cy += one.cy + 2;
  }
  return size;
}

CSize MeasureTextCharWise(CDC* dc, const CXStringT& text, int extra) {
  CXStringT all = text;
  if (!text.empty()) all.append(static_cast<size_t>(extra > 0 ? extra : 0), text.back());
  return MeasureVerticalText(dc, all);
}

void DrawVerticalText(CDC* dc, const CXStringT& text, int left, int top, int right, int bottom) {
  if (text.empty()) return;
  const int h = MeasureVerticalText(dc, text).cy;
  if (h < bottom - top) top += (bottom - top - h) / 2;
  CRect row(left, top, right, top + CharSize(dc, text[0]).cy);
  for (char16_t c : text) {
    if (row.bottom > bottom) break;
    CRect cell = row;
    dc->DrawText(std::u16string_view(&c, 1), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    row.OffsetRect(0, CharSize(dc, c).cy + 2);
  }
}

void SplitNumberText(CXStringT& intText, CXStringT& decText, int decimals, double value) {
  const double three = RoundTo(value, 3);
  const double rounded = RoundTo(three, decimals);
  const double whole = std::trunc(rounded);
  // Volume, amount and OBV axes pass 2^31 easily: the whole part is printed from the
  // double itself, exact for every whole number a double holds.
  intText.Format(u"%.0f", whole);
  // -0.25 keeps its sign; a value that rounds to zero reads 0, never -0.
  if (whole == 0) intText = rounded < 0 ? u"-0" : u"0";
  decText.clear();
  if (std::fabs(three - std::round(three)) <= 1e-6) return;
  CXStringT format;
  format.Format(u"%%.%df", decimals);
  CXStringT fraction;
  fraction.Format(format.c_str(), std::fabs(rounded - whole));
  const size_t point = fraction.find(u'.');
  if (point != CXStringT::npos) decText = fraction.substr(point);
}

void DrawSplitNumber(CDC* dc, int x, int y, const CXStringT& intText, const CXStringT& decText, CAutoFont& font,
                     COLORREF color) {
  CFont* oldFont = dc->SelectObject(&font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(color);
  dc->TextOut(x, y, intText);
  int width = SumOfCharWidths(dc, intText);
  // The point stays plain: underlined, it sits on the line and reads as a comma.
  CXStringT digits = decText;
  if (!digits.empty() && digits.front() == u'.') {
    dc->TextOut(x + width, y, CXStringT(u"."));
    width += SumOfCharWidths(dc, CXStringT(u"."));
    digits.erase(0, 1);
  }
  dc->SelectObject(UnderlinedFont(font.m_LogFont));
  dc->TextOut(x + width, y, digits);
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  // The font leaves not underlined, as it always has; a plain one is left as it is.
  if (font.m_LogFont.lfUnderline != 0) {
    font.m_LogFont.lfUnderline = 0;
    font.DeleteObject();
    font.CreateFontIndirect(&font.m_LogFont);
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
}

void DrawNumberWithDecimals(CDC* dc, int x, int y, CAutoFont& font, COLORREF color, double value) {
  CXStringT intText;
  CXStringT decText;
  SplitNumberText(intText, decText, 2, value);
  DrawSplitNumber(dc, x, y, intText, decText, font, color);
}

bool SplitLineToWidth(CDC* dc, int width, CXStringT& text, CXStringT& line) {
  const std::vector<int> advances = CharAdvances(dc, text);
  const size_t n = SplitLength(text, advances, 0, SumOf(advances), width);
  if (n == 0) return false;
  line = text.substr(0, n);
  text.erase(0, n);
  return true;
}

void WrapTextToWidth(CDC* dc, int width, CXStringT text, std::vector<CXStringT>& lines) {
  lines.clear();
  // The splits of SplitLineToWidth, one after the other, over advances measured once.
  std::vector<int> advances;
  if (text.size() > 1) advances = CharAdvances(dc, text);
  long long rest = SumOf(advances);
  size_t first = 0;
  while (text.size() - first > 1) {
    const size_t n = SplitLength(text, advances, first, rest, width);
    if (n == 0) break;
    lines.push_back(text.substr(first, n));
    for (size_t i = first; i < first + n; ++i) rest -= advances[i];
    first += n;
  }
  if (first < text.size()) lines.push_back(text.substr(first));
}

int DrawWrappedText(CDC* dc, const CRect& rect, const CXStringT& text) {
  std::vector<CXStringT> lines;
  WrapTextToWidth(dc, rect.right - rect.left, text, lines);
  const int h = dc->GetTextExtent(std::u16string_view(u"国")).cy;
  int y = rect.top;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineY = i == 0 ? rect.top : rect.top + static_cast<int>(i) * h + 2;
    if (lineY > rect.bottom) break;
    dc->TextOut(rect.left, lineY, lines[i]);
    y = lineY;
  }
  return y + h + 2 > rect.bottom ? y : y + h + 2;
}

int DrawPrefixedParagraph(CDC* dc, const CRect& rect, const CXStringT& lead, const CXStringT& body, bool drawLead,
                          CFont* leadFont, COLORREF leadColor) {
  CFont* oldFont = leadFont != nullptr ? dc->SelectObject(leadFont) : nullptr;
  const CSize leadSize = dc->GetTextExtent(lead);
  if (rect.top + leadSize.cy > rect.bottom) {
    if (oldFont != nullptr) dc->SelectObject(oldFont);
    return rect.top;
  }
  const COLORREF oldColor = dc->GetTextColor();
  if (drawLead) {
    if (leadColor != static_cast<COLORREF>(-1)) dc->SetTextColor(leadColor);
    dc->TextOut(rect.left, rect.top, lead);
  }
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  return DrawWrappedText(dc, CRect(rect.left + leadSize.cx, rect.top, rect.right, rect.top + 9999999), body);
}

void DrawRectSides(CDC* dc, const CRect& rect, long leftColor, long topColor, long rightColor, long bottomColor) {
  CGdiObject* old = dc->SelectStockObject(NULL_PEN);
  auto side = [&](long color, int x1, int y1, int x2, int y2) {
    CPen pen(PS_SOLID, 1, static_cast<COLORREF>(color));
    dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectStockObject(NULL_PEN);
  };
  if (leftColor >= 0) side(leftColor, rect.left, rect.top, rect.left, rect.bottom + 1);
  if (topColor > 0) side(topColor, rect.left, rect.top, rect.right + 1, rect.top);
  if (rightColor > 0) side(rightColor, rect.right, rect.bottom, rect.right, rect.top);
  if (bottomColor > 0) side(bottomColor, rect.right, rect.bottom, rect.left, rect.bottom);
  if (old != nullptr) dc->SelectObject(old);
}

void DrawBevelFrame(CDC* dc, const CRect& rect, bool sunken) {
  CRect inner = rect;
  inner.DeflateRect(1, 1);
  if (sunken) {
    DrawRectSides(dc, rect, 0x0F0F0F, 0x1C1C1C, 0x595959, 0x484848);
    DrawRectSides(dc, inner, 0x1A1A1A, 0x232323, 0x3A3A3A, 0x323232);
  } else {
    DrawRectSides(dc, rect, 0x484848, 0x595959, 0x1C1C1C, 0x0F0F0F);
    DrawRectSides(dc, inner, 0x323232, 0x3A3A3A, 0x232323, 0x1A1A1A);
  }
}

void FillRegionRed(CDC* dc, CRgn* region) {
  CBrush red(0x0000FF);
  dc->FillRgn(region, &red);
}

void FillArrowShape(CDC* dc, int kind, int x, int y) {
  POINT head[3];
  POINT shaft[4];
  auto box = [&](int l, int t, int r, int b) {
    shaft[0] = {l, t};
    shaft[1] = {r, t};
    shaft[2] = {r, b};
    shaft[3] = {l, b};
  };
  switch (kind) {
    case 1:
      head[0] = {x, y}, head[1] = {x + 4, y - 6}, head[2] = {x + 4, y + 6};
      box(x + 4, y - 4, x + 8, y + 4);
      break;
    case 2:
      head[0] = {x + 8, y}, head[1] = {x + 4, y + 6}, head[2] = {x + 4, y - 6};
      box(x, y - 4, x + 4, y + 4);
      break;
    case 3:
      head[0] = {x + 2, y}, head[1] = {x - 2, y + 4}, head[2] = {x + 6, y + 4};
      box(x, y + 4, x + 4, y + 8);
      break;
    case 4:
      head[0] = {x + 2, y + 8}, head[1] = {x - 2, y + 4}, head[2] = {x + 6, y + 4};
      box(x, y, x + 4, y + 4);
      break;
    default:
      return;
  }
  CRgn shaftRegion;
  CRgn headRegion;
  CRgn arrow;
  shaftRegion.CreatePolygonRgn(shaft, 4, WINDING);
  headRegion.CreatePolygonRgn(head, 3, WINDING);
  arrow.CreateRectRgn(0, 0, 0, 0);
  arrow.CombineRgn(&shaftRegion, &headRegion, RGN_OR);
  FillRegionRed(dc, &arrow);
}

bool SegmentsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  // 64-bit products: the coordinates are 32-bit and their products must not wrap.
  const int64_t X1 = x1, Y1 = y1, X2 = x2, Y2 = y2, X3 = x3, Y3 = y3, X4 = x4, Y4 = y4;
  const int64_t d1 = (Y2 - Y1) * X3 + X2 * (Y1 - Y3) + (Y3 - Y2) * X1;
  const int64_t d2 = X2 * (Y1 - Y4) + (Y4 - Y2) * X1 + (Y2 - Y1) * X4;
  if ((d1 < 0) == (d2 < 0) && !(d1 == 0 && d2 == 0)) return false;
  const int64_t d3 = (Y4 - Y3) * X1 + (Y3 - Y1) * X4 + X3 * (Y1 - Y4);
  const int64_t d4 = X3 * (Y2 - Y4) + (Y4 - Y3) * X2 + (Y3 - Y2) * X4;
  return (d3 < 0) != (d4 < 0) || (d3 == 0 && d4 == 0);
}

bool IntersectLines(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, CPoint& point) {
  point = CPoint(0, 0);
  if (!SegmentsIntersect(x1, y1, x2, y2, x3, y3, x4, y4)) return false;
  const int64_t X1 = x1, Y1 = y1, X2 = x2, Y2 = y2, X3 = x3, Y3 = y3, X4 = x4, Y4 = y4;
  const int64_t L = (Y4 - Y3) * (X2 - X1);
  const int64_t M = (Y1 - Y2) * (X4 - X3);
  if (L + M == 0) return false;  // collinear: no single crossing point
  const int64_t xNum = ((Y1 - Y3) * (X2 - X1) - (Y2 - Y1) * X1) * (X4 - X3) + L * X3;
  const int64_t yNum = (Y2 * (X1 - X2) + (X4 - X2) * (Y1 - Y2)) * (Y4 - Y3) - M * Y4;
  point.x = static_cast<int>(std::trunc(static_cast<double>(xNum) / static_cast<double>(L + M)));
  point.y = static_cast<int>(std::trunc(static_cast<double>(yNum) / static_cast<double>(-L - M)));
  return true;
}

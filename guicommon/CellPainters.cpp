// Cell painters, the data box and the thousands-separator formatter.
#include <cmath>
#include <cstdio>
#include <string>

#include "guicommon/Panecommon.h"

namespace {

// Values are right-aligned and captions keep the default left alignment, so that DrawDataBox can
// draw both into the same row.
constexpr UINT kValueFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kCaptionFormat = DT_VCENTER | DT_SINGLELINE;
// A COLORREF is laid out as 0xBBGGRR, so this is red DC, green DD, blue DE.
constexpr COLORREF kCaptionColor = 0xDEDDDC;

// NaN fails both comparisons and so does not count as zero: it is formatted instead of being shown
// as "--".
bool IsZero(double v) { return v >= -1e-6 && v <= 1e-6; }

// Commas between groups of three digits of an unsigned digit run.
std::u16string GroupDigits(const std::string& digits) {
  std::u16string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in where the number of digits still to come is a multiple of three. For
    // "1234567" that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The test i >
    // 0 prevents a leading comma for lengths such as 3 or 6.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(u',');
    out.push_back(static_cast<char16_t>(digits[i]));
  }
  return out;
}

// Groups the digits of printf-made number text, keeping a leading minus sign in front and
// the fraction after the point as it is.
CXStringT GroupNumberText(const std::string& text) {
  size_t start = 0;
  CXStringT out;
  if (!text.empty() && text[0] == '-') {
    out.push_back(u'-');
    start = 1;
  }
  const size_t point = text.find('.', start);
  // Only the part between sign and point is grouped: "-1234.50" is split into "-", "1234" and
  // ".50" and comes back as "-1,234.50".
  const std::string whole = text.substr(start, point == std::string::npos ? std::string::npos : point - start);
  const std::u16string grouped = GroupDigits(whole);
  out.append(grouped.begin(), grouped.end());
  if (point != std::string::npos) {
    for (size_t i = point; i < text.size(); ++i) out.push_back(static_cast<char16_t>(text[i]));
  }
  return out;
}

CXStringT FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  // Large enough for the longest result: the greatest double has 309 digits before the point, and
  // a sign, the point and at most 20 decimals are added.
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
  CXStringT text;
  for (const char* p = buffer; *p != 0; ++p) text.push_back(static_cast<char16_t>(*p));
  return text;
}

// Selects the font and keeps what the painter changes, restoring it when done.
class CellScope {
 public:
  // The DC must outlive the scope, and so must the font while it is selected. Each painter creates
  // the scope first, so the colour saved is the one the caller had set.
  CellScope(CDC* dc, CAutoFont& font) : m_dc(dc), m_oldFont(dc->SelectObject(&font)), m_oldColor(dc->GetTextColor()) {}
  ~CellScope() {
    // SelectObject returns null when it fails, and then there is no font to put back.
    if (m_oldFont != nullptr) m_dc->SelectObject(m_oldFont);
    m_dc->SetTextColor(m_oldColor);
  }
  // A copy would restore the font and colour a second time, so copying is ruled out.
  CellScope(const CellScope&) = delete;
  CellScope& operator=(const CellScope&) = delete;

 private:
  CDC* m_dc;
  CFont* m_oldFont;
  COLORREF m_oldColor;
};

// The painters take their rectangle by value, so whatever DrawText does to it does not reach their
// callers.
void Draw(CDC* dc, CRect& rect, const CXStringT& text, int format) {
  dc->DrawText(std::u16string_view(text.data(), text.size()), &rect, static_cast<UINT>(format));
}

const CXStringT kZeroText = u"--";

// Rise, fall or equal colour of a value against its reference.
COLORREF CompareColor(double value, double ref) {
  // The tolerance comes first, so that a rounding difference below 1e-6 does not show as a rise or
  // fall.
  if (std::fabs(value - ref) < 1e-6) return EqualTextColor;
  return ref > value ? FallTextColor : RaiseTextColor;
}

}  // namespace

// The cast selects the 64-bit overload.
CXStringT ContributionValueToStr(int value) { return ContributionValueToStr(static_cast<int64_t>(value)); }

CXStringT ContributionValueToStr(int64_t value) {
  return GroupNumberText(std::to_string(value));
}

CXStringT ContributionValueToStr(double value, int decimals) {
  // Infinity and NaN print as letters, which must not be grouped like digits.
  if (!std::isfinite(value)) return FormatFixed(value, decimals);
  // Values beyond 64 bits keep every digit printf gives; the grouping does not care.
  const double whole = std::trunc(value);
  // A fraction on either side of zero is shown: a negative amount keeps its decimals.
  if (value - whole != 0) {
    const CXStringT text = FormatFixed(value, decimals);
    return GroupNumberText(std::string(text.begin(), text.end()));
  }
  const CXStringT text = FormatFixed(whole, 0);
  return GroupNumberText(std::string(text.begin(), text.end()));
}

void DrawIntPrice(CDC* dc, CRect rect, double value, COLORREF color, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  dc->SetTextColor(color);
  Draw(dc, rect, IntPriceText(value), format);
}

void DrawFloatPrice(CDC* dc, CRect rect, double value, float ref, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  // For a zero value the "--" keeps the text colour already set on the DC. In DrawDataBox that is
  // the caption colour.
  if (!IsZero(value)) dc->SetTextColor(CompareColor(value, ref));
  Draw(dc, rect, FloatPriceText(value), format);
}

// The colour comes from comparing a with b, while `value` is only printed and checked for zero.
void DrawFloatPrice1(CDC* dc, CRect rect, double value, float a, float b, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  CXStringT text = kZeroText;
  if (!IsZero(value)) {
    const float difference = a - b;
    if (std::fabs(difference) < 1e-6f) {
      dc->SetTextColor(EqualTextColor);
    } else {
      dc->SetTextColor(a < b ? FallTextColor : RaiseTextColor);
    }
    text = FloatPriceText(value);
  }
  Draw(dc, rect, text, format);
}

void DrawFloatPrice2(CDC* dc, CRect rect, double value, int decimals, COLORREF color, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  dc->SetTextColor(color);
  const CXStringT text = IsZero(value) ? kZeroText : FormatFixed(value, decimals);
  Draw(dc, rect, text, format);
}

void DrawFloatPrice3(CDC* dc, CRect rect, double value, float ref, int decimals, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  if (!IsZero(value)) dc->SetTextColor(CompareColor(value, ref));
  Draw(dc, rect, FixedPriceText(value, decimals), format);
}

void DrawPercentPrice(CDC* dc, CRect rect, float value, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  if (!IsZero(value)) dc->SetTextColor(value < 0 ? FallTextColor : RaiseTextColor);
  Draw(dc, rect, PercentPriceText(value), format);
}

void DrawZhangdiePrice(CDC* dc, CRect rect, float value, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  CXStringT text = kZeroText;
  if (!IsZero(value)) {
    dc->SetTextColor(value < 0 ? FallTextColor : RaiseTextColor);
    // printf writes the minus sign itself but no plus, so the rising format adds one.
    text.Format(value < 0 ? u"%.2f" : u"+%.2f", static_cast<double>(value));
  }
  Draw(dc, rect, text, format);
}

void DrawShiYingLv(CDC* dc, CRect rect, double value, int quarter, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  CXStringT text = kZeroText;
  if (!IsZero(value)) {
    dc->SetTextColor(0xFFFFFF);
    // The range check guards the lookup: quarters 1 to 4 map to entries 0 to 3 of the suffix
    // table. With another quarter the number is drawn without a suffix.
    if (quarter >= 1 && quarter <= 4) {
      text.Format(u"%.2lf%s", value, CwQuarterDispStr[quarter - 1]);
    } else {
      text.Format(u"%.2lf", value);
    }
  }
  Draw(dc, rect, text, format);
}

void DrawSFWPrice(CDC* dc, CRect rect, double value, int decimals, COLORREF color, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  dc->SetTextColor(color);
  const CXStringT text = IsZero(value) ? kZeroText : ContributionValueToStr(value, decimals);
  Draw(dc, rect, text, format);
}

void DrawWeichaPrice(CDC* dc, CRect rect, double value, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  CXStringT text = kZeroText;
  if (!IsZero(value)) {
    dc->SetTextColor(value > 0 ? RaiseTextColor : FallTextColor);
    // Rounded to a whole number, so 0.4 is drawn as "0". The "--" is kept for values within 1e-6
    // of zero.
    text.Format(u"%.0f", value);
  }
  Draw(dc, rect, text, format);
}

void DrawAmountPrice(CDC* dc, CRect rect, double value, int decimals, COLORREF color, int format, CAutoFont& font) {
  CellScope scope(dc, font);
  dc->SetTextColor(color);
  Draw(dc, rect, AmountPriceText(value, decimals), format);
}

CXStringT IntPriceText(double value) {
  CXStringT text = kZeroText;
  if (!IsZero(value)) text.Format(u"%.0f", value);
  return text;
}

CXStringT FloatPriceText(double value) {
  CXStringT text = kZeroText;
  if (!IsZero(value)) text.Format(u"%.2lf", value);
  return text;
}

CXStringT FixedPriceText(double value, int decimals) { return IsZero(value) ? kZeroText : FormatFixed(value, decimals); }

CXStringT PercentPriceText(float value) {
  CXStringT text = kZeroText;
  // The doubled percent sign prints a single one.
  if (!IsZero(value)) text.Format(value < 0 ? u"%.2f%%" : u"+%.2f%%", static_cast<double>(value));
  return text;
}

CXStringT AmountPriceText(double value, int decimals) {
  CXStringT text = kZeroText;
  if (!IsZero(value)) {
    // Strictly greater, so exactly 1,000,000 is still written in full, as are negative amounts of
    // whatever size. 12,345,678 becomes 1234 after the cut and is shown as "1,234万".
    if (value > 1000000.0) {
      // In ten-thousands, whole; 64 bits so that amounts of 2^31 × 10,000 and more
      // do not wrap.
      const double tenThousands = std::trunc(value / 10000.0);
      // The limit lies just below 2^63, about 9.22e18, because converting a larger double to
      // int64_t is undefined. Greater amounts go through the double overload.
      text = tenThousands < 9.2e18 ? ContributionValueToStr(static_cast<int64_t>(tenThousands))
                                   : ContributionValueToStr(tenThousands, 0);
      text += u"万";
    } else {
      text = ContributionValueToStr(value, decimals);
    }
  }
  return text;
}

// Default fonts make a new line drawable without further setup, since DrawDataBox dereferences
// pValueFont unchecked. Copies of a line refer to the same font objects.
tag_BOXTEXTINFO_STRUCT::tag_BOXTEXTINFO_STRUCT() : pCaptionFont(&SongTi_16_8_Font), pValueFont(&SongTi_16_8_Font_Bold) {}
tag_BOXTEXTINFO_STRUCT::tag_BOXTEXTINFO_STRUCT(const tag_BOXTEXTINFO_STRUCT& other) = default;
tag_BOXTEXTINFO_STRUCT& tag_BOXTEXTINFO_STRUCT::operator=(const tag_BOXTEXTINFO_STRUCT& other) = default;
tag_BOXTEXTINFO_STRUCT::~tag_BOXTEXTINFO_STRUCT() = default;

namespace {
void SetCaption(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption) {
  // A null caption becomes an empty one, and DrawDataBox then draws only the value.
  line.strCaption = caption != nullptr ? caption : u"";
}
}  // namespace

void MakeIntTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value, COLORREF color) {
  SetCaption(line, caption);
  line.dValue = value;
  line.crColor = color;
  // nType selects the painter in DrawDataBox, so the numbers set by these Make functions must
  // match its switch. Each function writes only the fields its painter reads, and a reused line
  // keeps the old values in the others.
  line.nType = 0;
}

void MakeFloatTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value, double ref) {
  SetCaption(line, caption);
  line.dValue = value;
  // The colour follows from value against ref when the line is drawn, so crColor is not set.
  line.dRefValue = ref;
  line.nType = 1;
}

void MakePercentTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value) {
  SetCaption(line, caption);
  line.dValue = value;
  line.nType = 3;
}

void MakeZhangDieTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value) {
  SetCaption(line, caption);
  line.dValue = value;
  line.nType = 4;
}

void MakeSFWTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value, int decimals,
                            COLORREF color) {
  SetCaption(line, caption);
  line.dValue = value;
  // Has an effect only for values with a fraction; whole ones are drawn without decimals.
  line.nDecimals = decimals;
  line.crColor = color;
  line.nType = 6;
}

void MakeAmountTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value, int decimals,
                               COLORREF color) {
  SetCaption(line, caption);
  line.dValue = value;
  // Applies to amounts up to 1,000,000; larger ones are cut to whole ten-thousands.
  line.nDecimals = decimals;
  line.crColor = color;
  line.nType = 8;
}

// Rows are stacked from rect.top at lineHeight each. rect.bottom is not consulted, so the caller
// has to provide a box high enough for its lines.
void DrawDataBox(CDC* dc, const CRect& rect, BoxTextInfoVector& lines, int lineHeight) {
  const int format = static_cast<int>(kValueFormat);
  for (size_t i = 0; i < lines.size(); ++i) {
    tag_BOXTEXTINFO_STRUCT& line = lines[i];
    CRect row(rect.left, rect.top + static_cast<int>(i) * lineHeight, rect.right,
              rect.top + static_cast<int>(i) * lineHeight + lineHeight);
    // Set again for each row, and before the value is drawn: it is also the colour in which types
    // 1 to 5 and 7 show "--" for zero.
    dc->SetTextColor(kCaptionColor);
    dc->SelectObject(line.pCaptionFont);
    if (!line.strCaption.empty()) {
      // DrawText gets a copy, so the row used for the value stays as computed.
      CRect captionRow = row;
      dc->DrawText(std::u16string_view(line.strCaption.data(), line.strCaption.size()), &captionRow, kCaptionFormat);
    }
    CAutoFont& font = *line.pValueFont;
    switch (line.nType) {
      case 0: DrawIntPrice(dc, row, line.dValue, line.crColor, format, font); break;
      case 1: DrawFloatPrice(dc, row, line.dValue, static_cast<float>(line.dRefValue), format, font); break;
      case 2:
        // dCompareValue is the side being judged and dRefValue the reference: the value is drawn
        // as falling when the first is smaller.
        DrawFloatPrice1(dc, row, line.dValue, static_cast<float>(line.dCompareValue),
                        static_cast<float>(line.dRefValue), format, font);
        break;
      case 3: DrawPercentPrice(dc, row, static_cast<float>(line.dValue), format, font); break;
      case 4: DrawZhangdiePrice(dc, row, static_cast<float>(line.dValue), format, font); break;
      case 5: DrawShiYingLv(dc, row, line.dValue, line.nQuarter, format, font); break;
      case 6: DrawSFWPrice(dc, row, line.dValue, line.nDecimals, line.crColor, format, font); break;
      case 7: DrawWeichaPrice(dc, row, line.dValue, format, font); break;
      case 8: DrawAmountPrice(dc, row, line.dValue, line.nDecimals, line.crColor, format, font); break;
      // A line with an unknown type shows just its caption.
      default: break;
    }
  }
}

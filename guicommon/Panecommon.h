// Panecommon: the named fonts, the rise/fall/equal colours, the caption tables, the finance
// field table and the cell painters that every quote list, panel and data box draws with.
// Everything here is built when the library is loaded and never changes afterwards; the
// painters run on the GUI thread and keep no state.
#pragma once

#include <cstdint>
#include <vector>

#include "common/SafeAllocator.h"
#include "common/XString.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Geometry.h"
#include "panecommon_export.h"

// A font that keeps the LOGFONT it was made from. Holders may edit m_LogFont and make the
// font again (DeleteObject, then CreateFontIndirect from the edited record).
class PANECOMMON_EXPORT CAutoFont : public CFont {
 public:
  CAutoFont();
  explicit CAutoFont(const char16_t* faceName);
  CAutoFont(const char16_t* faceName, LONG height, LONG width, bool bold);

  LOGFONTW m_LogFont;

 private:
  void Make(const char16_t* faceName, LONG height, LONG width, bool bold);
};

// The named fonts: face, cell height, average width, and _Bold for weight 700.
PANECOMMON_EXPORT extern CAutoFont SongTi_12_6_Font;
PANECOMMON_EXPORT extern CAutoFont SongTi_12_6_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont SongTi_14_7_Font;
PANECOMMON_EXPORT extern CAutoFont SongTi_14_7_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont SongTi_16_8_Font;
PANECOMMON_EXPORT extern CAutoFont SongTi_16_8_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont SongTi_18_9_Font;
PANECOMMON_EXPORT extern CAutoFont SongTi_20_10_Font;
PANECOMMON_EXPORT extern CAutoFont FangSong_16_8_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont HeiTi_12_6_Font;
PANECOMMON_EXPORT extern CAutoFont HeiTi_12_6_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont HeiTi_14_7_Font;
PANECOMMON_EXPORT extern CAutoFont HeiTi_14_7_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont HeiTi_16_8_Font;
PANECOMMON_EXPORT extern CAutoFont HeiTi_16_8_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont HeiTi_20_10_Font;
PANECOMMON_EXPORT extern CAutoFont HeiTi_20_10_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont HeiTi_24_12_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont KaiTi_12_6_Font;
PANECOMMON_EXPORT extern CAutoFont KaiTi_14_7_Font;
PANECOMMON_EXPORT extern CAutoFont KaiTi_16_8_Font;
PANECOMMON_EXPORT extern CAutoFont KaiTi_20_10_Font;
PANECOMMON_EXPORT extern CAutoFont KaiTi_14_7_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont System_12_6_Font;
PANECOMMON_EXPORT extern CAutoFont System_16_8_Font;
PANECOMMON_EXPORT extern CAutoFont System_16_8_Font_Bold;
PANECOMMON_EXPORT extern CAutoFont System_20_10_Font;
PANECOMMON_EXPORT extern CAutoFont SmallFont_10_10;
// Stock-object fonts (their own LOGFONT stays zero) and the desktop's icon-title font.
PANECOMMON_EXPORT extern CAutoFont StockObjectFont_By_SYSTEM_FONT;
PANECOMMON_EXPORT extern CAutoFont StockObjectFont_By_SYSTEM_FIXED_FONT;
PANECOMMON_EXPORT extern CAutoFont IconTitleFont;

// Colours, COLORREF 0x00BBGGRR.
PANECOMMON_EXPORT extern COLORREF RaiseTextColor;
PANECOMMON_EXPORT extern COLORREF FallTextColor;
PANECOMMON_EXPORT extern COLORREF EqualTextColor;
PANECOMMON_EXPORT extern COLORREF UITEMPLATE_PAGE_SPLITTER_COLOR;

// Caption tables; the index is the value the rest of the system stores.
PANECOMMON_EXPORT extern const char16_t* kTypeName[13];
PANECOMMON_EXPORT extern const char16_t* StockTypeName[29];
PANECOMMON_EXPORT extern const char16_t* StockTypeUsefully[3];
PANECOMMON_EXPORT extern const char16_t* CompareOpName[8];
PANECOMMON_EXPORT extern const char16_t* CwQuarterDispStr[4];
PANECOMMON_EXPORT extern const char16_t* HxtjCalcModeName[5];
PANECOMMON_EXPORT extern const char16_t* const TradyPolicyNameArray[5];
PANECOMMON_EXPORT extern const char16_t* const UpchinaSdfxReportNameArray[7];
PANECOMMON_EXPORT extern const char16_t* const ThsZgZdClassNameArray[5];
PANECOMMON_EXPORT extern const char16_t* YjbbColumnName[13];

// Caption and display format of each of the 45 values of a stock's finance record.
struct tag_DUV_FINANCE_FIELD_INFO {
  const char16_t* lpszCaption;
  const char16_t* lpszFormat;  // printf format of the value (a double), unit included
};
constexpr int kFinanceFieldCount = 45;
PANECOMMON_EXPORT extern const tag_DUV_FINANCE_FIELD_INFO DUV_Finance_Field_Info[kFinanceFieldCount];

// Decimal text with a comma between groups of three digits. The double form shows
// `decimals` places when the value has a fraction, the whole part alone otherwise.
PANECOMMON_EXPORT CXStringT ContributionValueToStr(int value);
PANECOMMON_EXPORT CXStringT ContributionValueToStr(int64_t value);
PANECOMMON_EXPORT CXStringT ContributionValueToStr(double value, int decimals);

// Cell painters: draw a value's text in the rectangle with the font, "--" for a value
// within ±1e-6 of zero, and restore the DC's font and text colour.
PANECOMMON_EXPORT void DrawIntPrice(CDC* dc, CRect rect, double value, COLORREF color, int format, CAutoFont& font);
PANECOMMON_EXPORT void DrawFloatPrice(CDC* dc, CRect rect, double value, float ref, int format, CAutoFont& font);
PANECOMMON_EXPORT void DrawFloatPrice1(CDC* dc, CRect rect, double value, float a, float b, int format,
                                       CAutoFont& font);
PANECOMMON_EXPORT void DrawFloatPrice2(CDC* dc, CRect rect, double value, int decimals, COLORREF color, int format,
                                       CAutoFont& font);
PANECOMMON_EXPORT void DrawFloatPrice3(CDC* dc, CRect rect, double value, float ref, int decimals, int format,
                                       CAutoFont& font);
PANECOMMON_EXPORT void DrawPercentPrice(CDC* dc, CRect rect, float value, int format, CAutoFont& font);
PANECOMMON_EXPORT void DrawZhangdiePrice(CDC* dc, CRect rect, float value, int format, CAutoFont& font);
PANECOMMON_EXPORT void DrawShiYingLv(CDC* dc, CRect rect, double value, int quarter, int format, CAutoFont& font);
PANECOMMON_EXPORT void DrawSFWPrice(CDC* dc, CRect rect, double value, int decimals, COLORREF color, int format,
                                    CAutoFont& font);
PANECOMMON_EXPORT void DrawWeichaPrice(CDC* dc, CRect rect, double value, int format, CAutoFont& font);
PANECOMMON_EXPORT void DrawAmountPrice(CDC* dc, CRect rect, double value, int decimals, COLORREF color, int format,
                                       CAutoFont& font);

// The texts those painters draw, so that a column can be measured before it is drawn:
// DrawIntPrice, DrawFloatPrice and DrawFloatPrice1, DrawFloatPrice3 (and DrawFloatPrice2
// with the same decimals), DrawPercentPrice, DrawAmountPrice.
PANECOMMON_EXPORT CXStringT IntPriceText(double value);
PANECOMMON_EXPORT CXStringT FloatPriceText(double value);
PANECOMMON_EXPORT CXStringT FixedPriceText(double value, int decimals);
PANECOMMON_EXPORT CXStringT PercentPriceText(float value);
PANECOMMON_EXPORT CXStringT AmountPriceText(double value, int decimals);

// One caption/value line of a data box; nType picks the painter (9: caption only).
struct PANECOMMON_EXPORT tag_BOXTEXTINFO_STRUCT {
  tag_BOXTEXTINFO_STRUCT();
  tag_BOXTEXTINFO_STRUCT(const tag_BOXTEXTINFO_STRUCT& other);
  tag_BOXTEXTINFO_STRUCT& operator=(const tag_BOXTEXTINFO_STRUCT& other);
  ~tag_BOXTEXTINFO_STRUCT();

  CXStringT strCaption;
  double dValue = 0;
  double dCompareValue = 0;
  double dRefValue = 0;
  int nQuarter = 0;
  int nDecimals = 2;
  COLORREF crColor = 0x00FFFF;
  CAutoFont* pCaptionFont;
  CAutoFont* pValueFont;
  int nType = 9;
};
using BoxTextInfoVector = std::vector<tag_BOXTEXTINFO_STRUCT, SafeAllocator<tag_BOXTEXTINFO_STRUCT>>;

PANECOMMON_EXPORT void MakeIntTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value,
                                              COLORREF color);
PANECOMMON_EXPORT void MakeFloatTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value,
                                                double ref);
PANECOMMON_EXPORT void MakePercentTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value);
PANECOMMON_EXPORT void MakeZhangDieTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value);
PANECOMMON_EXPORT void MakeSFWTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value,
                                              int decimals, COLORREF color);
PANECOMMON_EXPORT void MakeAmountTypeDataForDraw(tag_BOXTEXTINFO_STRUCT& line, const char16_t* caption, double value,
                                                 int decimals, COLORREF color);

// Draws the lines one below the other from rect.top, lineHeight apart (no clipping). The
// DC keeps the last caption font and the caption colour afterwards.
PANECOMMON_EXPORT void DrawDataBox(CDC* dc, const CRect& rect, BoxTextInfoVector& lines, int lineHeight);

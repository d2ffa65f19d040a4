// The named fonts, colours and caption tables of the shared GUI globals.
#include <cstring>

#include "guicommon/Panecommon.h"

// A negative lfHeight asks for characters 12 units high without the internal leading, and width 0
// leaves the average width to the font mapper.
CAutoFont::CAutoFont() { Make(u"Times New Roman", -12, 0, false); }

CAutoFont::CAutoFont(const char16_t* faceName) { Make(faceName, -12, 0, false); }

// Height and width go into the record unchanged. A positive height, as the named fonts below pass,
// is the whole cell height including leading, so 12 here gives smaller letters than the -12 of the
// other two constructors.
CAutoFont::CAutoFont(const char16_t* faceName, LONG height, LONG width, bool bold) {
  Make(faceName, height, width, bold);
}

// The one place where the constructors fill the record and create the font from it. A null face
// leaves the name empty.
void CAutoFont::Make(const char16_t* faceName, LONG height, LONG width, bool bold) {
  // The zeroed record also supplies the terminator of the face name: the copy loop writes indexes
  // 0 to 30 at most, so element 31 stays zero. A 40-character name keeps its first 31 characters.
  m_LogFont = LOGFONTW{};
  m_LogFont.lfHeight = height;
  m_LogFont.lfWidth = width;
  m_LogFont.lfWeight = bold ? 700 : 400;
  m_LogFont.lfCharSet = 1;          // DEFAULT_CHARSET
  m_LogFont.lfQuality = 2;          // PROOF_QUALITY
  m_LogFont.lfPitchAndFamily = 0x12;  // VARIABLE_PITCH | FF_ROMAN
  // The face field holds 31 characters and the terminator.
  for (int i = 0; faceName != nullptr && faceName[i] != 0 && i < LF_FACESIZE - 1; ++i) {
    m_LogFont.lfFaceName[i] = faceName[i];
  }
  CreateFontIndirect(&m_LogFont);
}

namespace {

// Makes a font object hold a stock font; its own record stays zero.
bool HoldStockFont(CAutoFont& font, int index) {
  // The font already owns the one its constructor made, so that one is released before the stock
  // font takes its place.
  font.DeleteObject();
  font.m_LogFont = LOGFONTW{};
  return font.CreateStockObject(index);
}

// The desktop's icon-title font. The layer has no desktop settings of its own, so this is
// the record a Chinese desktop gives: 9 points of 微软雅黑.
bool HoldIconTitleFont(CAutoFont& font) {
  font.DeleteObject();
  // The font is created from the local record below, so m_LogFont does not describe it. A holder
  // that wants a variant has to fill the record first.
  font.m_LogFont = LOGFONTW{};
  LOGFONTW iconTitle{};
  // 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels, negative because this is the
  // character height.
  iconTitle.lfHeight = -12;
  iconTitle.lfWeight = 400;
  iconTitle.lfCharSet = 134;  // GB2312_CHARSET
  const char16_t face[] = u"微软雅黑";
  // sizeof counts the terminator too: four characters and the zero make 10 bytes.
  std::memcpy(iconTitle.lfFaceName, face, sizeof(face));
  return font.CreateFontIndirect(&iconTitle);
}

}  // namespace

// Built in this order when the library loads, destroyed in reverse when it unloads.
CAutoFont SongTi_12_6_Font(u"宋体", 12, 6, false);
CAutoFont SongTi_12_6_Font_Bold(u"宋体", 12, 6, true);
CAutoFont SongTi_14_7_Font(u"宋体", 14, 7, false);
CAutoFont SongTi_14_7_Font_Bold(u"宋体", 14, 7, true);
CAutoFont SongTi_16_8_Font(u"宋体", 16, 8, false);
CAutoFont SongTi_16_8_Font_Bold(u"宋体", 16, 8, true);
CAutoFont SongTi_18_9_Font(u"宋体", 18, 9, false);
CAutoFont SongTi_20_10_Font(u"宋体", 20, 10, false);
CAutoFont FangSong_16_8_Font_Bold(u"仿宋", 16, 8, true);
CAutoFont HeiTi_12_6_Font(u"黑体", 12, 6, false);
CAutoFont HeiTi_12_6_Font_Bold(u"黑体", 12, 6, true);
CAutoFont HeiTi_14_7_Font(u"黑体", 14, 7, false);
CAutoFont HeiTi_14_7_Font_Bold(u"黑体", 14, 7, true);
CAutoFont HeiTi_16_8_Font(u"黑体", 16, 8, false);
CAutoFont HeiTi_16_8_Font_Bold(u"黑体", 16, 8, true);
CAutoFont HeiTi_20_10_Font(u"黑体", 20, 10, false);
CAutoFont HeiTi_20_10_Font_Bold(u"黑体", 20, 10, true);
CAutoFont HeiTi_24_12_Font_Bold(u"黑体", 24, 12, true);
CAutoFont KaiTi_12_6_Font(u"楷体", 12, 6, false);
CAutoFont KaiTi_14_7_Font(u"楷体", 14, 7, false);
CAutoFont KaiTi_16_8_Font(u"楷体", 16, 8, false);
CAutoFont KaiTi_20_10_Font(u"楷体", 20, 10, false);
CAutoFont KaiTi_14_7_Font_Bold(u"楷体", 14, 7, true);
CAutoFont System_12_6_Font(u"SYSTEM", 12, 6, false);
CAutoFont System_16_8_Font(u"SYSTEM", 16, 8, false);
CAutoFont System_16_8_Font_Bold(u"SYSTEM", 16, 8, true);
CAutoFont System_20_10_Font(u"SYSTEM", 20, 10, false);
// The one sized font whose width equals its height; the others use half the height.
CAutoFont SmallFont_10_10(u"Small Fonts", 10, 10, false);
// This font and the next two start as Times New Roman at -12. The initializer below swaps in their
// real fonts and must stay after them, as objects in one source file are built in order of
// definition. Its && chain stops at the first failure, leaving the fonts after that one as Times
// New Roman.
CAutoFont StockObjectFont_By_SYSTEM_FONT;
CAutoFont StockObjectFont_By_SYSTEM_FIXED_FONT;
CAutoFont IconTitleFont;
namespace {
// Runs right after the three objects above are built, before anything below.
const bool g_specialFontsHeld = HoldStockFont(StockObjectFont_By_SYSTEM_FONT, SYSTEM_FONT) &&
                                HoldStockFont(StockObjectFont_By_SYSTEM_FIXED_FONT, SYSTEM_FIXED_FONT) &&
                                HoldIconTitleFont(IconTitleFont);
}  // namespace

// Red is the low byte: 0x2E46DB is red DB, green 46, blue 2E, so a rise shows red.
COLORREF RaiseTextColor = 0x2E46DB;
COLORREF FallTextColor = 0x50FF50;
COLORREF EqualTextColor = 0xFFFFFF;
COLORREF UITEMPLATE_PAGE_SPLITTER_COLOR = 0x212121;

// Entries may not be reordered, since a stored index selects the caption: 2 is the one-minute
// chart and 7 the daily one.
const char16_t* kTypeName[13] = {u"分笔", u"分时图", u"1分钟", u"5分钟", u"15分钟", u"30分钟", u"60分钟",
                                 u"日线", u"周线", u"月线", u"季线", u"半年线", u"年线"};

// 0 is the unknown type, 1 to 12 are Shanghai, 13 to 25 Shenzhen, 26 and 27 the third board, and
// 28 the growth board.
const char16_t* StockTypeName[29] = {
    u"未知类型", u"上证指数", u"上证A股", u"上证B股", u"上证基金", u"上证ETF基金", u"上证开放基金", u"上证债券",
    u"上证可转换债券", u"上证国债回购", u"上证权证", u"上证配股", u"上证其它", u"深证指数", u"深证A股",
    u"深证A股（中小企业）", u"深证B股", u"深证基金", u"深证ETF基金", u"深证开放基金", u"深证债券", u"深证转债",
    u"深证国债回购", u"深证LOF", u"深证权证", u"深证其它", u"三板A", u"三板B", u"创业板"};

// Indexes here are not StockTypeName indexes: 0, 1 and 2 correspond to 2, 14 and 15 there.
const char16_t* StockTypeUsefully[3] = {u"上证A股", u"深证A股", u"深证A股(中小企业)"};

const char16_t* CompareOpName[8] = {u"大于", u"小于", u"等于", u"上穿", u"下破", u"介于", u"维持", u"保持"};

const char16_t* CwQuarterDispStr[4] = {u"①", u"②", u"③", u"④"};

const char16_t* HxtjCalcModeName[5] = {u"算数累加总和", u"算数平均", u"中位数", u"最大值", u"最小值"};

// The spaces around each caption are part of the text, so they count when it is measured or
// compared.
const char16_t* const TradyPolicyNameArray[5] = {u"   卖 出   ", u"   减 持   ", u"   中 性   ", u"   增 持   ",
                                                 u"   买 入   "};

const char16_t* const UpchinaSdfxReportNameArray[7] = {
    u"   机构最新关注   ", u"   机构关注度最高   ", u"   明星分析师荐股   ", u"   盈利预测调高   ",
    u"   机构首次关注股票   ", u"   投资评级调高   ", u"   目标涨幅排名   "};

const char16_t* const ThsZgZdClassNameArray[5] = {u"技术面", u"资金面", u"消息面", u"行业面", u"基本面"};

// Captions are not unique: 3 and 4 are the growth of revenue, and 6 and 7 repeat the same words
// for net profit. Columns have to be told apart by index.
const char16_t* YjbbColumnName[13] = {
    u"每股收益(元)", u"每股收益(扣除)(元)", u"营业收入(万元)", u"同比增长(%)", u"季度环比增长(%)",
    u"净利润(万元)", u"同比增长(%)", u"季度环比增长(%)", u"每股净资产(元)", u"净资产收益率(%)",
    u"营业利润增长率(%)", u"每股现金流量(元)", u"销售毛利率"};

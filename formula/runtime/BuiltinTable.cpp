// What the decoder knows of each built-in: its handler, how many cells it takes, and the
// call-site kinds and whole-series nature the checks and the run entries need.
#include <array>
#include <cstddef>

#include "formula/compiler/AsmOpType.h"
#include "formula/runtime/BuiltinHandlers.h"

namespace {

using namespace builtins;
using Bar = tag_KLINE_STRUCT::KLBaseType;
// Standard layout is what makes offsetof on this type well defined. The BARFIELD rows below store
// such byte offsets, and a column run copies sizeof(float) bytes at a bar's start plus an offset,
// so a field listed there has to stay a float as well.
static_assert(std::is_standard_layout_v<Bar>, "bar fields are read by offset");

// Short names for the flag sets keep the rows on one line. Rows join them with |, and a row with
// 0, such as WRITELOG, carries no flag at all.
constexpr uint16_t V = BUILTIN_VALUE;
// This already contains BUILTIN_VALUE, so a REF row needs no V. DRAWBAND and FILLRGN spell out
// BUILTIN_REFERENCE instead, because REF would also mark them as giving a value.
constexpr uint16_t REF = BUILTIN_REFERENCE | BUILTIN_VALUE;
constexpr uint16_t LINE = BUILTIN_LINE;
constexpr uint16_t WHOLE = BUILTIN_WHOLE;

// Each row gives the opcode, the number of cells taken, the flags and the handler: SMA takes 3
// cells, carries REF and runs Sma. The BARFIELD rows have a null handler and a fifth entry, the
// byte offset of the field in the bar, so code that calls through Handler has to deal with those
// rows first.
std::vector<tag_BUILTIN_INFO> Build() {
  // Lookup goes by opcode, so rows can be grouped freely by subject; their order shows only to
  // callers of AllBuiltins.
  std::vector<tag_BUILTIN_INFO> all = {
      // 数学函数
      {API_ABS, 1, V, Abs},
      {API_ACOS, 1, V, Acos},
      {API_ASIN, 1, V, Asin},
      {API_ATAN, 1, V, Atan},
      {API_CEILING, 1, V, Ceiling},
      {API_COS, 1, V, Cos},
      {API_EXP, 1, V, Exp},
      {API_FLOOR, 1, V, Floor},
      {API_FRACPART, 1, V, FracPart},
      {API_INTPART, 1, V, IntPart},
      {API_LN, 1, V, Ln},
      {API_LOG, 1, V, Log},
      {API_MAX, 2, V | BUILTIN_COUNTED, Max},
      {API_MIN, 2, V | BUILTIN_COUNTED, Min},
      {API_POW, 2, V, Pow},
      {API_REVERSE, 1, V, Reverse},
      {API_SGN, 1, V, Sgn},
      {API_SIN, 1, V, Sin},
      {API_SQRT, 1, V, Sqrt},
      {API_TAN, 1, V, Tan},
      // 字符串函数
      {API_NUMTOSTR, 2, V, NumToStr},
      {API_TRIM, 1, V, Trim},
      {API_TRIMLEFT, 1, V, TrimLeft},
      {API_TRIMRIGHT, 1, V, TrimRight},
      {API_STRLEN, 1, V, StrLen},
      {API_STRFIND, 3, V, StrFind},
      {API_STRLEFT, 2, V, StrLeft},
      {API_STRMID, 3, V, StrMid},
      {API_STRRIGHT, 2, V, StrRight},
      {API_STRUPPER, 1, V, StrUpper},
      {API_STRLOWER, 1, V, StrLower},
      {API_STKNAME, 0, V, StkName},
      // 绘图函数
      {API_RGB, 3, V, Rgb},
      {API_DRAWTEXTABS, 3, LINE, DrawTextAbs},
      {API_DRAWTEXT, 4, LINE, DrawText},
      {API_STICKLINE, 5, LINE, StickLine},
      {API_DRAWLINE, 5, BUILTIN_DRAWLINE | WHOLE, DrawLine},
      {API_DRAWLINEVAL, 4, V | BUILTIN_DRAWLINE | BUILTIN_BACKWRITE | WHOLE, DrawLineVal},
      {API_DRAWICON, 4, LINE, DrawIcon},
      {API_DRAWKLINE, 4, LINE, DrawKLine},
      {API_DRAWBAND, 4, LINE | BUILTIN_REFERENCE, DrawBand},
      {API_FILLRGN, 3, LINE | BUILTIN_REFERENCE, FillRgn},
      {API_DRAWFLAGHTMLTEXT, 2, 0, DrawFlagHtmlText},
      // 行情函数
      {API_CLOSE, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fClose)},
      {API_OPEN, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fOpen)},
      {API_HIGH, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fHigh)},
      {API_LOW, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fLow)},
      {API_VOL, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fVolume)},
      {API_AMOUNT, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fAmount)},
      {API_LCLOSE, 0, V | BUILTIN_BARFIELD, nullptr, offsetof(Bar, m_fLastClose)},
      {API_DYNAINFO, 1, V, DynaInfo},
      {API_INDEXA, 0, V, IndexA},
      {API_INDEXADV, 0, V, IndexAdv},
      {API_INDEXC, 0, V, IndexC},
      {API_INDEXDEC, 0, V, IndexDec},
      {API_INDEXH, 0, V, IndexH},
      {API_INDEXL, 0, V, IndexL},
      {API_INDEXO, 0, V, IndexO},
      {API_INDEXV, 0, V, IndexV},
      {API_ISUP, 0, V, IsUp},
      {API_ISDOWN, 0, V, IsDown},
      {API_ISEQUAL, 0, V, IsEqual},
      {API_INDEXDYNAINFO, 1, V, IndexDynaInfo},
      {API_ISINDEX, 0, V, IsIndex},
      {API_INDEXLC, 0, V, IndexLc},
      {API_CLOSE_P, 1, V, CloseP},
      {API_OPEN_P, 1, V, OpenP},
      {API_HIGH_P, 1, V, HighP},
      {API_LOW_P, 1, V, LowP},
      {API_VOL_P, 1, V, VolP},
      {API_AMOUNT_P, 1, V, AmountP},
      {API_LCLOSE_P, 1, V, LcloseP},
      {API_INDEXA_P, 1, V, IndexAP},
      {API_INDEXC_P, 1, V, IndexCP},
      {API_INDEXH_P, 1, V, IndexHP},
      {API_INDEXL_P, 1, V, IndexLP},
      {API_INDEXO_P, 1, V, IndexOP},
      {API_INDEXV_P, 1, V, IndexVP},
      {API_INDEXLC_P, 1, V, IndexLcP},
      {API_XNCJL, 0, V, Xncjl},
      {API_FSLB, 0, V, Fslb},
      // 引用函数
      {API_LLV, 2, REF, Llv},
      {API_LLVBARS, 2, REF, LlvBars},
      {API_HHV, 2, REF, Hhv},
      {API_HHVBARS, 2, REF, HhvBars},
      {API_SMA, 3, REF, Sma},
      {API_REF, 2, REF, Ref},
      {API_REFANY, 2, REF, RefAny},
      {API_MA, 2, REF, Ma},
      {API_MEMA, 2, REF, Mema},
      {API_DMA, 2, REF, Dma},
      {API_EMA, 2, REF, Ema},
      {API_WMA, 2, REF, Wma},
      {API_SUM, 2, REF, Sum},
      {API_SUMANY, 2, REF, SumAny},
      {API_SUMBARS, 2, REF, SumBars},
      {API_ALL, 2, REF, All},
      {API_ANY, 2, REF, Any},
      {API_BARSCOUNT, 1, REF, BarsCount},
      {API_BARSLAST, 1, REF, BarsLast},
      {API_BARSSINCE, 1, REF, BarsSince},
      {API_COUNT, 2, REF, Count},
      {API_CROSS, 2, REF, Cross},
      {API_LONGCROSS, 3, REF, LongCross},
      {API_TOPRANGE, 1, REF, TopRange},
      {API_LOWRANGE, 1, REF, LowRange},
      {API_EXPMEMA, 2, REF, ExpMema},
      {API_BACKSET, 2, V | BUILTIN_BACKWRITE | WHOLE, BackSet},
      {API_FILTER, 2, REF | WHOLE, Filter},
      // 统计函数
      {API_AVEDEV, 2, REF, AveDev},
      {API_DEVSQ, 2, REF, DevSq},
      {API_VARP, 2, REF, VarP},
      {API_VAR, 2, REF, Var},
      {API_STDP, 2, REF, StdP},
      {API_STD, 2, REF, Std},
      {API_STDDEV, 2, REF, StdDev},
      {API_FORCAST, 2, REF, Forcast},
      {API_SLOPE, 2, REF, Slope},
      // 指标函数
      {API_ZIG, 3, REF | WHOLE, Zig},
      {API_PEAK, 4, REF | WHOLE, Peak},
      {API_PEAKBARS, 4, REF | WHOLE, PeakBars},
      {API_TROUGH, 4, REF | WHOLE, Trough},
      {API_TROUGHBARS, 4, REF | WHOLE, TroughBars},
      {API_SAR, 3, REF | WHOLE, Sar},
      {API_SARTURN, 3, REF | WHOLE, SarTurn},
      // 时间函数
      {API_DATE, 0, V, Date},
      {API_YEAR, 0, V, Year},
      {API_MONTH, 0, V, Month},
      {API_WEEKDAY, 0, V, Weekday},
      {API_DAY, 0, V, Day},
      {API_TIME, 0, V, Time},
      {API_HOUR, 0, V, Hour},
      {API_MINUTE, 0, V, Minute},
      {API_PERIOD, 0, V, Period},
      {API_FROMOPEN, 0, V, FromOpen},
      // 其它函数
      {API_DRAWNULL, 0, V, DrawNull},
      {API_BARPOS, 0, V, BarPos},
      {API_TOTALBARSCOUNT, 0, V, TotalBarsCount},
      {API_CURRBARSCOUNT, 0, V, CurrBarsCount},
      {API_ISLASTBAR, 0, V, IsLastBar},
      {API_ISFIRSTBAR, 0, V, IsFirstBar},
      {API_BARSTATUS, 0, V, BarStatus},
      {API_BETWEEN, 3, V, Between},
      {API_HXTJDATA, 0, V | BUILTIN_POOL, HxtjData},
      {API_RANGE, 3, V, Range},
      {API_WRITELOG, 3, 0, WriteLog},
      {API_SINGALSET, 2, 0, SingalSet},
      {API_SINGALGET, 1, V, SingalGet},
      {API_SINGALPOS, 1, V, SingalPos},
      // 财务函数
      {API_CAPITAL, 0, V, Capital},
      {API_COST, 1, REF | BUILTIN_LEVELS, Cost},
      {API_WINNER, 1, REF | BUILTIN_LEVELS, Winner},
      {API_FINANCE, 1, V, Finance},
      // 交易函数
      {API_BUY, 0, BUILTIN_TRADE, Buy},
      {API_SELL, 0, BUILTIN_TRADE, Sell},
      {API_TRADEPROFIT, 0, V, TradeProfit},
      // 解盘函数
      {API_EXPLAINTEXT, 1, 0, ExplainText},
      {API_SETEXPLAINBKCOLOR, 1, 0, SetExplainBkColor},
      {API_SETEXPLAINFONT, 1, 0, SetExplainFont},
      {API_SETEXPLAINFONTSIZE, 2, 0, SetExplainFontSize},
      {API_SETEXPLAINFONTBOLD, 1, 0, SetExplainFontBold},
      {API_SETEXPLAINFONTUNDERLINE, 1, 0, SetExplainFontUnderline},
  };
  return all;
}

// One past the highest opcode the lookup array can hold: 1999 fits, 2000 does not. The constructor
// of Index stores without a range check, so a new opcode in the table must lie from 0 to 1999, or
// this bound must grow with it.
constexpr int kOpcodeEnd = 2000;

// Holds the rows together with an array of pointers into them. The pointers refer to this object's
// own vector, so the vector must not grow or be reassigned once they are set, and a copy of the
// object would still point at the rows of the original.
struct Index {
  // Filled by its initializer before the constructor body runs, so the rows are already at their
  // final addresses when the body takes pointers to them.
  std::vector<tag_BUILTIN_INFO> all = Build();
  // The braces set every entry to null, which is how an opcode without a row is recognised later.
  std::array<const tag_BUILTIN_INFO*, kOpcodeEnd> byOpcode{};
  Index() {
    // The loop variable has to be a reference: with a copy, the stored address would dangle after
    // each step. If two rows had the same opcode, the later one would win here, while both would
    // still appear in the list.
    for (const tag_BUILTIN_INFO& info : all) byOpcode[static_cast<size_t>(info.Opcode)] = &info;
  }
};

// The table is built on the first call, and the language makes that initialization happen once
// even when several threads arrive together. It also works when called during the start-up of
// other static objects.
const Index& TheIndex() {
  // Being const and static keeps the rows unchanged and in place, so pointers and references
  // handed out stay good until static objects are destroyed at exit.
  static const Index index;
  return index;
}

}  // namespace

// Finds a row with one array access. The caller gets a pointer into the shared table, which it
// must not free, or null when there is no such built-in.
const tag_BUILTIN_INFO* FindBuiltin(int opcode) {
  // The test comes before the cast because a negative opcode turned into size_t would become a
  // huge index: -1 and 2000 both end here.
  if (opcode < 0 || opcode >= kOpcodeEnd) return nullptr;
  // This can be null too, for an opcode in range that no row uses, so callers must check the
  // result either way.
  return TheIndex().byOpcode[static_cast<size_t>(opcode)];
}

// Gives the rows in table order, including the bar fields whose handler is null. The reference is
// to the shared vector, not a copy.
const std::vector<tag_BUILTIN_INFO>& AllBuiltins() { return TheIndex().all; }

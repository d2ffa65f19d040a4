// The handlers of the built-in functions, one per opcode (aliases share one). Internal to
// the runtime; BuiltinTable.cpp maps opcodes to them.
#pragma once

#include "formula/runtime/MachineState.h"

#define VT_HANDLER(name) void name(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in)

namespace builtins {

// Math, strings, quotation, time, positions, graph, finance, explain (InlineBuiltins.cpp).
VT_HANDLER(Abs);
VT_HANDLER(Acos);
VT_HANDLER(Asin);
VT_HANDLER(Atan);
VT_HANDLER(Ceiling);
VT_HANDLER(Cos);
VT_HANDLER(Exp);
VT_HANDLER(Floor);
VT_HANDLER(FracPart);
VT_HANDLER(IntPart);
VT_HANDLER(Ln);
VT_HANDLER(Log);
VT_HANDLER(Pow);
VT_HANDLER(Reverse);
VT_HANDLER(Sgn);
VT_HANDLER(Sin);
VT_HANDLER(Sqrt);
VT_HANDLER(Tan);
VT_HANDLER(Trim);
VT_HANDLER(TrimLeft);
VT_HANDLER(TrimRight);
VT_HANDLER(StrLen);
VT_HANDLER(StrLeft);
VT_HANDLER(StrMid);
VT_HANDLER(StrUpper);
VT_HANDLER(StkName);
VT_HANDLER(Rgb);
VT_HANDLER(DrawTextAbs);
VT_HANDLER(DrawText);
VT_HANDLER(StickLine);
VT_HANDLER(DrawLine);
VT_HANDLER(DrawIcon);
VT_HANDLER(DrawKLine);
VT_HANDLER(DrawBand);
VT_HANDLER(FillRgn);
VT_HANDLER(DrawFlagHtmlText);
VT_HANDLER(IndexA);
VT_HANDLER(IndexAdv);
VT_HANDLER(IndexC);
VT_HANDLER(IndexDec);
VT_HANDLER(IndexH);
VT_HANDLER(IndexL);
VT_HANDLER(IndexO);
VT_HANDLER(IndexV);
VT_HANDLER(IndexLc);
VT_HANDLER(IsUp);
VT_HANDLER(IsDown);
VT_HANDLER(IsEqual);
VT_HANDLER(IsIndex);
VT_HANDLER(CloseP);
VT_HANDLER(OpenP);
VT_HANDLER(HighP);
VT_HANDLER(LowP);
VT_HANDLER(VolP);
VT_HANDLER(AmountP);
VT_HANDLER(LcloseP);
VT_HANDLER(IndexAP);
VT_HANDLER(IndexCP);
VT_HANDLER(IndexHP);
VT_HANDLER(IndexLP);
VT_HANDLER(IndexOP);
VT_HANDLER(IndexVP);
VT_HANDLER(IndexLcP);
VT_HANDLER(Xncjl);
VT_HANDLER(Fslb);
VT_HANDLER(Date);
VT_HANDLER(Year);
VT_HANDLER(Month);
VT_HANDLER(Weekday);
VT_HANDLER(Day);
VT_HANDLER(Time);
VT_HANDLER(Hour);
VT_HANDLER(Minute);
VT_HANDLER(DrawNull);
VT_HANDLER(BarPos);
VT_HANDLER(TotalBarsCount);
VT_HANDLER(CurrBarsCount);
VT_HANDLER(IsLastBar);
VT_HANDLER(IsFirstBar);
VT_HANDLER(BarStatus);
VT_HANDLER(Between);
VT_HANDLER(HxtjData);
VT_HANDLER(Range);
VT_HANDLER(Capital);
VT_HANDLER(Finance);
VT_HANDLER(ExplainText);
VT_HANDLER(SetExplainBkColor);
VT_HANDLER(SetExplainFont);
VT_HANDLER(SetExplainFontSize);
VT_HANDLER(SetExplainFontBold);
VT_HANDLER(SetExplainFontUnderline);

// Reference and statistic functions (SeriesBuiltins.cpp).
VT_HANDLER(Llv);
VT_HANDLER(LlvBars);
VT_HANDLER(Hhv);
VT_HANDLER(HhvBars);
VT_HANDLER(Sma);
VT_HANDLER(Ref);
VT_HANDLER(RefAny);
VT_HANDLER(Ma);
VT_HANDLER(Mema);
VT_HANDLER(Dma);
VT_HANDLER(Ema);
VT_HANDLER(Wma);
VT_HANDLER(Sum);
VT_HANDLER(SumAny);
VT_HANDLER(SumBars);
VT_HANDLER(All);
VT_HANDLER(Any);
VT_HANDLER(BarsCount);
VT_HANDLER(BarsLast);
VT_HANDLER(BarsSince);
VT_HANDLER(Count);
VT_HANDLER(Cross);
VT_HANDLER(LongCross);
VT_HANDLER(TopRange);
VT_HANDLER(LowRange);
VT_HANDLER(ExpMema);
VT_HANDLER(AveDev);
VT_HANDLER(DevSq);
VT_HANDLER(VarP);
VT_HANDLER(Var);
VT_HANDLER(StdP);
VT_HANDLER(Std);
VT_HANDLER(StdDev);
VT_HANDLER(Forcast);
VT_HANDLER(Slope);

// Patterns, future functions, trading and the rest with routines of their own
// (PatternBuiltins.cpp).
VT_HANDLER(Max);
VT_HANDLER(Min);
VT_HANDLER(NumToStr);
VT_HANDLER(StrFind);
VT_HANDLER(StrRight);
VT_HANDLER(StrLower);
VT_HANDLER(DrawLineVal);
VT_HANDLER(DynaInfo);
VT_HANDLER(IndexDynaInfo);
VT_HANDLER(BackSet);
VT_HANDLER(Filter);
VT_HANDLER(Zig);
VT_HANDLER(Peak);
VT_HANDLER(PeakBars);
VT_HANDLER(Trough);
VT_HANDLER(TroughBars);
VT_HANDLER(Sar);
VT_HANDLER(SarTurn);
VT_HANDLER(Period);
VT_HANDLER(FromOpen);
VT_HANDLER(WriteLog);
VT_HANDLER(Cost);
VT_HANDLER(Winner);
VT_HANDLER(Buy);
VT_HANDLER(Sell);
VT_HANDLER(TradeProfit);
VT_HANDLER(SingalSet);
VT_HANDLER(SingalGet);
VT_HANDLER(SingalPos);

// A column run (FormulaRunner): whether a built-in may run over all bars of a call site at
// once (it reads only its arguments, its own records and the bar, writes nothing else and
// cannot fail), and that run: `args` and `valid` give each argument by bar, `out` and
// `outValid` take the value by bar (they may be the first argument's arrays).
bool ColumnSafe(BuiltinHandler handler);
void RunSiteColumns(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const double* const* args,
                    const uint8_t* const* valid, double* out, uint8_t* outValid, int bars);
// The same for an MA call site whose period is `period` (valid) at every bar; false, with
// nothing done, for a period it leaves to RunSiteColumns.
bool MaColumns(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const double* x, const uint8_t* xValid,
               double period, double* out, uint8_t* outValid, int bars);

}  // namespace builtins

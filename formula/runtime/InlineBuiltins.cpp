// The built-ins short enough to need no state of their own: math, strings, the bar's
// fields and the index's, any-period fields, time, positions, the drawing actions, the
// statistics lookup, finance and the explain settings.
#include <algorithm>
#include <cmath>

#include "formula/runtime/BuiltinHandlers.h"
#include "formula/runtime/PeriodKeys.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketRecord.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/timeaxis/KFruZidido.h"

using machine::Arguments;
using machine::ArgumentTexts;
using machine::PopArguments;
using machine::Result;
using machine::ToInt;

namespace {

using Bar = tag_KLINE_STRUCT::KLBaseType;

// Goes through a 64-bit integer and keeps the low 32 bits, since C++ leaves the direct conversion
// of a negative double to an unsigned type undefined. A value of -1 becomes 0xFFFFFFFF.
COLORREF ToColor(double value) { return static_cast<COLORREF>(static_cast<uint32_t>(machine::ToInt64(value))); }
COLORREF StyleColor(const tag_DECODED_INSTRUCTION& in) {
  return static_cast<COLORREF>(machine::Style(in, STYLE_COLOR));
}
int Line(const tag_DECODED_INSTRUCTION& in) { return in.Code->OutputIndex; }

// Reads args[0] to args[count - 1], so count must not exceed the number of arguments the
// instruction was given.
bool AllValid(const tag_MACHINE_CELL* args, int count) {
  for (int i = 0; i < count; ++i) {
    if (!args[i].Valid) return false;
  }
  return true;
}

// A float that narrows to no finite float is not drawn.
bool FitsFloat(double value) { return std::isfinite(static_cast<float>(value)); }

// Carries the one-argument math handlers. f is called for a valid argument alone; an invalid one
// keeps its number and passes its invalid flag on.
template <class F>
void Unary(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, F f) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  if (!x.Valid) {
    Result(run, in, x.Number, false);
    return;
  }
  Result(run, in, f(x.Number), true);
}

// For values that exist on each bar, so the result is marked valid without a test.
void PushField(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, double value) { Result(run, in, value, true); }

// ---- The market index's bar that matches the current bar.

const Bar* IndexBar(tag_MACHINE_RUN& run) {
  const tag_KLINE_STRUCT* index = run.Series->m_spIndex.get();
  // The empty test also protects the clamp below, where size() - 1 of an empty vector would wrap
  // to a huge index.
  if (index == nullptr || index->m_BaseVector.empty()) return nullptr;
  const int position = MatchIndexBar(*run.Series, run.Bar, run.Type, run.Result->GetIndexPositions());
  if (position < 0) return nullptr;
  // A position past the end is taken back to the last index bar: position 120 in a series of 100
  // bars reads bar 99.
  const size_t p = static_cast<size_t>(position) < index->m_BaseVector.size() ? static_cast<size_t>(position)
                                                                              : index->m_BaseVector.size() - 1;
  return &index->m_BaseVector[p];
}

// Hands field the matched index bar, so a handler only names the member it wants. Without such a
// bar the result is an invalid 0.
template <class F>
void IndexField(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, F field) {
  const Bar* bar = IndexBar(run);
  if (bar == nullptr) {
    Result(run, in, 0.0, false);
    return;
  }
  Result(run, in, field(*bar), true);
}

// ---- Fields of the bar of another period that holds the current bar.

template <class F>
void PeriodField(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, F field) {
  const tag_MACHINE_CELL& p = *Arguments(run, in);
  const int period = ToInt(p.Number);
  const tag_ALL_PERIOD_KLSTRUCT* owner = run.Series->m_pOwner;
  // The order of these tests matters: the range is checked before period indexes m_spKLine, and
  // owner before it is dereferenced. The negative test comes first because a period below 0 would
  // read in front of the array.
  if (!p.Valid || period < 0 || period >= kKLineTypeCount || owner == nullptr || owner->m_spKLine[period] == nullptr) {
    Result(run, in, p.Number, false);
    return;
  }
  const tag_KLINE_STRUCT& other = *owner->m_spKLine[period];
  const int j = FindPeriodBar(run.Type, period, run.Bar, other, run.Bars[run.Bar].m_Time, false);
  // No clamping here, unlike in IndexBar: a position outside the other series makes the result
  // invalid rather than giving its last bar.
  if (j < 0 || static_cast<size_t>(j) >= other.m_BaseVector.size()) {
    Result(run, in, p.Number, false);
    return;
  }
  Result(run, in, field(other.m_BaseVector[static_cast<size_t>(j)]), true);
}

// Works like PeriodField but on the index's series of the asked period. The extra step is to
// settle whose set of periods to read, because the chart may itself show the index.
template <class F>
void IndexPeriodField(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, F field) {
  const tag_MACHINE_CELL& p = *Arguments(run, in);
  const int period = ToInt(p.Number);
  const tag_KLINE_STRUCT* index = run.Series->m_spIndex.get();
  if (!p.Valid || index == nullptr || period < 0 || period >= kKLineTypeCount) {
    Result(run, in, p.Number, false);
    return;
  }
  // An index's own chart: its series is its own index series.
  const bool own = index == run.Series || (index->m_pOwner != nullptr && index->m_pOwner == run.Series->m_pOwner);
  const tag_ALL_PERIOD_KLSTRUCT* owner = own ? run.Series->m_pOwner : index->m_pOwner;
  if (owner == nullptr || owner->m_spKLine[period] == nullptr) {
    Result(run, in, p.Number, false);
    return;
  }
  const tag_KLINE_STRUCT& other = *owner->m_spKLine[period];
  // The last argument follows own: an index read from its own chart is searched just as
  // PeriodField does it, with false, and an index with a different owner is searched with true.
  const int j = FindPeriodBar(run.Type, period, run.Bar, other, run.Bars[run.Bar].m_Time, !own);
  if (j < 0 || static_cast<size_t>(j) >= other.m_BaseVector.size()) {
    Result(run, in, p.Number, false);
    return;
  }
  Result(run, in, field(other.m_BaseVector[static_cast<size_t>(j)]), true);
}

// Splits the bar's time anew on each call, so a handler that needs several parts, such as Date or
// Time, calls it once and keeps the struct.
tag_LOCAL_TIME_PARTS BarTime(tag_MACHINE_RUN& run) {
  tag_LOCAL_TIME_PARTS parts;
  SplitLocalTime(run.Bars[run.Bar].m_Time, parts);
  return parts;
}

}  // namespace

namespace builtins {

// ---- Math

VT_HANDLER(Abs) {
  Unary(run, in, [](double x) { return std::fabs(x); });
}
VT_HANDLER(Acos) {
  Unary(run, in, [](double x) { return std::acos(x); });
}
VT_HANDLER(Asin) {
  Unary(run, in, [](double x) { return std::asin(x); });
}
VT_HANDLER(Atan) {
  Unary(run, in, [](double x) { return std::atan(x); });
}
VT_HANDLER(Ceiling) {
  Unary(run, in, [](double x) { return std::ceil(x); });
}
VT_HANDLER(Cos) {
  Unary(run, in, [](double x) { return std::cos(x); });
}
VT_HANDLER(Exp) {
  Unary(run, in, [](double x) { return std::exp(x); });
}
VT_HANDLER(Floor) {
  Unary(run, in, [](double x) { return std::floor(x); });
}
VT_HANDLER(FracPart) {
  // Subtracts the same ToInt(x) that IntPart returns, so the two handlers split a number between
  // them. Change the rounding of one and the other must follow.
  Unary(run, in, [](double x) { return x - ToInt(x); });
}
VT_HANDLER(IntPart) {
  Unary(run, in, [](double x) { return static_cast<double>(ToInt(x)); });
}
VT_HANDLER(Ln) {
  Unary(run, in, [](double x) { return std::log(x); });
}
// Base 10, so 1000 gives 3; the natural logarithm is Ln, although the C++ function behind that one
// is called log.
VT_HANDLER(Log) {
  Unary(run, in, [](double x) { return std::log10(x); });
}
VT_HANDLER(Reverse) {
  Unary(run, in, [](double x) { return -x; });
}
// Zero is compared exactly, without the 1e-6 tolerance that IsEqual and Between use: 1e-9 gives 1.
VT_HANDLER(Sgn) {
  Unary(run, in, [](double x) { return x == 0 ? 0.0 : (x > 0 ? 1.0 : -1.0); });
}
VT_HANDLER(Sin) {
  Unary(run, in, [](double x) { return std::sin(x); });
}
VT_HANDLER(Sqrt) {
  Unary(run, in, [](double x) { return std::sqrt(x); });
}
VT_HANDLER(Tan) {
  Unary(run, in, [](double x) { return std::tan(x); });
}

VT_HANDLER(Pow) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // The power is computed whatever the flags say; one invalid argument is enough to mark the
  // result invalid.
  Result(run, in, std::pow(args[0].Number, args[1].Number), args[0].Valid && args[1].Valid);
}

// ---- Strings: the text of the first argument's cell changes in place.

VT_HANDLER(Trim) {
  // An invalid argument keeps its text untouched and just passes its flag on; the other text
  // handlers that edit in place do the same.
  const bool valid = Arguments(run, in)->Valid;
  if (valid) ArgumentTexts(run, in)->Trim();
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(TrimLeft) {
  const bool valid = Arguments(run, in)->Valid;
  CXStringT& text = *ArgumentTexts(run, in);
  if (valid) {
    // Looks for the plain space alone, so a tab ends the trimming. For two spaces and "ab" first
    // is 2 and "ab" remains; a text of spaces only gives npos and is erased whole.
    const size_t first = text.find_first_not_of(u' ');
    text.erase(0, first == CXStringT::npos ? text.size() : first);
  }
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(TrimRight) {
  const bool valid = Arguments(run, in)->Valid;
  CXStringT& text = *ArgumentTexts(run, in);
  if (valid) {
    // For "ab" and two spaces last is 1 and the erasure starts at 2. When there is nothing but
    // spaces, npos is turned into a start of 0, which empties the text.
    const size_t last = text.find_last_not_of(u' ');
    text.erase(last == CXStringT::npos ? 0 : last + 1);
  }
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(StrUpper) {
  const bool valid = Arguments(run, in)->Valid;
  if (valid) {
    for (char16_t& c : *ArgumentTexts(run, in)) {
      // Letters outside a to z stay as they are, and one unit replaces one unit, so the length
      // cannot change.
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(StrLen) {
  const tag_MACHINE_CELL& s = *Arguments(run, in);
  // Counts UTF-16 units, not visible characters: a character outside the basic plane, such as an
  // emoji, adds 2.
  Result(run, in, static_cast<double>(ArgumentTexts(run, in)->size()), s.Valid);
}

VT_HANDLER(StrLeft) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const bool valid = args[0].Valid && args[1].Valid;
  CXStringT& text = *ArgumentTexts(run, in);
  if (valid) {
    const int n = ToInt(args[1].Number);
    // Must come before the cast below: a negative n turned into size_t would be huge and would
    // leave the whole text instead of none. With "ABCDE", 3 keeps "ABC" and 9 keeps all five.
    if (n <= 0) {
      text.clear();
    } else if (static_cast<size_t>(n) < text.size()) {
      text.erase(static_cast<size_t>(n));
    }
  }
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(StrMid) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const bool valid = args[0].Valid && args[1].Valid && args[2].Valid;
  CXStringT& text = *ArgumentTexts(run, in);
  if (valid) {
    // Positions count from 1, and a start below 1 is taken as 1. For "ABCDE" with start 2 and
    // count 3, from becomes 1 and the result is "BCD".
    const int start = std::max(ToInt(args[1].Number), 1);
    const int count = std::max(ToInt(args[2].Number), 0);
    const size_t from = static_cast<size_t>(start) - 1;
    // This test has to precede substr, which throws when its start lies beyond the end of the
    // text. A count that reaches past the end needs no such care, as substr cuts it to what is
    // left.
    if (from >= text.size()) {
      text.clear();  // at or past the end: an empty text
    } else {
      text = CXStringT(text.substr(from, static_cast<size_t>(count)));
    }
  }
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(StkName) {
  const tag_STOCK_MARKET_STRUCT* market = run.Series->m_pMarket;
  // There is no text argument to edit here, so the result cell is made first and its index says
  // which text to fill. Both branches write that text, so nothing from an earlier use of the slot
  // shows through.
  const int at = machine::TextResultCell(run, in, market != nullptr);
  if (market != nullptr) {
    run.Texts[at] = market->StockName;
  } else {
    run.Texts[at].clear();
  }
}

// ---- Graph

VT_HANDLER(Rgb) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // Each part keeps its low byte instead of being limited to 255: 256 becomes 0 and -1 becomes
  // 255. Red ends up in the lowest byte, as COLORREF has it, so 255, 128, 0 gives 128 * 256 + 255
  // = 33023.
  const uint32_t r = static_cast<uint32_t>(ToInt(args[0].Number)) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(ToInt(args[1].Number)) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(ToInt(args[2].Number)) & 0xFF;
  // The colour keeps R's valid flag: RGB tests no other.
  Result(run, in, static_cast<double>(b * 65536 + g * 256 + r), args[0].Valid);
}

VT_HANDLER(DrawTextAbs) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // There is no condition argument: the text is added on each bar whose three arguments are valid,
  // unlike in DrawText, which tests its first one.
  if (AllValid(args, 3)) {
    run.Result->Add_DrawTextAbs_Action(Line(in), run.Bar, ToInt(args[0].Number), ToInt(args[1].Number),
                                       ArgumentTexts(run, in)[2], StyleColor(in));
  }
  // A drawing handler leaves no result, so its arguments are taken off here, outside the if: a bar
  // that draws nothing must leave the machine in the same state as one that draws.
  PopArguments(run, in);
}

VT_HANDLER(DrawText) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  if (AllValid(args, 4) && ToInt(args[0].Number) != 0) {
    run.Result->Add_DrawText_Action(Line(in), run.Bar, args[1].Number, ArgumentTexts(run, in)[2], ToInt(args[3].Number),
                                    StyleColor(in));
  }
  PopArguments(run, in);
}

VT_HANDLER(StickLine) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // The condition must be above 0, while DrawText and DrawIcon accept any non-zero integer: -1
  // draws a text or an icon but no stick.
  if (AllValid(args, 5) && ToInt(args[0].Number) > 0) {
    run.Result->Add_StickLine_Action(Line(in), run.Bar, args[1].Number, args[2].Number, args[3].Number,
                                     ToInt(args[4].Number), StyleColor(in), machine::Style(in, STYLE_THICKNESS));
  }
  PopArguments(run, in);
}

VT_HANDLER(DrawLine) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  if (AllValid(args, 5)) {
    // The start of an unfinished line outlives the bar, so it is kept per call site under in.B;
    // two DRAWLINE calls in one formula do not mix their starts. A bar with an invalid argument
    // leaves it as it was.
    tag_DRAWLINE_STATE_STRUCT& state = run.References->DrawLine(static_cast<size_t>(in.B));
    // The end is tested before the start, so a line runs from an earlier bar to this one. In the
    // other order a bar that meets both conditions with no start pending would draw a line onto
    // itself.
    if (ToInt(args[2].Number) != 0 && state.StartBar >= 0) {
      run.Result->Add_DrawLine_Action(state.StartBar, state.StartPrice, run.Bar, args[3].Number, StyleColor(in),
                                      machine::Style(in, STYLE_THICKNESS), ToInt(args[4].Number));
      state = tag_DRAWLINE_STATE_STRUCT{};
    }
    // A pending start is not replaced: with starts on bars 3 and 5 and the end on bar 7, the line
    // runs from 3 to 7.
    if (ToInt(args[0].Number) != 0 && state.StartBar < 0) state = tag_DRAWLINE_STATE_STRUCT{run.Bar, args[1].Number};
  }
  PopArguments(run, in);
}

VT_HANDLER(DrawIcon) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  if (AllValid(args, 4) && ToInt(args[0].Number) != 0) {
    run.Result->Add_DrawIcon_Action(Line(in), run.Bar, args[1].Number, ToInt(args[2].Number), ToInt(args[3].Number));
  }
  PopArguments(run, in);
}

VT_HANDLER(DrawKLine) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // One unusable price drops the whole candle. A double such as 1e39 is finite but exceeds the
  // float range of about 3.4e38, so it is stopped before the casts below.
  if (AllValid(args, 4) && FitsFloat(args[0].Number) && FitsFloat(args[1].Number) && FitsFloat(args[2].Number) &&
      FitsFloat(args[3].Number)) {
    run.Result->Add_DrawKLine_Action(Line(in), run.Bar, static_cast<float>(args[0].Number),
                                     static_cast<float>(args[1].Number), static_cast<float>(args[2].Number),
                                     static_cast<float>(args[3].Number));
  }
  PopArguments(run, in);
}

namespace {

// DRAWBAND and FILLRGN keep both values of each bar at their reference site; the previous
// bar's pair closes the band.
void KeepPair(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const tag_MACHINE_CELL& v1,
              const tag_MACHINE_CELL& v2, float& previous1, float& previous2, bool& hasPrevious) {
  tag_REFERENCE_VAR_STRUCT* records = machine::Records(run, in);
  // Written on each call, valid or not, because the next bar reads this record as its previous
  // pair.
  tag_REFERENCE_VAR_STRUCT& record = records[run.Bar];
  record.Argument = v1.Number;
  record.ArgumentValid = v1.Valid;
  record.Result = v2.Number;
  record.ResultValid = v2.Valid;
  // The callers declare these three without a value, so they get one here even on bar 0, which has
  // no bar before it.
  previous1 = 0;
  previous2 = 0;
  hasPrevious = false;
  if (run.Bar > 0) {
    const tag_REFERENCE_VAR_STRUCT& before = records[run.Bar - 1];
    // Narrowed before the isfinite tests, so that a stored double too large for a float counts as
    // no previous pair instead of reaching the drawing as infinity.
    previous1 = static_cast<float>(before.Argument);
    previous2 = static_cast<float>(before.Result);
    hasPrevious = before.ArgumentValid && std::isfinite(previous1) && std::isfinite(previous2);
  }
}

}  // namespace

VT_HANDLER(DrawBand) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  float previous1, previous2;
  bool hasPrevious;
  // Called ahead of the validity test on purpose: a bar that is not drawn still has to leave its
  // pair for the next one. The pair is arguments 0 and 2; 1 and 3 are the colours.
  KeepPair(run, in, args[0], args[2], previous1, previous2, hasPrevious);
  if (AllValid(args, 4) && FitsFloat(args[0].Number) && FitsFloat(args[2].Number)) {
    run.Result->Add_DrawBand_Action(Line(in), run.Bar, previous1, previous2, hasPrevious,
                                    static_cast<float>(args[0].Number), ToColor(args[1].Number),
                                    static_cast<float>(args[2].Number), ToColor(args[3].Number));
  }
  PopArguments(run, in);
}

VT_HANDLER(FillRgn) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  float previous1, previous2;
  bool hasPrevious;
  // Argument 0 is the condition, so the pair is 1 and 2. It is kept while the condition is 0 too:
  // a region whose condition first holds on bar 5 can still join up with the values of bar 4.
  KeepPair(run, in, args[1], args[2], previous1, previous2, hasPrevious);
  if (AllValid(args, 3) && ToInt(args[0].Number) != 0 && FitsFloat(args[1].Number) && FitsFloat(args[2].Number)) {
    run.Result->Add_FillRgn_Action(Line(in), run.Bar, previous1, previous2, hasPrevious,
                                   static_cast<float>(args[1].Number), static_cast<float>(args[2].Number),
                                   StyleColor(in));
  }
  PopArguments(run, in);
}

VT_HANDLER(DrawFlagHtmlText) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // Set before the condition is looked at, so the result carries the mark as soon as this handler
  // has run, even if no bar adds a text.
  run.Result->SetHasDrawHtmlFlagTextApi(true);
  if (AllValid(args, 2) && ToInt(args[0].Number) != 0) {
    run.Result->Add_DrawHtmlFlagText_Action(run.Bar, ArgumentTexts(run, in)[1]);
  }
  PopArguments(run, in);
}

// ---- Quotation

VT_HANDLER(IndexA) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fAmount}; });
}
// Despite its name m_wReserved1 is in use: this handler reads it from the index bar, and IndexDec
// reads m_wReserved2. Neither field is free for another purpose.
VT_HANDLER(IndexAdv) {
  IndexField(run, in, [](const Bar& b) { return static_cast<double>(b.m_wReserved1); });
}
VT_HANDLER(IndexC) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fClose}; });
}
VT_HANDLER(IndexDec) {
  IndexField(run, in, [](const Bar& b) { return static_cast<double>(b.m_wReserved2); });
}
VT_HANDLER(IndexH) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fHigh}; });
}
VT_HANDLER(IndexL) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fLow}; });
}
VT_HANDLER(IndexO) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fOpen}; });
}
VT_HANDLER(IndexV) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fVolume}; });
}
VT_HANDLER(IndexLc) {
  IndexField(run, in, [](const Bar& b) { return double{b.m_fLastClose}; });
}

VT_HANDLER(IsUp) {
  const Bar& b = run.Bars[run.Bar];
  PushField(run, in, b.m_fClose > b.m_fOpen ? 1.0 : 0.0);
}
VT_HANDLER(IsDown) {
  const Bar& b = run.Bars[run.Bar];
  PushField(run, in, b.m_fOpen > b.m_fClose ? 1.0 : 0.0);
}
VT_HANDLER(IsEqual) {
  const Bar& b = run.Bars[run.Bar];
  // Equal within 1e-6, while IsUp and IsDown compare exactly, so the three do not exclude each
  // other. Near a price of 10 one float step is about 0.00000095: a close one step above the open
  // is both up and equal.
  PushField(run, in, std::fabs(double{b.m_fClose} - double{b.m_fOpen}) < 1e-6 ? 1.0 : 0.0);
}
VT_HANDLER(IsIndex) {
  const tag_STOCK_MARKET_STRUCT* market = run.Series->m_pMarket;
  // Without a market record the answer is a valid 0, so a formula that tests it still gets a
  // usable number.
  PushField(run, in, market != nullptr && (market->StockType == 1 || market->StockType == 13) ? 1.0 : 0.0);
}

VT_HANDLER(CloseP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fClose}; });
}
VT_HANDLER(OpenP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fOpen}; });
}
VT_HANDLER(HighP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fHigh}; });
}
VT_HANDLER(LowP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fLow}; });
}
VT_HANDLER(VolP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fVolume}; });
}
VT_HANDLER(AmountP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fAmount}; });
}
VT_HANDLER(LcloseP) {
  PeriodField(run, in, [](const Bar& b) { return double{b.m_fLastClose}; });
}
VT_HANDLER(IndexAP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fAmount}; });
}
VT_HANDLER(IndexCP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fClose}; });
}
VT_HANDLER(IndexHP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fHigh}; });
}
VT_HANDLER(IndexLP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fLow}; });
}
VT_HANDLER(IndexOP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fOpen}; });
}
VT_HANDLER(IndexVP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fVolume}; });
}
VT_HANDLER(IndexLcP) {
  IndexPeriodField(run, in, [](const Bar& b) { return double{b.m_fLastClose}; });
}

VT_HANDLER(Xncjl) {
  const tag_REALTIME_STRUCT* quote = run.Series->m_pRealtime;
  if (quote == nullptr) {
    Result(run, in, 0.0, false);
    return;
  }
  const int position = CKFruZidido::TimeToPos(quote->m_Time);
  // Position 0 would be a division by zero below, and a negative one would turn the volume
  // negative; both give an invalid result.
  if (position <= 0) {
    Result(run, in, 0.0, false);
    return;
  }
  // Scales the volume traded so far to 240 positions at the same pace: 600000 at position 60 gives
  // 2400000. It comes from the live quote, not from the current bar, so the bar being computed
  // plays no part in it.
  Result(run, in, double{quote->m_fVolume} * 240.0 / position, true);
}

VT_HANDLER(Fslb) {
  const auto& extensions = run.Series->m_ExtVector;
  // The extension vector may be shorter than the bars. A missing entry reads as 0, and since the
  // result is valid only above 0, it comes out the same as a stored 0: invalid.
  const double ratio = static_cast<size_t>(run.Bar) < extensions.size() ? extensions[run.Bar].m_fExt[5] : 0.0;
  Result(run, in, ratio, ratio > 0);
}

// ---- Time

VT_HANDLER(Date) {
  const tag_LOCAL_TIME_PARTS t = BarTime(run);
  // Years count from 1900, so 5 March 2024 gives 124 * 10000 + 3 * 100 + 5 = 1240305, and a date
  // in 1999 has six digits, starting with 99.
  PushField(run, in, (t.Year - 1900) * 10000.0 + t.Month * 100.0 + t.Day);
}
VT_HANDLER(Year) { PushField(run, in, BarTime(run).Year); }
VT_HANDLER(Month) { PushField(run, in, BarTime(run).Month); }
VT_HANDLER(Weekday) { PushField(run, in, BarTime(run).Weekday); }
VT_HANDLER(Day) { PushField(run, in, BarTime(run).Day); }
VT_HANDLER(Time) {
  const tag_LOCAL_TIME_PARTS t = BarTime(run);
  // Packs the time as HHMMSS in a plain number, so a leading zero is lost: 09:35:00 gives 93500
  // and 14:05:30 gives 140530.
  PushField(run, in, t.Hour * 10000.0 + t.Minute * 100.0 + t.Second);
}
VT_HANDLER(Hour) { PushField(run, in, BarTime(run).Hour); }
VT_HANDLER(Minute) { PushField(run, in, BarTime(run).Minute); }

// ---- Positions

VT_HANDLER(DrawNull) { Result(run, in, 0.0, false); }
// Counts from 1, while run.Bar counts from 0.
VT_HANDLER(BarPos) { PushField(run, in, run.Bar + 1.0); }
VT_HANDLER(TotalBarsCount) { PushField(run, in, run.BarCount); }
// Includes the current bar: of 100 bars the first gives 100 and the last gives 1. Added to BarPos
// it makes BarCount + 1 on each bar.
VT_HANDLER(CurrBarsCount) { PushField(run, in, static_cast<double>(run.BarCount) - run.Bar); }
// The last bar of the series: a called formula, run bar by bar with its caller, sees the
// same last bar as a direct run.
VT_HANDLER(IsLastBar) { PushField(run, in, run.Bar == run.BarCount - 1 ? 1.0 : 0.0); }
VT_HANDLER(IsFirstBar) { PushField(run, in, run.Bar == 0 ? 1.0 : 0.0); }
// The first bar is tested first, so in a series of one bar, which is first and last at once, the
// status is 1 and not 2.
VT_HANDLER(BarStatus) { PushField(run, in, run.Bar == 0 ? 1.0 : (run.Bar == run.BarCount - 1 ? 2.0 : 0.0)); }

VT_HANDLER(Between) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const double a = args[0].Number;
  const double b = args[1].Number;
  const double c = args[2].Number;
  // Both ends belong to the interval, with a tolerance of 1e-6. The bounds are not put in order: 5
  // between 3 and 8 gives 1, but 5 between 8 and 3 gives 0.
  const bool inside = (b <= a && a <= c) || std::fabs(a - b) < 1e-6 || std::fabs(a - c) < 1e-6;
  Result(run, in, inside ? 1.0 : 0.0, AllValid(args, 3));
}

VT_HANDLER(Range) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // Both ends are excluded and there is no tolerance: for 5 with the bounds 5 and 8 this gives 0
  // where Between gives 1.
  Result(run, in, args[1].Number < args[0].Number && args[0].Number < args[2].Number ? 1.0 : 0.0, AllValid(args, 3));
}

VT_HANDLER(HxtjData) {
  // Bound by reference because the engine moves its scan position and its last valid record
  // forward from bar to bar; a copy would lose both after each call.
  CHxtjSearchEngine& engine = run.Result->GetHxtjSearchEngineVector()[static_cast<size_t>(in.A)];
  const auto [found, value] = engine.GetValue(run.Type, run.Bars[run.Bar].m_Time);
  Result(run, in, value, found);
}

// ---- Finance

VT_HANDLER(Capital) {
  const tag_DUV_FINANCE_STRUCT* finance = run.Series->m_pFinance;
  // A stock without a finance record has a capital of 0, marked valid, so formulas that use it go
  // on computing.
  if (finance == nullptr) {
    PushField(run, in, 0.0);
    return;
  }
  const tag_STOCK_MARKET_STRUCT* market = run.Series->m_pMarket;
  const bool bShares = market != nullptr && (market->StockType == 3 || market->StockType == 16);
  // A finance download overwrites the record in place: read it under the store's lock.
  float value;
  {
    // The value is copied out inside this block, so the lock is released before the result is
    // written.
    const auto financeLock = CTDX_FinanceMemoryDb::ReadLock();
    value = finance->Values[bShares ? 5 : 7];  // value 6 "B股", value 8 "流通A股"
  }
  PushField(run, in, value);
}

VT_HANDLER(Finance) {
  const tag_MACHINE_CELL& n = *Arguments(run, in);
  if (!n.Valid) {
    Result(run, in, n.Number, false);
    return;
  }
  const tag_DUV_FINANCE_STRUCT* finance = run.Series->m_pFinance;
  const int field = ToInt(n.Number);
  // Fields count from 1 to kValueCount inclusive, and field 1 is Values[0]. An unknown field or a
  // missing record gives a valid 0; an invalid argument, handled above, stays invalid.
  if (finance == nullptr || field < 1 || field > tag_DUV_FINANCE_STRUCT::kValueCount) {
    Result(run, in, 0.0, true);
    return;
  }
  float value;
  {
    const auto financeLock = CTDX_FinanceMemoryDb::ReadLock();
    value = finance->Values[field - 1];
  }
  Result(run, in, value, true);
}

// ---- Explain settings

VT_HANDLER(ExplainText) {
  const tag_MACHINE_CELL& text = *Arguments(run, in);
  if (text.Valid) {
    CFormulaResult& result = *run.Result;
    // Font name, size, bold, underline and background come from the result as they stand now, so a
    // SetExplain call affects the texts added after it and not those before. The text colour is
    // the exception: it comes from the instruction's style.
    run.Result->Add_ExplainText_Action(run.Bar, *ArgumentTexts(run, in), result.GetNowExplainFontName(),
                                       result.GetNowExplainFontSize(), result.GetIsNowExplainFontBold(),
                                       result.GetIsNowExplainFontUnderLine(), StyleColor(in),
                                       result.GetNowExplainTextBKColor());
  }
  PopArguments(run, in);
}

VT_HANDLER(SetExplainBkColor) {
  const tag_MACHINE_CELL& color = *Arguments(run, in);
  // The getter hands out a reference, and assigning to it changes the setting that ExplainText
  // reads later. An invalid colour leaves the former one in force.
  if (color.Valid) run.Result->GetNowExplainTextBKColor() = ToColor(color.Number);
  PopArguments(run, in);
}

VT_HANDLER(SetExplainFont) {
  if (Arguments(run, in)->Valid) run.Result->GetNowExplainFontName() = *ArgumentTexts(run, in);
  PopArguments(run, in);
}

VT_HANDLER(SetExplainFontSize) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  // Both numbers must be valid, so the size changes as a whole or not at all.
  if (AllValid(args, 2)) run.Result->GetNowExplainFontSize() = CSize(ToInt(args[0].Number), ToInt(args[1].Number));
  PopArguments(run, in);
}

VT_HANDLER(SetExplainFontBold) {
  const tag_MACHINE_CELL& bold = *Arguments(run, in);
  // Above 0 switches bold on, while 0 or a negative number switches it off; underline follows the
  // same rule.
  if (bold.Valid) run.Result->GetIsNowExplainFontBold() = ToInt(bold.Number) > 0;
  PopArguments(run, in);
}

VT_HANDLER(SetExplainFontUnderline) {
  const tag_MACHINE_CELL& underline = *Arguments(run, in);
  if (underline.Valid) run.Result->GetIsNowExplainFontUnderLine() = ToInt(underline.Number) > 0;
  PopArguments(run, in);
}

}  // namespace builtins

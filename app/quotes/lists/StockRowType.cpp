/*
 * Turns a realtime quote into the cells of a list row and keeps them current. A row built from a
 * quote owns its cells in one block, and its refreshes go to m_figures, a plain copy of values,
 * format codes and colours; UpdateItems later carries that copy into the cells. A row whose list
 * supplied its own items is refreshed on the items directly. Refresh and RefreshFigures are these
 * two paths and must follow the same rules, or the same quote would look different in different
 * lists. In both, a value that moved by less than the tolerance keeps its value and format, while
 * colours are worked out every time.
 */
#include "app/quotes/lists/StockRowType.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "guicommon/Panecommon.h"

namespace {

// COLORREF values hold blue in the high byte and red in the low one, so 0x00FFFF further down is
// yellow and 0xF4E202 is a light cyan.
constexpr COLORREF kCellBackground = 0x000000;
constexpr COLORREF kCellText = 0xFFFFFF;
constexpr COLORREF kPriceBackground = 0x191919;
constexpr COLORREF kSerialColor = 0x969696;
constexpr COLORREF kCodeColor = 0xC0C0C0;
constexpr COLORREF kNameColor = 0x00FFFF;
constexpr COLORREF kFigureColor = 0xF4E202;
constexpr COLORREF kCurrentVolumeColor = 0xFFFFFF;

constexpr const char16_t* kDash = u"-";

// The formats a refresh sets, by the index the plain figures of a row keep.
constexpr uint8_t kFormatDash = 0, kFormatWhole = 1, kFormatTwo = 2, kFormatThree = 3, kFormatPlusTwo = 4,
                  kFormatPlusThree = 5, kFormatPercentUp = 6, kFormatPercent = 7, kFormatQuarter1 = 8,
                  kFormatCount = 12;

// Declared ahead because PriceFormat and ChangeFormat use it before its table is defined.
const char16_t* FormatText(uint8_t code);

// A price near zero is shown as a dash, so a stock without a quote does not display 0.00.
uint8_t PriceCode(double value, bool twoDecimals) {
  if (IsNearZero(value)) return kFormatDash;
  return twoDecimals ? kFormatTwo : kFormatThree;
}

// Just the positive case needs a format with a plus sign, as a negative number prints its own
// minus: with two decimals 0.25 gives "+0.25" and -0.25 gives "-0.25".
uint8_t ChangeCode(double value, bool twoDecimals) {
  if (IsNearZero(value)) return kFormatDash;
  if (value > 0) return twoDecimals ? kFormatPlusTwo : kFormatPlusThree;
  return twoDecimals ? kFormatTwo : kFormatThree;
}

// The doubled percent sign in these formats prints as one: 1.5 becomes "+1.50%" and -1.5 becomes
// "-1.50%".
uint8_t PercentCode(double value) {
  if (IsNearZero(value)) return kFormatDash;
  return value > 0 ? kFormatPercentUp : kFormatPercent;
}

// Quarters 1 to 4 map to codes 8 to 11, so quarter 3 gives 10. Other numbers get the plain
// two-decimal format, the same fallback as in QuarterFormat.
uint8_t QuarterCode(int quarter) {
  return quarter >= 1 && quarter <= 4 ? static_cast<uint8_t>(kFormatQuarter1 + quarter - 1) : kFormatTwo;
}

void InitCell(CXTPReportRecordItem* cell, CFont* font) {
  cell->SetFont(font);
  cell->SetBackgroundColor(kCellBackground);
  cell->SetTextColor(kCellText);
}

const char16_t* PriceFormat(double value, bool twoDecimals) { return FormatText(PriceCode(value, twoDecimals)); }

const char16_t* ChangeFormat(double value, bool twoDecimals) { return FormatText(ChangeCode(value, twoDecimals)); }

// Rise above the reference, equal within 1e-6 of it, fall below.
COLORREF AgainstLastClose(double value, double lastClose) {
  if (value > lastClose) return RaiseTextColor;
  if (std::fabs(value - lastClose) < kQuoteCellNearZero) return EqualTextColor;
  return FallTextColor;
}

// Rise above zero, equal at exactly zero, fall below.
COLORREF BySignExact(double value) {
  if (value > 0) return RaiseTextColor;
  if (value == 0) return EqualTextColor;
  return FallTextColor;
}

// The cast is unchecked: the caller must know that the column holds a number cell. The code and
// name cells are text.
double NumberOf(const CXTPReportRecordItem* cell) {
  return static_cast<const CXTPReportRecordItemNumber*>(cell)->GetValue();
}

// The table's order must match the kFormat constants, since the code is the index. The returned
// pointers stay valid between calls, because the quarter entries point into QuarterFormat's static
// strings. A code outside the table gives the two-decimal format.
const char16_t* FormatText(uint8_t code) {
  static const char16_t* const texts[kFormatCount] = {
      kDash,       u"%.0lf",         u"%.2lf",        u"%.3lf",         u"+%.2lf",        u"+%.3lf",
      u"+%.2lf%%", u"%.2lf%%",       QuarterFormat(1), QuarterFormat(2), QuarterFormat(3), QuarterFormat(4)};
  return texts[code < kFormatCount ? code : kFormatTwo];
}

// The code of a format the table holds; kFormatCount for any other.
uint8_t CodeOf(const CXStringT& format) {
  // The reverse of FormatText. TakeFiguresFromCells relies on the kFormatCount result to notice a
  // format that a one-byte code cannot express.
  for (uint8_t code = 0; code < kFormatCount; ++code) {
    if (format == FormatText(code)) return code;
  }
  return kFormatCount;
}

}  // namespace

// ---------------------------------------------------------------- helpers

void SetCellFormat(CXTPReportRecordItem* cell, const char16_t* format) {
  // Formats are a few units long: one pass that stops at the first difference.
  const CXStringT& now = cell->GetFormatString();
  const size_t length = now.size();
  size_t i = 0;
  while (i < length && now[i] == format[i]) ++i;
  // Both strings must end together. For "%.2lf" against "%.2lf%%" the loop stops at 5, the length
  // of the old format, but the new one goes on, so it is set. Leaving early spares the string
  // assignment on the many refreshes where the format stays.
  if (i == length && format[i] == u'\0') return;
  cell->SetFormatString(format);
}

const char16_t* QuarterFormat(int quarter) {
  // "%.2lf" followed by the quarter's mark, made once from the mark table.
  static const CXStringT formats[4] = {
      CXStringT(u"%.2lf") + CwQuarterDispStr[0], CXStringT(u"%.2lf") + CwQuarterDispStr[1],
      CXStringT(u"%.2lf") + CwQuarterDispStr[2], CXStringT(u"%.2lf") + CwQuarterDispStr[3]};
  // The check keeps the index within the four strings; a quarter outside 1 to 4 gives the number
  // without a mark.
  return quarter >= 1 && quarter <= 4 ? formats[quarter - 1].c_str() : u"%.2lf";
}

const char16_t* PercentFormat(double value) { return FormatText(PercentCode(value)); }

namespace {

// Half away from zero; the truncation goes through a 64-bit integer.
inline double RoundScaled(double value, double scale) {
  if (value == 0) return 0;
  // The half is added in the direction of the sign because the cast cuts towards zero: -0.126 at
  // scale 100 becomes -12.6 - 0.5 = -13.1, then -13, then -0.13. The scaled value must fit a
  // 64-bit integer.
  const double scaled = value > 0 ? value * scale + 0.5 : value * scale - 0.5;
  return static_cast<double>(static_cast<int64_t>(scaled)) / scale;
}

}  // namespace

double RoundToDigits(int digits, double value) {
  double scale = 1;
  // Builds 10 to the power of digits; 0 or a negative count leaves the scale at 1 and rounds to a
  // whole number.
  for (int i = 0; i < digits; ++i) scale *= 10;
  return RoundScaled(value, scale);
}

// Exchanges 0 and 1 and turns every other state into 2. ColorOf therefore tests for 1 when it
// means trade side 0.
int MapZhangDieState(int state) {
  if (state == 0) return 1;
  if (state == 1) return 0;
  return 2;
}

bool IsTwoDecimalPrice(double value) {
  // RoundToDigits(2, value) and RoundToDigits(3, value), whose scales are exactly these.
  return std::fabs(RoundScaled(value, 100.0) - RoundScaled(value, 1000.0)) <= kQuoteCellNearZero;
}

// Sets the value without the tolerance test, for new cells and for callers that have already made
// it.
void SetZhangDieItemValue(CXTPReportRecordItemNumber* cell, double value, bool twoDecimals) {
  cell->SetValue(value);
  SetCellFormat(cell, ChangeFormat(value, twoDecimals));
}

// Reads the quarter from the cell, so m_nQuarter has to be right before the call.
void SetItemQuarterValue(CStockSylType* cell, double value) {
  cell->SetValue(value);
  SetCellFormat(cell, IsNearZero(value) ? kDash : QuarterFormat(cell->m_nQuarter));
}

namespace {

// Moved by at least 1e-6: a cell that moved less keeps its value and format.
bool Moved(const CXTPReportRecordItemNumber* cell, double value) {
  // Compares with the value the cell kept, not with the previous quote, so a slow drift in tiny
  // steps adds up and is taken over once it reaches the tolerance.
  return std::fabs(cell->GetValue() - value) >= kQuoteCellNearZero;
}

}  // namespace

void SetPriceCell(CXTPReportRecordItemNumber* cell, bool twoDecimals, double value) {
  cell->SetValue(value);
  SetCellFormat(cell, PriceFormat(value, twoDecimals));
}

void SetPercentCell(CXTPReportRecordItemNumber* cell, double value) {
  cell->SetValue(value);
  SetCellFormat(cell, PercentFormat(value));
}

// The number of decimals is decided anew from each moved value, so the price cells of one row can
// differ: 12.34 shows two decimals, 1.234 three.
void RefreshPriceCell(CXTPReportRecordItemNumber* cell, double value) {
  if (Moved(cell, value)) SetPriceCell(cell, IsTwoDecimalPrice(value), value);
}

void RefreshChangeCell(CXTPReportRecordItemNumber* cell, double value) {
  if (Moved(cell, value)) SetZhangDieItemValue(cell, value, IsTwoDecimalPrice(value));
}

void RefreshQuarterCell(CStockSylType* cell, int quarter, double value) {
  // The value goes first, still under the old quarter. If the quarter changed too, the second step
  // replaces the format; if it alone changed, the second step is what brings the new mark.
  if (Moved(cell, value)) SetItemQuarterValue(cell, value);
  if (quarter != cell->m_nQuarter) {
    cell->m_nQuarter = quarter;
    SetCellFormat(cell, IsNearZero(cell->GetValue()) ? kDash : QuarterFormat(quarter));
  }
}

// ---------------------------------------------------------------- cells

CStockCodeType::CStockCodeType(const char16_t* code) : CXTPReportRecordItemText(code) {
  InitCell(this, &System_16_8_Font);
  // The precision limits the display to the first six characters; the cell's text itself is left
  // whole.
  SetFormatString(u"%.6s");
}

CStockTextType::CStockTextType(const char16_t* text) : CXTPReportRecordItemText(text) {
  InitCell(this, &SongTi_16_8_Font);
}

CStockIntType::CStockIntType(double value) : CXTPReportRecordItemNumber(value, u"%.0lf") {
  InitCell(this, &System_16_8_Font);
  // The base got the plain number format; this second call replaces it with the dash when the
  // value is zero.
  SetIntValue(value);
}

void CStockIntType::SetIntValue(double value) {
  SetValue(value);
  // The test is for exactly zero: 0.3 is not a dash but prints as "0".
  SetCellFormat(this, value == 0 ? kDash : u"%.0lf");
}

CStockDoubleType::CStockDoubleType(double value, bool twoDecimals) : CXTPReportRecordItemNumber(value, u"%.2lf") {
  InitCell(this, &System_16_8_Font);
  SetDoubleValue(value, twoDecimals);
}

void CStockDoubleType::SetDoubleValue(double value, bool twoDecimals) {
  SetValue(value);
  SetCellFormat(this, PriceFormat(value, twoDecimals));
}

CStockScaleType::CStockScaleType(double value) : CXTPReportRecordItemNumber(value, u"%.2lf") {
  InitCell(this, &System_16_8_Font);
  SetScaleValue(value);
}

void CStockScaleType::SetScaleValue(double value) {
  SetValue(value);
  SetCellFormat(this, PercentFormat(value));
}

CStockZhangDieType::CStockZhangDieType(double value, bool twoDecimals) : CXTPReportRecordItemNumber(value, u"%.2lf") {
  InitCell(this, &System_16_8_Font);
  SetZhangDieItemValue(this, value, twoDecimals);
}

// m_nQuarter is set in the initializer list because SetItemQuarterValue in the body already reads
// it.
CStockSylType::CStockSylType(double value, int quarter) : CXTPReportRecordItemNumber(value, u"%.2lf"), m_nQuarter(quarter) {
  InitCell(this, &System_16_8_Font);
  SetItemQuarterValue(this, value);
}

// ---------------------------------------------------------------- the row

struct CStockRowType::Cells {
  // `two` decides the decimals of the price cells and the change, while pb and average are fixed
  // at two. The amount is divided by 10000, so 25,000,000 becomes 2500, and Refresh and
  // RefreshFigures must use the same divisor.
  Cells(int serial, const CXStringT& code, const CXStringT& name, const tag_REALTIME_STRUCT& quote, bool two)
      : no(serial),
        code(code.c_str()),
        name(name.c_str()),
        pe(quote.m_fShiYingLv, quote.m_nReportQuarter),
        pb(quote.m_fShiJingLv, true),
        price(quote.m_fNewPrice, two),
        change(quote.m_fNewPrice > 0 ? quote.m_fZhangDie : 0.0, two),
        changePercent(quote.m_fZhangDieFu),
        volumeRatio(quote.m_fLiangBi),
        riseSpeed(quote.m_fZhangSu),
        volume(quote.m_fVolume > 0 ? quote.m_fVolume : 0.0),
        turnover(quote.m_fHuanShouLv),
        currentVolume(quote.m_fXianShou),
        lastClose(quote.m_fLastClose, two),
        open(quote.m_fOpen, two),
        high(quote.m_fHigh, two),
        low(quote.m_fLow, two),
        amount(quote.m_fAmount / 10000.0 > 0 ? quote.m_fAmount / 10000.0 : 0.0),
        amplitude(quote.m_fZhenFu),
        average(quote.m_fJunJia, true) {}

  // The cells are held by value and the record's item list just borrows pointers to them, so this
  // block must not move or be replaced while the record lists them.
  CStockIntType no;
  CStockCodeType code;
  CStockTextType name;
  CStockSylType pe;
  CStockDoubleType pb;
  CStockDoubleType price;
  CStockZhangDieType change;
  CStockScaleType changePercent;
  CStockScaleType volumeRatio;
  CStockScaleType riseSpeed;
  CStockIntType volume;
  CStockScaleType turnover;
  CStockIntType currentVolume;
  CStockDoubleType lastClose;
  CStockDoubleType open;
  CStockDoubleType high;
  CStockDoubleType low;
  CStockIntType amount;
  CStockScaleType amplitude;
  CStockDoubleType average;
};

// Leaves m_cells null. Such a row gets its items from elsewhere, and RefreshFromQuote then works
// on those items directly.
CStockRowType::CStockRowType() = default;

CStockRowType::CStockRowType(int serial, int stockId, const CXStringT& code, const CXStringT& name,
                             const tag_REALTIME_STRUCT& quote)
    : m_nStockID(stockId),
      // One decision for every price cell of a new row, from the quote's price change.
      m_cells(std::make_unique<Cells>(serial, code, name, quote, IsTwoDecimalPrice(quote.m_fZhangDie))) {
  Cells& c = *m_cells;
  // The columns' cells and the one cell a folder list appends.
  ReserveItems(kColumnCount + 1);
  // The order of this list is the column numbering: GetItem(kPrice) finds the price cell just
  // because it is added at that position. A new column needs the same place here, in the
  // enumerators and in the figure arrays below.
  for (CXTPReportRecordItem* cell : std::initializer_list<CXTPReportRecordItem*>{
           &c.no, &c.code, &c.name, &c.pe, &c.pb, &c.price, &c.change, &c.changePercent, &c.volumeRatio,
           &c.riseSpeed, &c.volume, &c.turnover, &c.currentVolume, &c.lastClose, &c.open, &c.high, &c.low, &c.amount,
           &c.amplitude, &c.average}) {
    AddBorrowedItem(cell);
  }
  // These three stand out by a lighter background. It is set once here, as the refreshes change
  // text colours and leave backgrounds alone.
  for (CXTPReportRecordItem* cell : {GetItem(kPrice), GetItem(kChange), GetItem(kChangePercent)}) {
    cell->SetBackgroundColor(kPriceBackground);
  }
  UpdateColors(quote);
}

// The record's item list still names the cells while the base goes; it owns none of them.
CStockRowType::~CStockRowType() = default;

// Asks the processor to load the record itself, up to the end of m_figures, one 64-byte line at a
// time; the 1 announces a write. The cells are a separate allocation and are not covered, nor
// would be a member declared after m_figures. It is a hint and changes no state.
void CStockRowType::PrefetchCells() const {
  const char* begin = reinterpret_cast<const char*>(this);
  const char* end = reinterpret_cast<const char*>(&m_figures + 1);
  for (const char* line = begin; line < end; line += 64) __builtin_prefetch(line, 1);
}

namespace {

// The refresh over whichever cells `cell(column)` gives: the block of a row built from a
// quote, or the items of a row of a list that made its own.
template <class CellAt>
void Refresh(CellAt cell, const tag_REALTIME_STRUCT& quote) {
  using Row = CStockRowType;
  // A whole number: "-" exactly at 0, or near zero for the current volume.
  const auto whole = [](CXTPReportRecordItemNumber* c, double value, bool dashNearZero) {
    // An unmoved value leaves at once, so value and format change together or not at all.
    if (!Moved(c, value)) return;
    c->SetValue(value);
    SetCellFormat(c, (dashNearZero ? IsNearZero(value) : value == 0) ? kDash : u"%.0lf");
  };
  const auto twoDecimals = [](CXTPReportRecordItemNumber* c, double value) {
    if (Moved(c, value)) SetPriceCell(c, true, value);
  };
  const auto percent = [](CXTPReportRecordItemNumber* c, double value) {
    if (Moved(c, value)) SetPercentCell(c, value);
  };
  // The casts are unchecked, so a list that makes its own items must put a CStockSylType in the
  // P/E column and number cells in the other columns refreshed here.
  RefreshQuarterCell(static_cast<CStockSylType*>(cell(Row::kPE)), quote.m_nReportQuarter, quote.m_fShiYingLv);
  twoDecimals(cell(Row::kPB), quote.m_fShiJingLv);
  RefreshPriceCell(cell(Row::kPrice), quote.m_fNewPrice);
  RefreshChangeCell(cell(Row::kChange), quote.m_fZhangDie);
  percent(cell(Row::kChangePercent), quote.m_fZhangDieFu);
  percent(cell(Row::kVolumeRatio), quote.m_fLiangBi);
  percent(cell(Row::kRiseSpeed), quote.m_fZhangSu);
  whole(cell(Row::kVolume), quote.m_fVolume, false);
  percent(cell(Row::kTurnover), quote.m_fHuanShouLv);
  whole(cell(Row::kCurrentVolume), quote.m_fXianShou, true);
  RefreshPriceCell(cell(Row::kLastClose), quote.m_fLastClose);
  RefreshPriceCell(cell(Row::kOpen), quote.m_fOpen);
  RefreshPriceCell(cell(Row::kHigh), quote.m_fHigh);
  RefreshPriceCell(cell(Row::kLow), quote.m_fLow);
  whole(cell(Row::kAmount), quote.m_fAmount / 10000.0, false);
  percent(cell(Row::kAmplitude), quote.m_fZhenFu);
  twoDecimals(cell(Row::kAverage), quote.m_fJunJia);
}

}  // namespace

namespace {

// The text colour of a column's cell by the colour rules; `value()` gives the cell's value
// (asked only of the columns coloured by it).
template <class Value>
COLORREF ColorOf(int column, Value value, const tag_REALTIME_STRUCT& quote) {
  using Row = CStockRowType;
  // value() is called in the branches that need it and nowhere else, because for the code and name
  // columns there is no number to read.
  switch (column) {
    case Row::kNo: return kSerialColor;
    case Row::kCode: return kCodeColor;
    case Row::kName: return kNameColor;
    case Row::kPE:
    case Row::kPB:
    case Row::kVolumeRatio:
    case Row::kRiseSpeed:
    case Row::kVolume:
    case Row::kAmplitude: return kFigureColor;
    case Row::kPrice:
    case Row::kLastClose:
    case Row::kOpen:
    case Row::kHigh:
    case Row::kLow:
    case Row::kAmount: return AgainstLastClose(value(), quote.m_fLastClose);
    // Takes the sign from the quote and not from the cell, which may have kept an older value that
    // differs by less than the tolerance.
    case Row::kChange: return BySignExact(quote.m_fZhangDie);
    case Row::kChangePercent:
      return quote.m_fZhangDieFu > 0 ? RaiseTextColor : IsNearZero(quote.m_fZhangDieFu) ? EqualTextColor : FallTextColor;
    case Row::kTurnover:
      // Trades at the ask (side 0, active buying) in the rise colour, at the bid (side 1)
      // in the fall colour, as in every list and panel.
      return MapZhangDieState(quote.m_nTradeSide) == 1 ? RaiseTextColor
             : quote.m_nTradeSide == 1                 ? FallTextColor
                                                       : EqualTextColor;
    case Row::kCurrentVolume: return kCurrentVolumeColor;
    case Row::kAverage: return BySignExact(value());
    default: return kCellText;
  }
}

COLORREF ColorOfCell(int column, const CXTPReportRecordItem* cell, const tag_REALTIME_STRUCT& quote) {
  // The lambda delays NumberOf until ColorOf asks for it; calling it up front would cast text
  // cells to number cells.
  return ColorOf(column, [cell] { return NumberOf(cell); }, quote);
}

// The colours of the columns that never change.
constexpr COLORREF kFixedColors[CStockRowType::kPE] = {kSerialColor, kCodeColor, kNameColor};

}  // namespace

// Tries the figures first. If the items are behind, the figures are the newer state and must not
// be overwritten from the cells; otherwise they are read back from the cells. If that fails on an
// unknown format, or the row has no block of its own, the quote goes straight into the items.
void CStockRowType::RefreshFromQuote(const tag_REALTIME_STRUCT& quote) {
  // The column lookups further on need a full set of items, so a shorter row is left untouched.
  if (GetItemCount() < kColumnCount) return;
  // Cells that were looked at since the last refresh may have been changed through them:
  // the figures start from the cells then.
  if (m_cells && (AreItemsBehind() || TakeFiguresFromCells())) {
    RefreshFigures(quote);
    // Marks the cells as older than the figures, so the next refresh continues from m_figures and
    // does not read the cells back.
    SetItemsBehind();
    return;
  }
  // This path writes the cells at once and does not touch m_figures, so the items are not marked
  // as behind.
  Refresh([this](int column) { return static_cast<CXTPReportRecordItemNumber*>(GetItem(column)); }, quote);
  UpdateColors(quote);
}

bool CStockRowType::TakeFiguresFromCells() {
  // The position in this array is the figure's index, column - kFirstFigure. UpdateItems has the
  // same array, and the two must keep the same order.
  CXTPReportRecordItemNumber* const cells[kFigureCount] = {
      &m_cells->pe,   &m_cells->pb,        &m_cells->price,    &m_cells->change,        &m_cells->changePercent,
      &m_cells->volumeRatio, &m_cells->riseSpeed, &m_cells->volume, &m_cells->turnover, &m_cells->currentVolume,
      &m_cells->lastClose,   &m_cells->open,      &m_cells->high,   &m_cells->low,      &m_cells->amount,
      &m_cells->amplitude,   &m_cells->average};
  Figures figures;
  for (int i = 0; i < kFigureCount; ++i) {
    figures.value[i] = cells[i]->GetValue();
    figures.format[i] = CodeOf(cells[i]->GetFormatString());
    // Collecting into a local copy means that giving up here leaves m_figures as it was.
    if (figures.format[i] == kFormatCount) return false;
    figures.color[i] = cells[i]->GetTextColor();
  }
  figures.quarter = m_cells->pe.m_nQuarter;
  m_figures = figures;
  return true;
}

void CStockRowType::RefreshFigures(const tag_REALTIME_STRUCT& quote) {
  // The steps of Refresh on the figures: a value that moved by less than 1e-6 keeps its
  // value and format.
  Figures& f = m_figures;
  const auto moved = [&f](int column, double value) {
    return std::fabs(f.value[column - kFirstFigure] - value) >= kQuoteCellNearZero;
  };
  const auto set = [&f](int column, double value, uint8_t format) {
    // Columns are shifted by kFirstFigure because the serial number, code and name have no figure.
    f.value[column - kFirstFigure] = value;
    f.format[column - kFirstFigure] = format;
  };
  const auto whole = [&](int column, double value, bool dashNearZero) {
    if (moved(column, value)) set(column, value, (dashNearZero ? IsNearZero(value) : value == 0) ? kFormatDash : kFormatWhole);
  };
  const auto twoDecimals = [&](int column, double value) {
    if (moved(column, value)) set(column, value, PriceCode(value, true));
  };
  const auto price = [&](int column, double value) {
    if (moved(column, value)) set(column, value, PriceCode(value, IsTwoDecimalPrice(value)));
  };
  const auto percent = [&](int column, double value) {
    if (moved(column, value)) set(column, value, PercentCode(value));
  };
  const double pe = quote.m_fShiYingLv;
  // Uses the old quarter on purpose, as RefreshQuarterCell does. If the value moves while the
  // quarter goes from 1 to 2, this sets code 8 and the next step replaces it with 9.
  if (moved(kPE, pe)) set(kPE, pe, IsNearZero(pe) ? kFormatDash : QuarterCode(f.quarter));
  if (quote.m_nReportQuarter != f.quarter) {
    f.quarter = quote.m_nReportQuarter;
    // Index 0 is the P/E figure. A value near zero keeps its dash whatever the quarter.
    f.format[0] = IsNearZero(f.value[0]) ? kFormatDash : QuarterCode(f.quarter);
  }
  twoDecimals(kPB, quote.m_fShiJingLv);
  price(kPrice, quote.m_fNewPrice);
  const double change = quote.m_fZhangDie;
  // The change has its own step because it needs the plus-sign formats, which the price helper
  // does not give.
  if (moved(kChange, change)) set(kChange, change, ChangeCode(change, IsTwoDecimalPrice(change)));
  percent(kChangePercent, quote.m_fZhangDieFu);
  percent(kVolumeRatio, quote.m_fLiangBi);
  percent(kRiseSpeed, quote.m_fZhangSu);
  whole(kVolume, quote.m_fVolume, false);
  percent(kTurnover, quote.m_fHuanShouLv);
  whole(kCurrentVolume, quote.m_fXianShou, true);
  price(kLastClose, quote.m_fLastClose);
  price(kOpen, quote.m_fOpen);
  price(kHigh, quote.m_fHigh);
  price(kLow, quote.m_fLow);
  whole(kAmount, quote.m_fAmount / 10000.0, false);
  percent(kAmplitude, quote.m_fZhenFu);
  twoDecimals(kAverage, quote.m_fJunJia);
  // Colours come last because some are judged from the figures just set. They are redone even if
  // no figure moved, since the last close or the trade side can change a colour by itself.
  for (int column = kFirstFigure; column < kColumnCount; ++column) {
    f.color[column - kFirstFigure] = ColorOf(column, [&f, column] { return f.value[column - kFirstFigure]; }, quote);
  }
}

// Copies the figures into the cells without asking whether they are newer, so they must have been
// filled by a refresh before. A row without its own block has nothing to copy.
void CStockRowType::UpdateItems() {
  if (!m_cells) return;
  Cells& c = *m_cells;
  CXTPReportRecordItemNumber* const cells[kFigureCount] = {
      &c.pe,        &c.pb,   &c.price, &c.change, &c.changePercent, &c.volumeRatio, &c.riseSpeed, &c.volume, &c.turnover,
      &c.currentVolume, &c.lastClose, &c.open, &c.high, &c.low, &c.amount, &c.amplitude, &c.average};
  for (int i = 0; i < kFigureCount; ++i) {
    cells[i]->SetValue(m_figures.value[i]);
    SetCellFormat(cells[i], FormatText(m_figures.format[i]));
    cells[i]->SetTextColor(m_figures.color[i]);
  }
  // The cell needs the quarter as well as the format: TakeFiguresFromCells reads it back, and a
  // stale one would bring the old mark again.
  c.pe.m_nQuarter = m_figures.quarter;
  // A refresh colours every cell: the fixed ones too, as UpdateColors does.
  CXTPReportRecordItem* const fixed[kFirstFigure] = {&c.no, &c.code, &c.name};
  for (int i = 0; i < kFirstFigure; ++i) fixed[i]->SetTextColor(kFixedColors[i]);
}

void CStockRowType::UpdateColors(const tag_REALTIME_STRUCT& quote) {
  // Stops at the smaller of the two counts, so a short row is coloured as far as it goes and a
  // cell appended after the columns keeps its own colour.
  const int count = GetItemCount() < kColumnCount ? GetItemCount() : static_cast<int>(kColumnCount);
  for (int column = 0; column < count; ++column) {
    CXTPReportRecordItem* cell = GetItem(column);
    if (cell != nullptr) cell->SetTextColor(ColorOfCell(column, cell, quote));
  }
}

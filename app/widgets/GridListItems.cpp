/*
 * Builds the columns, rows and cells of the grid and turns cell values into text. A column owns a
 * prototype cell; a new row clones it once per column, so cells stand in column order and take
 * their type from the column. A setter stores a changed value, formats it by the column's flags
 * and may put the cell in the shared highlight set for flashing. Columns come first: a row gets
 * cells only for the columns that exist when it is made.
 */
#include "app/widgets/GridListItems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/WinApp.h"

namespace {

CXStringT Ascii(const char* text) {
  CXStringT wide;
  // The step through unsigned char stops sign extension: where char is signed, byte 0xE9 would
  // otherwise widen to 0xFFE9 instead of 0x00E9.
  for (; *text != '\0'; ++text) wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return wide;
}

}  // namespace

void SpecialList2RangeMessage(const CXStringT& text) {
  // Without an application object the box still appears, with an empty title.
  const CWinApp* app = AfxGetApp();
  ::MessageBox(0, text.c_str(), app != nullptr ? app->m_strAppName.c_str() : u"", MB_OK);
}

// ---------------------------------------------------------------- columns

CSpecialList2_ColumnItemBase::CSpecialList2_ColumnItemBase(int index, CSpecialList2_Layout* layout,
                                                           CSpecialList2_HighlightSet* highlights,
                                                           std::unique_ptr<CSpecialList2_RowItemBase> prototype)
    : nIndex(index),
      pHeaderFont(&IconTitleFont),
      pCellFont(&System_16_8_Font),
      pLayout(layout),
      pPrototype(std::move(prototype)),
      pHighlightSet(highlights) {
  // The prototype is made before its column exists and is bound here, so that its FormatText can
  // read the column's flags. The member is tested because the parameter is empty after the move.
  if (pPrototype != nullptr) pPrototype->pColumn = this;
}

CSpecialList2_ColumnItemBase::~CSpecialList2_ColumnItemBase() = default;

CSpecialList2_ColumnItemBase* CSpecialList2_ColumnSet::Append(const CXStringT& title,
                                                              std::unique_ptr<CSpecialList2_RowItemBase> prototype) {
  // The count before the insertion becomes the index, so nIndex equals the position in the vector.
  // Columns live on the heap, and pointers to them stay valid as the vector grows.
  auto column = std::make_unique<CSpecialList2_ColumnItemBase>(GetCount(), pLayout, pHighlightSet, std::move(prototype));
  column->strTitle = title;
  columns.push_back(std::move(column));
  return columns.back().get();
}

CSpecialList2_ColumnItemBase* CSpecialList2_ColumnSet::AddIntColumn(const CXStringT& title) {
  CSpecialList2_ColumnItemBase* column = Append(title, std::make_unique<CSpecialList2_RowItem_Int>(nullptr, nullptr));
  // Runs after Append, which binds the prototype to its column. The cast holds because the
  // prototype is the cell made one line above.
  static_cast<CSpecialList2_RowItem_Int*>(column->pPrototype.get())->FormatText();
  return column;
}

CSpecialList2_ColumnItemBase* CSpecialList2_ColumnSet::AddTextColumn(const CXStringT& title) {
  return Append(title, std::make_unique<CSpecialList2_RowItem_Text>(nullptr, nullptr));
}

CSpecialList2_ColumnItemBase* CSpecialList2_ColumnSet::AddFloatColumn(const CXStringT& title) {
  CSpecialList2_ColumnItemBase* column = Append(title, std::make_unique<CSpecialList2_RowItem_Float>(nullptr, nullptr));
  static_cast<CSpecialList2_RowItem_Float*>(column->pPrototype.get())->FormatText();
  return column;
}

// ---------------------------------------------------------------- rows

CSpecialList2_RowItemBase* CSpecialList2_Row::GetCell(int index) const {
  if (index < 0 || index >= static_cast<int>(cells.size())) {
    CXStringT text;
    text.Format(u"列号超过限制: ColumnNO = %d, RowItemSize = %d", index, static_cast<int>(cells.size()));
    SpecialList2RangeMessage(text);
    return nullptr;
  }
  return cells[static_cast<size_t>(index)].get();
}

// Makes a row with the next free index but does not add it; Append does. Two rows made without an
// Append in between would share an index.
std::unique_ptr<CSpecialList2_Row> CSpecialList2_RowSet::NewRow() const {
  auto row = std::make_unique<CSpecialList2_Row>(pLayout, pColumnSet, GetCount());
  if (pColumnSet != nullptr) {
    row->cells.reserve(pColumnSet->columns.size());
    for (const auto& column : pColumnSet->columns) {
      // Each column needs a prototype here. The cells keep the row's heap address, which stays the
      // same when the row is moved into the set.
      row->cells.push_back(column->pPrototype->Clone(column.get(), row.get()));
    }
  }
  return row;
}

CSpecialList2_Row* CSpecialList2_RowSet::Append(std::unique_ptr<CSpecialList2_Row> row) {
  if (row == nullptr) return nullptr;
  rows.push_back(std::move(row));
  return rows.back().get();
}

// ---------------------------------------------------------------- cells

void CSpecialList2_RowItemBase::SetText(const CXStringT& /*text*/, bool /*flash*/) {}
// Setters a cell type does not override end here and leave the cell unchanged.
void CSpecialList2_RowItemBase::SetFloat(float /*value*/, int /*decimals*/, bool /*flash*/) {}
void CSpecialList2_RowItemBase::SetDouble(double /*value*/, int /*decimals*/, bool /*flash*/) {}
void CSpecialList2_RowItemBase::SetInt(int /*value*/, bool /*flash*/) {}

// A cell that changes again during its flash starts over from state 0. The set holds a bare
// pointer, so the cell must leave it before being deleted, as ClearRows sees to.
void CSpecialList2_RowItemBase::RequestHighlight() {
  if (pColumn == nullptr || pColumn->pHighlightSet == nullptr) return;
  pColumn->pHighlightSet->insert(this);
  nFlashState = 0;
}

void CSpecialList2_RowItem_Text::SetText(const CXStringT& text, bool flash) {
  // Without flash, or with equal text, the text is stored silently.
  if (flash && text != strText) {
    strText = text;
    if (FlashesOnChange()) RequestHighlight();
  }
  strText = text;
}

std::unique_ptr<CSpecialList2_RowItemBase> CSpecialList2_RowItem_Text::Clone(CSpecialList2_ColumnItemBase* column,
                                                                             CSpecialList2_Row* row) const {
  return std::make_unique<CSpecialList2_RowItem_Text>(column, row);
}

void CSpecialList2_RowItem_Int::SetInt(int value, bool flash) {
  // An equal value skips the formatting too, so a column flag changed later shows in this cell
  // only after its value changes.
  if (value == nValue) return;
  nValue = value;
  FormatText();
  if (flash && FlashesOnChange()) RequestHighlight();
}

void CSpecialList2_RowItem_Int::FormatText() {
  const bool dash = pColumn != nullptr && pColumn->bDashForZero;
  const bool sign = pColumn != nullptr && pColumn->bShowSign;
  const bool percent = pColumn != nullptr && pColumn->bAppendPercent;
  // The dash stands alone: "-%" would read as a broken number.
  if (dash && nValue == 0) {
    strText = u"-";
    return;
  }
  char buffer[32];
  // With sign and percent on, 5 gives "+5%", 0 gives "0%" and -3 gives "-3%".
  std::snprintf(buffer, sizeof(buffer), "%s%d", sign && nValue >= 1 ? "+" : "", nValue);
  strText = Ascii(buffer);
  if (percent) strText += u'%';
}

std::unique_ptr<CSpecialList2_RowItemBase> CSpecialList2_RowItem_Int::Clone(CSpecialList2_ColumnItemBase* column,
                                                                            CSpecialList2_Row* row) const {
  auto cell = std::make_unique<CSpecialList2_RowItem_Int>(column, row);
  // The clone takes the prototype's type, not its value, and is formatted with the flags the
  // column has now, so flags set after the column was added still count for new rows.
  cell->FormatText();
  return cell;
}

void CSpecialList2_RowItem_Float::SetFloat(float value, int decimals, bool flash) {
  nDecimals = decimals;
  // Compares with the last stored value, so 1.25 to 1.2500001 is ignored, but small steps add up
  // until they reach 1e-6. New decimals are kept either way and show at the next formatting.
  if (std::fabs(static_cast<double>(value) - static_cast<double>(fValue)) < 1e-6) return;
  fValue = value;
  FormatText();
  if (flash && FlashesOnChange()) RequestHighlight();
}

void CSpecialList2_RowItem_Float::FormatText() {
  const bool dash = pColumn != nullptr && pColumn->bDashForZero;
  const bool sign = pColumn != nullptr && pColumn->bShowSign;
  const bool percent = pColumn != nullptr && pColumn->bAppendPercent;
  const double v = fValue;
  const bool zero = v >= -1e-6 && v <= 1e-6;
  // The dash stands alone: "-%" would read as a broken number.
  if (dash && zero) {
    strText = u"-";
    return;
  }
  // A precision outside what printf takes would not format; the text stays readable.
  const int decimals = zero ? 0 : std::clamp(nDecimals, 0, 20);
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), "%s%.*f", sign && v > 0 ? "+" : "", decimals, v);
  strText = Ascii(buffer);
  if (percent) strText += u'%';
}

std::unique_ptr<CSpecialList2_RowItemBase> CSpecialList2_RowItem_Float::Clone(CSpecialList2_ColumnItemBase* column,
                                                                              CSpecialList2_Row* row) const {
  auto cell = std::make_unique<CSpecialList2_RowItem_Float>(column, row);
  cell->FormatText();
  return cell;
}

// CScrollWnd: the parameter form of a formula. Built from the formula's parameter text,
// each line of it a row 25 pixels high: ordinary text shows as flat labels and each
// param<name> marker becomes a numeric field bound to the input variable of that name in
// the compiled code (disabled and empty when the formula has no such input). The form
// checks the fields against their variables' ranges and writes them into the compiled code
// (StoreValues) or into a value list (CollectValues); it changes the compiled code nowhere
// else. At most 400 x 700 pixels and at least 100 x 100: a larger form moves under the
// wheel and by dragging, without scroll bars.
//
// Parameter text: lines end at each CR LF; a marker is "param<" in any case, a name up to
// the next ">" (spaces kept; the lookup trims them and upper-cases a-z); "param<" without a
// closing ">" is ordinary text to the end of its line.
//
// Values are read as the C library reads a number (its leading numeric part, 0 without
// one); a value outside the variable's range, or one that is not a finite number, is
// refused with a message naming the parameter and the range. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/formula_ui/SpecialEdit.h"
#include "app/widgets/WindowBases.h"
#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "store/policy/PolicyRecord.h"

struct tag_PARAM_FORM_ITEM_STRUCT {
  enum { kText = 0, kParameter = 1 };
  CXStringT text;  // the label's text, or the marker's name
  int kind = kText;
  std::shared_ptr<CSpecialEdit> wnd;
};

class CScrollWnd : public CStockWndBase {
 public:
  static constexpr int kMaxHeight = 700;
  static constexpr int kMaxWidth = 400;
  static constexpr int kMinHeight = 100;
  static constexpr int kMinWidth = 100;
  static constexpr int kRowHeight = 25;

  using FormLine = std::vector<tag_PARAM_FORM_ITEM_STRUCT>;

  CScrollWnd();
  ~CScrollWnd() override;

  // Makes the window (a hidden child of `parent` at 15, 20) when it does not exist, lays
  // the form out, sizes the window to it and shows it.
  void BuildForm(CWnd* parent, const CXStringT& text, MACHINE_TYPE* machine);
  // The form in a window that exists, without sizing it.
  void LayoutForm(const CXStringT& text, MACHINE_TYPE* machine);
  void ClearForm();

  // Each field of an input parameter checked against its range, in row order; the first
  // refused one shows the message and answers false.
  bool ValidateValues(MACHINE_TYPE* machine);
  // After the check, every field's value becomes its variable's current value.
  bool StoreValues(MACHINE_TYPE* machine);
  // After the check, values[parameter index] = (name, index, value) for every field; the
  // list is cleared first, and places without a field keep default entries.
  bool CollectValues(MACHINE_TYPE* machine, std::vector<tag_FORMULA_PARAM_STRUCT>& values);
  // Every field shows its variable's default value; nothing is stored.
  void RestoreDefaults(MACHINE_TYPE* machine);

  // How a value is shown: two decimals when it has a fraction, none otherwise.
  static CXStringT FormatValue(double value);
  // The lines of a parameter text as items (no windows made).
  static std::vector<FormLine> ParseParameterText(const CXStringT& text);
  // The input variable a marker's name refers to; null when there is none.
  static tag_MACHINE_VAR_STRUCT* FindFormulaVariable(MACHINE_TYPE* machine, const CXStringT& name);

  void OnDraw(CDC* dc) override;

  int m_nVScrollPos = 0;
  int m_nHScrollPos = 0;
  int m_nContentHeight = 0;
  int m_nContentWidth = 0;
  int m_nClientHeight = 0;
  int m_nClientWidth = 0;
  HCURSOR m_hHoverCursor = nullptr;
  HCURSOR m_hDragCursor = nullptr;
  bool m_bDragging = false;
  CPoint m_ptLast{0, 0};
  std::vector<FormLine> m_lines;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnKillFocus(CWnd* newWnd) override;

 private:
  void UpdateScrollRanges();
  bool IsLargerThanWindow() const;
  // One scroll message's move of `position` within 0..range.
  static int ScrollMove(UINT code, UINT thumb, int position, int range);
  // Moves the content: positions by (dx, dy), the window's pixels and fields the other way.
  void ScrollBy(int dx, int dy);
  void EndDragging();
  // Runs visit(item, variable, value read) on every field whose marker names an input
  // variable, in row order, until it answers false; false then.
  template <class Visit>
  bool ForEachInputField(MACHINE_TYPE* machine, Visit&& visit);
};

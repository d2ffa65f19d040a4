// The indicator selection bar under a chart: a title button and one toggle button per
// indicator in common use for the current period. A click selects that indicator in the
// chart that owns the bar (the bar passes every command to its parent first); the formula
// buttons toggle, and a click unchecks every other button, so they behave as radio buttons
// whose checked button can be clicked off.
//
// The bar rebuilds its buttons when it is created and whenever the formula library changes
// (dispatch type 14), keeping the checked button. UI thread only.
#pragma once

#include "app/widgets/IntelligenceBar.h"

class CSelectFormulaBar : public CIntelligenceBar {
 public:
  CSelectFormulaBar();
  ~CSelectFormulaBar() override;

  // Set by the owning chart before the bar is created.
  int m_nKLineMode = 1;             // KLINE_MODE of the owner's page
  bool m_bViceFormula = false;      // sub-chart indicators instead of main-chart ones
  bool m_bExplainFormula = false;   // only indicators that call explanation functions

  // Refills the buttons for the engine's K type of the bar's chart mode, keeping the
  // checked formula checked when it is still listed.
  void Rebuild();
  // After the owning chart took formula command `id`: when the checked button no longer names
  // the formula the chart shows (`shownId`), the button of the command is checked.
  void FollowFormulaCommand(int id, int shownId);

  void OnDraw(CDC* dc) override;
  void OnButtonCommand(WPARAM wParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

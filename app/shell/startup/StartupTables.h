// The fixed tables and process-wide objects the program sets up before the application
// object starts: two list column layouts, the F10 tab buttons, the keyboard wizard's
// shortcut commands, the formula type names, the shortcut panel's system templates, six
// registered window messages, the trade-model report font, GDI+ and the log writer.
// Every table is built once, read-only afterwards, and freed at exit; none depends on
// another. InitStartupTables makes them all (and the catalogue and the name tables of
// the other start-up files) before the application starts; a table asked for earlier is
// made then. UI thread only until InitStartupTables has run; any thread may read after.
#pragma once

#include <cstdint>
#include <vector>

#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/core/WinTypes.h"

// One column of an owner-drawn list: header and cells are drawn with `format`.
struct tag_LISTCOLUMN_STRUCT {
  int width = 0;     // pixels
  CXStringT title;   // empty for the row-number column
  int format = 0;    // DrawText flags: 36 left, 37 centre, 38 right (each VCENTER | SINGLELINE)
};

// The 12 columns of the sector monitor list ("板块实时监测"), left to right.
const std::vector<tag_LISTCOLUMN_STRUCT>& BkjcListColumnArray();
// The 12 columns of the shortcut panel's watch-list list, left to right.
const std::vector<tag_LISTCOLUMN_STRUCT>& PanelCustomStockColumnArray();

// One button of the F10 command bar: its caption and control id.
struct tag_F10TAB_STRUCT {
  CXStringT title;
  int commandId = 0;
};
// The 16 F10 tabs in button order (command ids 10000-10015).
const std::vector<tag_F10TAB_STRUCT>& F10TabArray();

// One entry of the keyboard wizard's list.
struct tag_KEYINPUT_ITEM_STRUCT {
  int id = 0;          // stock id, formula id or command id
  CXStringT code;      // stock code, formula name or shortcut code
  CXStringT name;      // stock name, formula description or shortcut name
  int kind = 0;        // 0 stock, 1 formula, 2 shortcut command
  bool viceFormula = false;  // a formula drawn in a sub chart
};
// The wizard's 30 shortcut commands (kind 2), in the order they are listed.
const std::vector<tag_KEYINPUT_ITEM_STRUCT>& KeyInputShortcutCommandArray();

// The names of the formula types, indexed by type 0-4 (0: the empty text).
const std::vector<CXStringT>& FormulaTypeNameArray();

// A system template the shortcut panel offers when the template store holds it.
struct tag_SYSTEMTEMPLATE_STRUCT {
  CXStringT displayName;
  CXStringT templateName;
  int iconId = 0;
  int commandId = 0;
};
const std::vector<tag_SYSTEMTEMPLATE_STRUCT>& SystemTemplateArray();

// The message numbers the list control with in-cell combo boxes and check boxes, and its
// drop-down list, send by; 0 until InitStartupTables has registered them.
extern UINT WM_XLISTCTRL_COMBO_SELECTION;
extern UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
extern UINT WM_XCOMBOLIST_VK_RETURN;
extern UINT WM_XCOMBOLIST_VK_ESCAPE;
extern UINT WM_XCOMBOLIST_KEYDOWN;
extern UINT WM_XCOMBOLIST_LBUTTONUP;

// The font the trade-model report list takes its description from: 宋体 12/6, bold,
// proof quality, variable pitch, Roman family.
CAutoFont& TradeModelReportFont();

// Holds the GDI+ token from start-up to exit.
class CGdiPlusHelper {
 public:
  CGdiPlusHelper() = default;
  ~CGdiPlusHelper();
  CGdiPlusHelper(const CGdiPlusHelper&) = delete;
  CGdiPlusHelper& operator=(const CGdiPlusHelper&) = delete;

  // GdiplusStartup with input version 1 and nothing else; once.
  void Startup();
  uintptr_t m_token = 0;
};
CGdiPlusHelper& GdiPlusHelper();

// Builds every start-up table and object of the program, the window-type catalogue and
// the markup name tables included. Called once by the program before the application
// object starts; calling it again changes nothing.
void InitStartupTables();

// CStockFormulaMenu: pop-up menus of the formula library as a tree of sub-menus that
// mirrors the library's directories. Choosing an item sends the formula id as the
// command id. Each Load call first destroys what the menu held and makes it a new pop-up.
//
// `mode` is the KLINE_MODE of the chart's page: in intraday pages (2) only formulas that
// may run in the minute chart are listed, and the library trees start at "技术指标".
// UI thread only.
#pragma once

#include "common/XString.h"
#include "platform/qt/frame/Menu.h"

struct tag_STOCK_FORMULALIBRARY_STRUCT;

inline constexpr UINT kTradeModelCommand = 1094;
inline constexpr UINT kTradeModelReportCommand = 1095;

class CStockFormulaMenu : public CMenu {
 public:
  // Each answers the number of items at the top level of the menu.
  int LoadAllMainFormulas(int mode);
  int LoadCommonMainFormulas(int mode);
  int LoadAllSubFormulas(int mode);
  int LoadCommonSubFormulas(int mode);
  int LoadColouredKFormulas(int mode);
  int LoadTradeSystemMenu(int mode);

  // Appends the matching formulas directly in `directory` (in id order), then for each
  // sub-directory holding a match at any depth a pop-up of its own under its name.
  static void AppendFormulaTree(int directory, HMENU menu, int mode, bool subChart, bool commonOnly);
  // Whether the directory holds a matching formula at any depth (depth-first).
  static bool HasMatchingFormula(int directory, int mode, bool subChart, bool commonOnly);
  // The test of one formula record.
  static bool IsMatchingFormula(const tag_STOCK_FORMULALIBRARY_STRUCT& record, int mode, bool subChart,
                                bool commonOnly);
  // The item text: name + "<" + description + ">".
  static CXStringT FormulaItemText(const tag_STOCK_FORMULALIBRARY_STRUCT& record);

 private:
  // Starts a new pop-up menu; false when it could not be made.
  bool Reset();
  // The start directory of the four library trees: the root, "技术指标" in intraday pages.
  static int TreeStart(int mode);
  int LoadTree(int start, int mode, bool subChart, bool commonOnly);
};

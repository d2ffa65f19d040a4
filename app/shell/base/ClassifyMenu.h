// The classification menus: a pop-up built from one directory of the system stock-type tree
// or of the custom (board) tree, whose leaves carry the directory record ids as commands.
// The main menu's market and board menus, the toolbar's pop-ups and the quote list's tabs
// build theirs here. UI thread only.
#pragma once

#include "common/XString.h"
#include "platform/qt/frame/Menu.h"

// A leaf of the system tree has command 10000 + its record id, of the custom tree 20000 +.
inline constexpr UINT kSystemClassifyCommandBase = 10000;
inline constexpr UINT kCustomClassifyCommandBase = 20000;
// Every so many leaves of one level start a new menu column.
inline constexpr int kClassifyMenuColumnLength = 30;

class CStockTabListDynamicMenu : public CMenu {
 public:
  // Rebuild the held menu as a pop-up from the directory of that name in the system tree
  // (leaf ids 10000 + record id) or the custom tree (20000 + record id). False, with a
  // message, for the separator mark "@-" or a directory that does not exist; the held
  // menu is then left as it was.
  bool LoadSystemClassifyMenu(const CXStringT& directoryName);
  bool LoadCustomClassifyMenu(const CXStringT& directoryName);
  // The text of the item with this command anywhere in the held menu; empty when none.
  CXStringT GetCommandText(UINT id) const;
};

// The process's one menu that the quote list's tab strips share, rebuilt before each use.
CStockTabListDynamicMenu& GetStockTabListDynamicMenu();

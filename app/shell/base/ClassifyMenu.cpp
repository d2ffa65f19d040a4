/*
 * Builds pop-up menus from a classification tree and finds an item's text again by its command.
 * Both trees share the same templates, differing in the Tree type that supplies the records and in
 * the base added to the record id. Loading checks the directory first, then replaces the held menu
 * and fills it level by level through recursion.
 */
#include "app/shell/base/ClassifyMenu.h"

#include <vector>

#include "platform/core/MessageBox.h"
#include "store/classify/StockClassify.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr const char16_t* kSeparatorMark = u"@-";

// As the framework's message box: no owner, the application's name as caption.
void Tell(const char16_t* text) { ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), MB_OK); }

// One level of a classification tree: sub-directories with sub-directories of their own
// become nested pop-ups, "@-" a separator, anything else a command; every 30th command of
// the level starts a new column.
template <class Tree>
void FillLevel(HMENU menu, int32_t directoryId, UINT idBase) {
  std::vector<CStockClassifyBase::RecordPtr> children;
  Tree::GetDirUnderDir(directoryId, children);
  int leaves = 0;
  for (CStockClassifyBase::RecordPtr child : children) {
    if (Tree::GetDirectoryCount(child->_Id) > 0) {
      HMENU popup = ::CreatePopupMenu();
      // The nested pop-up is filled and then attached; once appended it belongs to the parent menu
      // and is destroyed with it.
      FillLevel<Tree>(popup, child->_Id, idBase);
      ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), child->_Name.c_str());
    } else if (child->_Name == kSeparatorMark) {
      ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      // Only commands are counted, not separators or pop-ups. The 30th command itself opens the
      // new column, so in a level of plain commands the first column holds 29 and later ones 30.
      ++leaves;
      const UINT flags = leaves % kClassifyMenuColumnLength == 0 ? MF_STRING | MF_MENUBARBREAK : MF_STRING;
      ::AppendMenu(menu, flags, idBase + static_cast<UINT>(child->_Id), child->_Name.c_str());
    }
  }
}

template <class Tree>
bool LoadClassifyMenu(CMenu& menu, const CXStringT& directoryName, UINT idBase) {
  if (directoryName == kSeparatorMark) {
    Tell(u"错误:在LoadMenu函数里无法接受@-分隔条标志作为主菜单项！");
    return false;
  }
  const int32_t id = Tree::GetDirectoryIdByName(directoryName);
  if (id < 0) {
    const CXStringT text = u"错误:在LoadMenu函数里找不到" + directoryName + u"目录!";
    Tell(text.c_str());
    return false;
  }
  // Destroyed only after both name checks, so a refused name keeps the old menu.
  menu.DestroyMenu();
  if (!menu.CreatePopupMenu()) return false;
  FillLevel<Tree>(menu.m_hMenu, id, idBase);
  return true;
}

// Depth first through nested pop-ups.
bool FindCommandText(HMENU menu, UINT id, CXStringT& text) {
  const int count = ::GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (HMENU sub = ::GetSubMenu(menu, position)) {
      if (FindCommandText(sub, id, text)) return true;
      // The entry that opens a pop-up is not itself compared with the id.
      continue;
    }
    if (::GetMenuItemID(menu, position) != id) continue;
    // A null buffer asks for the length alone. For 4 characters the text grows to 5, leaving room
    // for the terminator, and is then cut back to 4.
    const int length = ::GetMenuString(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
    text.clear();
    if (length > 0) {
      text.resize(static_cast<size_t>(length) + 1);
      ::GetMenuString(menu, static_cast<UINT>(position), text.data(), length + 1, MF_BYPOSITION);
      text.resize(static_cast<size_t>(length));
    }
    // A matching item without text also ends the search, with an empty result.
    return true;
  }
  return false;
}

}  // namespace

bool CStockTabListDynamicMenu::LoadSystemClassifyMenu(const CXStringT& directoryName) {
  return LoadClassifyMenu<CStockClassifySystem>(*this, directoryName, kSystemClassifyCommandBase);
}

bool CStockTabListDynamicMenu::LoadCustomClassifyMenu(const CXStringT& directoryName) {
  return LoadClassifyMenu<CStockClassifyCustom>(*this, directoryName, kCustomClassifyCommandBase);
}

CXStringT CStockTabListDynamicMenu::GetCommandText(UINT id) const {
  CXStringT text;
  if (m_hMenu != nullptr) FindCommandText(m_hMenu, id, text);
  return text;
}

CStockTabListDynamicMenu& GetStockTabListDynamicMenu() {
  // Never destroyed: its handle must not outlive the menu table at exit.
  static auto* menu = new CStockTabListDynamicMenu;
  return *menu;
}

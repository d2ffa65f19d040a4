#include "app/shell/frame/MainMenu.h"

#include <type_traits>

#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MenuResources.h"
#include "app/shell/frame/SystemOutLink.h"
#include "common/AppLog.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "store/classify/StockClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

CXStringT ItemText(HMENU menu, int position) {
  CXStringT text;
  const int length = ::GetMenuString(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
  if (length <= 0) return text;
  text.resize(static_cast<size_t>(length) + 1);
  ::GetMenuString(menu, static_cast<UINT>(position), text.data(), length + 1, MF_BYPOSITION);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Inserts a classification pop-up before the top-level item holding "帮助". A directory
// that could not be loaded leaves no entry: an item without a menu would only mislead. A
// tree that holds nothing at all (no classification installed) is only logged, so that a
// bare installation starts without a row of error boxes.
template <class Tree>
void InsertClassifyPopup(HMENU main, const CXStringT& directoryName, const char16_t* caption) {
  const int help = FindMenuItemByText(main, u"帮助");
  if (help < 0) return;
  if (Tree::GetDirectoryCount() == 0) {
    GetAppLog().Printf(u"No classification to build the menu %s from\r\n", caption);
    return;
  }
  CStockTabListDynamicMenu popup;
  const bool loaded = std::is_same_v<Tree, CStockClassifySystem> ? popup.LoadSystemClassifyMenu(directoryName)
                                                                 : popup.LoadCustomClassifyMenu(directoryName);
  if (!loaded) return;
  ::InsertMenu(main, static_cast<UINT>(help), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()),
               caption);
}

// Where the special indicators and the professional data go: before the Shanghai quotes,
// or, when the system tree has no Shanghai market, before what would have followed them.
int QuoteMenusPosition(HMENU main) {
  for (const char16_t* text : {u"上证报价", u"深证报价", u"板块分类报价", u"帮助"}) {
    if (const int position = FindMenuItemByText(main, text); position >= 0) return position;
  }
  return -1;
}

void DeleteTopLevel(HMENU main, const char16_t* text) {
  const int position = FindMenuItemByText(main, text);
  if (position >= 0) ::DeleteMenu(main, static_cast<UINT>(position), MF_BYPOSITION);
}

}  // namespace

int FindMenuItemByText(HMENU menu, const CXStringT& text) {
  const int count = ::GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (ItemText(menu, position).find(text) != CXStringT::npos) return position;
  }
  return -1;
}

std::vector<int> MainMenuFormulaList() {
  FormulaPtrVector records;
  CFormulaLibraryMemoryDb::GetAllUserJsfxFormula(records);
  std::vector<int> ids;
  for (FormulaRecordPtr record : records) ids.push_back(record->_Id);
  return ids;
}

HMENU MakeMainMenu(const std::vector<int>& formulaIds) {
  HMENU main = LoadMenuResource(IDR_VANTORATYPE);
  if (main == nullptr) return nullptr;

  // The system pop-up: change password (branded builds) before "退出系统", download last.
  const int system = FindMenuItemByText(main, u"系统");
  HMENU systemPopup = system >= 0 ? ::GetSubMenu(main, system) : nullptr;
  if (static_cast<int>(CVersionControler::GetOemMark()) != 0 && systemPopup != nullptr) {
    const int exit = FindMenuItemByText(systemPopup, u"退出系统");
    if (exit >= 0) {
      ::InsertMenu(systemPopup, static_cast<UINT>(exit), MF_BYPOSITION | MF_STRING, ID_CHANGE_PASSWORD, u"修改密码");
      ::InsertMenu(systemPopup, static_cast<UINT>(exit + 1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
  }
  if (CStockDriverInterFace::IsSupportDownload() && systemPopup != nullptr) {
    ::AppendMenu(systemPopup, MF_STRING, ID_DRIVER_HISTORY_DOWNLOAD, u"历史数据下载");
  }

  for (const char16_t* unused : {u"文件", u"编辑", u"视图", u"窗口", u"临时功能"}) DeleteTopLevel(main, unused);

  InsertClassifyPopup<CStockClassifySystem>(main, u"上海证券", u"上证报价(&H)");
  InsertClassifyPopup<CStockClassifySystem>(main, u"深圳证券", u"深证报价(&Z)");
  InsertClassifyPopup<CStockClassifyCustom>(main, u"系统模板", u"板块分类报价(&B)");

  // Special indicators, before the Shanghai quotes.
  HMENU indicators = ::CreatePopupMenu();
  for (int id : formulaIds) {
    const UINT command = FormulaCommandOf(id);
    if (command == 0 || !CFormulaLibraryMemoryDb::IsJsfxFormula(id)) continue;
    FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
    ::AppendMenu(indicators, MF_STRING, command, record->_Name.c_str());
  }
  const int quotes = QuoteMenusPosition(main);
  if (::GetMenuItemCount(indicators) > 0 && quotes >= 0) {
    ::InsertMenu(main, static_cast<UINT>(quotes), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(indicators),
                 u"特色指标(&T)");
  } else {
    ::DestroyMenu(indicators);
  }

  // Professional data, between them.
  if (const int at = QuoteMenusPosition(main); at >= 0) {
    CSystemOutLinkMenu links;
    if (links.CreateMenu()) {
      ::InsertMenu(main, static_cast<UINT>(at), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(links.Detach()),
                   u"专业数据(&Z)");
    }
  }

  // The profile's outside links, before the last top-level item.
  const tag_OUTSIDE_LINK_INFO_STRUCT& outside = CVersionControler::GetOutsideLinkInfo();
  if (!outside.m_LinkVector.empty()) {
    HMENU popup = ::CreatePopupMenu();
    for (const tag_LINK_INFO_STRUCT& link : outside.m_LinkVector) {
      if (link.m_bSeparator) {
        ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
      } else {
        ::AppendMenu(popup, MF_STRING, static_cast<UINT_PTR>(link.m_nMenuID), link.m_strName.c_str());
      }
    }
    const int last = std::max(0, ::GetMenuItemCount(main) - 1);
    ::InsertMenu(main, static_cast<UINT>(last), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                 outside.m_strTitle.c_str());
  }

  // The UI templates, at the end of the functions pop-up.
  const int functions = FindMenuItemByText(main, u"功能");
  HMENU functionsPopup = functions > 0 ? ::GetSubMenu(main, functions) : nullptr;
  if (functionsPopup != nullptr && FindMenuItemByText(functionsPopup, u"板块解读") > 0) {
    ::AppendMenu(functionsPopup, MF_SEPARATOR, 0, nullptr);
    std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
    CStockTemplateMemoryDb::GetTemplate(templates);
    UINT command = kTemplateMenuFirstCommand;
    for (const tag_STOCK_TEMPLATE_STRUCT& record : templates) {
      ::AppendMenu(functionsPopup, MF_STRING, command++, record._Name.c_str());
    }
  }
  return main;
}

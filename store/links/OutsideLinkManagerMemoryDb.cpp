/*
 * Keeps one process-wide table of web links, rebuilds it from the built-in list and finds entries
 * by menu id or name. The lookups read that shared table, not the object they are called on, so
 * they find nothing until Get_Default_HighVersion_OutsideLinkVector has run. That function hands
 * out a copy, while GetOutsideLinkByName points into the table itself.
 */
#include "store/links/OutsideLinkManagerMemoryDb.h"

#include "store/links/AddressTemplate.h"
#include "store/links/LinksDetail.h"
#include "store/profile/BrandTexts.h"
#include "store/setting/SystemSetting.h"

namespace {

std::vector<tag_LINK_INFO_STRUCT>& LinkTable() {
  static std::vector<tag_LINK_INFO_STRUCT> table;
  return table;
}

tag_LINK_INFO_STRUCT Link(int32_t menuId, int32_t iconId, const char16_t* name, const CXStringT& address) {
  tag_LINK_INFO_STRUCT link;
  link.m_nMenuID = menuId;
  link.m_nIconID = iconId;
  link.m_strName = name;
  link.m_strAddress = address;
  return link;
}

tag_LINK_INFO_STRUCT Separator() {
  tag_LINK_INFO_STRUCT link;
  link.m_bSeparator = true;
  return link;
}

}  // namespace

std::vector<tag_LINK_INFO_STRUCT> COutsideLinkManagerMemoryDb::Get_Default_HighVersion_OutsideLinkVector(OEM_MARK) {
  // The account goes into a query, so it is encoded as a query value.
  const CXStringT account = PercentEncode(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount);
  const CXStringT moneyFlowSite(brand::kMoneyFlowSite);
  std::vector<tag_LINK_INFO_STRUCT>& table = LinkTable();
  // Replaces the whole table, so pointers from GetOutsideLinkByName are no longer valid. The
  // account stays fixed in the address until the next rebuild.
  table = {
      Link(23026, 193, u"股民学堂", CXStringT(brand::kMakersServer) + u"/followme?action=611&account=" + account),
      Separator(),
      Link(23027, 182, u"大盘BBD", moneyFlowSite + u"/stock/dde/searchDDELine.php?t=1399"),
      Link(23028, 187, u"DDX排名", moneyFlowSite + u"/stock/dde/jdtj.php?t=1399"),
      Link(23029, 259, u"机构雷达", CXStringT(brand::kInstitutionRadarPage)),
      Link(23030, 259, u"停牌复牌", CXStringT(brand::kTradingHaltSite) + u"/soft/tfpxx/index.html"),
  };
  return table;
}

// A separator keeps the default menu id 0, so 0 stops at the separator and gives its empty name.
CXStringT COutsideLinkManagerMemoryDb::GetOutsideLinkNameByMenuID(int32_t menuId) const {
  for (const tag_LINK_INFO_STRUCT& link : LinkTable()) {
    if (link.m_nMenuID == menuId) return link.m_strName;
  }
  return CXStringT();
}

// An empty name matches the separator, whose name is empty too, rather than giving null.
const tag_LINK_INFO_STRUCT* COutsideLinkManagerMemoryDb::GetOutsideLinkByName(const CXStringT& name) const {
  for (const tag_LINK_INFO_STRUCT& link : LinkTable()) {
    if (link.m_strName == name) return &link;
  }
  return nullptr;
}

void CFormulaChangeNameByCustomMemoryDb::ChangeFormulaName(OEM_MARK) {}

namespace links_detail {

void ClearLinkTable() { LinkTable().clear(); }

}  // namespace links_detail

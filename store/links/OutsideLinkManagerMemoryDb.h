// The web-link menu of the main program: the built-in list of links (an investor-school
// page on the makers' server and a few data pages of outside sites), which the built-in
// profile copies into its outside-link record when it is filled, and lookups of an entry
// by menu id or by name. The lookups are members called on the COutsideLinkManagerMemoryDb
// inside the storage core's aggregate MemoryDb; the link table itself is process-wide.
//
// Threading: the main thread builds the list (when the profile is filled) and looks it
// up; no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/profile/ProfileTypes.h"

// One entry of the link menu.
struct tag_LINK_INFO_STRUCT {
  bool m_bSeparator = false;      // a separator line: no command, name or address
  int32_t m_nMenuID = 0;          // command id of the menu item
  int32_t m_nIconID = 0;          // resource id of the 32 x 32 icon of the link panel
  CXStringT m_strName;            // menu text and panel caption
  bool m_bOpenOutside = false;    // opened in the system's browser, not the program's web window
  bool m_bWithStockCode = false;  // the selected stock's code fills the address's "%s" (FillAddressTemplate)
  bool m_bWithTradeDate = false;  // the last trading date goes into the address
  CXStringT m_strAddress;
};

// The web-link menu: its caption and its entries in menu order.
struct tag_OUTSIDE_LINK_INFO_STRUCT {
  CXStringT m_strTitle;
  std::vector<tag_LINK_INFO_STRUCT> m_LinkVector;
};

class DATAVAULT_EXPORT COutsideLinkManagerMemoryDb {
 public:
  // Rebuilds the link table from the built-in list (the investor-school address ends with
  // the login account of the system setting as it is now, percent-encoded) and returns a
  // copy of its entries. The mark does not change the list.
  static std::vector<tag_LINK_INFO_STRUCT> Get_Default_HighVersion_OutsideLinkVector(OEM_MARK mark);

  // The name of the first entry with this menu id, separators included; empty when none.
  CXStringT GetOutsideLinkNameByMenuID(int32_t menuId) const;
  // The first entry whose name equals `name` exactly; null when none. Valid until the
  // table is next rebuilt.
  const tag_LINK_INFO_STRUCT* GetOutsideLinkByName(const CXStringT& name) const;
};

// Formula renaming for a brand. No brand of this system renames formulas.
class DATAVAULT_EXPORT CFormulaChangeNameByCustomMemoryDb {
 public:
  static void ChangeFormulaName(OEM_MARK mark);
};

// The professional-data links: one fixed table of 52 entries (47 links to pages of an
// outside financial-data site, four sub-menu headers and a separator), the pop-up menu
// built from it with command ids 32001 + index, the look-ups by command id, and the
// checks every outside address passes before it is opened. UI thread only.
#pragma once

#include <vector>

#include "common/XString.h"
#include "platform/qt/frame/Menu.h"

struct tag_SYSTEMOUTLINK_STRUCT {
  bool header = false;     // opens a sub-menu of the sub-items that follow; no address
  bool subItem = false;    // belongs to the sub-menu of the last header before it
  bool separator = false;  // no title, no address
  CXStringT title;         // menu text and caption of the page window
  CXStringT address;       // "http://" + host + path; empty for headers and separators
};

inline constexpr int kSystemOutLinkFirstCommand = 32001;
inline constexpr int kSystemOutLinkCount = 52;

// The 52 entries in menu order.
const std::vector<tag_SYSTEMOUTLINK_STRUCT>& SystemOutLinkArray();

// The title or address of the entry of a command id; empty outside 32001-32052.
CXStringT GetSystemOutLinkTitle(int commandId);
CXStringT GetSystemOutLinkUrl(int commandId);

class CSystemOutLinkMenu : public CMenu {
 public:
  // Replaces the held menu by the whole link pop-up: four sub-menus, a separator and the
  // plain items.
  BOOL CreateMenu();
  // Replaces the held menu by the sub-menu of the sub-items from `start` on; the number of
  // entries it took.
  int CreateSubMenu(int start);
};

// An outside page's address with a value in it: every "%s" of the address is replaced by
// the value, percent-encoded as UTF-8 (letters, digits and "-._~" stay). Nothing else of
// the address is read as a format, so a value or an address cannot pull in arguments.
CXStringT FillLinkAddress(const CXStringT& address, const CXStringT& value);
// Whether an address may be opened: a well-formed http or https address with a host.
bool IsOpenableLinkAddress(const CXStringT& address);
// Opens a web address with the desktop's browser (the shell's "open" of an outside page);
// false, and nothing opened, for an address IsOpenableLinkAddress refuses.
bool OpenLinkOutside(const CXStringT& address);

// CVersionControler: the built-in profile of the brand this build is made for: names for
// titles and the about box, how the start-up loader connects, the F10 and shareholder
// page addresses, the web-link menu, a few window flags and the first page of the
// shortcut panel. Nothing is read from a file. The first call of any member puts the
// defaults in place; GetVersionControler (and every construction of a CVersionControler)
// writes the built-in values over them. Only the F10 address can be replaced later.
//
// Addresses: the templates are filled by FillAddressTemplate (each "%s" becomes the
// percent-encoded code), never used as a format, since the F10 template can come from
// the downloaded settings text.
//
// Threading: the main thread fills and reads the profile; no lock.
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/links/OutsideLinkManagerMemoryDb.h"
#include "store/profile/ProfileTypes.h"

class DATAVAULT_EXPORT CVersionControler {
 public:
  // Writes the built-in values (an F10 template set already stays).
  CVersionControler();

  static OEM_MARK GetOemMark();
  static const CXStringT& GetSoftMarker();
  static CXStringT GetVersionMarker();
  static const CXStringT& GetAppName();
  static const CXStringT& GetFourWordAppName();
  static CONNECT_SERVER_TYPE ConnectType();
  static const tag_OUTSIDE_LINK_INFO_STRUCT& GetOutsideLinkInfo();
  // The first entry of the link menu that is no separator and has this menu id; null
  // when there is none.
  static const tag_LINK_INFO_STRUCT* GetLinkInfo(int32_t menuId);
  // Trims U+0020 at both ends; a text left empty changes nothing. An http or https
  // address with a host replaces the F10 address template; any other text is refused
  // with a line in the log and changes nothing.
  static void SetF10Address(CXStringT address);
  // The same for the shareholder page's template, which the program's web-page settings
  // may name.
  static void SetGDJZDAddress(CXStringT address);
  // The F10 (shareholder) page address of a stock: the template with the stock's code
  // (its first six characters when it has eight) in place of "%s". Empty when the stock
  // list does not hold the stock or the template is empty.
  static CXStringT GetF10Address(int32_t stockId);
  static CXStringT GetGDJZDAddress(int32_t stockId);
  // The two templates themselves (whose hosts the web windows may show).
  static const CXStringT& GetF10AddressTemplate();
  static const CXStringT& GetGDJZDAddressTemplate();
  static const CXStringT& GetAboutText();
  static bool GetHasTitleBarOnMainFrm();
  static bool GetIsForbiddenGDJZDScrollBar();
  static bool GetIsFilterGDJZDStockCode();
  static CXStringT GetShortcutPanelDefaultPageName();
};

// The one process-wide CVersionControler; the first call fills the profile.
DATAVAULT_EXPORT CVersionControler& GetVersionControler();

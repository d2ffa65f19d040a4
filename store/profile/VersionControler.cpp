/*
 * Holds the brand profile of this build in one static object and answers questions about it. The
 * constructor of CVersionControler writes the brand's values over the defaults, and the getters
 * read that shared object, so the state belongs to the process and not to an instance. The two
 * page templates can be replaced later through a check of their scheme and host; the page getters
 * then fill a stock's code into whichever template is current.
 */
#include "store/profile/VersionControler.h"

#include <string>
#include <string_view>

#include "common/AppLog.h"
#include "store/links/AddressTemplate.h"
#include "store/links/LinksDetail.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/BrandTexts.h"
#include "store/profile/ProfileDetail.h"

namespace {

// These values hold until the constructor of CVersionControler runs; connectType, for one, then
// changes to CONNECT_ACCOUNT_SERVER.
struct Profile {
  OEM_MARK oemMark = OEM_MARK_NONE;
  CXStringT softMarker;
  CXStringT versionMarker;
  CXStringT appName;
  CXStringT fourWordAppName = brand::kFourWordAppName;
  CONNECT_SERVER_TYPE connectType = CONNECT_LY_DRIVER_DIRECTLY;
  tag_OUTSIDE_LINK_INFO_STRUCT outsideLinks;
  CXStringT f10Address;
  CXStringT aboutText;
  bool hasTitleBarOnMainFrm = false;
  bool forbiddenGDJZDScrollBar = true;
  bool filterGDJZDStockCode = true;
  CXStringT gdjzdAddress;
  CXStringT shortcutPanelDefaultPageName = u" 资讯中心 ";
};

// The defaults, in place from the first use on.
Profile& GetProfile() {
  static Profile profile;
  return profile;
}

CXStringT AddressOf(const CXStringT& addressTemplate, int32_t stockId) {
  CXStringT code;
  // A stock without a code gives an empty address, as an empty template does below.
  if (!CMarketMemoryDb::GetStockCode(stockId, code)) return CXStringT();
  // Codes of eight units are cut to their first six; other lengths go into the address unchanged.
  if (code.size() == 8) code = code.Left(6);
  if (addressTemplate.empty()) return CXStringT();
  return FillAddressTemplate(addressTemplate, code);
}

// Whether an F10 template may be opened: an http or https address (scheme in any case)
// whose host is not empty. The template comes from the downloaded settings text, and the
// page it names is opened for the user, so no other scheme (file:, javascript:, a local
// program's handler) gets through.
bool IsWebAddress(const CXStringT& address) {
  std::u16string_view rest = address.View();
  const size_t colon = rest.find(u':');
  // An address written without a scheme and colon is refused, not completed.
  if (colon == std::u16string_view::npos) return false;
  std::u16string scheme(rest.substr(0, colon));
  for (char16_t& unit : scheme) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  if (scheme != u"http" && scheme != u"https") return false;
  rest.remove_prefix(colon + 1);
  if (!rest.starts_with(u"//")) return false;
  rest.remove_prefix(2);
  // The authority ends at the first slash, question mark or hash; with none of them, substr gets
  // npos and takes all the rest.
  std::u16string_view authority = rest.substr(0, rest.find_first_of(u"/?#"));
  // Drops the user part up to the last @, so that it cannot pass for a host: "user@host:80"
  // becomes "host:80", and "user@" leaves nothing and is refused.
  if (const size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with(u'[')) {  // an IPv6 literal keeps its colons
    const size_t close = authority.find(u']');
    // "[::1]" has its bracket at 4 and passes; "[]" has it at 1 and is refused as empty.
    return close != std::u16string_view::npos && close > 1;
  }
  // Cuts the port before the test, so ":8080" counts as having no host.
  return !authority.substr(0, authority.find(u':')).empty();
}

}  // namespace

CVersionControler::CVersionControler() {
  Profile& profile = GetProfile();
  profile.oemMark = OEM_MARK_BUILTIN;
  profile.softMarker = brand::kSoftMarker;
  profile.versionMarker = u"3.0.1";
  profile.appName = brand::kAppName;
  profile.fourWordAppName = brand::kFourWordAppName;
  profile.connectType = CONNECT_ACCOUNT_SERVER;
  profile.outsideLinks.m_strTitle = brand::kLinkMenuTitle;
  profile.aboutText = brand::kAboutText;
  // A template already in the profile is kept, whereas gdjzdAddress below is overwritten in any
  // case.
  if (profile.f10Address.empty()) profile.f10Address = CXStringT(brand::kMakersServer) + u"/f10.jsp?symbol=%s";
  profile.forbiddenGDJZDScrollBar = false;
  profile.filterGDJZDStockCode = false;
  profile.gdjzdAddress = CXStringT(brand::kMakersServer) + u"/f10Detail?symbol=%s&category=gdhjgdrs";
  // The links are chosen by oemMark, so it must be set before this call.
  profile.outsideLinks.m_LinkVector =
      COutsideLinkManagerMemoryDb::Get_Default_HighVersion_OutsideLinkVector(profile.oemMark);
}

CVersionControler& GetVersionControler() {
  // The constructor runs on the first call; later calls return the same object and leave the
  // profile alone.
  static CVersionControler controler;
  return controler;
}

OEM_MARK CVersionControler::GetOemMark() { return GetProfile().oemMark; }
const CXStringT& CVersionControler::GetSoftMarker() { return GetProfile().softMarker; }
CXStringT CVersionControler::GetVersionMarker() { return GetProfile().versionMarker; }
const CXStringT& CVersionControler::GetAppName() { return GetProfile().appName; }
const CXStringT& CVersionControler::GetFourWordAppName() { return GetProfile().fourWordAppName; }
CONNECT_SERVER_TYPE CVersionControler::ConnectType() { return GetProfile().connectType; }
const tag_OUTSIDE_LINK_INFO_STRUCT& CVersionControler::GetOutsideLinkInfo() { return GetProfile().outsideLinks; }

const tag_LINK_INFO_STRUCT* CVersionControler::GetLinkInfo(int32_t menuId) {
  for (const tag_LINK_INFO_STRUCT& link : GetProfile().outsideLinks.m_LinkVector) {
    // Separators are passed over even if their menu id matches. Of several links with one id the
    // first wins. The pointer leads into the profile's vector and lasts until that is replaced.
    if (!link.m_bSeparator && link.m_nMenuID == menuId) return &link;
  }
  return nullptr;
}

namespace {

// A page template from outside the program: only a web address with a host replaces it.
void SetPageTemplate(CXStringT address, CXStringT& target, const char16_t* what) {
  // Trimmed first, since a leading space would count as part of the scheme and get a good address
  // refused.
  address.Trim();
  // An empty setting keeps the current template and logs nothing.
  if (address.empty()) return;
  if (!IsWebAddress(address)) {
    GetAppLog().Printf(u"%s 地址不是 http 或 https 网址，未采用：%s\r\n", what, address.c_str());
    return;
  }
  target = std::move(address);
}

}  // namespace

void CVersionControler::SetF10Address(CXStringT address) {
  SetPageTemplate(std::move(address), GetProfile().f10Address, u"F10");
}

void CVersionControler::SetGDJZDAddress(CXStringT address) {
  SetPageTemplate(std::move(address), GetProfile().gdjzdAddress, u"股东页面");
}

// Built anew on each call, so a template set later takes effect at once.
CXStringT CVersionControler::GetF10Address(int32_t stockId) { return AddressOf(GetProfile().f10Address, stockId); }
CXStringT CVersionControler::GetGDJZDAddress(int32_t stockId) { return AddressOf(GetProfile().gdjzdAddress, stockId); }
const CXStringT& CVersionControler::GetF10AddressTemplate() { return GetProfile().f10Address; }
const CXStringT& CVersionControler::GetGDJZDAddressTemplate() { return GetProfile().gdjzdAddress; }
const CXStringT& CVersionControler::GetAboutText() { return GetProfile().aboutText; }
bool CVersionControler::GetHasTitleBarOnMainFrm() { return GetProfile().hasTitleBarOnMainFrm; }
bool CVersionControler::GetIsForbiddenGDJZDScrollBar() { return GetProfile().forbiddenGDJZDScrollBar; }
bool CVersionControler::GetIsFilterGDJZDStockCode() { return GetProfile().filterGDJZDStockCode; }
CXStringT CVersionControler::GetShortcutPanelDefaultPageName() { return GetProfile().shortcutPanelDefaultPageName; }

namespace profile_detail {

void ResetForTests() {
  // Restores the member defaults, not the brand's values: once GetVersionControler has built its
  // object the constructor does not run again there, so oemMark stays OEM_MARK_NONE and f10Address
  // empty.
  GetProfile() = Profile();
  links_detail::ClearLinkTable();
}

}  // namespace profile_detail

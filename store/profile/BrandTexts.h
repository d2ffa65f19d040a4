// The texts and web addresses of the brand this build is made for. Internal to the
// storage core: the profile and the link list read them. The host names are placeholders
// (the reserved .example domain) until a brand's own servers are filled in.
#pragma once

namespace brand {

inline constexpr char16_t kSoftMarker[] = u"VANTORA-STD";
inline constexpr char16_t kAppName[] = u"万拓证券分析系统 标准版";
inline constexpr char16_t kFourWordAppName[] = u"万拓证券";
inline constexpr char16_t kAboutText[] = u"万拓证券分析系统 标准版 3.0.1 \r\n";
inline constexpr char16_t kLinkMenuTitle[] = u"万拓资讯";

// The makers' web server, with its port.
inline constexpr char16_t kMakersServer[] = u"http://www.vantora.example:8080";
// The outside data sites of the link list.
inline constexpr char16_t kMoneyFlowSite[] = u"http://ddx.data.example";
inline constexpr char16_t kInstitutionRadarPage[] = u"http://radar.data.example/jgld/index.html";
inline constexpr char16_t kTradingHaltSite[] = u"http://halt.data.example";

}  // namespace brand

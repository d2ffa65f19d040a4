// The pages of the company web sites the information windows show, made from the simulated
// market: the makers' F10 page (every section of the stock's company information) and its
// shareholder page, and the finance site's main-business income and earnings overview. Each
// is a small HTML page in UTF-8, dark like the terminal, naming the stock in its title.
// Besides them, the pages of the sites the program's own link list names (its brand's
// placeholder addresses), titled as the link is.
//
// Threading: any thread; no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simmarket {
class CSimMarket;
}

namespace webpages {

// The paths the server answers (besides the settings text).
inline constexpr char kF10Path[] = "/f10.jsp";                  // ?symbol=600000
inline constexpr char kShareholderPath[] = "/f10Detail";        // ?symbol=600000&category=gdhjgdrs
inline constexpr char kIncomePath[] = "/finance/gdhj_yysr.aspx";  // ?stockid=600000
inline constexpr char kEarningsPath[] = "/finance/gdhj_syqk.aspx";  // ?stockid=600000
inline constexpr char kSettingsPath[] = "/NewsSettings.txt";
// The link list's pages (their queries are not read).
inline constexpr char kSchoolPath[] = "/followme";                      // 股民学堂
inline constexpr char kMarketBbdPath[] = "/stock/dde/searchDDELine.php";  // 大盘BBD
inline constexpr char kDdxRankPath[] = "/stock/dde/jdtj.php";            // DDX排名
inline constexpr char kRadarPath[] = "/jgld/index.html";                 // 机构雷达
inline constexpr char kHaltPath[] = "/soft/tfpxx/index.html";            // 停牌复牌

// The value of a query parameter of a request target ("/a?b=1&c=2"); none when absent.
// Values are taken as they stand (the codes asked for are digits).
std::optional<std::string> QueryValue(std::string_view target, std::string_view name);
// The path of a request target, without its query.
std::string_view TargetPath(std::string_view target);

// The stock of a six-digit code: Shanghai first unless the code begins with 0, 2 or 3
// (Shenzhen's), then the other market; -1 when neither lists it or it is an index.
int FindListedStock(const simmarket::CSimMarket& market, std::string_view code);

// The page of a path for a stock of the market; none for a path it does not serve.
std::optional<std::string> StockPage(const simmarket::CSimMarket& market, std::string_view path, int stock);
// The page of one of the link list's paths, from the market as its session clock stands;
// none for another path.
std::optional<std::string> SitePage(const simmarket::CSimMarket& market, std::string_view path);
// The page answered for an unknown stock or path.
std::string NotFoundPage(std::string_view what);

// Text made safe inside HTML.
std::string EscapeHtml(std::string_view text);

}  // namespace webpages

/*
 * Builds the HTML pages of the simulated web sites and takes request targets apart. SitePage picks
 * a page by its path alone and StockPage by path and stock; both give nullopt for a path they do
 * not know, so the caller can try the next and end with NotFoundPage. Pages are strings assembled
 * between Head and Tail from the market's data. Figures invented here come from Spread, which
 * makes a fixed fraction from the market's seed, a stock, a period and a salt, so they repeat from
 * one request to the next. No state is kept between calls.
 */
#include "standins/webpages/WebPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "platform/core/Encoding.h"
#include "standins/simmarket/SimF10.h"
#include "standins/simmarket/SimMarket.h"

namespace webpages {

namespace {

using simmarket::CSimMarket;

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// The format must take exactly one double. A result longer than 63 characters is cut off.
std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A figure of a stock for one report period, the same for the same stock and period.
double Spread(uint64_t seed, int stock, int period, int salt) {
  // The unsigned products wrap around by design. The salt separates the series: each kind of
  // figure uses its own, so two figures for the same stock and period do not move together, and
  // changing a salt changes the figures shown.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(stock) * 0xD1B54A32D192ED03ull +
               static_cast<uint64_t>(period) * 0x94D049BB133111EBull + static_cast<uint64_t>(salt);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd. The
  // result is at least 0 and below 1, which the ranges and the table index worked out from it rely
  // on.
  return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
}

// The four report periods before the session's first day, newest first: "2025-12-31" ...
std::vector<std::string> ReportPeriods(const CSimMarket& market) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(market.DayTime(market.SessionDay())).GetParts(year, month, day, hour, minute, second);
  static constexpr const char* kEnds[] = {"03-31", "06-30", "09-30", "12-31"};
  int quarter = (month - 1) / 3;  // the running quarter; the last closed one is before it
  std::vector<std::string> periods;
  for (int i = 0; i < 4; ++i) {
    // Stepping back before use skips the running quarter. For a day in February 2026 quarter
    // starts at 0, drops below zero and becomes 3 of 2025, giving 2025-12-31, then 09-30, 06-30
    // and 03-31. For a day in May 2026 the first is 2026-03-31.
    if (--quarter < 0) {
      quarter = 3;
      --year;
    }
    periods.push_back(std::to_string(year) + "-" + kEnds[quarter]);
  }
  return periods;
}

// Takes the title unescaped and leaves the body element open; Tail closes it, so a page needs
// both.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(title) +
         "</title>\n<style>body{background:#000;color:#e0e0e0;font-family:sans-serif;margin:12px}"
         "h1{color:#ff0;font-size:20px}h2{color:#0ff;font-size:16px;border-bottom:1px solid #333}"
         "pre{color:#ff0;font-size:14px;white-space:pre-wrap}"
         "table{border-collapse:collapse}td,th{border:1px solid #444;padding:4px 10px;text-align:right}"
         "th{color:#0ff}a{color:#9cf}nav a{margin-right:10px}</style></head><body>\n";
}

std::string Tail() { return "<p style=\"color:#666\">数据来源：模拟行情</p></body></html>\n"; }

// The result is not escaped; the page functions do that where they insert it. The stock must be a
// valid index into Stocks().
std::string StockTitle(const CSimMarket& market, int stock, const char* what) {
  const simmarket::SimStock& s = market.Stocks()[static_cast<size_t>(stock)];
  return Utf8(market.Name(stock, market.SessionDay())) + "(" + s.code + ") " + what;
}

std::string F10Page(const CSimMarket& market, int stock) {
  const std::string title = StockTitle(market, stock, "个股资料");
  std::string page = Head(title) + "<h1>" + EscapeHtml(title) + "</h1>\n<nav>";
  const auto& captions = simmarket::F10SectionCaptions();
  for (size_t i = 0; i < captions.size(); ++i) {
    page += "<a href=\"#s" + std::to_string(i) + "\">" + Utf8(captions[i]) + "</a>";
  }
  page += "</nav>\n";
  const auto texts = simmarket::F10Texts(market, stock);
  // Texts and captions are matched by index, so there must be no more texts than captions. The ids
  // "s0", "s1" and so on are the targets of the links built above.
  for (size_t i = 0; i < texts.size(); ++i) {
    page += "<h2 id=\"s" + std::to_string(i) + "\">" + Utf8(captions[i]) + "</h2>\n<pre>" + EscapeHtml(Utf8(texts[i])) +
            "</pre>\n";
  }
  return page + Tail();
}

std::string ShareholderPage(const CSimMarket& market, int stock) {
  const std::string title = StockTitle(market, stock, "股东户数");
  const simmarket::SimFinance finance = market.Finance(stock);
  const uint64_t seed = market.Options().seed;
  std::string page = Head(title) + "<h1>" + EscapeHtml(title) + "</h1>\n<table>\n"
                     "<tr><th>截止日期</th><th>股东户数(户)</th><th>户均持股(股)</th><th>较上期变化</th></tr>\n";
  const std::vector<std::string> periods = ReportPeriods(market);
  double previous = 0;
  std::vector<double> holders;
  // All the counts are drawn before any row is written, because a row needs the count of the next
  // older period. They run from 20000 to 200000, so the division by holders below cannot be by
  // zero.
  for (size_t i = 0; i < periods.size(); ++i) holders.push_back(std::round(20000 + 180000 * Spread(seed, stock, static_cast<int>(i), 1)));
  for (size_t i = 0; i < periods.size(); ++i) {
    // Periods run newest first, so the earlier one is at i + 1. With 110000 holders after 100000
    // the change is +10.00%. The oldest row has nothing earlier, is compared with itself and shows
    // +0.00%.
    previous = i + 1 < holders.size() ? holders[i + 1] : holders[i];
    const double change = previous > 0 ? (holders[i] - previous) / previous * 100 : 0;
    // The factor 10000 turns float shares counted in ten thousands into single shares: 50000 of
    // them over 100000 holders give 5000 each.
    page += "<tr><td>" + periods[i] + "</td><td>" + Number("%.0f", holders[i]) + "</td><td>" +
            Number("%.0f", finance.floatShares * 10000.0 / holders[i]) + "</td><td>" + Number("%+.2f%%", change) +
            "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

std::string IncomePage(const CSimMarket& market, int stock) {
  const std::string title = StockTitle(market, stock, "主营收入");
  const simmarket::SimFinance finance = market.Finance(stock);
  const uint64_t seed = market.Options().seed;
  const std::string industry = Utf8(CSimMarket::Industries()[static_cast<size_t>(market.Stocks()[stock].industry)]);
  std::string page = Head(title) + "<h1>" + EscapeHtml(title) + "</h1>\n<p>主营行业：" + EscapeHtml(industry) +
                     "</p>\n<table>\n<tr><th>报告期</th><th>主营收入(亿元)</th><th>同比增长</th><th>毛利率</th></tr>\n";
  // The absolute value and the added 0.1 keep the base above zero for a company with a loss.
  // Earnings of -0.5 on 20000 ten-thousands of shares give 1.1, and so an income between 5.5 and
  // 16.5 below.
  const double profit = std::fabs(finance.earningsPerShare) * finance.totalShares / 10000.0 + 0.1;
  const std::vector<std::string> periods = ReportPeriods(market);
  for (size_t i = 0; i < periods.size(); ++i) {
    const double income = profit * (5 + 10 * Spread(seed, stock, static_cast<int>(i), 2));
    // Growth is drawn between -20% and 30% and the margin between 10% and 50%. Both are draws of
    // their own, not worked out from the incomes in the table.
    page += "<tr><td>" + periods[i] + "</td><td>" + Number("%.2f", income) + "</td><td>" +
            Number("%+.2f%%", -20 + 50 * Spread(seed, stock, static_cast<int>(i), 3)) + "</td><td>" +
            Number("%.2f%%", 10 + 40 * Spread(seed, stock, static_cast<int>(i), 4)) + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

std::string EarningsPage(const CSimMarket& market, int stock) {
  const std::string title = StockTitle(market, stock, "收益一览");
  const simmarket::SimFinance finance = market.Finance(stock);
  std::string page = Head(title) + "<h1>" + EscapeHtml(title) + "</h1>\n<table>\n"
                     "<tr><th>报告期</th><th>每股收益(元)</th><th>每股净资产(元)</th><th>净资产收益率</th>"
                     "<th>净利润(亿元)</th></tr>\n";
  const std::vector<std::string> periods = ReportPeriods(market);
  // The year's figures build up over its quarters: the latest period carries the year's.
  for (size_t i = 0; i < periods.size(); ++i) {
    // Turns the month of the period's end into its quarter: "09" gives (9 + 2) / 3 = 3 in whole
    // numbers, so that row carries three quarters of the year's earnings per share. A December row
    // carries all of it.
    const int quarter = (std::stoi(periods[i].substr(5, 2)) + 2) / 3;
    const double eps = finance.earningsPerShare * quarter / 4.0;
    // The return is shown as 0 when net assets are zero or negative, which avoids dividing by
    // zero. Earnings of 0.6 on net assets of 5 give 12.00%; on 20000 ten-thousands of shares they
    // make a net profit of 1.20.
    page += "<tr><td>" + periods[i] + "</td><td>" + Number("%.3f", eps) + "</td><td>" +
            Number("%.2f", finance.netAssetsPerShare) + "</td><td>" +
            Number("%.2f%%", finance.netAssetsPerShare > 0 ? eps / finance.netAssetsPerShare * 100 : 0.0) + "</td><td>" +
            Number("%.2f", eps * finance.totalShares / 10000.0) + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

// Turns the market's day number into a date such as 2026-01-05.
std::string DateOf(const CSimMarket& market, int day) {
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(market.DayTime(day)).GetParts(year, month, dayOfMonth, hour, minute, second);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, dayOfMonth);
  return text;
}

std::string Titled(const std::string& title) { return Head(title) + "<h1>" + EscapeHtml(title) + "</h1>\n"; }

// Gives two cells without a row around them; the caller opens and closes the row. The name is the
// one the stock has on that day.
std::string StockCells(const CSimMarket& market, int stock, int day) {
  return "<td>" + market.Stocks()[static_cast<size_t>(stock)].code + "</td><td>" +
         EscapeHtml(Utf8(market.Name(stock, day))) + "</td>";
}

// Needs nothing from the market. The lesson texts go into the page unescaped, so a new one must
// already be valid HTML; its number follows from its place in the table.
std::string SchoolPage() {
  static constexpr const char* kLessons[][2] = {
      {"认识K线", "开盘、收盘、最高、最低四个价格，阳线与阴线的含义。"},
      {"成交量与换手率", "量在价先：放量与缩量，换手率高低说明了什么。"},
      {"均线系统", "5日、10日、20日、60日均线的排列与交叉。"},
      {"MACD指标", "DIF、DEA与柱线，金叉、死叉和背离。"},
      {"资金流向与DDX", "大单净买入占流通盘的比例，DDX飘红与连红。"},
      {"止损与仓位管理", "先定止损再下单，单只股票不超过总仓位的三成。"},
  };
  std::string page = Titled("股民学堂") + "<table>\n<tr><th>课程</th><th>内容</th></tr>\n";
  int number = 1;
  for (const auto& lesson : kLessons) {
    page += "<tr><td>第" + std::to_string(number++) + "课 " + lesson[0] + "</td><td style=\"text-align:left\">" +
            lesson[1] + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

// The composite index's last ten closed days with the big orders' net buying.
std::string MarketBbdPage(const CSimMarket& market, int today) {
  std::string page = Titled("大盘BBD") + "<table>\n<tr><th>日期</th><th>上证指数</th><th>涨跌幅</th><th>BBD(亿元)</th></tr>\n";
  // Today's session is left out as not yet closed. The range starts ten days before the last
  // closed day because the oldest close serves only as the base for the next day's change: with
  // today at 50, first is 39 and last is 49. Near the start of the market both stop at 0 and the
  // table is shorter.
  const int last = std::max(0, today - 1);
  const int first = std::max(0, last - 10);
  const std::vector<float> closes = market.Closes(0, first, last);
  // Newest first. The test comes before the decrement, so eleven closes give k from 10 down to 1
  // and closes[k - 1] always exists; with one close or none there are no rows.
  for (size_t k = closes.size(); k-- > 1;) {
    const int day = first + static_cast<int>(k);
    const double change = closes[k - 1] > 0 ? (closes[k] / closes[k - 1] - 1) * 100 : 0;
    // The change sets the direction and the draw adds between -15 and 15: a rise of 1% gives 25 to
    // 55. The sign can differ from the change's only for moves of 0.375% or less.
    const double bbd = change * 40 + (Spread(market.Options().seed, 0, day, 11) - 0.5) * 30;
    page += "<tr><td>" + DateOf(market, day) + "</td><td>" + Number("%.2f", closes[k]) + "</td><td>" +
            Number("%+.2f%%", change) + "</td><td>" + Number("%+.2f", bbd) + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

// The stocks of today's session ranked by their change so far, the first twenty.
std::string DdxRankPage(const CSimMarket& market, int today, int minute) {
  std::vector<std::pair<double, int>> changes;
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    // An index is not ranked, nor a stock suspended today. The test of lastClose below keeps the
    // division from being by zero.
    if (market.Stocks()[static_cast<size_t>(stock)].index || market.IsSuspended(stock, today)) continue;
    const simmarket::SimQuote quote = market.Quote(stock, today, minute);
    if (quote.lastClose > 0) changes.emplace_back((quote.price / quote.lastClose - 1) * 100, stock);
  }
  // A stable sort leaves stocks with equal changes in market order, so the ranking does not vary
  // between requests for the same quotes.
  std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string page = Titled("DDX排名") + "<p>" + DateOf(market, today) + "</p>\n<table>\n<tr><th>排名</th><th>代码</th>"
                     "<th>名称</th><th>涨跌幅</th><th>DDX</th></tr>\n";
  for (size_t i = 0; i < changes.size() && i < 20; ++i) {
    const auto [change, stock] = changes[i];
    // A rise of 5% gives 0.4 plus or minus 0.15. Since the rows are ranked by change, this column
    // need not fall steadily.
    const double ddx = change * 0.08 + (Spread(market.Options().seed, stock, today, 12) - 0.5) * 0.3;
    page += "<tr><td>" + std::to_string(i + 1) + "</td>" + StockCells(market, stock, today) + "<td>" +
            Number("%+.2f%%", change) + "</td><td>" + Number("%+.3f", ddx) + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

// Twenty stocks institutions looked at this week.
std::string RadarPage(const CSimMarket& market, int today) {
  static constexpr const char* kRatings[] = {"买入", "增持", "推荐", "中性"};
  const uint64_t seed = market.Options().seed;
  std::vector<std::pair<double, int>> picks;
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    // Dividing the day by 5 keeps the picks for five days: days 50 to 54 all give period 10. The
    // draw serves both to rank the stocks and, below, as the number of institutions, 3 to 43, so
    // that column falls down the page.
    if (!market.Stocks()[static_cast<size_t>(stock)].index) picks.emplace_back(Spread(seed, stock, today / 5, 21), stock);
  }
  std::stable_sort(picks.begin(), picks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string page = Titled("机构雷达") + "<table>\n<tr><th>代码</th><th>名称</th><th>调研机构(家)</th>"
                     "<th>最新评级</th></tr>\n";
  for (size_t i = 0; i < picks.size() && i < 20; ++i) {
    const int stock = picks[i].second;
    // The draw is below 1, so four times it, cut to a whole number, is 0 to 3: 0.6 gives 2, the
    // third rating. The remainder keeps the index inside the table should the draw's range ever
    // change.
    page += "<tr>" + StockCells(market, stock, today) + "<td>" + Number("%.0f", 3 + 40 * picks[i].first) + "</td><td>" +
            kRatings[static_cast<size_t>(Spread(seed, stock, today / 5, 22) * 4) % 4] + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

// The stocks that do not trade today, and those back from a halt.
std::string HaltPage(const CSimMarket& market, int today) {
  std::string halted, resumed;
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    if (market.Stocks()[static_cast<size_t>(stock)].index) continue;
    // The two days together decide the list: halted today goes to the first, whatever yesterday
    // was; halted yesterday only goes to the second; neither leaves the stock out.
    const bool now = market.IsSuspended(stock, today);
    const bool before = market.IsSuspended(stock, today - 1);
    if (now) halted += "<tr>" + StockCells(market, stock, today) + "<td>停牌一天</td></tr>\n";
    if (before && !now) resumed += "<tr>" + StockCells(market, stock, today) + "<td>今日复牌</td></tr>\n";
  }
  const std::string head = "<table>\n<tr><th>代码</th><th>名称</th><th>说明</th></tr>\n";
  // Both tables share one heading row, so an empty list still shows its heading.
  return Titled("停牌复牌") + "<p>" + DateOf(market, today) + "</p>\n<h2>停牌</h2>\n" + head + halted +
         "</table>\n<h2>复牌</h2>\n" + head + resumed + "</table>\n" + Tail();
}

}  // namespace

std::optional<std::string> SitePage(const CSimMarket& market, std::string_view path) {
  // Day and minute are both taken from one reading of the round, so a market that moves on
  // meanwhile cannot pair one round's day with another's minute.
  const int64_t round = market.Round();
  const int today = market.RoundDay(round);
  if (path == kSchoolPath) return SchoolPage();
  if (path == kMarketBbdPath) return MarketBbdPage(market, today);
  if (path == kDdxRankPath) return DdxRankPage(market, today, market.RoundMinute(round));
  if (path == kRadarPath) return RadarPage(market, today);
  if (path == kHaltPath) return HaltPage(market, today);
  return std::nullopt;
}

// Returns a view into target, or all of it when there is neither mark: "/f10.jsp?symbol=600000"
// gives "/f10.jsp".
std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

// The first pair with the name wins. A name with no value gives an empty string, while nullopt
// means the name is absent. Values come back as written, with no percent decoding.
std::optional<std::string> QueryValue(std::string_view target, std::string_view name) {
  const size_t mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(mark + 1);
  // A fragment is cut off, so "symbol=600000#top" gives 600000.
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return std::string(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    }
    // Must come before the remove_prefix: for the last pair end is npos, end + 1 would wrap to 0
    // and the loop would never finish.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// Accepts exactly six ASCII digits, so a code with a market prefix gives -1 before the market is
// asked. The caller takes any negative result as not found.
int FindListedStock(const CSimMarket& market, std::string_view code) {
  if (code.size() != 6) return -1;
  for (char c : code) {
    if (c < '0' || c > '9') return -1;
  }
  return market.FindBareCode(std::string(code), true);
}

// The stock must be a valid index, as the builders look it up without a check; the server calls
// this only with a result of FindListedStock that is not negative.
std::optional<std::string> StockPage(const CSimMarket& market, std::string_view path, int stock) {
  if (path == kF10Path) return F10Page(market, stock);
  if (path == kShareholderPath) return ShareholderPage(market, stock);
  if (path == kIncomePath) return IncomePage(market, stock);
  if (path == kEarningsPath) return EarningsPage(market, stock);
  return std::nullopt;
}

// Takes plain text and escapes it here, since it may repeat a path or code from the request. The
// server also uses it as the body of its 405 reply.
std::string NotFoundPage(std::string_view what) {
  return Head("未找到") + "<h1>未找到</h1>\n<p>" + EscapeHtml(what) + "</p>\n" + Tail();
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source, so the ampersands it writes are not escaped again; calling it on
  // text already escaped would do so. The bytes of a multi-byte UTF-8 character match none of the
  // cases and are copied unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace webpages

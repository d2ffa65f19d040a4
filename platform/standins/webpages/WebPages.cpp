/*
 * Builds the HTML pages about one simulated stock and takes apart the request targets that name
 * them. TargetPath and QueryValue cut up a target, FindListedStock turns a code into a stock
 * position, and StockPage matches a path to one of four page builders. The builders take their
 * figures from the market, and the shareholder and income pages add draws from Spread, a hash of
 * the market's seed. Nothing is kept between calls, so the same market state gives the same page
 * again.
 */
#include "platform/standins/webpages/WebPages.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/AdvDateTime.h"
#include "platform/core/Encoding.h"
#include "platform/standins/simmarket/SimF10.h"
#include "platform/standins/simmarket/SimMarket.h"

namespace webpages {

namespace {

using simmarket::CSimMarket;

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// The format must take exactly one double. The buffer bounds the result to 63 characters, and
// snprintf cuts anything longer.
std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A figure of a stock for one report period, the same for the same stock and period.
double Spread(uint64_t seed, int stock, int period, int salt) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(stock) * 0xD1B54A32D192ED03ull +
               static_cast<uint64_t>(period) * 0x94D049BB133111EBull + static_cast<uint64_t>(salt);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  // The top 53 bits, as many as a double holds exactly, are scaled by 2^-53, so the result is at
  // least 0 and stays below 1.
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
    // Steps back before use, so the running quarter is left out. A session day in February has
    // quarter 0, which becomes -1 and wraps to 3 of the year before: the list starts at last
    // year's 12-31. One in May starts at its own year's 03-31.
    if (--quarter < 0) {
      quarter = 3;
      --year;
    }
    periods.push_back(std::to_string(year) + "-" + kEnds[quarter]);
  }
  return periods;
}

// Leaves the body element open, so a page must end with Tail. The title is escaped here, so
// callers pass it raw and escape it again themselves for the heading.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(title) +
         "</title>\n<style>body{background:#000;color:#e0e0e0;font-family:sans-serif;margin:12px}"
         "h1{color:#ff0;font-size:20px}h2{color:#0ff;font-size:16px;border-bottom:1px solid #333}"
         "pre{color:#ff0;font-size:14px;white-space:pre-wrap}"
         "table{border-collapse:collapse}td,th{border:1px solid #444;padding:4px 10px;text-align:right}"
         "th{color:#0ff}a{color:#9cf}nav a{margin-right:10px}</style></head><body>\n";
}

std::string Tail() { return "<p style=\"color:#666\">数据来源：模拟行情</p></body></html>\n"; }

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
  // Captions are read by the index of the text, so there must be at least as many captions as
  // texts. The ids s0, s1 and so on are the targets of the links written above.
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
  // All the counts, 20000 to 200000, are drawn before any row is written, because each row is
  // compared with the next older one.
  for (size_t i = 0; i < periods.size(); ++i) holders.push_back(std::round(20000 + 180000 * Spread(seed, stock, static_cast<int>(i), 1)));
  for (size_t i = 0; i < periods.size(); ++i) {
    // The oldest period has nothing before it and is compared with itself, so its change shows as
    // +0.00%.
    previous = i + 1 < holders.size() ? holders[i + 1] : holders[i];
    const double change = previous > 0 ? (holders[i] - previous) / previous * 100 : 0;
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
  // Shares are counted in units of 10,000, so yuan per share times shares, divided by 10,000,
  // gives 亿元. The absolute value and the added 0.1 keep the income above zero for a stock with a
  // loss or no earnings. With 0.50 yuan and 40,000 units this is 2.1, and the income falls between
  // 10.5 and 31.5.
  const double profit = std::fabs(finance.earningsPerShare) * finance.totalShares / 10000.0 + 0.1;
  const std::vector<std::string> periods = ReportPeriods(market);
  for (size_t i = 0; i < periods.size(); ++i) {
    const double income = profit * (5 + 10 * Spread(seed, stock, static_cast<int>(i), 2));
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
    // The month inside the period text gives the quarter: "2025-09-30" yields 9, and (9 + 2) / 3
    // is 3, so that row shows three quarters of the finance record's earnings per share.
    const int quarter = (std::stoi(periods[i].substr(5, 2)) + 2) / 3;
    const double eps = finance.earningsPerShare * quarter / 4.0;
    page += "<tr><td>" + periods[i] + "</td><td>" + Number("%.3f", eps) + "</td><td>" +
            Number("%.2f", finance.netAssetsPerShare) + "</td><td>" +
            Number("%.2f%%", finance.netAssetsPerShare > 0 ? eps / finance.netAssetsPerShare * 100 : 0.0) + "</td><td>" +
            Number("%.2f", eps * finance.totalShares / 10000.0) + "</td></tr>\n";
  }
  return page + "</table>\n" + Tail();
}

}  // namespace

// With neither mark present the search gives npos, and substr then returns the whole target.
std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

// The first pair with the name wins, and its value is returned as it stands, without
// percent-decoding. A name without '=' gives an empty string, while a missing name gives nullopt:
// in "/p?code=600000&x", "x" is present but empty and "y" is absent.
std::optional<std::string> QueryValue(std::string_view target, std::string_view name) {
  const size_t mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(mark + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return std::string(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// Anything but six ASCII digits gives -1 before the market is asked.
int FindListedStock(const CSimMarket& market, std::string_view code) {
  if (code.size() != 6) return -1;
  for (char c : code) {
    if (c < '0' || c > '9') return -1;
  }
  return market.FindBareCode(std::string(code), true);
}

// The page builders index the market's stocks with `stock` unchecked, so a -1 from FindListedStock
// must be handled before this call. A path that matches none of the four gives nullopt.
std::optional<std::string> StockPage(const CSimMarket& market, std::string_view path, int stock) {
  if (path == kF10Path) return F10Page(market, stock);
  if (path == kShareholderPath) return ShareholderPage(market, stock);
  if (path == kIncomePath) return IncomePage(market, stock);
  if (path == kEarningsPath) return EarningsPage(market, stock);
  return std::nullopt;
}

std::string NotFoundPage(std::string_view what) {
  return Head("未找到") + "<h1>未找到</h1>\n<p>" + EscapeHtml(what) + "</p>\n" + Tail();
}

// One pass over the input, so the '&' of an entity just written is not escaped again. Both quote
// marks are replaced, which lets the result stand inside an attribute. UTF-8 text passes
// unchanged, since the bytes of its multi-byte characters never equal these ASCII marks.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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

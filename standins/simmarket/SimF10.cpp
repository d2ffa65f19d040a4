/*
 * Writes the sixteen Chinese texts of a stock's company information out of the simulated market.
 * F10Texts gathers what the sections need into one Facts value, then passes it read-only to a
 * builder per section. Six sections come from market data; the other ten are template sentences
 * whose variable words and figures come from that data or from Pick, a hash of the market seed,
 * the stock and a salt, so repeated calls agree. A section is known by its position alone, so the
 * caption order, the switch in FromTemplate and the slots filled in F10Texts must change together.
 */
#include "standins/simmarket/SimF10.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "standins/simmarket/SimMarket.h"

namespace simmarket {

namespace {

constexpr char16_t kRule[] = u"━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━\r\n";

// Turns each byte into one UTF-16 unit without decoding, which is right for ASCII such as stock
// codes; Chinese text must not pass through here.
CXStringT Widen(const std::string& ascii) { return CXStringT(std::u16string(ascii.begin(), ascii.end())); }

CXStringT DateText(int64_t time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(time).GetParts(year, month, day, hour, minute, second);
  CXStringT text;
  text.Format(u"%04d-%02d-%02d", year, month, day);
  return text;
}

// A number of a stock for picking template words, the same for the same stock (SplitMix64).
uint64_t Pick(uint64_t seed, int stock, int salt) {
  // The arithmetic is unsigned, so overflow wraps by definition and the result is the same on each
  // run. The salt separates the draws of one stock: Profile uses 1, FromTemplate 100 plus the
  // section, and a new use needs a salt of its own to be independent.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(stock) * 0xD1B54A32D192ED03ull +
               static_cast<uint64_t>(salt);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// 万股 as 亿股 with two decimals.
double Yi(float tenThousands) { return tenThousands / 10000.0; }

// Everything the sections are made from.
struct Facts {
  // `date` is the day of `price`, the one before the session day, while `name` is the name on the
  // session day. An empty `formerName` makes the sections leave out their rename line.
  CXStringT name, code, company, market, industry, concepts, formerName, date;
  float price = 0;
  SimFinance finance;
  std::vector<SimExRights> events;  // oldest first
  std::vector<int> peers;           // other stocks of the industry, in market order
  uint64_t seed = 0;
  int stock = 0;
};

// The concepts are stored as indexes into the market's list; an index outside it throws from at()
// instead of reading past the end. A stock with no concepts gives an empty text.
CXStringT JoinConcepts(const SimStock& s) {
  CXStringT text;
  for (int pick : s.concepts) {
    if (!text.empty()) text += u"、";
    text += CXStringT(CSimMarket::Concepts().at(static_cast<size_t>(pick)));
  }
  return text;
}

// "10送3股派2.50元" and the like.
CXStringT EventText(const SimExRights& event) {
  CXStringT text = u"10";
  CXStringT part;
  if (event.bonusShares > 0) text += part.Format(u"送%.0lf股", static_cast<double>(event.bonusShares));
  if (event.cashDividend > 0) text += part.Format(u"派%.2lf元", static_cast<double>(event.cashDividend));
  // The text starts as the two characters of "10", so a length still at 2 means that neither
  // shares nor cash were added.
  if (text.size() == 2) text += u"不分配";
  return text;
}

CXStringT Title(const Facts& f, const char16_t* caption) {
  CXStringT text;
  text.Format(u"【%s】%s(%s)\r\n", caption, f.name.c_str(), f.code.c_str());
  return text + kRule;
}

CXStringT Latest(const Facts& f) {
  const SimFinance& fin = f.finance;
  CXStringT text = Title(f, u"最新提示");
  CXStringT line;
  text += line.Format(u"★最新收盘：%.2lf元（%s）\r\n", static_cast<double>(f.price), f.date.c_str());
  text += line.Format(u"★每股收益：%.2lf元  每股净资产：%.2lf元  净资产收益率：%.2lf%%\r\n",
                      static_cast<double>(fin.earningsPerShare), static_cast<double>(fin.netAssetsPerShare),
                      fin.netAssetsPerShare > 0 ? fin.earningsPerShare / fin.netAssetsPerShare * 100.0 : 0.0);
  text += line.Format(u"★总股本：%.2lf亿股  流通股：%.2lf亿股\r\n", Yi(fin.totalShares), Yi(fin.floatShares));
  // The price-earnings ratio is printed for positive earnings only. Zero takes the other branch
  // too, which keeps the division from having a zero divisor.
  if (fin.earningsPerShare > 0) {
    text += line.Format(u"★市盈率：%.2lf  市净率：%.2lf\r\n", f.price / fin.earningsPerShare,
                        fin.netAssetsPerShare > 0 ? f.price / fin.netAssetsPerShare : 0.0);
  } else {
    text += line.Format(u"★市盈率：亏损  市净率：%.2lf\r\n", fin.netAssetsPerShare > 0 ? f.price / fin.netAssetsPerShare : 0.0);
  }
  text += line.Format(u"★所属行业：%s  概念：%s\r\n", f.industry.c_str(), f.concepts.c_str());
  if (!f.events.empty()) {
    // Events are held oldest first, so the last element is the most recent distribution; the check
    // above is needed because back() on an empty vector is undefined.
    const SimExRights& last = f.events.back();
    text += line.Format(u"★最近分配：%s 除权除息，%s\r\n", DateText(last.time).c_str(), EventText(last).c_str());
  }
  if (!f.formerName.empty()) text += line.Format(u"★曾用名：%s\r\n", f.formerName.c_str());
  return text;
}

CXStringT Profile(const Facts& f) {
  static constexpr const char16_t* kBusiness[] = {u"研发、生产和销售", u"投资、建设和运营", u"设计、制造和服务"};
  CXStringT text = Title(f, u"公司概况");
  CXStringT line;
  text += line.Format(u"公司名称：%s\r\n", f.company.c_str());
  text += line.Format(u"证券代码：%s      证券简称：%s\r\n", f.code.c_str(), f.name.c_str());
  text += line.Format(u"上市市场：%s\r\n", f.market.c_str());
  text += line.Format(u"所属行业：%s\r\n", f.industry.c_str());
  text += line.Format(u"概念板块：%s\r\n", f.concepts.c_str());
  if (!f.formerName.empty()) text += line.Format(u"曾 用 名：%s\r\n", f.formerName.c_str());
  text += line.Format(u"总 股 本：%.2lf亿股\r\n", Yi(f.finance.totalShares));
  text += line.Format(u"主营业务：%s行业相关产品的%s。\r\n", f.industry.c_str(),
                      kBusiness[Pick(f.seed, f.stock, 1) % std::size(kBusiness)]);
  return text;
}

CXStringT Finance(const Facts& f) {
  const SimFinance& fin = f.finance;
  // Zero or negative net assets give 0 instead of a meaningless ratio. Earnings of 0.50 on net
  // assets of 4.00 a share give 12.50 percent.
  const double roe = fin.netAssetsPerShare > 0 ? fin.earningsPerShare / fin.netAssetsPerShare * 100.0 : 0.0;
  CXStringT text = Title(f, u"财务分析");
  CXStringT line;
  text += u"主要财务指标\r\n";
  text += line.Format(u"  每股收益(元)      %10.2lf\r\n", static_cast<double>(fin.earningsPerShare));
  text += line.Format(u"  每股净资产(元)    %10.2lf\r\n", static_cast<double>(fin.netAssetsPerShare));
  text += line.Format(u"  净资产收益率(%%)  %10.2lf\r\n", roe);
  // Share counts are in 万股, and Yi turns them into 亿股, so a per-share figure in 元 times the result
  // is already in 亿元: 50000 万股 is 5 亿股, and at 0.50 元 a share the profit is 2.50 亿元.
  text += line.Format(u"  净利润(亿元)      %10.2lf\r\n", fin.earningsPerShare * Yi(fin.totalShares));
  text += line.Format(u"  净资产(亿元)      %10.2lf\r\n", fin.netAssetsPerShare * Yi(fin.totalShares));
  text += line.Format(u"  总市值(亿元)      %10.2lf\r\n", f.price * Yi(fin.totalShares));
  text += line.Format(u"  流通市值(亿元)    %10.2lf\r\n", f.price * Yi(fin.floatShares));
  text += fin.earningsPerShare >= 0 ? u"盈利能力：公司保持盈利。\r\n" : u"盈利能力：公司本期亏损，请注意风险。\r\n";
  return text;
}

CXStringT Dividends(const Facts& f) {
  CXStringT text = Title(f, u"分红扩股");
  if (f.events.empty()) return text + u"公司上市以来未实施分配。\r\n";
  text += u"除权除息日      分配方案\r\n";
  CXStringT line;
  // Walks backwards to list the newest distribution first.
  for (auto event = f.events.rbegin(); event != f.events.rend(); ++event) {
    text += line.Format(u"%s      %s\r\n", DateText(event->time).c_str(), EventText(*event).c_str());
  }
  return text;
}

CXStringT Events(const Facts& f) {
  CXStringT text = Title(f, u"公司大事");
  CXStringT line;
  for (auto event = f.events.rbegin(); event != f.events.rend(); ++event) {
    text += line.Format(u"%s  实施利润分配：%s\r\n", DateText(event->time).c_str(), EventText(*event).c_str());
  }
  // Facts carries no date for the rename, so this line stands undated after the dated ones.
  if (!f.formerName.empty()) text += line.Format(u"证券简称由“%s”变更为“%s”\r\n", f.formerName.c_str(), f.name.c_str());
  if (f.events.empty() && f.formerName.empty()) text += u"近期无重大事项。\r\n";
  return text;
}

CXStringT Related(const Facts& f, const CSimMarket& market) {
  CXStringT text = Title(f, u"关联个股");
  CXStringT line;
  text += line.Format(u"同属“%s”行业的个股：\r\n", f.industry.c_str());
  const int day = market.SessionDay();
  // Peers are in market order, so a large industry shows its first ten, not its biggest or
  // nearest.
  const size_t shown = std::min<size_t>(f.peers.size(), 10);
  for (size_t i = 0; i < shown; ++i) {
    const int peer = f.peers[i];
    text += line.Format(u"  %s  %s\r\n", Widen(market.Stocks()[static_cast<size_t>(peer)].code).c_str(),
                        CXStringT(market.Name(peer, day)).c_str());
  }
  if (shown == 0) text += u"  （无）\r\n";
  return text;
}

// A section the market has no data for: a few lines of its kind with the stock's name, code
// and industry.
CXStringT FromTemplate(const Facts& f, int section) {
  const double floatYi = Yi(f.finance.floatShares);
  const uint64_t pick = Pick(f.seed, f.stock, 100 + section);
  CXStringT text = Title(f, F10SectionCaptions()[static_cast<size_t>(section)]);
  CXStringT line;
  switch (section) {
    case 3:
      // The holder count lies between 20000 and 199999. The next line repeats the same expression
      // as its divisor, so the two must change together. With 60000 万股 floating and a remainder of
      // 40000, there are 60000 holders with 10000 shares each.
      text += line.Format(u"股东户数：%u户\r\n", static_cast<unsigned>(20000 + pick % 180000));
      text += line.Format(u"户均持股：%.0lf股\r\n", f.finance.floatShares * 10000.0 / (20000 + pick % 180000));
      text += u"十大流通股东以基金、社保和保险资金为主，持股结构稳定。\r\n";
      break;
    case 4:
      text += line.Format(u"总股本：%.2lf亿股\r\n流通A股：%.2lf亿股\r\n限售股份：%.2lf亿股\r\n",
                          Yi(f.finance.totalShares), floatYi, Yi(f.finance.totalShares - f.finance.floatShares));
      text += u"公司已完成股权分置改革。\r\n";
      break;
    case 5:
      text += line.Format(u"1．%s行业竞争加剧，产品价格可能下降。\r\n", f.industry.c_str());
      text += u"2．原材料价格波动可能影响公司毛利率。\r\n3．宏观经济变化可能影响下游需求。\r\n";
      break;
    case 6:
      text += line.Format(u"%s召开年度股东大会，审议通过年度报告及利润分配方案。\r\n", f.name.c_str());
      text += line.Format(u"%s在%s领域的新项目进展顺利。\r\n", f.name.c_str(), f.industry.c_str());
      break;
    case 7:
      text += line.Format(u"所属行业：%s\r\n", f.industry.c_str());
      // The peers leave out the stock itself, hence the one added.
      text += line.Format(u"行业内上市公司：%u家\r\n", static_cast<unsigned>(f.peers.size() + 1));
      text += line.Format(u"%s行业景气度%s，龙头公司优势明显。\r\n", f.industry.c_str(),
                          pick % 2 == 0 ? u"回升" : u"平稳");
      break;
    case 9:
      text += line.Format(u"%s暂无在香港或澳门上市的关联证券。\r\n", f.name.c_str());
      break;
    case 10:
      text += line.Format(u"公司主营%s业务，收入主要来自国内市场。\r\n", f.industry.c_str());
      // Direction and size come from the same number. As 300 is a multiple of 3, a remainder of
      // 123 reads as a fall of 12.3 percent and 124 as a rise of 12.4; the size stays below 30
      // percent.
      text += line.Format(u"报告期内主营业务收入同比%s%.1lf%%。\r\n", pick % 3 == 0 ? u"下降" : u"增长",
                          static_cast<double>(pick % 300) / 10.0);
      break;
    case 11:
      text += line.Format(u"流通股本：%.2lf亿股\r\n", floatYi);
      text += line.Format(u"机构持股占流通股比例：%.1lf%%\r\n", static_cast<double>(pick % 600) / 10.0);
      text += u"主力资金近期进出平衡。\r\n";
      break;
    case 13:
      text += line.Format(u"董事长、总经理等高级管理人员共%u人，任期三年。\r\n", static_cast<unsigned>(8 + pick % 10));
      text += u"公司治理结构完善，信息披露规范。\r\n";
      break;
    case 14:
      // Both choices hang on the remainder by 6: 0 gives 领先 with 中性, 3 gives 中游 with 中性, and the
      // other four go with 增持.
      text += line.Format(u"%s在%s行业中处于%s地位，给予“%s”评级。\r\n", f.name.c_str(), f.industry.c_str(),
                          pick % 2 == 0 ? u"领先" : u"中游", pick % 3 == 0 ? u"中性" : u"增持");
      break;
    // A section number without a case yields just its title and rule.
    default:
      break;
  }
  return text;
}

}  // namespace

// The index here is the section number used throughout. Too few captions would still compile and
// leave null pointers at the end, which Title would then format. The array is a function static,
// so the returned reference stays valid after the call.
const std::array<const char16_t*, kF10SectionCount>& F10SectionCaptions() {
  static const std::array<const char16_t*, kF10SectionCount> captions = {
      u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素", u"公司报道", u"行业分析",
      u"公司大事", u"港澳分析", u"经营分析", u"主力追踪", u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};
  return captions;
}

std::u16string CompanyName(const CSimMarket& market, int stock) {
  std::u16string name = market.Name(stock, market.SessionDay());
  // Drops the ST mark, which belongs to the short name on the exchange and not to the company's
  // name.
  if (name.starts_with(u"ST")) name.erase(0, 2);
  return name + u"股份有限公司";
}

uint32_t F10Stamp(const CSimMarket& market) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(market.DayTime(market.SessionDay())).GetParts(year, month, day, hour, minute, second);
  // Packs the date into decimal digits, so 5 March 2024 becomes 20240305 and later days compare
  // greater.
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

std::array<std::u16string, kF10SectionCount> F10Texts(const CSimMarket& market, int stock) {
  std::array<std::u16string, kF10SectionCount> texts;
  // An unknown stock or an index returns with all the texts empty, before the stock number is used
  // to index anything.
  if (stock < 0 || stock >= static_cast<int>(market.Stocks().size())) return texts;
  const SimStock& s = market.Stocks()[static_cast<size_t>(stock)];
  if (s.index) return texts;

  Facts f;
  const int day = market.SessionDay();
  f.seed = market.Options().seed;
  f.stock = stock;
  f.name = CXStringT(market.Name(stock, day));
  f.code = Widen(s.code);
  f.company = CXStringT(CompanyName(market, stock));
  f.market = s.market[1] == 'H' ? u"上海证券交易所" : u"深圳证券交易所";
  f.industry = CXStringT(CSimMarket::Industries().at(static_cast<size_t>(s.industry)));
  f.concepts = JoinConcepts(s);
  f.formerName = CXStringT(market.FormerName(stock));
  // The latest close: the last history day's (the market keeps it from the stock list's
  // download, so this walks no history then).
  f.price = market.LastClose(stock, day);
  f.date = DateText(market.DayTime(day - 1));
  f.finance = market.Finance(stock);
  f.events = market.ExRights(stock);
  // Scans the whole market on each call; going up by index is what gives the peers their market
  // order.
  for (int other = 0; other < static_cast<int>(market.Stocks().size()); ++other) {
    const SimStock& o = market.Stocks()[static_cast<size_t>(other)];
    if (other != stock && !o.index && o.industry == s.industry) f.peers.push_back(other);
  }

  texts[0] = Latest(f);
  texts[1] = Profile(f);
  texts[2] = Finance(f);
  texts[8] = Events(f);
  texts[12] = Dividends(f);
  texts[15] = Related(f, market);
  // These ten sections and the six slots filled above must together cover each index once; one
  // left out would stay an empty text without even a title.
  for (int section : {3, 4, 5, 6, 7, 9, 10, 11, 13, 14}) texts[static_cast<size_t>(section)] = FromTemplate(f, section);
  return texts;
}

}  // namespace simmarket

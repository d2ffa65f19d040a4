/*
 * Answers a quote client's requests from the process's simulated market, with no network behind
 * them. A typical request goes through Connect, which counts it and hands over the market, then
 * splits the market's current round into a trading day and a minute and turns the figures of that
 * moment into the client's records. Some requests fill the caller's output; others put their
 * records into the process-wide memory databases for the stock list, former names, ex-rights and
 * finance. Between requests only the counter, the connected flag and the setup text are kept, so
 * requests need no particular order.
 */
#include "standins/quotewire/TDXSocket.h"

#include <algorithm>
#include <array>
#include <span>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "standins/simmarket/SimF10.h"
#include "standins/simmarket/SimMarket.h"
#include "store/archive/Lzma.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/power/PowerMemoryDb.h"

#include <mutex>

using simmarket::CSimMarket;
using simmarket::SimBar;

namespace {

std::atomic<int64_t> g_requests{0};
std::atomic<bool> g_connected{false};
// Guards g_setupText, which is replaced and copied as a whole; the two atomics above need no lock.
std::mutex g_setupLock;
CXStringT g_setupText;

// Each byte becomes one UTF-16 unit, which is right for ASCII only. Stock codes go through here,
// while names are already UTF-16.
CXStringT Widen(const std::string& ascii) { return CXStringT(std::u16string(ascii.begin(), ascii.end())); }

// Every request connects first, as the real library does after DisConnect.
CSimMarket& Connect() {
  ++g_requests;
  g_connected = true;
  return CSimMarket::Get();
}

tag_KLINE_STRUCT::KLBaseType ToBar(const SimBar& bar) {
  tag_KLINE_STRUCT::KLBaseType out;
  out.m_Time = CAdvDateTime(bar.time);
  out.m_fOpen = bar.open;
  out.m_fHigh = bar.high;
  out.m_fLow = bar.low;
  out.m_fClose = bar.close;
  out.m_fVolume = bar.volume;
  out.m_fAmount = bar.amount;
  return out;
}

// A number from the parts of a news item, the same for the same parts (SplitMix64).
uint64_t NewsHash(uint64_t seed, int day, int category, int title, int n) {
  // The parts take separate bit ranges: n from bit 0, title from 4, category from 12, day from 24.
  // Two items start from different values as long as n stays below 16, title below 256 and
  // category below 4096.
  uint64_t x = seed ^ (static_cast<uint64_t>(day) << 24) ^ (static_cast<uint64_t>(category) << 12) ^
               (static_cast<uint64_t>(title) << 4) ^ static_cast<uint64_t>(n);
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The headline of news item n of a column on a trading day: dated, and drawn from that
// day's market (the index's change, a stock, an industry), so that each day's news differs.
CXStringT NewsTitle(const CSimMarket& market, int day, int category, int title, int n) {
  static constexpr const char16_t* kEvents[] = {u"拟回购公司股份", u"控股股东计划增持", u"签订重大合同",
                                                u"发布业绩预增公告", u"获得政府补助", u"董事会换届完成"};
  static constexpr const char16_t* kPolicies[] = {u"上市公司信息披露管理办法修订稿", u"关于加强程序化交易监管的通知",
                                                  u"基金公司分类评价结果", u"沪深两市融资融券标的调整方案"};
  // One hash makes all the choices, each from its own shifted bits, so the title list and the
  // content request get the same headline for the same key. Changing a shift changes every
  // headline drawn through it.
  const uint64_t h = NewsHash(market.Options().seed, day, category, title, n);
  const std::vector<simmarket::SimStock>& stocks = market.Stocks();
  // The stocks lie between the first two indexes and the later ones.
  const int listed = market.Options().stockCount;
  // With 100 listed stocks this picks positions 2 to 101. The max keeps the modulo from dividing
  // by zero in a market without stocks, where the fixed name and code below are used instead.
  const int stock = 2 + static_cast<int>((h >> 8) % static_cast<uint64_t>(std::max(1, listed)));
  const std::u16string name = listed > 0 ? market.Name(stock, day) : std::u16string(u"万拓");
  const CXStringT code = listed > 0 ? Widen(stocks[static_cast<size_t>(stock)].code) : CXStringT(u"600000");
  const std::vector<std::u16string>& industries = CSimMarket::Industries();
  const std::u16string industry = industries.empty() ? u"综合" : industries[(h >> 20) % industries.size()];
  // Items 0, 1 and 2 read the index at minutes 30, 90 and 150. The cap matters for a larger n,
  // which can come from a caller's news key.
  const simmarket::SimQuote index = market.Quote(0, day, std::min(n * 60 + 30, CSimMarket::kMinutesPerDay - 1));
  // In percent: a move from 3000 to 3030 gives 1.00. Without a previous close the change counts as
  // 0, which the texts below word as a rise.
  const double change = index.lastClose > 0 ? (index.price - index.lastClose) / index.lastClose * 100 : 0;
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  CAdvDateTime(market.DayTime(day)).GetParts(year, month, dayOfMonth, hour, minute, second);
  CXStringT date;
  date.Format(u"%d月%d日", month, dayOfMonth);
  CXStringT text;
  switch ((h + static_cast<uint64_t>(n)) % 5) {
    case 0:
      text.Format(u"%s 沪指%s%.2lf%%，%s板块%s", date.c_str(), change >= 0 ? u"涨" : u"跌", std::fabs(change),
                  industry.c_str(), change >= 0 ? u"领涨" : u"跌幅居前");
      break;
    case 1:
      text.Format(u"%s %s(%s)%s", date.c_str(), name.c_str(), code.c_str(), kEvents[(h >> 32) % std::size(kEvents)]);
      break;
    case 2:
      text.Format(u"%s %s行业景气度回升，机构关注度提高", date.c_str(), industry.c_str());
      break;
    case 3:
      text.Format(u"%s 两市成交额%.0lf亿元，%s", date.c_str(), index.amount / 1e8 * 2.1,
                  change >= 0 ? u"资金净流入" : u"资金净流出");
      break;
    default:
      text.Format(u"%s 证监会发布%s", date.c_str(), kPolicies[(h >> 40) % std::size(kPolicies)]);
      break;
  }
  return text;
}

}  // namespace

// Daily bars from `start` up to the day before the running one, whose bar is not finished yet. For
// an unknown stock it returns false and leaves `bars` as it was.
bool CTDXSocket::AskDay(int stockId, CAdvDateTime start, BaseVector& bars) {
  CSimMarket& market = Connect();
  const int stock = market.FindStock(stockId);
  if (stock < 0) return false;
  const int today = market.RoundDay(market.Round());
  bars.clear();
  // The first day at or after `start`, found by bisection over the trading days.
  int first = 0, last = today;
  // `last` starts at today, which is never tested itself, so a start later than all earlier days
  // ends at today and the range below is empty. With today 10 and a start between days 6 and 7,
  // the middles 5, 8, 7 and 6 are tried and first ends at 7.
  while (first < last) {
    const int middle = first + (last - first) / 2;
    if (market.DayTime(middle) < start.GetTime()) first = middle + 1; else last = middle;
  }
  for (const SimBar& bar : market.DayBars(stock, first, today - 1)) bars.push_back(ToBar(bar));
  return true;
}

// Five-minute bars of the five trading days before the running one, oldest first: with today 100,
// days 95 to 99. The running day is left out, as in AskDay.
bool CTDXSocket::AskMin5(int stockId, BaseVector& bars) {
  CSimMarket& market = Connect();
  const int stock = market.FindStock(stockId);
  if (stock < 0) return false;
  const int today = market.RoundDay(market.Round());
  bars.clear();
  for (int day = today - 5; day < today; ++day) {
    for (const SimBar& bar : market.Min5Bars(stock, day)) bars.push_back(ToBar(bar));
  }
  return true;
}

// The order book and last price of the current minute. Only the fields assigned here change; the
// rest of the caller's record stays as it was.
bool CTDXSocket::AskWeiTuoPan(int stockId, tag_REALTIME_STRUCT& record) {
  CSimMarket& market = Connect();
  const int stock = market.FindStock(stockId);
  if (stock < 0) return false;
  const int64_t round = market.Round();
  const int day = market.RoundDay(round);
  const int minute = market.RoundMinute(round);
  const simmarket::SimQuote quote = market.Quote(stock, day, minute);
  record.m_StockID = stockId;
  record.m_Time = CAdvDateTime(quote.time);
  record.m_fLastClose = quote.lastClose;
  record.m_fNewPrice = quote.price;
  for (int k = 0; k < 5; ++k) {
    record.m_fBuyPrice[k] = quote.buyPrice[k];
    record.m_fBuyVolume[k] = quote.buyVolume[k];
    record.m_fSellPrice[k] = quote.sellPrice[k];
    record.m_fSellVolume[k] = quote.sellVolume[k];
  }
  // Outer and inner volume: each minute's volume on the side its trade took. The book
  // stands a tick either side of the last price, so a minute that trades above the one
  // before took the ask (外盘, active buying) and one below it the bid (内盘); an unchanged
  // price keeps the side of the trade before it. The day's first trade is set against the
  // previous close, and trades before any side is known count half to each.
  std::vector<SimBar> minutes, totals;
  market.Minutes(stock, day, minute, minutes, totals);
  double outer = 0;
  float before = quote.lastClose;
  int side = 0;
  for (const SimBar& bar : minutes) {
    // With a previous close of 10.00, take closes 10.00, 10.01, 10.01, 10.00 on volumes 101, 200,
    // 300, 400. The first minute has no side and adds 50, the next two add 200 and 300, and the
    // last is a sale and adds nothing, so outer is 550.
    if (bar.close != before) side = bar.close > before ? 1 : -1;
    if (side > 0) outer += bar.volume;
    if (side == 0) outer += std::floor(bar.volume / 2);
    before = bar.close;
  }
  record.m_fWaiPan = static_cast<float>(outer);
  // Taken as the rest of the day's volume, so the odd unit of a halved minute falls on this side:
  // 451 of 1001 in the example above.
  record.m_fNeiPan = quote.volume - record.m_fWaiPan;
  return true;
}

// Lists the stocks that stand at least 4.5% away from their previous close at the current minute.
// Nothing is remembered between calls, so a stock that stays beyond the limit is reported again in
// a later minute under a new key.
bool CTDXSocket::AskZljk(std::vector<tag_DUV_ZLJK_STRUCT>& records) {
  CSimMarket& market = Connect();
  const int64_t round = market.Round();
  const int day = market.RoundDay(round);
  const int minute = market.RoundMinute(round);
  records.clear();
  for (int stock = 2; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    if (market.Stocks()[stock].index) continue;
    const simmarket::SimQuote quote = market.Quote(stock, day, minute);
    // A price that is not above zero cannot serve as the divisor below, so such a stock is passed
    // over like a suspended one.
    if (quote.suspended || quote.lastClose <= 0) continue;
    const float change = (quote.price - quote.lastClose) / quote.lastClose;
    // The change is a fraction here and is multiplied by 100 only for display: from 10.00, a price
    // of 10.50 is reported and 10.40 is not.
    if (std::fabs(change) < 0.045f) continue;
    tag_DUV_ZLJK_STRUCT event;
    // Day, minute and stock sit in separate decimal places: day 250, minute 31, stock 17 give
    // 2500310017. That stays unique while minutes are below 1000 and positions below 10000. The
    // cast comes first because the product outgrows 32 bits.
    event.m_EventKey = (static_cast<int64_t>(day) * 1000 + minute) * 10000 + stock;
    event.m_Time = CAdvDateTime(quote.time);
    const float values[2] = {quote.price, change * 100};
    // Bytes 0 to 3 hold the price and 4 to 7 the change in percent, as floats in the machine's own
    // byte order; the kind byte set below follows at 8.
    std::copy_n(reinterpret_cast<const uint8_t*>(values), sizeof(values), event.m_Data);
    const std::u16string name = market.Name(stock, day);
    const std::string& code = market.Stocks()[stock].code;
    event.m_Text[0] = CXStringT(std::u16string(code.begin(), code.end()));
    event.m_Text[1] = CXStringT(name);
    event.m_Text[2] = CXStringT(change > 0 ? u"大幅拉升" : u"快速下跌");
    // The kind byte after the two values: 1 a rise, 0 a fall (the monitor list's colours).
    event.m_Data[8] = change > 0 ? 1 : 0;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%+.2f%%", static_cast<double>(change) * 100);
    event.m_Text[3] = CXStringT(percent, percent + std::strlen(percent));
    records.push_back(std::move(event));
  }
  return true;
}

// Ranks one exchange's A shares by their rise speed at the current minute and returns one page of
// the ranking. The sort type has no influence, and a row carries only the stock id and that speed.
// Any other range returns false with `rows` emptied.
bool CTDXSocket::AskSortRealtime(DUV_SORT_FROM_RANGE_TYPE range, DUV_SORT_BY_TYPE, bool descending, int start,
                                 int count, std::vector<tag_REALTIME_STRUCT>& rows) {
  CSimMarket& market = Connect();
  rows.clear();
  if (range != DUV_SORT_FROM_SH_A && range != DUV_SORT_FROM_SZ_A) return false;
  const char letter = range == DUV_SORT_FROM_SH_A ? 'H' : 'Z';
  const int64_t round = market.Round();
  const int day = market.RoundDay(round);
  const int minute = market.RoundMinute(round);
  std::vector<std::pair<float, int>> speeds;
  for (int stock = 2; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const simmarket::SimStock& s = market.Stocks()[stock];
    // The second letter of the market code tells the exchanges apart. Indexes and suspended stocks
    // are left out before ranking, so they take up no places on a page.
    if (s.index || s.market[1] != letter || market.IsSuspended(stock, day)) continue;
    speeds.emplace_back(market.RiseSpeed(stock, day, minute), stock);
  }
  // Equal speeds keep the market's order, so pages asked for within the same minute neither repeat
  // a stock nor lose one.
  std::stable_sort(speeds.begin(), speeds.end(), [descending](const auto& a, const auto& b) {
    return descending ? a.first > b.first : a.first < b.first;
  });
  // Start 20 and count 10 give places 20 to 29, fewer when the ranking ends sooner; a start past
  // its end gives no rows, and the call still succeeds.
  for (int i = std::max(start, 0); i < static_cast<int>(speeds.size()) && i < start + count; ++i) {
    tag_REALTIME_STRUCT row;
    row.m_StockID = market.StockId(speeds[i].second);
    row.m_fZhangSu = speeds[i].first;
    rows.push_back(row);
  }
  return true;
}

// Three items for the current trading day, timed 60 trading minutes apart. They are computed anew
// on each call, so the key has to carry all that AskNewsContent needs to rebuild a headline.
bool CTDXSocket::AskNewsTitle(int category, int title, std::vector<tag_DUV_NEWS_STRUCT>& items) {
  CSimMarket& market = Connect();
  const int day = market.RoundDay(market.Round());
  items.clear();
  for (int n = 0; n < 3; ++n) {
    tag_DUV_NEWS_STRUCT item;
    item.m_Key.m_dwKey0 = static_cast<uint32_t>(category);
    item.m_Key.m_dwKey1 = static_cast<uint32_t>(title);
    // Day and item share one number, day 250 and item 2 giving 2502, which leaves a single decimal
    // digit for the item. AskNewsContent takes it apart with / 10 and % 10, so both must change
    // together.
    item.m_Key.m_dwKey2 = static_cast<uint32_t>(day * 10 + n);
    item.m_Time = CAdvDateTime(market.MinuteTime(day, n * 60));
    item.m_Title = NewsTitle(market, day, category, title, n);
    items.push_back(std::move(item));
  }
  return true;
}

bool CTDXSocket::AskNewsContent(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key, CXStringT& text) {
  CSimMarket& market = Connect();
  // The key holds the day and the item's place: the text repeats the headline it belongs to.
  const int day = static_cast<int>(key.m_dwKey2 / 10);
  // A key for a day after the current one gets an empty headline, since that day's market is not
  // to be shown yet; the body text is still written and the call succeeds.
  const CXStringT headline = day <= market.RoundDay(market.Round())
                                 ? NewsTitle(market, day, static_cast<int>(key.m_dwKey0),
                                             static_cast<int>(key.m_dwKey1), static_cast<int>(key.m_dwKey2 % 10))
                                 : CXStringT();
  text.Format(u"%s\r\n\r\n模拟新闻正文：栏目 %u，标题 %u，编号 %u。", headline.c_str(), key.m_dwKey0, key.m_dwKey1,
              key.m_dwKey2);
  return true;
}

// The opening auction's result as a chart of a single bar, whose four prices are all the day's
// opening price. An unknown or suspended stock returns false before `kline` is touched.
bool CTDXSocket::AskJHJJ(int stockId, tag_KLINE_STRUCT& kline) {
  CSimMarket& market = Connect();
  const int stock = market.FindStock(stockId);
  if (stock < 0) return false;
  const int day = market.RoundDay(market.Round());
  if (market.IsSuspended(stock, day)) return false;
  const simmarket::SimQuote open = market.Quote(stock, day, 0);
  tag_KLINE_STRUCT::KLBaseType bar;
  // Adds 33,900 seconds to the day's own time, which is 9:25 when that time is midnight.
  bar.m_Time = CAdvDateTime(market.DayTime(day) + (9 * 60 + 25) * 60);
  bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = open.open;
  bar.m_fLastClose = open.lastClose;
  // The base and extension vectors are cleared and filled together so that each bar keeps an
  // extension entry at the same position.
  kline.m_BaseVector.clear();
  kline.m_ExtVector.clear();
  kline.m_BaseVector.push_back(bar);
  kline.m_ExtVector.emplace_back();
  return true;
}

// Only lowers the flag: the request counter keeps its value, and the next request that goes
// through Connect raises the flag again.
void CTDXSocket::DisConnect() { g_connected = false; }

int64_t CTDXSocket::RequestCount() { return g_requests.load(); }

// One socket for the whole process, built on the first call, which the language makes safe across
// threads. Callers share it and must not delete it.
CTDXSocket* GetDUVSocket() {
  static CTDXSocket socket;
  return &socket;
}

void CTDXSocket::SetupDUVServerFromInternet(const CXStringT& settings) {
  std::lock_guard<std::mutex> lock(g_setupLock);
  g_setupText = settings;
}

// Returns a copy, made while the lock is still held, so a later setup call cannot change the text
// under the caller.
CXStringT CTDXSocket::SetupText() {
  std::lock_guard<std::mutex> lock(g_setupLock);
  return g_setupText;
}

// Cannot fail, as there is no server to choose; it still counts as a request, and so does the news
// variant below.
bool CTDXSocket::ChoiceAndConnectToServer() {
  Connect();
  return true;
}

bool CTDXSocket::ChoiceAndConnectTo_NEWS_Server() {
  Connect();
  return true;
}

// Hands the whole stock list, indexes included, to the market database in one batch, with each
// name and previous close as of the current day. It returns false only when the market holds no
// stocks.
bool CTDXSocket::AskStockMarket() {
  CSimMarket& market = Connect();
  const int day = market.RoundDay(market.Round());
  std::vector<tag_STOCK_MARKET_STRUCT> list;
  list.reserve(market.Stocks().size());
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const simmarket::SimStock& s = market.Stocks()[stock];
    tag_STOCK_MARKET_STRUCT record;
    record.MarketID.Market[0] = s.market[0];
    record.MarketID.Market[1] = s.market[1];
    // The position in the market's list, stored in 16 bits, so the list must stay within 32,767
    // entries to keep the numbers distinct.
    record.MarketID.Index = static_cast<int16_t>(stock);
    record.StockCode = Widen(s.code);
    record.StockName = CXStringT(market.Name(stock, day));
    record.PreClose = market.LastClose(stock, day);
    record.AvgMinuteVolume = static_cast<int32_t>(s.baseVolume);
    list.push_back(std::move(record));
  }
  CMarketMemoryDb::AddRecords(list, true);
  return !list.empty();
}

bool CTDXSocket::AskDownloadStockNameHistory() {
  CSimMarket& market = Connect();
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const int renameDay = market.Stocks()[stock].renameDay;
    // A negative day marks a stock that was never renamed. The others get one record: the former
    // name with the day of the change.
    if (renameDay < 0) continue;
    CStockNameHistoryMemoryDb::AddRecord(market.StockId(stock), CAdvDateTime(market.DayTime(renameDay)),
                                         CXStringT(market.FormerName(stock)));
  }
  return true;
}

bool CTDXSocket::DownloadQX() {
  CSimMarket& market = Connect();
  std::vector<tag_POWERSTRUCT> records;
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const std::vector<simmarket::SimExRights> events = market.ExRights(stock);
    // An index without events gets no record at all, while an ordinary stock gets one even when
    // its list is empty.
    if (events.empty() && market.Stocks()[static_cast<size_t>(stock)].index) continue;
    tag_POWERSTRUCT power;
    power.StockID = market.StockId(stock);
    for (const simmarket::SimExRights& event : events) {
      tag_POWER_RECORD_STRUCT record;
      record.Date = CAdvDateTime(event.time);
      // A tenth of the event's figures is stored, so a cash dividend of 5 goes in as 0.5. Kind
      // keeps its default here, which sets these records apart from the capital changes below.
      record.Dividend = event.cashDividend / 10;
      record.BonusRatio = event.bonusShares / 10;
      power.Records.push_back(record);
    }
    // Changes of the share capital carry float and total shares before and after in the
    // four figures; the list stays in date order.
    for (const simmarket::SimCapitalChange& change : market.CapitalChanges(stock)) {
      tag_POWER_RECORD_STRUCT record;
      record.Date = CAdvDateTime(change.time);
      // A reader must look at Kind before the four figures, because in these records they are
      // share counts and not amounts per share.
      record.Kind = change.kind;
      record.Dividend = change.floatBefore;
      record.RightsPrice = change.totalBefore;
      record.BonusRatio = change.floatAfter;
      record.RightsRatio = change.totalAfter;
      power.Records.push_back(record);
    }
    // The two groups were appended one after the other and need merging by date. The stable sort
    // leaves an ex-rights record ahead of a capital change of the same date.
    std::stable_sort(power.Records.begin(), power.Records.end(),
                     [](const tag_POWER_RECORD_STRUCT& a, const tag_POWER_RECORD_STRUCT& b) { return a.Date < b.Date; });
    records.push_back(std::move(power));
  }
  CPowerMemoryDb::AddRecord(records);
  return true;
}

namespace {

// A classification tree as its file holds it: records on ids counted from 50, each
// directory before the entries under it.
class CClassifyRecords {
 public:
  // Empties the caller's vector and then keeps a reference to it, so the vector must outlive this
  // object. Ids follow the order of adding: the record at position p has id 50 + p.
  explicit CClassifyRecords(std::vector<tag_STOCKCLASSIFY_STRUCT>& records) : m_records(records) { records.clear(); }
  int32_t Directory(int32_t parent, const CXStringT& name) { return Add(parent, name, true, 0); }
  // An entry: a stock id (board tree) or a stock type (stock-type tree).
  void Entry(int32_t parent, int32_t value) { Add(parent, CXStringT(), false, value); }

 private:
  // Returns the new id, which callers pass as the parent of later records; a directory therefore
  // has to be added before anything under it.
  int32_t Add(int32_t parent, const CXStringT& name, bool directory, int32_t value) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = m_nextId++;
    record._ParentId = parent;
    record._Name = name;
    record._IsDirectory = directory;
    record._StockId = value;
    m_records.push_back(record);
    return record._Id;
  }

  std::vector<tag_STOCKCLASSIFY_STRUCT>& m_records;
  int32_t m_nextId = 50;
};

}  // namespace

bool CTDXSocket::AskStockClassify(std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  CSimMarket& market = Connect();
  // All directories are added before the first stock entry. The menu root gets id 50, the first
  // board root 51, and that board's names the ids from 52 on.
  CClassifyRecords tree(records);
  // The sector menu is built from "系统模板"; the board roots lie under it.
  const int32_t menuRoot = tree.Directory(0, u"系统模板");
  // The ids come back in the order of the names, so a stock's industry or concept number serves
  // directly as an index into them.
  const auto boards = [&](const char16_t* root, const std::vector<std::u16string>& names) {
    const int32_t rootId = tree.Directory(menuRoot, root);
    std::vector<int32_t> ids;
    for (const std::u16string& name : names) ids.push_back(tree.Directory(rootId, CXStringT(name)));
    return ids;
  };
  const std::vector<int32_t> industries = boards(u"行业", CSimMarket::Industries());
  const std::vector<int32_t> concepts = boards(u"概念", CSimMarket::Concepts());
  const std::vector<int32_t> regulator = boards(u"证监会行业", CSimMarket::RegulatorIndustries());
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    const simmarket::SimStock& s = market.Stocks()[stock];
    if (s.index) continue;
    // One entry in each of the two industry trees and one for every concept the stock has. A
    // number outside a list makes at() throw instead of filing the stock under a wrong board.
    tree.Entry(industries.at(static_cast<size_t>(s.industry)), market.StockId(stock));
    tree.Entry(regulator.at(static_cast<size_t>(CSimMarket::RegulatorIndustryOf(s.industry))), market.StockId(stock));
    for (int pick : s.concepts) tree.Entry(concepts.at(static_cast<size_t>(pick)), market.StockId(stock));
  }
  return true;
}

// Reads the market without Connect, so it neither counts as a request nor raises the connected
// flag.
CAdvDateTime CTDXSocket::GetLastTradeTime() {
  const CSimMarket& market = CSimMarket::Get();
  return CAdvDateTime(market.DayTime(market.RoundDay(market.Round())));
}

bool CTDXSocket::AskSystemClassify(std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  constexpr int32_t kSeparator = 0;
  struct Market {
    const char16_t* name;
    std::vector<int32_t> types;
  };
  // The common kinds first: shares and indexes, then funds, bonds, the rest.
  const Market markets[] = {
      {u"上海证券", {2, 3, 1, kSeparator, 4, 5, 6, kSeparator, 7, 8, 9, kSeparator, 10, 11, 12}},
      {u"深圳证券", {14, 15, 28, 16, 13, kSeparator, 17, 18, 19, 23, kSeparator, 20, 21, 22, kSeparator, 24, 25}},
  };
  CClassifyRecords tree(records);
  // Entries wait here until both markets' directories are in place, so the directories come first
  // in the result and take consecutive ids.
  std::vector<std::pair<int32_t, int32_t>> entries;  // (directory, stock type)
  for (const Market& market : markets) {
    const int32_t root = tree.Directory(0, market.name);
    for (const int32_t type : market.types) {
      CXStringT name;
      if (type == kSeparator) {
        // A separator is a directory named "@-" that gets no entry.
        tree.Directory(root, u"@-");
      } else if (CMarketMemoryDb::GetTypeChineseName(type, name)) {
        entries.emplace_back(tree.Directory(root, name), type);
      }
    }
  }
  for (const auto& [parent, type] : entries) tree.Entry(parent, type);
  return true;
}

bool CTDXSocket::DownloadFinance() {
  CSimMarket& market = Connect();
  std::vector<tag_DUV_FINANCE_STRUCT> records;
  for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    if (market.Stocks()[stock].index) continue;
    const simmarket::SimFinance figures = market.Finance(stock);
    tag_DUV_FINANCE_STRUCT record;
    record.StockID = market.StockId(stock);
    record.UpdateDate = CAdvDateTime(market.DayTime(market.SessionDay()));
    // Values is addressed by fixed positions that its readers share: total shares at 1, float
    // shares at 7, earnings per share at 33 and net assets per share at 34. Positions not set here
    // keep the record's defaults.
    record.Values[0] = 4;
    record.Values[1] = figures.totalShares;
    record.Values[7] = figures.floatShares;
    record.Values[33] = figures.earningsPerShare;
    record.Values[34] = figures.netAssetsPerShare;
    records.push_back(record);
  }
  CTDX_FinanceMemoryDb::AddRecord(records);
  return true;
}

// Serializes the stock's texts behind its id, packs them with LZMA and fills `record` only once
// packing has succeeded, so a failed call leaves the caller's record unchanged. Indexes and
// unknown stocks return false.
bool CTDXSocket::AskF10(int stockId, TAG_F10_STRUCT& record) {
  CSimMarket& market = Connect();
  const int stock = market.FindStock(stockId);
  if (stock < 0 || market.Stocks()[static_cast<size_t>(stock)].index) return false;
  CByteArchive body;
  body.SetStoring(true);
  // The id comes first, then the texts in the order F10Texts gives them; whoever unpacks the body
  // must read them in that same order.
  body.WriteInt32(stockId);
  for (const std::u16string& text : simmarket::F10Texts(market, stock)) body.WriteString(CXStringT(text));
  std::vector<uint8_t> packed;
  std::array<uint8_t, 5> properties{};
  // Text packs well below its size; the bound only keeps the packer from reserving more.
  const size_t bound = body.Size() + body.Size() / 8 + 256;
  if (PackLzmaRaw(std::span<const uint8_t>(body.Data(), body.Size()), bound, packed, properties) !=
      LZMA_PACK_OK) {
    return false;
  }
  record.StockID = stockId;
  std::copy(properties.begin(), properties.end(), record.LzmaProps);
  record.Body.Clear();
  record.Body.Assign(packed.data(), static_cast<uint32_t>(packed.size()));
  // The length before packing travels with the five property bytes because a raw LZMA stream
  // carries neither, and a decoder needs both.
  record.UnpackedLength = static_cast<int32_t>(body.Size());
  record.UpdateStamp = simmarket::F10Stamp(market);
  return true;
}

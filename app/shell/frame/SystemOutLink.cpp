/*
 * Holds a fixed table of links to outside web pages, builds a pop-up menu from it and opens
 * addresses in the system's handler. A row's position in the table is the key to everything: the
 * menu adds it to kSystemOutLinkFirstCommand to form the command id, and the title and address
 * lookups subtract it again. Header rows become submenus that take in the sub-item rows right
 * after them. Separately, an address can have its placeholders filled with an encoded value, and
 * OpenLinkOutside checks an address before handing it on.
 */
#include "app/shell/frame/SystemOutLink.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "common/AppLog.h"

namespace {

// The outside site's three hosts.
constexpr const char16_t* kDataHost = u"http://data.eastmoney.com";
// The hosts end without a slash because each path in the table starts with one.
constexpr const char16_t* kQuoteHost = u"http://quote.eastmoney.com";
constexpr const char16_t* kBankHost = u"http://bank.eastmoney.com";

// Becomes the three flags of a table entry; an Item is the kind that sets none of them.
enum class LinkKind { Header, SubItem, Separator, Item };

}  // namespace

// Built on the first call and kept for the life of the program, so references and pointers into it
// stay valid. Row order is part of the contract: a row inserted in the middle shifts the command
// ids of all rows after it, and sub-items must directly follow their header.
const std::vector<tag_SYSTEMOUTLINK_STRUCT>& SystemOutLinkArray() {
  static const std::vector<tag_SYSTEMOUTLINK_STRUCT> table = [] {
    static const struct {
      LinkKind kind;
      const char16_t* title;
      const char16_t* host;
      const char16_t* path;
    } rows[] = {
        {LinkKind::Header, u"年度报告", nullptr, nullptr},
        {LinkKind::SubItem, u"年报大全", kDataHost, u"/soft/bbsj/data_4.html"},
        {LinkKind::SubItem, u"年报详细", kDataHost, u"/soft/bbsj/skip.aspx?action=sj&data=4"},
        {LinkKind::SubItem, u"年报快报", kDataHost, u"/soft/bbsj/skip.aspx?action=yjkb&data=4"},
        {LinkKind::SubItem, u"年报预告", kDataHost, u"/soft/bbsj/skip.aspx?action=yjyg&data=4"},
        {LinkKind::SubItem, u"年报披露时间", kDataHost, u"/soft/bbsj/skip.aspx?action=yysj&data=4"},
        {LinkKind::Header, u"一季报", nullptr, nullptr},
        {LinkKind::SubItem, u"一季报大全", kDataHost, u"/soft/bbsj/data_1.html"},
        {LinkKind::SubItem, u"一季报详情", kDataHost, u"/soft/bbsj/skip.aspx?action=sj&data=1"},
        {LinkKind::SubItem, u"一季报快报", kDataHost, u"/soft/bbsj/skip.aspx?action=yjkb&data=1"},
        {LinkKind::SubItem, u"一季报预告", kDataHost, u"/soft/bbsj/skip.aspx?action=yjyg&data=1"},
        {LinkKind::SubItem, u"一季报披露时间", kDataHost, u"/soft/bbsj/skip.aspx?action=yysj&data=1"},
        {LinkKind::Header, u"中报", nullptr, nullptr},
        {LinkKind::SubItem, u"中报大全", kDataHost, u"/soft/bbsj/data_2.html"},
        {LinkKind::SubItem, u"中报详情", kDataHost, u"/soft/bbsj/skip.aspx?action=sj&data=2"},
        {LinkKind::SubItem, u"中报快报", kDataHost, u"/soft/bbsj/skip.aspx?action=yjkb&data=2"},
        {LinkKind::SubItem, u"中报预告", kDataHost, u"/soft/bbsj/skip.aspx?action=yjyg&data=2"},
        {LinkKind::SubItem, u"中报披露时间", kDataHost, u"/soft/bbsj/skip.aspx?action=yysj&data=2"},
        {LinkKind::Header, u"三季报", nullptr, nullptr},
        {LinkKind::SubItem, u"三季报大全", kDataHost, u"/soft/bbsj/data_3.html"},
        {LinkKind::SubItem, u"三季报详情", kDataHost, u"/soft/bbsj/skip.aspx?action=sj&data=3"},
        {LinkKind::SubItem, u"三季报快报", kDataHost, u"/soft/bbsj/skip.aspx?action=yjkb&data=3"},
        {LinkKind::SubItem, u"三季报预告", kDataHost, u"/soft/bbsj/skip.aspx?action=yjyg&data=3"},
        {LinkKind::SubItem, u"三季报披露时间", kDataHost, u"/soft/bbsj/skip.aspx?action=yysj&data=3"},
        {LinkKind::Separator, nullptr, nullptr, nullptr},
        {LinkKind::Item, u"新股上会一览", kDataHost, u"/soft/xg/xgsh.html"},
        {LinkKind::Item, u"新股申购日历", kDataHost, u"/soft/xg/calendar.html"},
        {LinkKind::Item, u"新股申购与中签查询", kDataHost, u"/soft/xg/xgfxyss.html"},
        {LinkKind::Item, u"大小非解禁一览", kDataHost, u"/soft/stock/dxf.html"},
        {LinkKind::Item, u"沪深大宗交易一览", kDataHost, u"/soft/stock/dzjy.html"},
        {LinkKind::Item, u"沪深交易龙虎榜", kDataHost, u"/soft/stock/lhb.html"},
        {LinkKind::Item, u"期货成交持仓龙虎榜", kDataHost, u"/soft/futures/zj_data.html"},
        {LinkKind::Item, u"融资融券交易明细", kDataHost, u"/Soft/stock/rzrq_sumdata_sh.html"},
        {LinkKind::Item, u"高管持股变动", kDataHost, u"/soft/ggcg/default.html#lv2"},
        {LinkKind::Item, u"A股与港股股价对比", kQuoteHost, u"/hk/ahlist.html"},
        {LinkKind::Item, u"居民消费价格指数(CPI)", kDataHost, u"/soft/mac/cpi.html"},
        {LinkKind::Item, u"工业品出厂价格指数(PPI)", kDataHost, u"/soft/mac/ppi.html"},
        {LinkKind::Item, u"国民生产总值(GDP)", kDataHost, u"/soft/mac/gdp.html"},
        {LinkKind::Item, u"新增信贷数据", kDataHost, u"/soft/mac/xzxd.html"},
        {LinkKind::Item, u"货币供应量", kDataHost, u"/soft/mac/hbgyl.html"},
        {LinkKind::Item, u"一周股票账户统计表", kDataHost, u"/soft/mac/yzgptj.html"},
        {LinkKind::Item, u"存款准备金历次调整一览", kDataHost, u"/soft/mac/ckzbj.html"},
        {LinkKind::Item, u"利率历次调整一览", kDataHost, u"/soft/mac/yhll.html"},
        {LinkKind::Item, u"油价调整一览", kDataHost, u"/soft/mac/yjtz.html"},
        {LinkKind::Item, u"房价指数", kDataHost, u"/soft/mac/house.html"},
        {LinkKind::Item, u"银行理财产品", kBankHost, u"/FListBull.html"},
        {LinkKind::Item, u"存贷款利率表", kBankHost, u"/Bull_BankRate.html"},
        {LinkKind::Item, u"基金重仓", kDataHost, u"/soft/zlsj/qs.html"},
        {LinkKind::Item, u"QFII机构持股一览表", kDataHost, u"/soft/zlsj/qfii.html"},
        {LinkKind::Item, u"社保机构持股一览表", kDataHost, u"/soft/zlsj/sb.html"},
        {LinkKind::Item, u"信托机构持股一览表", kDataHost, u"/soft/zlsj/xt.html"},
        {LinkKind::Item, u"保险机构持股一览表", kDataHost, u"/soft/zlsj/bx.html#lv2"},
    };
    // LinkOfCommand and the menu loops index the table up to this constant, so a row added or
    // removed without changing it must not compile.
    static_assert(sizeof(rows) / sizeof(rows[0]) == kSystemOutLinkCount);
    std::vector<tag_SYSTEMOUTLINK_STRUCT> links;
    for (const auto& row : rows) {
      tag_SYSTEMOUTLINK_STRUCT link;
      link.header = row.kind == LinkKind::Header;
      link.subItem = row.kind == LinkKind::SubItem;
      link.separator = row.kind == LinkKind::Separator;
      if (row.title != nullptr) link.title = row.title;
      // Headers and separators have no host and keep an empty address; the path is read only
      // together with a host.
      if (row.host != nullptr) link.address = CXStringT(row.host) + row.path;
      links.push_back(std::move(link));
    }
    return links;
  }();
  return table;
}

namespace {

// Reverses the id given in the menus: the first command id is row 0, the header of the first
// group, and the separator is row 24. An id outside the table gives null, which the two lookups
// below turn into an empty string.
const tag_SYSTEMOUTLINK_STRUCT* LinkOfCommand(int commandId) {
  const int index = commandId - kSystemOutLinkFirstCommand;
  if (index < 0 || index >= kSystemOutLinkCount) return nullptr;
  return &SystemOutLinkArray()[index];
}

}  // namespace

CXStringT GetSystemOutLinkTitle(int commandId) {
  const tag_SYSTEMOUTLINK_STRUCT* link = LinkOfCommand(commandId);
  return link != nullptr ? link->title : CXStringT();
}

// A header's id is in range but yields an empty address, so an empty result does not by itself
// mean an unknown id.
CXStringT GetSystemOutLinkUrl(int commandId) {
  const tag_SYSTEMOUTLINK_STRUCT* link = LinkOfCommand(commandId);
  return link != nullptr ? link->address : CXStringT();
}

// Any menu held before is destroyed first, so the call can be repeated. Headers and the separator
// use up ids too, which keeps id and row in step although no command carries theirs.
BOOL CSystemOutLinkMenu::CreateMenu() {
  DestroyMenu();
  if (!CreatePopupMenu()) return FALSE;
  const auto& links = SystemOutLinkArray();
  for (int index = 0; index < kSystemOutLinkCount; ++index) {
    const tag_SYSTEMOUTLINK_STRUCT& link = links[index];
    if (link.header) {
      CSystemOutLinkMenu sub;
      // The header at row 0 starts its submenu at row 1 and gets 5 back; adding that and the
      // loop's own step leads to row 6, the next header.
      const int used = sub.CreateSubMenu(index + 1);
      // Detach gives the handle up to the parent menu, which destroys its submenus with itself;
      // otherwise `sub` would destroy it at the end of this block.
      AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), link.title.c_str());
      index += used;
    } else if (link.separator) {
      AppendMenu(MF_SEPARATOR);
    } else {
      AppendMenu(MF_STRING, kSystemOutLinkFirstCommand + index, link.title.c_str());
    }
  }
  return TRUE;
}

// Takes rows from `start` up to the first that is not a sub-item and returns how many, which the
// caller needs to skip them. A negative start counts as 0; a start on a header or past the end
// leaves an empty menu and returns 0.
int CSystemOutLinkMenu::CreateSubMenu(int start) {
  DestroyMenu();
  if (!CreatePopupMenu()) return 0;
  const auto& links = SystemOutLinkArray();
  int index = start < 0 ? 0 : start;
  int used = 0;
  for (; index < kSystemOutLinkCount && links[index].subItem; ++index, ++used) {
    if (links[index].separator) {
      AppendMenu(MF_SEPARATOR);
    } else {
      // The id comes from the row in the whole table, not the place in this submenu, so the
      // lookups work the same for both levels.
      AppendMenu(MF_STRING, kSystemOutLinkFirstCommand + index, links[index].title.c_str());
    }
  }
  return used;
}

// Puts the percent-encoded UTF-8 form of `value` in place of every %s. "a&b c" becomes
// "a%26b%20c", so it cannot split a query into further parameters. An address without a
// placeholder comes back unchanged.
CXStringT FillLinkAddress(const CXStringT& address, const CXStringT& value) {
  const QByteArray encoded =
      QUrl::toPercentEncoding(QString::fromStdU16String(std::u16string(value.begin(), value.end())));
  const CXStringT replacement(QString::fromLatin1(encoded).toStdU16String().c_str());
  CXStringT filled;
  size_t from = 0;
  for (;;) {
    const size_t at = address.find(u"%s", from);
    if (at == CXStringT::npos) break;
    filled.append(address, from, at - from);
    filled += replacement;
    // Continues behind the placeholder in `address`, not in the result, so inserted text is not
    // searched.
    from = at + 2;
  }
  // With %s at the very end, `from` equals the length and this appends nothing.
  filled.append(address, from, CXStringT::npos);
  return filled;
}

bool IsOpenableLinkAddress(const CXStringT& address) {
  const QUrl url(QString::fromStdU16String(std::u16string(address.begin(), address.end())), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Logs and returns false for a refused address, including the empty one of a header or separator.
// Otherwise the result is that of openUrl, which tells whether a handler was started, not whether
// the page loaded.
bool OpenLinkOutside(const CXStringT& address) {
  if (!IsOpenableLinkAddress(address)) {
    GetAppLog().Printf(u"Refused to open an outside address that is not http or https: %s\r\n", address.c_str());
    return false;
  }
  // Parsed in the same strict mode as in the check, so that the address opened is the one that was
  // judged.
  return QDesktopServices::openUrl(
      QUrl(QString::fromStdU16String(std::u16string(address.begin(), address.end())), QUrl::StrictMode));
}

// The professional-data link table, its menu and look-ups, and the checks on outside
// addresses before they are filled and opened.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <algorithm>
#include <memory>
#include <QObject>
#include <QUrl>

#include "app/shell/frame/SystemOutLink.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

enum Kind { H, S, X, I };  // header, sub-item, separator, plain item


// Hosts are kept apart from the paths so that a row stays short; the table test joins the two to
// get the full address it expects.
constexpr const char16_t* D = u"http://data.eastmoney.com";
constexpr const char16_t* Q = u"http://quote.eastmoney.com";
constexpr const char16_t* B = u"http://bank.eastmoney.com";

// The expected table, each row holding kind, title, host and path. The order matters as much as
// the text, because a row's index gives its menu command: 32001 plus the index. A row added or
// removed in the middle shifts the command of each row after it, and with it the literal ids used
// in the tests below. Headers carry no address, and the separator has no title either, so those
// fields are null.
const std::vector<std::tuple<Kind, const char16_t*, const char16_t*, const char16_t*>>& ExpectedLinks() {
  // Static, so the reference handed out stays valid after the call and the rows are built once.
  static const std::vector<std::tuple<Kind, const char16_t*, const char16_t*, const char16_t*>> rows = {
      {H, u"年度报告", nullptr, nullptr},
      {S, u"年报大全", D, u"/soft/bbsj/data_4.html"},
      {S, u"年报详细", D, u"/soft/bbsj/skip.aspx?action=sj&data=4"},
      {S, u"年报快报", D, u"/soft/bbsj/skip.aspx?action=yjkb&data=4"},
      {S, u"年报预告", D, u"/soft/bbsj/skip.aspx?action=yjyg&data=4"},
      {S, u"年报披露时间", D, u"/soft/bbsj/skip.aspx?action=yysj&data=4"},
      {H, u"一季报", nullptr, nullptr},
      {S, u"一季报大全", D, u"/soft/bbsj/data_1.html"},
      {S, u"一季报详情", D, u"/soft/bbsj/skip.aspx?action=sj&data=1"},
      {S, u"一季报快报", D, u"/soft/bbsj/skip.aspx?action=yjkb&data=1"},
      {S, u"一季报预告", D, u"/soft/bbsj/skip.aspx?action=yjyg&data=1"},
      {S, u"一季报披露时间", D, u"/soft/bbsj/skip.aspx?action=yysj&data=1"},
      {H, u"中报", nullptr, nullptr},
      {S, u"中报大全", D, u"/soft/bbsj/data_2.html"},
      {S, u"中报详情", D, u"/soft/bbsj/skip.aspx?action=sj&data=2"},
      {S, u"中报快报", D, u"/soft/bbsj/skip.aspx?action=yjkb&data=2"},
      {S, u"中报预告", D, u"/soft/bbsj/skip.aspx?action=yjyg&data=2"},
      {S, u"中报披露时间", D, u"/soft/bbsj/skip.aspx?action=yysj&data=2"},
      {H, u"三季报", nullptr, nullptr},
      {S, u"三季报大全", D, u"/soft/bbsj/data_3.html"},
      {S, u"三季报详情", D, u"/soft/bbsj/skip.aspx?action=sj&data=3"},
      {S, u"三季报快报", D, u"/soft/bbsj/skip.aspx?action=yjkb&data=3"},
      {S, u"三季报预告", D, u"/soft/bbsj/skip.aspx?action=yjyg&data=3"},
      {S, u"三季报披露时间", D, u"/soft/bbsj/skip.aspx?action=yysj&data=3"},
      {X, nullptr, nullptr, nullptr},
      {I, u"新股上会一览", D, u"/soft/xg/xgsh.html"},
      {I, u"新股申购日历", D, u"/soft/xg/calendar.html"},
      {I, u"新股申购与中签查询", D, u"/soft/xg/xgfxyss.html"},
      {I, u"大小非解禁一览", D, u"/soft/stock/dxf.html"},
      {I, u"沪深大宗交易一览", D, u"/soft/stock/dzjy.html"},
      {I, u"沪深交易龙虎榜", D, u"/soft/stock/lhb.html"},
      {I, u"期货成交持仓龙虎榜", D, u"/soft/futures/zj_data.html"},
      {I, u"融资融券交易明细", D, u"/Soft/stock/rzrq_sumdata_sh.html"},
      {I, u"高管持股变动", D, u"/soft/ggcg/default.html#lv2"},
      {I, u"A股与港股股价对比", Q, u"/hk/ahlist.html"},
      {I, u"居民消费价格指数(CPI)", D, u"/soft/mac/cpi.html"},
      {I, u"工业品出厂价格指数(PPI)", D, u"/soft/mac/ppi.html"},
      {I, u"国民生产总值(GDP)", D, u"/soft/mac/gdp.html"},
      {I, u"新增信贷数据", D, u"/soft/mac/xzxd.html"},
      {I, u"货币供应量", D, u"/soft/mac/hbgyl.html"},
      {I, u"一周股票账户统计表", D, u"/soft/mac/yzgptj.html"},
      {I, u"存款准备金历次调整一览", D, u"/soft/mac/ckzbj.html"},
      {I, u"利率历次调整一览", D, u"/soft/mac/yhll.html"},
      {I, u"油价调整一览", D, u"/soft/mac/yjtz.html"},
      {I, u"房价指数", D, u"/soft/mac/house.html"},
      {I, u"银行理财产品", B, u"/FListBull.html"},
      {I, u"存贷款利率表", B, u"/Bull_BankRate.html"},
      {I, u"基金重仓", D, u"/soft/zlsj/qs.html"},
      {I, u"QFII机构持股一览表", D, u"/soft/zlsj/qfii.html"},
      {I, u"社保机构持股一览表", D, u"/soft/zlsj/sb.html"},
      {I, u"信托机构持股一览表", D, u"/soft/zlsj/xt.html"},
      {I, u"保险机构持股一览表", D, u"/soft/zlsj/bx.html#lv2"},
  };
  return rows;
}

// Reads by position, not by command id, so the same helper serves the sub-menu headers as well as
// the items.
CXStringT MenuText(CMenu& menu, int position) {
  CXStringT text;
  menu.GetMenuString(position, text, MF_BYPOSITION);
  return text;
}

// Records what the desktop was asked to open, per scheme.
class LinkOpenRecorder : public QObject {
  Q_OBJECT
 public:
  // Grows across a whole test and is not cleared between addresses, so the checks on it compare
  // running totals.
  std::vector<QUrl> opened;
 public slots:
  // Qt finds this handler by the name "open" given to setUrlHandler, so it must remain a slot of a
  // Q_OBJECT class and keep its name and its QUrl parameter.
  void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

// Walks the table and the expected rows in step, then checks that the look-ups by command give the
// same title and address as the entry itself.
TEST(SystemOutLinks, TableEntriesAndLookups) {
  const auto& table = SystemOutLinkArray();
  const auto& expected = ExpectedLinks();
  // Must stop the test on a mismatch, since the loop indexes both lists with one counter.
  ASSERT_EQ(table.size(), expected.size());
  ASSERT_EQ(table.size(), 52u);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [kind, title, host, path] = expected[i];
    EXPECT_EQ(table[i].header, kind == H);
    EXPECT_EQ(table[i].subItem, kind == S);
    EXPECT_EQ(table[i].separator, kind == X);
    EXPECT_EQ(table[i].title, title ? CXStringT(title) : CXStringT());
    // The path is only read when a host is present, so the null path of a header or separator is
    // never appended.
    EXPECT_EQ(table[i].address, host ? CXStringT(host) + path : CXStringT());
    const int command = 32001 + static_cast<int>(i);
    EXPECT_EQ(GetSystemOutLinkTitle(command), table[i].title);
    EXPECT_EQ(GetSystemOutLinkUrl(command), table[i].address);
  }
  // Spells one address out in full as a check on the index arithmetic: 32035 - 32001 = 34, the row
  // on the Q host.
  EXPECT_EQ(GetSystemOutLinkUrl(32035), CXStringT(u"http://quote.eastmoney.com/hk/ahlist.html"));
  // 32000 and 32053 lie directly outside the valid commands 32001 to 32052; the others are far off
  // or negative. Each must give empty text.
  for (int outside : {0, 32000, 32053, 32100, -32001}) {
    EXPECT_TRUE(GetSystemOutLinkTitle(outside).empty()) << outside;
    EXPECT_TRUE(GetSystemOutLinkUrl(outside).empty()) << outside;
  }
}

TEST(SystemOutLinks, MenuOfFourSubMenusASeparatorAndTheItems) {
  shelltest::App();
  CSystemOutLinkMenu menu;
  ASSERT_TRUE(menu.CreateMenu());
  const HMENU first = menu.GetSafeHmenu();
  ASSERT_TRUE(menu.CreateMenu());  // built again: replaces, does not append
  // The first menu is gone; its handle may only have come back as one of the new menus.
  std::vector<HMENU> rebuilt{menu.GetSafeHmenu()};
  // Collects the new top menu and its four sub-menus, the five places where the system could have
  // reused the old handle value.
  for (int sub = 0; sub < 4; ++sub) rebuilt.push_back(GetSubMenu(menu.GetSafeHmenu(), sub));
  EXPECT_TRUE(!IsMenu(first) || std::count(rebuilt.begin(), rebuilt.end(), first) == 1);
  // Four sub-menus at positions 0 to 3, the separator at 4 and the 27 plain items at 5 to 31.
  ASSERT_EQ(menu.GetMenuItemCount(), 4u + 1u + 27u);

  std::vector<UINT> ids;
  const char16_t* const headers[] = {u"年度报告", u"一季报", u"中报", u"三季报"};
  for (int sub = 0; sub < 4; ++sub) {
    EXPECT_EQ(MenuText(menu, sub), CXStringT(headers[sub]));
    EXPECT_TRUE(menu.GetMenuState(sub, MF_BYPOSITION) & MF_POPUP);
    CMenu* popup = menu.GetSubMenu(sub);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 5u);
    for (int item = 0; item < 5; ++item) {
      const UINT id = popup->GetMenuItemID(item);
      // Comparing the text with the title looked up from the item's own id ties caption and
      // command together: a shifted id would show another row's title.
      EXPECT_EQ(MenuText(*popup, item), GetSystemOutLinkTitle(static_cast<int>(id)));
      ids.push_back(id);
    }
  }
  EXPECT_TRUE(menu.GetMenuState(4, MF_BYPOSITION) & MF_SEPARATOR);
  for (int item = 5; item < 32; ++item) {
    const UINT id = menu.GetMenuItemID(item);
    EXPECT_EQ(MenuText(menu, item), GetSystemOutLinkTitle(static_cast<int>(id)));
    ids.push_back(id);
  }

  EXPECT_EQ(ids.front(), 32002u);  // 年报大全
  EXPECT_EQ(ids.back(), 32052u);   // 保险机构持股一览表
  // 4 sub-menus of 5 items plus 27 plain items; the other 5 of the 52 rows are the headers and the
  // separator.
  EXPECT_EQ(ids.size(), 47u);
  // The commands that the four headers and the separator would have by their indexes 0, 6, 12, 18
  // and 24. No menu item may carry them.
  for (UINT none : {32001u, 32007u, 32013u, 32019u, 32025u}) {
    EXPECT_EQ(std::count(ids.begin(), ids.end(), none), 0) << none;
  }

  std::unique_ptr<QWidget> shown(CreateMenuWidget(menu.GetSafeHmenu(), 0, [](UINT) {}));
  EXPECT_FALSE(vt::test::RenderToPng(*shown, "shell_professional_data_menu").empty());

  CSystemOutLinkMenu sub;
  // The argument is a table index, not a command: index 7 is the first row under its header, so
  // the first item's command is 32001 + 7 = 32008.
  EXPECT_EQ(sub.CreateSubMenu(7), 5);  // the sub-items of 一季报
  EXPECT_EQ(sub.GetMenuItemID(0), 32008u);
  EXPECT_EQ(sub.CreateSubMenu(25), 0);  // a plain item is no sub-item
  EXPECT_EQ(sub.GetMenuItemCount(), 0u);
}

// Every %s in the address takes the value, percent-encoded as UTF-8: "%" becomes %25, "&" becomes
// %26, and 中 becomes its three bytes %E4%B8%AD. An address with no %s comes back unchanged.
TEST(SystemOutLinks, ValuesGoIntoAddressesEncodedNeverAsAFormat) {
  const struct {
    const char16_t* address;
    const char16_t* value;
    const char16_t* filled;
  } cases[] = {
      {u"http://f10.example.com/f10.aspx?code=%s", u"600000", u"http://f10.example.com/f10.aspx?code=600000"},
      {u"http://x.example.com/q?d=%s&t=1", u"2024-01-05", u"http://x.example.com/q?d=2024-01-05&t=1"},
      // Format directives in the value or the address stay text; the value is encoded.
      {u"http://x.example.com/q?c=%s", u"%s%n%d&a=b #中", u"http://x.example.com/q?c=%25s%25n%25d%26a%3Db%20%23%E4%B8%AD"},
      {u"http://x.example.com/%d/%x?c=%s", u"1", u"http://x.example.com/%d/%x?c=1"},
      {u"http://x.example.com/plain", u"600000", u"http://x.example.com/plain"},
      {u"http://x.example.com/?a=%s&b=%s", u"/", u"http://x.example.com/?a=%2F&b=%2F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FillLinkAddress(c.address, c.value), CXStringT(c.filled)) << ToUtf8(CXStringT(c.address));
  }
}

TEST(SystemOutLinks, OnlyWebAddressesAreOpened) {
  shelltest::App();
  const std::pair<const char16_t*, bool> cases[] = {
      {u"http://data.eastmoney.com/soft/xg/xgsh.html", true},
      {u"https://example.com/a?b=c", true},
      {u"HTTPS://EXAMPLE.COM/", true},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"ftp://example.com/x", false},
      {u"C:\\Windows\\system32\\calc.exe", false},
      {u"/usr/bin/xterm", false},
      {u"http:///no-host", false},
      {u"", false},
  };
  LinkOpenRecorder recorder;
  for (const char* scheme : {"http", "https", "file", "javascript", "ftp", "c"}) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
  }
  size_t expectedOpened = 0;
  for (const auto& [address, openable] : cases) {
    SCOPED_TRACE(ToUtf8(CXStringT(address)));
    EXPECT_EQ(IsOpenableLinkAddress(address), openable);
    // The opening call must agree with the check before it, and its return value tells whether the
    // address was accepted.
    EXPECT_EQ(OpenLinkOutside(address), openable);
    if (openable) ++expectedOpened;
    // Compared after each address: the count reaches 3 with the three web addresses and must stay
    // there through the seven refused ones.
    EXPECT_EQ(recorder.opened.size(), expectedOpened);
  }
  // The recorder is a local object, so its handlers must be removed before it goes out of scope;
  // Qt would otherwise keep them registered for later tests.
  for (const char* scheme : {"http", "https", "file", "javascript", "ftp", "c"}) {
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
}

#include "SystemOutLinkTest.moc"

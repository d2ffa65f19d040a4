// The settings-text readers, the bounded replacement behind the news filters, and the
// news store configured from a settings text.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "store/news/NEWSMemoryDb.h"
#include "store/news/NewsDetail.h"
#include "store/news/SettingsText.h"

namespace {

tag_DUV_NEWS_SEARCH_KEY_STRUCT Key(uint32_t word) { return {word, 0, 0}; }

tag_DUV_NEWS_STRUCT Item(uint32_t key, const char16_t* title, int32_t order = 0) {
  tag_DUV_NEWS_STRUCT item;
  item.m_Key = Key(key);
  item.m_nOrder = order;
  item.m_Title = title;
  return item;
}

TEST(SettingsText, KeyValues) {
  const CXStringT section = u"\r\ngroupid_1 \t=  7 ;group one\r\nName = 上证 要闻\r\nbig=99999999999\r\nneg=-12ab\r\n"
                            u"word=abc\r\nempty=;x\r\nblank=\r\nnext=5\r\n";
  struct Case {
    const char16_t* key;
    const char16_t* text;
    int32_t number;
    bool found;
  } cases[] = {
      {u"groupid_1", u"7 ", 7, true},  // the blank before ';' stays in the value
      {u"GROUPID_1", u"7 ", 7, true},  // keys ignore case
      {u"name", u"上证 要闻", 0, true},
      {u"big", u"99999999999", INT32_MAX, true},
      {u"neg", u"-12ab", -12, true},
      {u"word", u"abc", 0, true},
      {u"empty", u"-", -5, false},  // no value before ';'
      {u"blank", u"-", -5, false},  // an empty value does not reach into the next line
      {u"missing", u"-", -5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(CXStringT(c.key)));
    bool found = !c.found;
    EXPECT_EQ(GetConfigValue(section, c.key, u"-", &found), c.text);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(GetConfigIntValue(section, c.key, -5, &found), c.number);
    EXPECT_EQ(found, c.found);
  }
}

// Keys are short names: one of kMaxConfigKeyLength units is read, a longer one is not
// given to the expression engine and is missing, also as the prefix of numbered keys.
TEST(SettingsText, KeysAreHeldToTheLengthOfAName) {
  const CXStringT atBound(kMaxConfigKeyLength, u'k');
  const CXStringT pastBound(kMaxConfigKeyLength + 1, u'k');
  const CXStringT numbered(kMaxConfigKeyLength - 1, u'n');
  const CXStringT section = u"\r\n" + atBound + u"=at\r\n" + pastBound + u"=past\r\n" + numbered + u"7=x\r\n" +
                            numbered + u"n7=y\r\n";
  bool found = false;
  EXPECT_EQ(GetConfigValue(section, atBound, u"-", &found), u"at");
  EXPECT_TRUE(found);
  EXPECT_EQ(GetConfigValue(section, pastBound, u"-", &found), u"-");
  EXPECT_FALSE(found);
  EXPECT_EQ(GetConfigIntValue(section, pastBound, -5, &found), -5);
  EXPECT_FALSE(found);
  EXPECT_EQ(news_detail::FindKeyNumbers(section, numbered, 10), std::vector<int32_t>{7});
  EXPECT_EQ(news_detail::FindKeyNumbers(section, numbered + u"n", 10), std::vector<int32_t>{});
  // The same lookups again give the same answers (their expressions are compiled once).
  EXPECT_EQ(GetConfigValue(section, atBound, u"-", &found), u"at");
  EXPECT_EQ(GetConfigValue(section, u"KKKK" + CXStringT(kMaxConfigKeyLength - 4, u'k'), u"-"), u"at");
}

TEST(SettingsText, NewsSetupSection) {
  struct Case {
    const char16_t* text;
    const char16_t* body;
  } cases[] = {
      {u"[main]\r\na=1\r\n[ NEWS_Setup ]\r\nb=2\r\n\r\n  [other]  \r\nc=3\r\n", u"\r\nb=2\r\n"},
      {u"[news_setup]\r\nb=2", u"\r\nb=2"},                                // last section: to the end
      {u"[news_setup] ; note\r\nb=[x]2\r\n[o]", u" ; note\r\nb=[x]2\r\n"},  // [x] inside a line is no header
      {u"[news_setup]\r\n[other]\r\nb=2", u"\r\n"},
      {u"[news_setup]", u""},
      {u"[newssetup]\r\nb=2", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(CXStringT(c.text)));
    EXPECT_EQ(GetNewsSetupSection(c.text), c.body);
  }
}

TEST(RegexReplaceAll, Cases) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* replacement;
    const char16_t* result;
    bool replaced;
  } cases[] = {
      {u"\\d+", u"a1b22c", u"", u"abc", true},
      {u"\\d+", u"a1b22c", u"#", u"a#b#c", true},
      {u"a", u"aa", u"aa", u"aaaa", true},  // a replacement is not searched again
      {u"X", u"x", u"", u"x", false},       // case-sensitive
      {u"a*", u"baac", u"", u"bc", true},   // empty matches are stepped over
      {u"", u"abc", u"", u"abc", false},
      {u"x?", u"", u"", u"", false},
      {u"^ad", u"adadx", u"", u"x", true},  // the next search sees the text as modified
      {u"b$", u"ab\r\nab", u"", u"ab\r\na", true},
      {u"a.c", u"a\nc abc", u"", u"a\nc ", true},
      {u"😀", u"a😀b", u"", u"ab", true},
      {u".", u"😀", u"-", u"-", true},  // a surrogate pair is one character
      {u"(", u"a(b", u"", u"a(b", false},  // no expression: matches nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(CXStringT(c.pattern)) + " in " + ToUtf8(CXStringT(c.text)));
    CXStringT text = c.text;
    EXPECT_EQ(RegexReplaceAll(text, CBoundedRegex(c.pattern), c.replacement), c.replaced);
    EXPECT_EQ(text, c.result);
  }
}

TEST(RegexReplaceAll, RunawayExpressionsGiveUp) {
  // Nested repetition that backtracks exponentially: the bound stops the search and the
  // text stays as it was.
  CXStringT text(40, u'a');
  text += u"c";
  const CXStringT before = text;
  EXPECT_FALSE(RegexReplaceAll(text, CBoundedRegex(u"(a|aa)+b"), CXStringT()));
  EXPECT_EQ(text, before);

  // A long text with many cheap matches is filtered whole.
  CXStringT longText(200000, u'a');
  EXPECT_TRUE(RegexReplaceAll(longText, CBoundedRegex(u"a"), CXStringT()));
  EXPECT_TRUE(longText.empty());

  // The bound covers a whole replacement, not one search: here every search runs to the
  // end of the text before its match, which would cost the square of the length. The
  // work stops part-way; what was replaced stays replaced.
  CXStringT slow(20000, u'a');
  EXPECT_TRUE(RegexReplaceAll(slow, CBoundedRegex(u"[ab]*c|a"), CXStringT()));
  EXPECT_FALSE(slow.empty());
  EXPECT_LT(slow.size(), 20000u);
  EXPECT_EQ(slow, CXStringT(slow.size(), u'a'));
}

class NewsStore : public testing::Test {
 protected:
  void SetUp() override { news_detail::ResetForTests(); }
  void TearDown() override { news_detail::ResetForTests(); }

  static const tag_DUV_NEWS_GROUP_STRUCT& Group(size_t index) { return CNEWSMemoryDb::GetNEWSContainer().at(index); }
  static int32_t OrderOf(size_t group, uint32_t key) { return Group(group).m_NewsMap.at(Key(key)).m_nOrder; }
};

// Groups 1 and 3 are valid (ids 7 and 3); group 2 has no name; group 4 lies beyond the
// count. Group 1 lists three requests, of which one has a negative category and one no
// title id.
const char16_t kSettings[] =
    u"[server]\r\ngroupid_9=9\r\n"
    u"[News_Setup]\r\n"
    u"number_of_newsgroup = 3\r\n"
    u"groupid_1=7\r\ngroupname_1=要闻\r\ngroup_1_ask_count=4\r\n"
    u"group_cid_1_1=10\r\ngroup_tid_1_1=11\r\n"
    u"group_cid_1_2=-1\r\ngroup_tid_1_2=12\r\n"
    u"group_cid_1_3=13\r\n"
    u"group_cid_1_4=14 ; last\r\ngroup_tid_1_4=15\r\n"
    u"groupid_2=8\r\ngroup_2_ask_count=1\r\n"
    u"groupid_3=3\r\ngroupname_3=公告\r\ngroup_3_ask_count=0\r\n"
    u"groupid_4=4\r\ngroupname_4=研究\r\ngroup_4_ask_count=0\r\n"
    u"number_of_news_title_filter_regularscript=3\r\n"
    u"news_title_filter_regularscript_1=【[^】]*】\r\n"
    u"news_title_filter_regularscript_3=\\s+$\r\n"
    u"number_of_news_content_filter_regularscript=2\r\n"
    u"news_content_filter_regularscript_1=<[^>]*>\r\n"
    u"news_content_filter_regularscript_2=\r\n"
    u"[other]\r\ngroupid_5=5\r\n";

TEST_F(NewsStore, SettingsTextConfiguresGroupsAndFilters) {
  CNEWSMemoryDb::Initialize(kSettings);
  ASSERT_EQ(CNEWSMemoryDb::GetNEWSContainer().size(), 2u);
  EXPECT_EQ(Group(0).m_GroupID, 7);
  EXPECT_EQ(Group(0).m_GroupName, u"要闻");
  EXPECT_EQ(Group(0).m_AskVector, (std::vector<std::pair<int32_t, int32_t>>{{10, 11}, {14, 15}}));
  EXPECT_EQ(Group(1).m_GroupID, 3);
  EXPECT_TRUE(Group(1).m_AskVector.empty());

  // Title filters 1 and 3 (the second is missing) join as (e1)|(e3).
  std::vector<tag_DUV_NEWS_STRUCT> batch = {Item(1, u"【快讯】A股收涨  ")};
  EXPECT_TRUE(CNEWSMemoryDb::Add_NEWS_Title(7, batch));
  EXPECT_EQ(batch[0].m_Title, u"A股收涨");  // the caller's item is filtered too
  EXPECT_EQ(Group(0).m_NewsMap.at(Key(1)).m_Title, u"A股收涨");

  EXPECT_TRUE(CNEWSMemoryDb::Update_NEWS_Title_Content(Key(1), u"<p>正文</p>"));
  EXPECT_EQ(Group(0).m_NewsMap.at(Key(1)).m_Content, u"正文");
}

TEST_F(NewsStore, EmptyFiltersLeaveNoEmptyAlternative) {
  // x, an empty one and z: (x)|(z). An empty alternative would match before z.
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\nnumber_of_newsgroup=1\ngroupid_1=0\ngroupname_1=g\ngroup_1_ask_count=0\n"
      u"number_of_news_title_filter_regularscript=3\nnews_title_filter_regularscript_1=x\n"
      u"news_title_filter_regularscript_2=\nnews_title_filter_regularscript_3=z\n"
      u"number_of_news_content_filter_regularscript=3\nnews_content_filter_regularscript_1=x\n"
      u"news_content_filter_regularscript_2=y\nnews_content_filter_regularscript_3=\n");
  std::vector<tag_DUV_NEWS_STRUCT> batch = {Item(1, u"axbzc")};
  CNEWSMemoryDb::Add_NEWS_Title(0, batch);
  EXPECT_EQ(batch[0].m_Title, u"abc");
  CNEWSMemoryDb::Update_NEWS_Title_Content(Key(1), u"xaybz");
  EXPECT_EQ(Group(0).m_NewsMap.at(Key(1)).m_Content, u"abz");
}

TEST_F(NewsStore, HugeCountsCostOnlyTheKeysThatAreThere) {
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\nnumber_of_newsgroup=2147483647\n"
      u"groupid_2000000000=1\ngroupname_2000000000=late\ngroup_2000000000_ask_count=2147483647\n"
      u"group_cid_2000000000_2147483647=5\ngroup_tid_2000000000_2147483647=6\n"
      u"groupid_02=2\ngroupname_02=zero\ngroup_02_ask_count=0\n"
      u"number_of_news_title_filter_regularscript=2147483647\nnews_title_filter_regularscript_2147483647=q\n");
  ASSERT_EQ(CNEWSMemoryDb::GetNEWSContainer().size(), 1u);  // "02" is no key the loop reads
  EXPECT_EQ(Group(0).m_GroupName, u"late");
  EXPECT_EQ(Group(0).m_AskVector, (std::vector<std::pair<int32_t, int32_t>>{{5, 6}}));
  std::vector<tag_DUV_NEWS_STRUCT> batch = {Item(1, u"qaq")};
  CNEWSMemoryDb::Add_NEWS_Title(1, batch);
  EXPECT_EQ(batch[0].m_Title, u"a");
}

TEST_F(NewsStore, TitlesMergeWithArrivalOrder) {
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\nnumber_of_newsgroup=2\ngroupid_1=5\ngroupname_1=a\ngroup_1_ask_count=0\n"
      u"groupid_2=6\ngroupname_2=b\ngroup_2_ask_count=0\n");

  // Two items of one key: the first is stored, the counter goes down once.
  std::vector<tag_DUV_NEWS_STRUCT> batch = {Item(1, u"one"), Item(1, u"again"), Item(2, u"two")};
  EXPECT_TRUE(CNEWSMemoryDb::Add_NEWS_Title(5, batch));
  EXPECT_EQ(Group(0).m_NewsMap.size(), 2u);
  EXPECT_EQ(Group(0).m_NewsMap.at(Key(1)).m_Title, u"one");
  EXPECT_EQ(OrderOf(0, 1), -1);
  EXPECT_EQ(OrderOf(0, 2), -2);

  // The counter is shared by the groups; a lower server number moves it down first.
  batch = {Item(3, u"three"), Item(4, u"four", -10)};
  EXPECT_TRUE(CNEWSMemoryDb::Add_NEWS_Title(6, batch));
  EXPECT_EQ(OrderOf(1, 3), -3);
  EXPECT_EQ(OrderOf(1, 4), -11);

  // Known keys only: nothing new, the stored item unchanged.
  batch = {Item(2, u"changed")};
  EXPECT_FALSE(CNEWSMemoryDb::Add_NEWS_Title(5, batch));
  EXPECT_EQ(Group(0).m_NewsMap.at(Key(2)).m_Title, u"two");
  EXPECT_EQ(OrderOf(0, 2), -2);

  // The lowest number stays put instead of wrapping round.
  batch = {Item(5, u"five", INT32_MIN), Item(6, u"six")};
  EXPECT_TRUE(CNEWSMemoryDb::Add_NEWS_Title(6, batch));
  EXPECT_EQ(OrderOf(1, 5), INT32_MIN);
  EXPECT_EQ(OrderOf(1, 6), INT32_MIN);
}

TEST_F(NewsStore, UnknownGroupsAndKeys) {
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\nnumber_of_newsgroup=2\ngroupid_1=3\ngroupname_1=a\ngroup_1_ask_count=0\n"
      u"groupid_2=9\ngroupname_2=b\ngroup_2_ask_count=0\n"
      u"number_of_news_title_filter_regularscript=1\nnews_title_filter_regularscript_1=x\n");

  // The group is found by its id, not by its position: position 1 is no id.
  std::vector<tag_DUV_NEWS_STRUCT> batch = {Item(1, u"xy")};
  EXPECT_FALSE(CNEWSMemoryDb::Add_NEWS_Title(1, batch));
  EXPECT_FALSE(CNEWSMemoryDb::Add_NEWS_Title(2, batch));
  EXPECT_EQ(batch[0].m_Title, u"xy");  // nothing changed, the caller's item included
  EXPECT_TRUE(CNEWSMemoryDb::Add_NEWS_Title(9, batch));
  EXPECT_TRUE(Group(0).m_NewsMap.empty());
  EXPECT_EQ(Group(1).m_NewsMap.size(), 1u);

  EXPECT_FALSE(CNEWSMemoryDb::Update_NEWS_Title_Content(Key(2), u"text"));
  // A key held by two groups: the first group's item gets the text.
  batch = {Item(1, u"same")};
  CNEWSMemoryDb::Add_NEWS_Title(3, batch);
  EXPECT_TRUE(CNEWSMemoryDb::Update_NEWS_Title_Content(Key(1), u"text"));
  EXPECT_EQ(Group(0).m_NewsMap.at(Key(1)).m_Content, u"text");
  EXPECT_TRUE(Group(1).m_NewsMap.at(Key(1)).m_Content.empty());
}

TEST_F(NewsStore, NoSectionNoGroups) {
  CNEWSMemoryDb::Initialize(u"[other]\nnumber_of_newsgroup=1\ngroupid_1=0\ngroupname_1=a\ngroup_1_ask_count=0\n");
  EXPECT_TRUE(CNEWSMemoryDb::GetNEWSContainer().empty());
}

}  // namespace

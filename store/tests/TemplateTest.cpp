// Templates and pages: ids, the default pages, copying and deleting, the per-page fields
// with their answers for missing pages, the formula map keyed by the writing page, and
// TemplateManager.Dat with its page-name rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/template/StockDbTemplate.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/tests/ListsTestData.h"

namespace {


// Runs the static CStockTemplateMemoryDb store through small scenarios and compares ids, pages and
// field values with exact numbers. The fixture empties the store before each test, so the literal
// ids follow from counting the creation calls. Templates and pages draw on one id sequence, which
// makes the order of those calls part of the expectations. The helpers reduce record lists to id
// lists and keep the order in which the store returned them. The last test also goes through
// CStockDbTemplate, saving the store, emptying it and loading it back.
class Templates : public testing::Test {
 protected:
  // The store is static and outlives a test, so it is emptied here as well as in TearDown. The old
  // file is removed too, so that a Load can only see what the same test saved.
  void SetUp() override {
    store_test::ResetListStores();
    CreateDirectories(vt::test::HomeDir() + "/Data");
    DeleteFile(store_test::DataPath("TemplateManager.Dat"));
  }
  void TearDown() override { store_test::ResetListStores(); }

  static std::vector<int32_t> Ids(const std::vector<tag_STOCK_TEMPLATE_STRUCT>& records) {
    std::vector<int32_t> ids;
    for (const tag_STOCK_TEMPLATE_STRUCT& r : records) ids.push_back(r._Id);
    return ids;
  }
  // Selects by parent id alone. Passing 0 lists the templates, and an id with no template behind
  // it still lists the pages that name it as parent.
  static std::vector<int32_t> PagesOf(int32_t templateId) {
    std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
    CStockTemplateMemoryDb::GetPage(templateId, pages);
    return Ids(pages);
  }
  // Templates and pages together, in id order, so a single comparison shows both what was added
  // and what must not have been.
  static std::vector<int32_t> AllIds() {
    std::vector<tag_STOCK_TEMPLATE_STRUCT> all;
    CStockTemplateMemoryDb::GetAll(all);
    return Ids(all);
  }

  // As a member it is built before SetUp runs and lasts until after TearDown, so it covers the
  // whole test.
  CMessageBoxRecorder boxes;
};

// MaxId already answers 1 on an empty store, the id the first template then gets. A template takes
// one id and its default pages the next three: the first uses 1 to 4, the second 5 to 8.
TEST_F(Templates, NewTemplateMakesItsThreePagesOnTheNextIds) {
  EXPECT_EQ(CStockTemplateMemoryDb::MaxId(), 1);
  EXPECT_EQ(CStockTemplateMemoryDb::NewTemplate(CXStringT(u"默认")), 1);
  EXPECT_EQ(CStockTemplateMemoryDb::NewTemplate(CXStringT(u"第二")), 5);
  EXPECT_EQ(PagesOf(5), (std::vector<int32_t>{6, 7, 8}));

  // The default pages of template 1. The space on either side of each name is part of the stored
  // name, and exactly one of the three kind flags is set per page.
  const struct {
    int32_t id;
    const char16_t* name;
    KLINE_MODE mode;
    bool fst, kline, f10;
  } pages[] = {{2, u" 分时走势 ", KLINE_MODE_FST, true, false, false},
               {3, u" 技术分析 ", KLINE_MODE_KLINE, false, true, false},
               {4, u" 基本资料 ", KLINE_MODE_NONE, false, false, true}};
  for (const auto& p : pages) {
    const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(p.id);
    ASSERT_NE(page, nullptr) << p.id;
    EXPECT_EQ(page->_Name, p.name);
    EXPECT_EQ(page->_ParentTemplateId, 1);
    EXPECT_EQ(page->_KLineMode, p.mode);
    EXPECT_EQ(CStockTemplateMemoryDb::GetPageKLineMode(p.id), p.mode);
    EXPECT_EQ(std::make_tuple(page->_IsFstPage, page->_IsKLinePage, page->_IsF10Page),
              std::make_tuple(p.fst, p.kline, p.f10));
    EXPECT_FALSE(page->_IsAddedPage);
    EXPECT_EQ(page->_DefaultLayoutArrayIndex, 1);
  }
  // These lookups go from a template id to the page of one kind: template 5 has its K-line page at
  // 7 and its F10 page at 8. Page id 2 is no template, so asking with it gives -1.
  EXPECT_EQ(CStockTemplateMemoryDb::GetFstPageID(1), 2);
  EXPECT_EQ(CStockTemplateMemoryDb::GetKLinePageID(5), 7);
  EXPECT_EQ(CStockTemplateMemoryDb::GetF10PageID(5), 8);
  EXPECT_EQ(CStockTemplateMemoryDb::GetF10PageID(2), -1);

  // The largest id in use is 8, so this page gets 9 although its parent is template 1. The ids of
  // a template's pages therefore need not be consecutive.
  const tag_STOCK_TEMPLATE_STRUCT* added = CStockTemplateMemoryDb::GetPageFromID(CStockTemplateMemoryDb::NewPage(1, CXStringT(u"自定义")));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->_Id, 9);
  EXPECT_EQ(added->_Name, u"自定义");
  EXPECT_TRUE(added->_IsAddedPage);
  EXPECT_EQ(added->_KLineMode, KLINE_MODE_NONE);

  // Both lookups check the kind of record as well as the id: 2 exists but is a page, and 1 exists
  // but is a template, so each gives null in the wrong lookup.
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateFromID(1)->_Name, u"默认");
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateFromID(2), nullptr);
  EXPECT_EQ(CStockTemplateMemoryDb::GetPageFromID(1), nullptr);
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateByName(CXStringT(u"第二"))->_Id, 5);
  EXPECT_TRUE(CStockTemplateMemoryDb::ExistTemplateName(CXStringT(u"默认")));
  // Only template names are searched. This name is in the store twice, on pages 2 and 6, and still
  // does not count.
  EXPECT_FALSE(CStockTemplateMemoryDb::ExistTemplateName(CXStringT(u" 分时走势 ")));
  EXPECT_TRUE(CStockTemplateMemoryDb::ExistPageName(5, CXStringT(u" 技术分析 ")));
  // Names are compared exactly, so leaving out the outer spaces makes it a different name.
  EXPECT_FALSE(CStockTemplateMemoryDb::ExistPageName(5, CXStringT(u"技术分析")));
  // GetName serves templates and pages alike, and an unknown id gives an empty name, not an error.
  EXPECT_EQ(CStockTemplateMemoryDb::GetName(9), u"自定义");
  EXPECT_EQ(CStockTemplateMemoryDb::GetName(99), u"");
  EXPECT_EQ(PagesOf(0), (std::vector<int32_t>{1, 5}));  // templates have parent 0
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplate(templates), 2u);
}

TEST_F(Templates, DeletingTemplatesAndPagesAndReusingTheLargestId) {
  CStockTemplateMemoryDb::NewTemplate(CXStringT(u"A"));                      // 1: 2, 3, 4
  const int32_t b = CStockTemplateMemoryDb::NewTemplate(CXStringT(u"B"));    // 5: 6, 7, 8
  EXPECT_EQ(CStockTemplateMemoryDb::NewPage(1, CXStringT(u"晚加的页")), 9);  // a page of A after B's
  // New ids follow the largest id present. Page 9 is that largest id, so once it is deleted the
  // next page is 9 again, and an id kept from before the deletion would then name the new page.
  EXPECT_TRUE(CStockTemplateMemoryDb::DeletePage(9));
  EXPECT_FALSE(CStockTemplateMemoryDb::DeletePage(9));
  EXPECT_EQ(CStockTemplateMemoryDb::NewPage(1, CXStringT(u"晚加的页")), 9);

  // Takes pages 2, 3 and 4 and also the late page 9, whose id lies beyond B's. Pages are thus
  // found by their parent and not by a range of ids.
  EXPECT_TRUE(CStockTemplateMemoryDb::DeleteTemplate(1));
  EXPECT_EQ(AllIds(), (std::vector<int32_t>{5, 6, 7, 8}));
  EXPECT_FALSE(CStockTemplateMemoryDb::DeleteTemplate(1));

  // A template deleted as a page leaves its pages orphaned, still listed under its id.
  EXPECT_TRUE(CStockTemplateMemoryDb::DeletePage(b));
  EXPECT_EQ(PagesOf(b), (std::vector<int32_t>{6, 7, 8}));
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateFromID(b), nullptr);

  // A page of a template that does not exist is stored all the same.
  EXPECT_EQ(CStockTemplateMemoryDb::NewPage(42, CXStringT(u"孤页")), 9);
  // Only 6, 7 and 8 were left, so the new page is 9 once more.
  EXPECT_EQ(PagesOf(42), std::vector<int32_t>{9});
}

// A copy needs a source that is a template and has pages. A refusal is reported as false with -1
// and leaves no record behind.
TEST_F(Templates, ATemplateCopyTakesEveryPageWholeButNotTheSourceTemplatesFields) {
  EXPECT_EQ(CStockTemplateMemoryDb::NewTemplateFromExistTemplate(CXStringT(u"无"), 1), std::make_pair(false, -1));
  // A record counts as a template unless _IsTemplate is cleared, so this is a template without a
  // single page.
  tag_STOCK_TEMPLATE_STRUCT bare;
  bare._Id = 1;
  bare._Name = u"空模板";
  bare._Extra = 5;
  CStockTemplateMemoryDb::AddRecord(bare);
  EXPECT_EQ(CStockTemplateMemoryDb::NewTemplateFromExistTemplate(CXStringT(u"无"), 1), std::make_pair(false, -1));
  // The refused copy did not leave a half-made template in the store.
  EXPECT_EQ(AllIds(), std::vector<int32_t>{1});

  const int32_t source = CStockTemplateMemoryDb::NewTemplate(CXStringT(u"源"));  // 2: 3, 4, 5
  EXPECT_EQ(CStockTemplateMemoryDb::NewTemplateFromExistTemplate(CXStringT(u"无"), 3), std::make_pair(false, -1));  // a page
  // Page 4 is the source's K-line page. It gets values that differ from the defaults, so that they
  // can be recognised on the copy.
  CStockTemplateMemoryDb::SetFormulaID(true, 4, 100, 3025);
  CStockTemplateMemoryDb::SetDefaultkType(true, 4, 100, KLINE_TYPE_WEEK);
  CStockTemplateMemoryDb::SetLayoutString(4, false, CXStringT(u"<Layout stock/>"));
  CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(4, 8, CXStringT(u"<xml/>"));
  CStockTemplateMemoryDb::SetTradeFormulaIDInPage(4, 3100);

  const auto [made, copy] = CStockTemplateMemoryDb::NewTemplateFromExistTemplate(CXStringT(u"副本"), source);
  ASSERT_TRUE(made);
  // The source used ids 2 to 5, so the copy is 6 with pages 7, 8 and 9. Page 8 is the counterpart
  // of page 4.
  EXPECT_EQ(copy, 6);
  EXPECT_EQ(PagesOf(copy), (std::vector<int32_t>{7, 8, 9}));
  const tag_STOCK_TEMPLATE_STRUCT* copied = CStockTemplateMemoryDb::GetPageFromID(8);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->_Name, u" 技术分析 ");
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(8, false), u"<Layout stock/>");
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(8, 8), u"<xml/>");
  EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(8), 3100);
  // The map entries keep the source page's id: the copy's windows find none.
  EXPECT_EQ(copied->_FormulaMap.size(), 1u);
  EXPECT_EQ(copied->_FormulaMap.begin()->first._PageId, 4);
  // The lookup key contains page 8 while the copied entry is keyed by page 4, so both getters
  // answer as for an absent entry. The source's own entry still answers below.
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, 8, 100), -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(true, 8, 100), KLINE_TYPE_YEAR);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, 4, 100), 3025);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(true, 4, 100), KLINE_TYPE_WEEK);
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateFromID(copy)->_Extra, 0);
}

TEST_F(Templates, PageFieldsAndTheirAnswersForMissingPages) {
  CStockTemplateMemoryDb::NewTemplate(CXStringT(u"A"));
  const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(3);

  // Either setter creates the entry for a new key and gives the half it was not told a default.
  CStockTemplateMemoryDb::SetDefaultkType(false, 3, 7, KLINE_TYPE_MIN5);  // creates the entry with formula -1
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, 3, 7), -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(false, 3, 7), KLINE_TYPE_MIN5);
  CStockTemplateMemoryDb::SetFormulaID(false, 3, 8, 3030);  // ... and with period day
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(false, 3, 8), KLINE_TYPE_DAY);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, 3, 8), -1);  // the index flag is part of the key
  CStockTemplateMemoryDb::SetLayoutString(3, true, CXStringT(u"index"));
  CStockTemplateMemoryDb::SetDefaultLayoutArrayIndex(3, 4);
  CStockTemplateMemoryDb::SetWckxFormulaIDInPage(3, 11);
  CStockTemplateMemoryDb::SetConditionFormulaIDInPage(3, 12);
  CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(3, 0, CXStringT(u"zero"));
  // Slot 8 is in use in the copy test, and slot 9 is already past the end. Writing to it is
  // ignored and reading it gives an empty text. Slot -1 tries the other side of the range.
  CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(3, 9, CXStringT(u"nine"));
  CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(3, -1, CXStringT(u"minus"));
  // Setters replace the record in place: a pointer taken before sees every change.
  ASSERT_EQ(CStockTemplateMemoryDb::GetPageFromID(3), page);
  // The flag chooses between two separate texts: true wrote the index layout and left the stock
  // layout empty.
  EXPECT_EQ(page->_IndexLayout, u"index");
  EXPECT_EQ(page->_StockLayout, u"");
  EXPECT_EQ(page->_DefaultLayoutArrayIndex, 4);
  EXPECT_EQ(page->_WckxFormulaId, 11);
  EXPECT_EQ(page->_ConditionFormulaId, 12);
  EXPECT_EQ(page->_DynamicFormulaWndLayoutXml[0], u"zero");
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(3, 9), u"");
  // The keys are (false, 3, 7) and (false, 3, 8). Reading the absent key (true, 3, 8) did not
  // create an entry.
  EXPECT_EQ(page->_FormulaMap.size(), 2u);

  // A template's id and an unknown id are missing pages: defaults, and setters do nothing.
  for (int32_t missing : {1, 99}) {
    SCOPED_TRACE(missing);
    CStockTemplateMemoryDb::SetFormulaID(false, missing, 1, 5);
    CStockTemplateMemoryDb::SetDefaultkType(false, missing, 1, KLINE_TYPE_WEEK);
    CStockTemplateMemoryDb::SetDefaultLayoutArrayIndex(missing, 5);
    CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(missing, 1, CXStringT(u"x"));
    CStockTemplateMemoryDb::SetTradeFormulaIDInPage(missing, 5);
    CStockTemplateMemoryDb::SetLayoutString(missing, false, CXStringT(u"x"));
    EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, missing, 1), -1);
    // A missing page answers year, whereas an entry created by SetFormulaID holds day, so the two
    // cases stay distinguishable.
    EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(false, missing, 1), KLINE_TYPE_YEAR);
    // Likewise 3 for a missing page, while a new page starts at 1.
    EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultLayoutArrayIndex(missing), 3);
    EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(missing, 1), u"");
    EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(missing), -1);
    EXPECT_EQ(CStockTemplateMemoryDb::GetWckxFormulaIDInPage(missing), -1);
    EXPECT_EQ(CStockTemplateMemoryDb::GetConditionFormulaIDInPage(missing), -1);
    EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(missing, false), u"");
    EXPECT_EQ(CStockTemplateMemoryDb::GetPageKLineMode(missing), KLINE_MODE_NONE);
  }
  // Template 1 is a real record, so a setter that looked up the id without checking the kind would
  // have left an entry here.
  EXPECT_TRUE(CStockTemplateMemoryDb::GetTemplateFromID(1)->_FormulaMap.empty());
}

// Parent 0 is what marks a template, so a page carrying it is refused, with the failed condition
// as both text and caption of a message box. For a template the parent is forced to 0, and a
// record whose id exists is replaced.
TEST_F(Templates, AddRecordKeepsPagesUnderATemplate) {
  tag_STOCK_TEMPLATE_STRUCT page;
  page._Id = 10;
  page._IsTemplate = false;
  page._ParentTemplateId = 0;
  CStockTemplateMemoryDb::AddRecord(page);
  EXPECT_FALSE(CStockTemplateMemoryDb::ExistID(10));
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, u"Record._ParentTemplateId == 0");
  EXPECT_EQ(requests[0].caption, u"Record._ParentTemplateId == 0");

  tag_STOCK_TEMPLATE_STRUCT tmpl;
  tmpl._Id = 3;
  tmpl._ParentTemplateId = 7;
  CStockTemplateMemoryDb::AddRecord(tmpl);
  // AddRecord takes the record by reference and corrects the caller's copy as well, here from 7 to
  // 0.
  EXPECT_EQ(tmpl._ParentTemplateId, 0);
  EXPECT_EQ(PagesOf(0), std::vector<int32_t>{3});

  tmpl._Name = u"replaced";
  CStockTemplateMemoryDb::AddRecord(tmpl);
  EXPECT_EQ(AllIds(), std::vector<int32_t>{3});
  EXPECT_EQ(CStockTemplateMemoryDb::GetName(3), u"replaced");
}

// The template is 1 with pages 2, 3 and 4, and the pages added later are 5, 6 and 7. Values are
// spread over the default pages so that each kind of field passes through the file.
TEST_F(Templates, TheFileRoundTripsEveryFieldAndNormalisesPageNames) {
  const int32_t a = CStockTemplateMemoryDb::NewTemplate(CXStringT(u"  模板  "));
  CStockTemplateMemoryDb::SetFormulaID(true, 2, 1, 3025);
  CStockTemplateMemoryDb::SetDefaultkType(false, 2, 2, KLINE_TYPE_MONTH);
  CStockTemplateMemoryDb::SetLayoutString(3, true, CXStringT(u"<index/>"));
  CStockTemplateMemoryDb::SetLayoutString(3, false, CXStringT(u"<stock/>"));
  // Each slot gets its own text, so a lost slot or two swapped ones would show up in the
  // comparison.
  for (int32_t i = 0; i < kDynamicFormulaWndLayoutCount; ++i) {
    CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(4, i, CXStringT(FromUtf8("<arrangement " + std::to_string(i) + "/>")));
  }
  CStockTemplateMemoryDb::SetTradeFormulaIDInPage(4, 13030);
  // This field is set by changing a copy and adding it under the same id, which replaces page 4.
  tag_STOCK_TEMPLATE_STRUCT extra = *CStockTemplateMemoryDb::GetPageFromID(4);
  extra._Extra = 77;
  CStockTemplateMemoryDb::AddRecord(extra);
  CStockTemplateMemoryDb::NewPage(a, CXStringT(u"分时"));
  CStockTemplateMemoryDb::NewPage(a, CXStringT(u"  两边两格  "));
  CStockTemplateMemoryDb::NewPage(a, CXStringT(u"   "));
  std::vector<tag_STOCK_TEMPLATE_STRUCT> before;
  CStockTemplateMemoryDb::GetAll(before);
  CStockDbTemplate::Save();

  // Without emptying the store first, the comparison could pass on records that never came from
  // the file.
  store_test::ResetListStores();
  CStockDbTemplate::Load();
  std::vector<tag_STOCK_TEMPLATE_STRUCT> after;
  CStockTemplateMemoryDb::GetAll(after);
  ASSERT_EQ(after.size(), before.size());
  // Page names come back trimmed and with one space on each side, so a name of three spaces
  // becomes two. Indexes 4 to 6 are ids 5 to 7, because the list is in id order from 1. The
  // template name below keeps its double spaces.
  before[4]._Name = u" 分时 ";
  before[5]._Name = u" 两边两格 ";
  before[6]._Name = u"  ";
  for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << "record " << after[i]._Id;
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateFromID(a)->_Name, u"  模板  ");
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, 2, 1), 3025);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(false, 2, 2), KLINE_TYPE_MONTH);
  // The loaded records carry the sequence on: 7 is the largest id, so the next page is 8.
  EXPECT_EQ(CStockTemplateMemoryDb::NewPage(a, CXStringT(u"下一个")), 8);

  // A damaged file adds nothing.
  std::vector<uint8_t> bytes = vt::test::ReadBytes(store_test::DataPath("TemplateManager.Dat"));
  // One missing byte is enough to reject the file as a whole, including the records that lie
  // before the damage. The reset matters here too, since the records of the first load would
  // otherwise still be present.
  bytes.resize(bytes.size() - 1);
  vt::test::WriteBytes(store_test::DataPath("TemplateManager.Dat"), bytes);
  store_test::ResetListStores();
  CStockDbTemplate::Load();
  EXPECT_EQ(CStockTemplateMemoryDb::MaxId(), 1);
}

}  // namespace

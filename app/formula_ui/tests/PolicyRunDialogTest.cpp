// The strategy run dialog and its stock-range checklist: the rows and their order, the
// strategy's range ticked, the folder check box, the range written back on 开始搜股 and
// the refusals that keep the dialog open; rendered to a PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/formula_ui/PolicyRunDialog.h"
#include "app/widgets/DialogBases.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/tests/MarketTestData.h"

namespace policy_run_dialog_test {

// Builds a directory record and leaves its stock id at the default. Parent 0 puts it at the top
// level, where CollectClassifyDirectories(0, ...) starts walking.
tag_STOCKCLASSIFY_STRUCT Directory(int id, int parent, const char16_t* name) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  record._IsDirectory = true;
  return record;
}

// Builds a record that places one stock in the directory `parent`. It has no name, because the
// rows show only how many such entries a directory holds.
tag_STOCKCLASSIFY_STRUCT Entry(int id, int parent, int stockId) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._StockId = stockId;
  record._IsDirectory = false;
  return record;
}

// Fills the static market, classification and search-result stores that the dialog reads, and owns
// the strategy that the dialog edits through m_pPolicy.
class PolicyRunDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    // The stores outlive a single test, so the market is emptied before filling; leftover stocks
    // would change the counts in the row texts.
    CMarketMemoryDb::Clear();
    std::vector<tag_STOCK_MARKET_STRUCT> list = {
        store_test::Raw(u"600000", "SH", 0, u"浦发银行"), store_test::Raw(u"600036", "SH", 1, u"招商银行"),
        store_test::Raw(u"000001", "SZ", 0, u"平安银行"), store_test::Raw(u"000002", "SZ", 1, u"万科A")};
    CMarketMemoryDb::AddRecords(list, true);
    const int pf = store_test::Id(u"600000SH");
    const int zs = store_test::Id(u"600036SH");
    const int pa = store_test::Id(u"000001SZ");
    // 银行 holds no stock of its own but a sub-directory that does; 空 holds nothing.
    CStockClassifyCustom::AddRecordFromDb({Directory(50, 0, u"银行"), Directory(51, 50, u"股份行"),
                                           Directory(52, 0, u"地产"), Directory(53, 0, u"空"), Entry(54, 51, pf),
                                           Entry(55, 51, zs), Entry(56, 52, store_test::Id(u"000002SZ"))});
    // Two stocks from different markets share the folder, so its row has to read 上次结果 [2].
    CSearchResultMemoryDb::AddStock(u"上次结果", pa);
    CSearchResultMemoryDb::AddStock(u"上次结果", pf);

    policy._Id = 13030;
    policy._Name = u"放量";
    // This starting range ticks one stock-type row and the 地产 row. The tests check that both ticks
    // appear and that they go when they are unticked.
    policy._StockTypes = {2};
    policy._ClassifyDirIds = {52};
  }
  void TearDown() override {
    CSearchResultMemoryDb::DeleteDirectory(u"上次结果");
    CMarketMemoryDb::Clear();
    vt::test::PumpPending();
  }

  // Appends the tick to the text, so one comparison covers the wording, the order and the check
  // state: a ticked 地产 with one stock becomes "地产 [1] ✓".
  static std::vector<std::u16string> Rows(CStockClassifyListCtrl& list) {
    std::vector<std::u16string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) {
      rows.push_back(std::u16string(list.GetItemText(i, 0).View()) + (list.GetCheck(i) ? u" ✓" : u""));
    }
    return rows;
  }
  // The stock-type rows the market offers, in type order, ticked as the strategy's types.
  static std::vector<std::u16string> TypeRows(const std::vector<int>& ticked) {
    std::vector<std::u16string> rows;
    for (int type = 1; type <= 28; ++type) {
      // The counts come from the market store rather than from literals, so the expectation
      // follows however the four stocks are classified. A type without stocks gets no row.
      const size_t count = CMarketMemoryDb::GetStockCountByStockType(type);
      if (count == 0) continue;
      CXStringT text;
      text.Format(u"%s [%d]", StockTypeName[type], static_cast<int>(count));
      const bool on = std::find(ticked.begin(), ticked.end(), type) != ticked.end();
      rows.push_back(std::u16string(text.View()) + (on ? u" ✓" : u""));
    }
    return rows;
  }
  // Sends the command a real click would produce. SendMessage returns only after the handler has
  // run, so the next line can check the outcome.
  static void Press(CDialog& dialog, UINT id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  // The dialogs hold only a pointer to this record and write the chosen range into it, so it has
  // to outlive them.
  tag_POLICY_LIBRARY_STRUCT policy;
};

TEST_F(PolicyRunDialogTest, TheChecklistShowsTheRangeAndTheFoldersOnlyWithTheCheckBox) {
  ASSERT_GE(TypeRows({}).size(), 2u) << "the market offers Shanghai and Shenzhen A shares";
  CSpecialControlWndBase<CDialogPolicyRun> dialog;
  dialog.m_pPolicy = &policy;
  // Collects the message boxes raised during the test, so a refusal can be checked by its text and
  // icon.
  CMessageBoxRecorder boxes;
  // The lambda runs while the dialog is open. It must end with a press that the dialog accepts,
  // and that press supplies the code returned here.
  const int result = vt::test::RunModal(dialog, [&] {
    CXStringT caption;
    dialog.GetWindowText(caption);
    EXPECT_EQ(caption, u"运用策略进行搜股");
    // Stock types, then the directories that hold stocks, in pre-order; no folder yet.
    std::vector<std::u16string> expected = TypeRows({2});
    // 银行 and 空 get no row because neither holds a stock directly. 股份行 counts entries 54 and 55; 地产
    // counts entry 56 and is ticked because the strategy names directory 52.
    expected.push_back(u"股份行 [2]");
    expected.push_back(u"地产 [1] ✓");
    EXPECT_EQ(Rows(dialog.m_list), expected);
    vt::test::RenderToPng(dialog, "policy_run_dialog");
    // Blue texts on grey, the check box's square filled grey too.
    CRect box;
    dialog.m_check.GetClientRect(&box);
    // Forces any pending paint, so the pixel read next comes from the finished drawing.
    dialog.m_check.UpdateWindow();
    EXPECT_EQ(vt::test::BackingImage(dialog.m_check).pixel(6, box.Height() / 2), qRgb(192, 192, 192));
    CWnd* note = dialog.GetDlgItem(CDialogPolicyRun::IDC_NOTE_TITLE);
    ASSERT_NE(note, nullptr);
    CClientDC dc(note);
    // Sends the message a static control sends before it paints. The handler answers with the
    // brush and also sets the text colour and background mode on this DC, which is why the DC is
    // inspected afterwards.
    const auto brush = reinterpret_cast<HBRUSH>(dialog.SendMessage(
        WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), static_cast<LPARAM>(note->m_hWnd)));
    EXPECT_EQ(brush, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(dc.GetTextColor(), CDialogPolicyRun::kTextColor);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);

    // The folders come first, unticked, and again unticked after the box goes off and on.
    for (int round = 0; round < 2; ++round) {
      // The first click adds the folder row, the second removes it. The row is ticked in between,
      // so the second round's unticked text shows that a removed folder's tick is not remembered.
      vt::test::Click(dialog.m_check, CPoint(5, 5));
      ASSERT_TRUE(dialog.m_check.GetCheck());
      ASSERT_EQ(dialog.m_list.GetItemCount(), static_cast<int>(expected.size()) + 1);
      EXPECT_EQ(Rows(dialog.m_list)[0], u"上次结果 [2]");
      dialog.m_list.SetCheck(0, TRUE);
      vt::test::Click(dialog.m_check, CPoint(5, 5));
      EXPECT_EQ(Rows(dialog.m_list), expected);
    }
    // Leaves the folder row visible at index 0, where the rest of the test ticks it.
    vt::test::Click(dialog.m_check, CPoint(5, 5));
    EXPECT_EQ(Rows(dialog.m_list)[0], u"上次结果 [2]");

    // Nothing ticked: refused, the dialog stays.
    for (int i = 0; i < dialog.m_list.GetItemCount(); ++i) dialog.m_list.SetCheck(i, FALSE);
    Press(dialog, IDOK);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"错误：必须设定选股范围！"});
    // The mask isolates the icon bits, so the button flags in the type don't matter.
    EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(dialog.IsWindowVisible());

    // Only the folder: a valid range.
    dialog.m_list.SetCheck(0, TRUE);
    Press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // The ticked rows replace the whole range: type 2 and directory 52 from SetUp are gone, and only
  // the folder remains.
  EXPECT_EQ(policy._SearchResultDirs, std::vector<CXStringT>{u"上次结果"});
  EXPECT_TRUE(policy._StockTypes.empty());
  EXPECT_TRUE(policy._ClassifyDirIds.empty());
  // Still one box, the earlier refusal; the accepted press raised none.
  EXPECT_EQ(boxes.Requests().size(), 1u);
}

TEST_F(PolicyRunDialogTest, TheTickedRowsBecomeTheRangeAndCancelLeavesIt) {
  {
    // The inner scope destroys this dialog before the second one opens on the same strategy.
    CSpecialControlWndBase<CDialogPolicyRun> dialog;
    dialog.m_pPolicy = &policy;
    const int result = vt::test::RunModal(dialog, [&] {
      // Untick 地产, tick 股份行 and the second stock type.
      const int rows = dialog.m_list.GetItemCount();
      // The folder box is off, so the stock types start at row 0 and the two directories are the
      // last rows: 股份行 at rows - 2 and 地产 at rows - 1.
      dialog.m_list.SetCheck(rows - 1, FALSE);
      dialog.m_list.SetCheck(rows - 2, TRUE);
      dialog.m_list.SetCheck(1, TRUE);
      Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
  }
  EXPECT_EQ(policy._ClassifyDirIds, std::vector<int32_t>{51});
  ASSERT_EQ(policy._StockTypes.size(), 2u);
  // Type 2 was ticked from the start and stays first; the type added by ticking row 1 follows it.
  EXPECT_EQ(policy._StockTypes[0], 2);
  EXPECT_TRUE(policy._SearchResultDirs.empty());

  // A full copy, so the comparison after cancelling covers every field the record's equality looks
  // at, not just the range.
  const tag_POLICY_LIBRARY_STRUCT before = policy;
  CSpecialControlWndBase<CDialogPolicyRun> dialog;
  dialog.m_pPolicy = &policy;
  EXPECT_EQ(vt::test::RunModal(dialog, [&] { Press(dialog, IDCANCEL); }), IDCANCEL);
  EXPECT_EQ(policy, before);
}

TEST_F(PolicyRunDialogTest, WithoutAStrategyNothingIsFilledAndStartingIsAnInternalError) {
  CMessageBoxRecorder boxes;
  CSpecialControlWndBase<CDialogPolicyRun> dialog;
  const int result = vt::test::RunModal(dialog, [&] {
    EXPECT_EQ(dialog.m_list.GetItemCount(), 0);
    Press(dialog, IDOK);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"错误：发生内部错误pPolicy == NULL!"});
    // The internal error leaves the dialog open, so the test has to cancel it to end the modal
    // run.
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);

  // The collection walks below directories without stocks of their own.
  std::vector<std::pair<CStockClassifyCustom::RecordPtr, int>> found;
  // Walks from the top level. 银行 is not collected but its child 51 is, with a count of 2; 空 is
  // left out, so 52 comes second.
  CollectClassifyDirectories(0, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first->_Id, 51);
  EXPECT_EQ(found[0].second, 2);
  EXPECT_EQ(found[1].first->_Id, 52);
}

}  // namespace policy_run_dialog_test

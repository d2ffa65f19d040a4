// The insert-function dialog: it opens on all built-in functions, a click on a category
// lists that category's functions, a click outside the rows changes nothing, and 确定 or a
// double click hands back the marked function's name.
#include <gtest/gtest.h>

#include <set>

#include "app/formula_ui/InsertFunctionDialog.h"
#include "formula/compiler/Reckoner.h"
#include "formula/compiler/SystemApiInfo.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace insert_function_test {

// Runs the insert-function dialog modally and compares its two lists, help box and result with
// what the API table returns directly. The tests read the expected records first, drive the open
// dialog with synthetic clicks from the script given to RunModal, and judge the outcome once the
// loop has ended. What a script reads from the controls is kept in locals outside it, because the
// controls belong to the running dialog, while m_strResult is still read after it closes.
class InsertFunction : public testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }

  static const CSystemApiInfo& Api() { return CReckoner::GetSystemApiInfo(); }
  static CPoint RowPoint(CListCtrl& list, int row) {
    CRect rect;
    list.GetItemRect(row, &rect, LVIR_BOUNDS);
    // The point lies 20 pixels in from the row's left edge and halfway down it, so it hits the row
    // whatever the row height is.
    return CPoint(rect.left + 20, rect.CenterPoint().y);
  }
  static CXStringT HelpText(CInsertFunctionDialog& dialog) {
    CXStringT text;
    dialog.m_editHelp.GetWindowText(text);
    return text;
  }
  // A help text as the rich edit gives it back: its paragraphs end in a line feed.
  static CXStringT Shown(CXStringT text) {
    // Drops just the carriage returns: "a\r\nb" becomes "a\nb". Without this, a help text of
    // several paragraphs would compare unequal to the same text read from the control.
    std::erase(text, u'\r');
    return text;
  }
};

TEST_F(InsertFunction, ItOpensOnAllFunctionsAndACategoryClickListsThatCategory) {
  API_RECORD_LIST all;
  Api().GetAllFunction(all);
  API_TEXT_LIST categories;
  Api().GetAllFunctionType(categories);
  // Index 1 is read next, so a table with fewer than two categories has to stop the test here.
  ASSERT_GT(categories.size(), 1u);
  const CXStringT category = categories[1];
  API_RECORD_LIST under;
  Api().GetFunctionUnderType(category, under);

  CInsertFunctionDialog dialog;
  int opened = 0;
  CXStringT firstHelp;
  std::set<CXStringT> listed;
  int afterMiss = 0;
  CXStringT secondHelp;
  const int result = vt::test::RunModal(dialog, [&] {
    EXPECT_EQ(dialog.m_listCategories.GetItemText(0, 0), u"全部函数");
    EXPECT_EQ(dialog.m_listCategories.GetItemCount(), static_cast<int>(categories.size()) + 1);
    EXPECT_EQ(dialog.m_listCategories.GetColumnCount(), 1);
    EXPECT_EQ(dialog.m_listFunctions.GetColumnCount(), 2);
    EXPECT_EQ(dialog.m_listCategories.GetSelectionMark(), 0);
    opened = dialog.m_listFunctions.GetItemCount();
    firstHelp = HelpText(dialog);
    vt::test::RenderToPng(dialog, "insert_function");

    // Row 0 is 全部函数, so category i sits on row i + 1 and categories[1] is row 2.
    vt::test::Click(dialog.m_listCategories, RowPoint(dialog.m_listCategories, 2));
    for (int i = 0; i < dialog.m_listFunctions.GetItemCount(); ++i) {
      // The item data carries the address of the API record, so each row is checked against its
      // own record.
      const auto* function = reinterpret_cast<const APITYPE*>(dialog.m_listFunctions.GetItemData(i));
      EXPECT_EQ(function->GetFunctionType(), category);
      EXPECT_EQ(dialog.m_listFunctions.GetItemText(i, 1), function->GetFunctionChineseName());
      // A set counts a name listed twice once, so comparing its size with the category's record
      // count also catches duplicates.
      listed.insert(dialog.m_listFunctions.GetItemText(i, 0));
    }
    // Below the last row of the categories: nothing changes.
    CRect client;
    dialog.m_listCategories.GetClientRect(&client);
    vt::test::Click(dialog.m_listCategories, CPoint(20, client.bottom - 3));
    afterMiss = dialog.m_listFunctions.GetItemCount();

    // Row 1 is compared with under[1] below, so the list has to keep the order of
    // GetFunctionUnderType.
    vt::test::Click(dialog.m_listFunctions, RowPoint(dialog.m_listFunctions, 1));
    secondHelp = HelpText(dialog);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(opened, static_cast<int>(all.size()));
  EXPECT_EQ(firstHelp, Shown(all.front()->GetHelpText()));
  EXPECT_EQ(listed.size(), under.size());
  EXPECT_EQ(afterMiss, static_cast<int>(under.size()));
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_strResult, under[1]->GetFunctionName());
  EXPECT_EQ(secondHelp, Shown(under[1]->GetHelpText()));
}

TEST_F(InsertFunction, ADoubleClickChoosesAtOnceAndCancelChoosesNothing) {
  API_RECORD_LIST all;
  Api().GetAllFunction(all);
  // Row 3 is the fourth record, so the table must hold at least four.
  ASSERT_GT(all.size(), 3u);
  CInsertFunctionDialog dialog;
  const int result = vt::test::RunModal(dialog, [&] {
    const CPoint at = RowPoint(dialog.m_listFunctions, 3);
    // A user's double click starts with an ordinary click; the double-click event follows it at
    // the same point.
    vt::test::Click(dialog.m_listFunctions, at);
    vt::test::SendMouse(dialog.m_listFunctions, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_strResult, all[3]->GetFunctionName());

  CInsertFunctionDialog cancelled;
  EXPECT_EQ(vt::test::RunModal(cancelled, [&] { cancelled.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }),
            IDCANCEL);
  EXPECT_TRUE(cancelled.m_strResult.empty());
}

}  // namespace insert_function_test

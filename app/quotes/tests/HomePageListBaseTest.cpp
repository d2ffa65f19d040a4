// The home-page list base: one selected row across every home-page list, the registry of
// the lists that have a window, and lists outside the home page left alone.
#include "app/quotes/homepage/HomePageListBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace homelistbase_test {

class CPlainRow : public CSpecialListRowBase {
 public:
  void OnDrawRow(CDC*, CSpecialListDataContainerBase*, int, const CRect&, bool, bool) override {}
};

class CPlainContainer : public CSpecialListDataContainerBase {
 public:
  explicit CPlainContainer(int rows) {
    for (int i = 0; i < rows; ++i) m_rows.push_back(std::make_unique<CPlainRow>());
  }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override { return m_rows.at(static_cast<size_t>(index)).get(); }

 private:
  std::vector<std::unique_ptr<CPlainRow>> m_rows;
};

class HomePageListBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(RECT{0, 0, 600, 400}));
  }
  void TearDown() override { host.DestroyWindow(); }

  // A shown list at `rect` of the host with three rows (20 pixels each under the header).
  template <class List>
  void Make(List& list, const RECT& rect, UINT id) {
    ASSERT_TRUE(list.Create(rect, &host, id));
    list.SetDataContainer(std::make_shared<CPlainContainer>(3));
    list.ShowWindow(SW_SHOW);
    list.MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    list.Invalidate(FALSE);
    list.UpdateWindow();
  }
  // A click on row `row` of a list.
  static void ClickRow(CSpecialListCtrl& list, int row) {
    const CPoint cell = list.RowToCell(row);
    vt::test::Click(list, list.GetItemRect(cell.x, cell.y, 20).CenterPoint());
  }

  widget_test::CHostWnd host;
};

TEST_F(HomePageListBaseTest, AClickSelectsItsRowAndClearsTheSelectedRowOfEveryOtherHomePageList) {
  CHomePageSpecialListBase first, second, third;
  Make(first, RECT{0, 0, 200, 200}, 1);
  Make(second, RECT{200, 0, 400, 200}, 2);
  Make(third, RECT{400, 0, 600, 200}, 3);
  EXPECT_EQ(g_HomePageSpecialLists.size(), 3u);

  // Alone in its list, a click selects the row under the mouse.
  ClickRow(first, 1);
  EXPECT_EQ(first.m_nSelectedRow, 1);
  ClickRow(second, 2);
  EXPECT_EQ(second.m_nSelectedRow, 2);
  EXPECT_EQ(first.m_nSelectedRow, -1);
  third.SetSelectedRow(0);

  // A click where no row lies still clears the others.
  const CPoint empty(10, first.m_rcRows.top + 3 * 20 + 30);
  vt::test::Click(first, empty);
  EXPECT_EQ(first.m_nSelectedRow, -1);
  EXPECT_EQ(second.m_nSelectedRow, -1);
  EXPECT_EQ(third.m_nSelectedRow, -1);
}

TEST_F(HomePageListBaseTest, ListsAreRegisteredWhileTheirWindowLivesAndOnceAgainWhenMadeAnew) {
  CHomePageSpecialListBase list;
  EXPECT_TRUE(g_HomePageSpecialLists.empty());
  Make(list, RECT{0, 0, 200, 200}, 1);
  EXPECT_EQ(g_HomePageSpecialLists.count(&list), 1u);
  list.DestroyWindow();
  EXPECT_TRUE(g_HomePageSpecialLists.empty());
  Make(list, RECT{0, 0, 200, 200}, 1);
  EXPECT_EQ(g_HomePageSpecialLists.size(), 1u);
  {
    CHomePageSpecialListBase shortLived;
    Make(shortLived, RECT{200, 0, 400, 200}, 2);
    EXPECT_EQ(g_HomePageSpecialLists.size(), 2u);
  }
  EXPECT_EQ(g_HomePageSpecialLists.size(), 1u);
}

TEST_F(HomePageListBaseTest, AListOutsideTheHomePageNeitherClearsNorIsCleared) {
  CHomePageSpecialListBase home;
  CSpecialListCtrl candidates;
  Make(home, RECT{0, 0, 200, 200}, 1);
  Make(candidates, RECT{200, 0, 400, 200}, 2);

  ClickRow(candidates, 1);
  ClickRow(home, 2);
  EXPECT_EQ(candidates.m_nSelectedRow, 1);
  EXPECT_EQ(home.m_nSelectedRow, 2);
  ClickRow(candidates, 0);
  EXPECT_EQ(home.m_nSelectedRow, 2);
  EXPECT_EQ(g_HomePageSpecialLists.count(&home), 1u);
  EXPECT_EQ(g_HomePageSpecialLists.size(), 1u);
}

}  // namespace homelistbase_test

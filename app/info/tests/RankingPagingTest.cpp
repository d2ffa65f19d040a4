// The ranking windows' page commands over the paging state: which command asks for which
// first row, which refuses with its message, and the page size rule.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/info/rankings/RankingPaging.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace rankingpagingtest {

// The cases place the first row five below this limit, so a step of 35 or a count of 100 passes it
// and the expected row is the limit itself.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One run of a command: pos and count are the state before it, posAfter the first row afterwards.
// Where asks is false, posAfter equals pos, because a refused or unknown command leaves the
// position alone.
struct Case {
  const char* name;
  UINT command;
  int32_t pos;
  int32_t count;
  int pageSize;
  // The expected return value of OnPageCommand. False with a null message is the command that is
  // ignored silently, as 904 is.
  bool asks;
  int32_t posAfter;
  const char16_t* message;  // null: none
};

TEST(RankingPagingTest, EachPageCommandAsksForItsFirstRowOrSaysWhyNot) {
  vt::test::QtApp();
  // Previous page subtracts the page size and stops at 0: 70 - 35 = 35, but 10 - 35 gives 0. Next
  // page adds it, and last page adds the count instead: 35 + 30 = 65. A count of -40 at row 10
  // would give -30, so the row becomes 0.
  const Case cases[] = {
      {"first page on the first page", kRankingFirstPage, 0, 50, 35, false, 0, kFirstPageText},
      {"previous page on the first page", kRankingPreviousPage, 0, 50, 35, false, 0, kFirstPageText},
      {"first page from further on", kRankingFirstPage, 70, 10, 35, true, 0, nullptr},
      {"previous page short of a page", kRankingPreviousPage, 10, 40, 35, true, 0, nullptr},
      {"previous page", kRankingPreviousPage, 70, 10, 35, true, 35, nullptr},
      {"next page before any page", kRankingNextPage, 0, 0, 35, false, 0, kLastPageText},
      {"last page before any page", kRankingLastPage, 0, 0, 35, false, 0, kLastPageText},
      {"next page", kRankingNextPage, 0, 65, 35, true, 35, nullptr},
      {"last page lands after the rows that follow", kRankingLastPage, 35, 30, 35, true, 65, nullptr},
      // The server's count is its own: the sum is taken in 64 bits and kept in range.
      {"last page with a count that would overflow", kRankingLastPage, kMax - 5, 100, 35, true, kMax, nullptr},
      {"next page near the end of the range", kRankingNextPage, kMax - 5, 1, 35, true, kMax, nullptr},
      {"last page with a negative count", kRankingLastPage, 10, -40, 35, true, 0, nullptr},
      {"another command", 904, 10, 10, 35, false, 10, nullptr},
  };
  for (const Case& c : cases) {
    // Made anew for each case and ahead of the command, so Texts() is compared with the messages
    // of that one command.
    CMessageBoxRecorder boxes;
    CRankingPaging paging(5);
    paging.m_nPos = c.pos;
    paging.m_nCount = c.count;
    EXPECT_EQ(paging.OnPageCommand(c.command, c.pageSize, 0), c.asks) << c.name;
    EXPECT_EQ(paging.m_nPos, c.posAfter) << c.name;
    // Paging moves the first row only; the key given to the constructor has to survive every
    // command.
    EXPECT_EQ(paging.m_nSortKey, 5) << c.name;
    const std::vector<std::u16string> expected =
        c.message != nullptr ? std::vector<std::u16string>{c.message} : std::vector<std::u16string>{};
    EXPECT_EQ(boxes.Texts(), expected) << c.name;
    if (c.message != nullptr) {
      // Guards the index on the next line; a failure here ends the whole test, not just this case.
      ASSERT_EQ(boxes.Requests().size(), 1u);
      EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_OK)) << "OK only, no icon";
    }
  }
}

TEST(RankingPagingTest, APageAsksForTheWholeRowsThatFitAndThirtyFiveWhenNoneDoes) {
  EXPECT_EQ(CRankingPaging::PageSize(28), 28);
  EXPECT_EQ(CRankingPaging::PageSize(1), 1);
  // Zero or fewer rows that fit fall back to 35, while a single row is still a valid page.
  EXPECT_EQ(CRankingPaging::PageSize(0), 35);
  EXPECT_EQ(CRankingPaging::PageSize(-3), 35);
}

TEST(RankingPagingTest, ANewOrderStartsFromTheFirstPageWithoutACount) {
  CRankingPaging paging(2);
  // Position and count start away from zero so that the reset by Restart can be seen.
  paging.m_nPos = 70;
  paging.m_nCount = 12;
  paging.Restart(7);
  EXPECT_EQ(paging.m_nSortKey, 7);
  EXPECT_EQ(paging.m_nPos, 0);
  EXPECT_EQ(paging.m_nCount, 0);
  paging.NoteAsk(30, true);
  // NoteAsk is given only the count and the direction; the key in the noted request is the one
  // Restart set, 7, not the constructor's 2.
  EXPECT_EQ(paging.LastAsk().SortKey, 7);
  EXPECT_EQ(paging.LastAsk().AskCount, 30);
  EXPECT_TRUE(paging.LastAsk().IsAscending);
  // Outside a page announcement nothing is known about what a page answers: it is taken.
  EXPECT_TRUE(paging.TakesPage(78));
}

}  // namespace rankingpagingtest

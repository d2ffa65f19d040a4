// The editor's line store on its own: the width cache as a multiset, splitting and joining
// lines with the actions they record, and undo and redo that keep the cache exact.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "app/widgets/SimpleEditData.h"

namespace {

using StoreLines = std::vector<CXStringT>;

StoreLines EditStoreLines(const CSimpleEditDataContainer& data) {
  StoreLines lines;
  for (int i = 0; i < data.GetLineCount(); ++i) lines.push_back(data.GetLine(i));
  return lines;
}

// ---------------------------------------------------------------- the store alone

class EditStoreTest : public ::testing::Test {
 protected:
  EditStoreTest() {
    // The carriage return counts as a character, so "abc\r" measures 40 and "abc" 30, and an edit
    // that loses or doubles one shows up in the widths.
    data.fnMeasureLine = [](const CXStringT& line) { return static_cast<int>(line.size()) * 10; };
  }
  void Seed(const StoreLines& lines) {
    // Recording is off during setup so that the seeded lines do not become actions a later Undo
    // would take back. It has to be on again before the test makes its own edits.
    data.bRecording = false;
    data.Reset();
    for (size_t i = 0; i < lines.size(); ++i) data.InsertLine(static_cast<int>(i), lines[i]);
    data.bRecording = true;
  }
  // The cache must hold exactly the seeded 0 and the width of every line.
  void ExpectWidthsExact() {
    std::map<int, int> expected{{0, 1}};
    for (int i = 0; i < data.GetLineCount(); ++i) {
      const int w = static_cast<int>(data.GetLine(i).size()) * 10;
      auto it = expected.find(w);
      if (it == expected.end()) {
        expected.emplace(w, 0);
      } else {
        ++it->second;
      }
    }
    // The whole map is compared, not just the maximum, so a stale or missing width below the
    // widest line is caught too.
    EXPECT_EQ(data.widthManager.Widths(), expected);
  }

  CSimpleEditDataContainer data;
};

TEST_F(EditStoreTest, WidthCacheIsAMultisetThatKeepsItsZero) {
  CLineWidthManager cache;
  EXPECT_EQ(cache.GetMaxWidth(), 0);
  cache.AddWidth(50);
  cache.AddWidth(50);
  cache.AddWidth(30);
  cache.RemoveWidth(50);
  EXPECT_EQ(cache.GetMaxWidth(), 50) << "one of two equal widths left";
  cache.RemoveWidth(50);
  EXPECT_EQ(cache.GetMaxWidth(), 30);
  cache.RemoveWidth(77);  // not present: ignored
  cache.RemoveWidth(30);
  EXPECT_EQ(cache.GetMaxWidth(), 0);
  // No line width is left at this point, so both calls aim at the seeded zero, and the maximum
  // must still be 0.
  cache.RemoveWidth(0);
  cache.RemoveWidth(0);
  EXPECT_EQ(cache.GetMaxWidth(), 0);
  cache.Reset();
  EXPECT_EQ(cache.Widths(), (std::map<int, int>{{0, 1}}));
}

TEST_F(EditStoreTest, SplitLineAtStartMiddleAndEnd) {
  struct Case {
    StoreLines before;
    int line, col;
    StoreLines after;
  };
  // The old carriage return goes with the tail and the head gets a new one: "abc\r" split at 1
  // gives "a\r" and "bc\r". The last line has none, so "abc" split at 3 leaves an empty last line.
  const Case cases[] = {
      {{u"abc\r", u"z"}, 0, 0, {u"\r", u"abc\r", u"z"}},
      {{u"abc\r", u"z"}, 0, 1, {u"a\r", u"bc\r", u"z"}},
      {{u"abc"}, 0, 3, {u"abc\r", u""}},
  };
  for (const Case& c : cases) {
    Seed(c.before);
    data.actionManager.BeginEdit(c.line, c.col);
    data.SplitLine(c.line, c.col);
    EXPECT_EQ(EditStoreLines(data), c.after);
    ExpectWidthsExact();
    // The commit closes the group that BeginEdit opened, so a single Undo takes back the whole
    // split.
    ASSERT_TRUE(data.actionManager.CommitEdit(c.line + 1, 0));
    data.actionManager.Undo();
    EXPECT_EQ(EditStoreLines(data), c.before) << "undo of the split at column " << c.col;
    ExpectWidthsExact();
    data.actionManager.Redo();
    EXPECT_EQ(EditStoreLines(data), c.after);
    ExpectWidthsExact();
  }
  // Past the first column the split records insert, delete, insert.
  const auto& done = data.actionManager.dequeUndo.back()->dequeDone;
  ASSERT_EQ(done.size(), 3u);
  EXPECT_NE(dynamic_cast<CInsertStringLineAction*>(done[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CDeleteLineAction*>(done[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<CInsertStringLineAction*>(done[2].get()), nullptr);
}

TEST_F(EditStoreTest, DeletingACarriageReturnJoinsInThreeActionsAndUndoesExactly) {
  Seed({u"ab\r", u"cd"});
  data.actionManager.BeginEdit(0, 2);
  EXPECT_TRUE(data.DeleteChar(0, 2));
  EXPECT_EQ(EditStoreLines(data), (StoreLines{u"abcd"}));
  ExpectWidthsExact();
  // The actions are read before CommitEdit, while they are still in the pending group.
  const auto& done = data.actionManager.groupPending.dequeDone;
  ASSERT_EQ(done.size(), 3u);
  EXPECT_NE(dynamic_cast<CDeleteSingleCharAction*>(done[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CReplaceLineAction*>(done[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<CDeleteLineAction*>(done[2].get()), nullptr);
  ASSERT_TRUE(data.actionManager.CommitEdit(0, 2));
  EXPECT_EQ(data.actionManager.Undo(), std::make_pair(0, 2));
  EXPECT_EQ(EditStoreLines(data), (StoreLines{u"ab\r", u"cd"}));
  ExpectWidthsExact();

  // At the end of the text nothing changes and nothing is recorded.
  data.actionManager.BeginEdit(1, 2);
  // "cd" is the last line and has no carriage return, so column 2 has neither a character to
  // delete nor a line to join. The group stays empty and CommitEdit returns false.
  EXPECT_FALSE(data.DeleteChar(1, 2));
  EXPECT_FALSE(data.actionManager.CommitEdit(1, 2));
  EXPECT_TRUE(data.actionManager.dequeRedo.empty()) << "the new command emptied the redo stack";
}

TEST_F(EditStoreTest, DeletingTheWidestLineLowersTheMaximum) {
  Seed({u"abcdef\r", u"abc\r", u"abc"});
  EXPECT_EQ(data.widthManager.GetMaxWidth(), 70);
  data.DeleteLine(0);
  EXPECT_EQ(data.widthManager.GetMaxWidth(), 40);
  data.DeleteLine(0);
  EXPECT_EQ(data.widthManager.GetMaxWidth(), 30);
  // The line itself stays but becomes empty, so its width falls from 30 to 0.
  data.DeleteChars(0, 0, 3);
  EXPECT_EQ(data.widthManager.GetMaxWidth(), 0);
  ExpectWidthsExact();
  data.Reset();
  data.InsertLine(0, u"");
  EXPECT_EQ(data.widthManager.GetMaxWidth(), 0);
  // Recording is on, but this test never calls CommitEdit, so its edits must leave nothing to undo
  // or redo.
  EXPECT_FALSE(data.actionManager.CanUndo());
  EXPECT_FALSE(data.actionManager.CanRedo());
}

}  // namespace

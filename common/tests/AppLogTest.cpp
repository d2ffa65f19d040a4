// The log file: UTF-16LE with one byte-order mark, one line per append, lines whole when
// several threads and several log objects write at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <latch>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "testsupport/TestSupport.h"

namespace {

// A log file of its own in the program folder, missing at the start of the test.
std::string FreshLogFile(const std::string& name) {
  const std::string path = vt::test::HomeDir() + "/" + name;
  // Appending to a file left by an earlier run would break the tests that compare the whole
  // content.
  DeleteFile(path);
  return path;
}

TEST(AppLog, FirstLineCreatesTheFileWithTimePrefix) {
  const std::string path = FreshLogFile("Stamped.txt");
  CAppLog log(FromUtf8(path));
  // The stamp holds whole seconds, so the clock is read before and after the call and both bounds
  // are inclusive: a second that turns over in between still passes.
  const int64_t before = std::time(nullptr);
  log.Printf(u"%s %d\r\n", u"下载完成", 3);
  const int64_t after = std::time(nullptr);
  log.Printf(u"second\r\n");

  const std::vector<uint8_t> bytes = vt::test::ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);

  // One byte-order mark, then the two lines back to back.
  const std::string text = Utf16ToUtf8(vt::test::ReadUtf16(path).substr(1));
  // Only the first line's stamp has capture groups, since the second line is written after the
  // upper bound was taken. The match must span the whole text, so a second byte-order mark or a
  // stray character between the lines fails it.
  const std::regex line(R"(\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\]下载完成 3\r\n)"
                        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\]second\r\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match, line)) << text;
  // The stamp is local time.
  const CAdvDateTime stamp(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]),
                           std::stoi(match[5]), std::stoi(match[6]));
  EXPECT_GE(stamp.GetTime(), before);
  EXPECT_LE(stamp.GetTime(), after);
}

TEST(AppLog, PrintfRawWritesExactlyTheText) {
  const std::string path = FreshLogFile("Raw.txt");
  CAppLog log(FromUtf8(path));
  log.PrintfRaw(u"abc\r\n");
  EXPECT_EQ(vt::test::ReadBytes(path),
            (std::vector<uint8_t>{0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0, '\r', 0, '\n', 0}));
  log.PrintfRaw(u"%c\r\n", u'中');
  // The second append adds no new mark, and 中, U+4E2D, lands low byte first as 2D 4E.
  EXPECT_EQ(vt::test::ReadBytes(path), (std::vector<uint8_t>{0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0, '\r', 0, '\n', 0,
                                                             0x2D, 0x4E, '\r', 0, '\n', 0}));
}

TEST(AppLog, NothingToWriteCreatesNoFile) {
  const std::string path = FreshLogFile("Empty.txt");
  CAppLog log(FromUtf8(path));
  // With the time prefix on, a stamp alone must not count as something to write.
  for (bool withTime : {true, false}) {
    log.PrintfV(u"", {}, withTime);
    log.PrintfV(nullptr, {}, withTime);
    const FormatArg emptyText[] = {FormatArg(u"")};
    log.PrintfV(u"%s", emptyText, withTime);
    log.PrintfV(u"%d", {}, withTime);  // an invalid format gives nothing either
  }
  EXPECT_FALSE(FileExists(path));
}

TEST(AppLog, UnopenableFileLosesTheLineQuietly) {
  const std::string folder = vt::test::HomeDir() + "/missing-folder";
  CAppLog log(FromUtf8(folder + "/AppLog.txt"));
  log.Printf(u"lost\r\n");
  EXPECT_FALSE(DirectoryExists(folder));
}

TEST(AppLog, LinesFromManyThreadsLandWhole) {
  const std::string path = FreshLogFile("Threads.txt");
  // Two log objects on one file, as two deliverables have, each shared by two threads.
  CAppLog first(FromUtf8(path));
  CAppLog second(FromUtf8(path));
  // Written before the threads start, so the file begins with a known 8 units: the mark, five
  // letters, CR and LF.
  first.PrintfRaw(u"start\r\n");

  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  const std::u16string padding(200, u'.');
  // Holds each thread until all four have arrived, so that their writes overlap as much as
  // possible.
  std::latch go(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run;
    // the logs, latch and padding are shared by reference and outlive the join.
    threads.emplace_back([&, t] {
      CAppLog& log = t % 2 == 0 ? first : second;
      go.arrive_and_wait();
      for (int i = 0; i < kLines; ++i) log.Printf(u"thread %d line %d %s\r\n", t, i, padding);
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::u16string text = vt::test::ReadUtf16(path);
  ASSERT_EQ(text.substr(0, 8), u"\uFEFFstart\r\n");
  std::set<std::string> seen;
  size_t pos = 8;
  while (pos < text.size()) {
    const size_t end = text.find(u"\r\n", pos);
    // Stops at an unfinished last line. Going on would wrap npos + 2 round to 1 and scan the file
    // again without end.
    ASSERT_NE(end, std::u16string::npos);
    const std::string entry = Utf16ToUtf8(text.substr(pos, end - pos));
    // Exactly 200 dots must follow the number, so a line cut short or mixed with another does not
    // match.
    const std::regex whole(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\](thread \d line \d+) \.{200})");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(entry, match, whole)) << entry;
    EXPECT_TRUE(seen.insert(match[1]).second) << entry;
    pos = end + 2;
  }
  // A lost line leaves fewer than 4 * 200 = 800 entries; a repeated one already failed at the
  // insert.
  EXPECT_EQ(seen.size(), size_t{kThreads * kLines});
}

// Restores VANTORA_HOME and the global log's path when the test ends.
class GlobalLogTest : public testing::Test {
 protected:
  void TearDown() override {
    // The variable is set back first because InitAppLog takes the path from the program folder it
    // names.
    setenv("VANTORA_HOME", vt::test::HomeDir().c_str(), 1);
    InitAppLog();
  }
};

TEST_F(GlobalLogTest, LogLivesInTheProgramFolder) {
  EXPECT_EQ(ToUtf8(GetModuleDirectory()), vt::test::HomeDir());
  const std::string path = FreshLogFile("AppLog.txt");
  EXPECT_EQ(ToUtf8(GetAppLog().GetPath()), path);
  GetAppLog().PrintfRaw(u"here\r\n");
  EXPECT_EQ(vt::test::ReadUtf16(path), u"\uFEFFhere\r\n");

  // InitAppLog follows the program folder anew.
  const std::string other = vt::test::HomeDir() + "/other";
  // The log does not create a missing folder, so this one must exist before the first write.
  ASSERT_TRUE(CreateDirectories(other));
  setenv("VANTORA_HOME", other.c_str(), 1);
  InitAppLog();
  EXPECT_EQ(ToUtf8(GetAppLog().GetPath()), other + "/AppLog.txt");
  GetAppLog().PrintfRaw(u"there\r\n");
  EXPECT_EQ(vt::test::ReadUtf16(other + "/AppLog.txt"), u"\uFEFFthere\r\n");
  // The first file still holds its one line, so the later write went to the new path alone.
  EXPECT_EQ(vt::test::ReadUtf16(path), u"\uFEFFhere\r\n");
}

}  // namespace

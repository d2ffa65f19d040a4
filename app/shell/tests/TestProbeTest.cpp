// The test-only state query without a running terminal: off unless asked for, and the
// counters it writes are the last ones registered under each name.
#include "app/probe/TestProbe.h"
#include "app/probe/TestProbeScreen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/testing/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

QJsonObject Snapshot() {
  return QJsonDocument::fromJson(QByteArray::fromStdString(TestProbeSnapshot())).object();
}

TEST(TestProbeTest, NothingIsInstalledWithoutTheVariable) {
  unsetenv("VANTORA_PROBE");
  EXPECT_FALSE(InstallTestProbe());
  setenv("VANTORA_PROBE", "", 1);
  EXPECT_FALSE(InstallTestProbe());
  unsetenv("VANTORA_PROBE");
}

// The screenshot file is a test hook too: a path named without the probe writes nothing.
TEST(TestProbeTest, TheScreenshotFileIsTakenOnlyWithTheProbe) {
  const struct {
    const char* probe;
    const char* screenshot;
    std::string file;
  } cases[] = {
      {nullptr, "/tmp/any.png", ""},
      {"", "/tmp/any.png", ""},
      {"/tmp/probe.json", nullptr, ""},
      {"/tmp/probe.json", "/tmp/any.png", "/tmp/any.png"},
  };
  for (const auto& c : cases) {
    const auto set = [](const char* name, const char* value) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    };
    set("VANTORA_PROBE", c.probe);
    set("VANTORA_SCREENSHOT", c.screenshot);
    EXPECT_EQ(TestScreenshotFile(), c.file) << (c.probe ? c.probe : "(none)");
  }
  unsetenv("VANTORA_PROBE");
  unsetenv("VANTORA_SCREENSHOT");
}

TEST(TestProbeTest, WritesTheLastCounterOfEachNameAndNoFrameBeforeThereIsOne) {
  RegisterTestProbeCounter("quotes", [] { return 7LL; });
  RegisterTestProbeCounter("quotes", [] { return 9LL; });
  RegisterTestProbeCounter("drops", [] { return 0LL; });
  const QJsonObject state = Snapshot();
  EXPECT_FALSE(state["frame"].toBool());
  EXPECT_EQ(state["counters"].toObject()["quotes"].toInteger(), 9);
  EXPECT_EQ(state["counters"].toObject()["drops"].toInteger(), 0);
  EXPECT_EQ(state["page"].toObject()["kind"].toInt(), 0);
  EXPECT_TRUE(state["panes"].toArray().isEmpty());
  EXPECT_GT(Snapshot()["seq"].toInteger(), state["seq"].toInteger());
}

// What a rectangle of the screen shows, from its pixels: a window of one colour is all
// background, whatever it holds besides counts as painted.
TEST(TestProbeTest, AScreenDigestTellsTheBackgroundTheColoursAndAnyChange) {
  const int width = 40;
  const int height = 20;
  std::vector<uint32_t> pixels(width * height, 0xFF000000u);  // black; the top byte is not colour
  const QRect all(0, 0, width, height);
  // Each digester reads the pixels as they are when it first digests.
  const auto digest = [&](const QRect& rect) { return CPixelDigester(pixels.data(), width, height, width).Digest(rect); };
  const tag_SCREEN_DIGEST_STRUCT blank = digest(all);
  EXPECT_EQ(blank.painted, 0.0);
  EXPECT_EQ(blank.colours, 1);
  EXPECT_EQ(blank.background, 0u);

  // A quarter red, a row of yellow across: 230 of 800 pixels painted, three colours, black behind.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 4; ++x) pixels[y * width + x] = 0x00FF0000u;
  }
  for (int x = 0; x < width; ++x) pixels[10 * width + x] = 0x00FFFF00u;
  const tag_SCREEN_DIGEST_STRUCT drawn = digest(all);
  EXPECT_NEAR(drawn.painted, (200.0 + 30) / 800, 1e-9);
  EXPECT_EQ(drawn.colours, 3);
  EXPECT_EQ(drawn.background, 0u);
  EXPECT_NE(drawn.hash, blank.hash);

  // One pixel changed changes the hash; the same pixels hash the same, the top byte aside.
  pixels[5 * width + 30] = 0x00010101u;
  const tag_SCREEN_DIGEST_STRUCT moved = digest(all);
  EXPECT_NE(moved.hash, drawn.hash);
  pixels[5 * width + 30] = 0xAB000000u;
  EXPECT_EQ(digest(all).hash, drawn.hash);

  // A rectangle is cut to the image; one off it is empty.
  const tag_SCREEN_DIGEST_STRUCT cut = digest(QRect(-5, -5, 15, 10));
  EXPECT_EQ(cut.rect, QRect(0, 0, 10, 5));
  EXPECT_EQ(cut.colours, 1);
  EXPECT_EQ(cut.background, 0xFF0000u);
  EXPECT_TRUE(digest(QRect(50, 0, 5, 5)).rect.isEmpty());
  // The hash of a rectangle follows its own blocks only: a change far off leaves it.
  const uint64_t corner = digest(QRect(0, 0, 8, 8)).hash;
  pixels[19 * width + 39] = 0x00FFFFFFu;
  EXPECT_EQ(digest(QRect(0, 0, 8, 8)).hash, corner);
}

TEST(TestProbeTest, ADigestCountsColoursUpToItsCap) {
  const int side = 80;  // 6,400 colours, one a pixel
  std::vector<uint32_t> pixels(side * side);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
  const tag_SCREEN_DIGEST_STRUCT digest = CPixelDigester(pixels.data(), side, side, side).Digest(QRect(0, 0, side, side));
  EXPECT_EQ(digest.colours, tag_SCREEN_DIGEST_STRUCT::kMaxColours);
  EXPECT_GT(digest.painted, 0.99);
}

TEST(TestProbeTest, WithoutADisplayThereIsNoScreenToRead) {
  EXPECT_EQ(CScreenImage::Grab(), nullptr);  // the offscreen platform
  EXPECT_TRUE(ScreenDigestJson(nullptr, QRect(0, 0, 10, 10)).isEmpty());
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(TestProbeSnapshot())).object()["screen_size"]
                  .toArray()
                  .isEmpty());
}

// The answer file is the user's alone, whatever the umask.
TEST(TestProbeTest, TheAnswerIsWrittenPrivate) {
  vt::test::QtApp();
  const std::string path = vt::test::HomeDir() + "/probe.json";
  setenv("VANTORA_PROBE", path.c_str(), 1);
  const mode_t previous = umask(0);
  ASSERT_TRUE(InstallTestProbe());
  raise(SIGUSR2);
  struct stat st {};
  const bool written = vt::test::PumpUntil([&] { return stat(path.c_str(), &st) == 0; });
  umask(previous);
  unsetenv("VANTORA_PROBE");
  ASSERT_TRUE(written);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace

// The test-only state query without a running terminal: off unless asked for, and the
// counters it writes are the last ones registered under each name.
#include "app/shell/TestProbe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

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

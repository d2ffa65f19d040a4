/*
 * Exercises the file helpers on real files under the test home folder, chiefly the promise that a
 * save shows either the old bytes or the new ones whole. Saves are cut short in several ways: a
 * writer dropped before Commit, a process killed, a maker that fails or throws, a folder flush
 * that fails. After such a cut the tests read the target back and often count the folder's
 * entries, so a stray temporary shows up as a wrong count. The hook set for the rename test is
 * shared by the process, so that test has to clear it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/core/Files.h"
#include "testsupport/FolderSyncFailure.h"
#include "testsupport/TestSupport.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Counts the direct entries of the folder, subfolders and hidden names included, without
// descending into them.
size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(Files, ReplaceFileAtomicallyCreatesAndReplaces) {
  const std::string folder = vt::test::HomeDir() + "/Data";
  ASSERT_TRUE(CreateDirectories(folder + "/Day"));
  EXPECT_TRUE(DirectoryExists(folder));
  const std::string path = folder + "/Market.Dat";

  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("first")));
  EXPECT_EQ(vt::test::ReadBytes(path), Bytes("first"));
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("second, longer")));
  EXPECT_EQ(GetFileSize(path), 14);
  std::vector<uint8_t> read;
  ASSERT_TRUE(ReadFileBytes(path, read));
  EXPECT_EQ(read, Bytes("second, longer"));
  // Empty content is a valid save: the target stays and becomes zero bytes long.
  ASSERT_TRUE(ReplaceFileAtomically(path, {}));
  EXPECT_EQ(GetFileSize(path), 0);

  // The two entries are Market.Dat and the Day subfolder.
  EXPECT_EQ(FilesIn(folder), 2u) << "no temporary file is left behind";
}

TEST(Files, FailuresLeaveNothingBehind) {
  const std::string missing = vt::test::HomeDir() + "/no/such/folder/file.Dat";
  EXPECT_FALSE(ReplaceFileAtomically(missing, Bytes("x")));
  EXPECT_FALSE(FileExists(missing));

  // Filled beforehand, so that the empty check below proves a failed read clears the caller's
  // buffer.
  std::vector<uint8_t> read = Bytes("stale");
  EXPECT_FALSE(ReadFileBytes(missing, read));
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(GetFileSize(missing), -1);
  EXPECT_EQ(GetFileSize(vt::test::HomeDir()), -1) << "a folder is not a file";
  EXPECT_FALSE(DeleteFile(missing));

  // A writer given up before Commit removes its temporary file and leaves the target.
  const std::string folder = vt::test::HomeDir() + "/abandoned";
  ASSERT_TRUE(CreateDirectories(folder));
  const std::string path = folder + "/kept.Dat";
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("kept")));
  {
    // The inner scope makes the writer's destructor run before the folder is counted.
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("lost", 4));
    EXPECT_TRUE(FileExists(writer.TempPath()));
  }
  EXPECT_EQ(vt::test::ReadBytes(path), Bytes("kept"));
  EXPECT_EQ(FilesIn(folder), 1u);
}

// The child process writes its temporary file, reports one byte through the pipe and then sleeps,
// so the parent's SIGKILL lands after the write and before any Commit. SIGKILL runs no
// destructors, so the writer cannot tidy up as it does when it is merely abandoned.
TEST(Files, WriterKilledBetweenWriteAndRenameLeavesTheOldFileIntact) {
  const std::string path = vt::test::HomeDir() + "/SystemSetting.Dat";
  const std::vector<uint8_t> old = Bytes("the old setting");
  ASSERT_TRUE(ReplaceFileAtomically(path, old));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The writer: everything written and flushed, then killed before the rename.
    CAtomicFileWriter writer;
    const std::vector<uint8_t> fresh(1 << 20, 0xAB);
    const bool written = writer.Open(path) && writer.Write(fresh.data(), fresh.size());
    const char report = written ? 'w' : 'f';
    // _exit leaves at once, so the forked copy does not run the test program's own exit handlers.
    if (::write(ready[1], &report, 1) != 1) _exit(3);
    for (;;) pause();
  }
  // With the parent's copy of the write end closed, a child that dies early makes the read below
  // return 0 instead of blocking for good.
  close(ready[1]);
  char report = 0;
  ASSERT_EQ(::read(ready[0], &report, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Ended by the signal, not by the child's own _exit(3).
  ASSERT_TRUE(WIFSIGNALED(status));
  // Checked only once the child is reaped, so a failed report does not leave it sleeping.
  ASSERT_EQ(report, 'w') << "the writer could not write its temporary file";

  EXPECT_EQ(vt::test::ReadBytes(path), old);

  // The next save goes through, whatever the dead writer left.
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("new")));
  EXPECT_EQ(vt::test::ReadBytes(path), Bytes("new"));
}

// What the test-only stop before a rename saw: the target and the temporary files beside it.
struct SeenAtReplace {
  std::string path;
  std::vector<uint8_t> target;
  std::vector<std::vector<uint8_t>> temporaries;
};
// Global because RecordReplace is handed only the path and must leave what it saw where the test
// body can read it.
SeenAtReplace g_seenAtReplace;

void RecordReplace(const std::string& path) {
  g_seenAtReplace.path = path;
  g_seenAtReplace.target = vt::test::ReadBytes(path);
  g_seenAtReplace.temporaries.clear();
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    // rfind with position 0 tries the start of the name only, which makes this a prefix test;
    // other files in the home folder are passed over.
    if (entry.path().filename().string().rfind(".Today.Dat.tmp-", 0) == 0) {
      g_seenAtReplace.temporaries.push_back(vt::test::ReadBytes(entry.path().string()));
    }
  }
}

// The stop a test kills the program at: both writers call it with the new bytes whole under
// the temporary name and the target still the old file; cleared, it is no longer called.
TEST(Files, TheStopBeforeTheRenameSeesTheNewBytesBesideTheOldFile) {
  const std::string path = vt::test::HomeDir() + "/Today.Dat";
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("old")));
  SetBeforeReplaceHookForTests(&RecordReplace);
  // A failed ASSERT returns from the test early; the destructor still clears the hook, so later
  // tests in the process do not run it.
  struct Clear {
    ~Clear() { SetBeforeReplaceHookForTests(nullptr); }
  } clear;

  g_seenAtReplace = {};
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("new")));
  EXPECT_EQ(g_seenAtReplace.path, path);
  EXPECT_EQ(g_seenAtReplace.target, Bytes("old"));
  EXPECT_EQ(g_seenAtReplace.temporaries, std::vector<std::vector<uint8_t>>{Bytes("new")});

  // The maker's own ReplaceFileAtomically also triggers the hook, with the temporary as its path.
  // The outer replace triggers it afterwards and overwrites that record, so the checks below see
  // the target's path.
  g_seenAtReplace = {};
  ASSERT_TRUE(ReplaceFileAtomicallyWith(path, [](const std::string& temp) {
    return ReplaceFileAtomically(temp, Bytes("made"));
  }));
  EXPECT_EQ(g_seenAtReplace.path, path);
  EXPECT_EQ(g_seenAtReplace.target, Bytes("new"));
  EXPECT_EQ(g_seenAtReplace.temporaries, std::vector<std::vector<uint8_t>>{Bytes("made")});

  SetBeforeReplaceHookForTests(nullptr);
  g_seenAtReplace = {};
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("last")));
  EXPECT_TRUE(g_seenAtReplace.path.empty());
}

// Keeps the permission bits and drops the file type: 0100644 gives 0644. A failed stat gives 0,
// which matches none of the modes expected here.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A file that holds a secret is never readable by others, not even as its temporary.
TEST(Files, ReplacedFileTakesTheModeGiven) {
  const std::string path = vt::test::HomeDir() + "/SettingKey.Dat";
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("open")));
  EXPECT_EQ(ModeOf(path), 0644u) << "the default";
  {
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path, 0600));
    // Checked before a byte is written, so the content never sits under a wider mode.
    EXPECT_EQ(ModeOf(writer.TempPath()), 0600u);
    ASSERT_TRUE(writer.Write("key", 3));
    ASSERT_TRUE(writer.Commit());
  }
  EXPECT_EQ(ModeOf(path), 0600u) << "replacing a 0644 file";
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("again"), 0600));
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(Files, AppendUtf16TextWritesTheByteOrderMarkOnlyIntoAnEmptyFile) {
  const std::string path = vt::test::HomeDir() + "/AppLog.txt";
  // A file left by an earlier run would already hold text, and the first append would then write
  // no mark.
  DeleteFile(path);
  ASSERT_TRUE(AppendUtf16Text(path, u"中a"));
  ASSERT_TRUE(AppendUtf16Text(path, u"b\r\n"));
  // Little-endian code units: the mark U+FEFF is FF FE and U+4E2D is 2D 4E. The second append adds
  // its three units with no mark of its own.
  EXPECT_EQ(vt::test::ReadBytes(path),
            (std::vector<uint8_t>{0xFF, 0xFE, 0x2D, 0x4E, 'a', 0, 'b', 0, '\r', 0, '\n', 0}));

  EXPECT_FALSE(AppendUtf16Text(vt::test::HomeDir() + "/missing/AppLog.txt", u"x"));
}

TEST(Files, AReadStopsPastItsLimit) {
  const std::string path = vt::test::HomeDir() + "/limited.bin";
  ASSERT_TRUE(ReplaceFileAtomically(path, std::vector<uint8_t>(100000, 7)));
  std::vector<uint8_t> bytes;
  // The limit is inclusive: 100000 bytes pass a limit of 100000, while 99999 fails and empties the
  // buffer.
  EXPECT_TRUE(ReadFileBytes(path, bytes, 100000));
  EXPECT_EQ(bytes.size(), 100000u);
  EXPECT_FALSE(ReadFileBytes(path, bytes, 99999));
  EXPECT_TRUE(bytes.empty());
  // A device that never ends is read no further than the limit.
  EXPECT_FALSE(ReadFileBytes("/dev/zero", bytes, 1 << 20));
  EXPECT_TRUE(bytes.empty());
}

// The rename is done but may not survive a power loss: the save must not report success.
TEST(Files, AFolderThatCannotBeFlushedAfterTheRenameFailsTheSave) {
  const std::string folder = vt::test::HomeDir() + "/unsynced";
  ASSERT_TRUE(CreateDirectories(folder));
  const std::string path = folder + "/Power.Dat";
  ASSERT_TRUE(ReplaceFileAtomically(path, Bytes("old")));
  {
    vt::test::CFolderSyncFailure failing;
    EXPECT_FALSE(ReplaceFileAtomically(path, Bytes("new")));
    EXPECT_EQ(vt::test::ReadBytes(path), Bytes("new")) << "the rename itself went through";

    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("newer", 5));
    EXPECT_FALSE(writer.Commit());

    // The inner save also returns false while flushes fail, though its file is in place. The
    // FileExists test lets the maker report success, so the false result comes from the outer
    // replace.
    EXPECT_FALSE(ReplaceFileAtomicallyWith(path, [](const std::string& temp) {
      return ReplaceFileAtomically(temp, Bytes("newest")) || FileExists(temp);
    }));
  }
  EXPECT_EQ(FilesIn(folder), 1u) << "no temporary file is left behind";
  EXPECT_TRUE(ReplaceFileAtomically(path, Bytes("again")));
}

TEST(Files, ReplaceFileAtomicallyWithLetsTheCallerMakeTheFile) {
  const std::string folder = vt::test::HomeDir() + "/made";
  ASSERT_TRUE(CreateDirectories(folder));
  const std::string path = folder + "/export.dat";
  std::string seen;
  const auto make = [&seen](const std::string& text) {
    // Holds text by copy, because the returned lambda runs after make's parameter is gone.
    return [&seen, text](const std::string& temp) {
      seen = temp;
      EXPECT_FALSE(std::filesystem::exists(temp)) << "the name is fresh";
      return ReplaceFileAtomically(temp, Bytes(text));
    };
  };
  ASSERT_TRUE(ReplaceFileAtomicallyWith(path, make("first")));
  EXPECT_EQ(vt::test::ReadBytes(path), Bytes("first"));
  EXPECT_EQ(std::filesystem::path(seen).parent_path(), std::filesystem::path(folder)) << "beside the target";

  // A maker that fails, or throws, after writing part of its file leaves the old file.
  EXPECT_FALSE(ReplaceFileAtomicallyWith(path, [&](const std::string& temp) {
    make("half")(temp);
    return false;
  }));
  EXPECT_THROW(ReplaceFileAtomicallyWith(path,
                                         [&](const std::string& temp) -> bool {
                                           // The exception must reach the caller, with the
                                           // half-made temporary removed on the way; the count
                                           // below checks that.
                                           make("half")(temp);
                                           throw std::runtime_error("disk full");
                                         }),
               std::runtime_error);
  EXPECT_EQ(vt::test::ReadBytes(path), Bytes("first"));
  EXPECT_EQ(FilesIn(folder), 1u);
}

TEST(Files, LeftoverTempFilesAreRemovedAndNothingElse) {
  const std::string folder = vt::test::HomeDir() + "/leftovers";
  // The removal count below is exact, so nothing from an earlier run may remain.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(CreateDirectories(folder + "/Day"));
  // What a save killed before its rename leaves: a real temporary of the writer.
  std::string killed;
  {
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(folder + "/Today.Dat"));
    killed = writer.TempPath();
    // The writer deletes its temporary when it goes out of scope, so a copy is taken while it
    // lives and renamed back afterwards.
    std::filesystem::copy_file(killed, killed + ".copy");
  }
  std::filesystem::rename(killed + ".copy", killed);

  const char* const ours[] = {".Power.Dat.tmp-a1B2c3", ".x.tmp-ZZZZZZ"};
  // Near misses of the pattern, a dot, a name, ".tmp-" and six letters or digits: "abc" is too
  // short, ".tmp-abcdef" has no name, "x.Power" lacks the leading dot, "ab-def" holds a hyphen,
  // "abcdefg" has seven, and "TMP" differs in case.
  const char* const others[] = {"Power.Dat",           ".Power.Dat.tmp-abc", ".tmp-abcdef",
                                "x.Power.Dat.tmp-abcdef", ".Power.Dat.tmp-ab-def", ".Power.Dat.tmp-abcdefg",
                                "Formula.dat.new",     ".Power.Dat.TMP-abcdef"};
  for (const char* name : ours) ASSERT_TRUE(ReplaceFileAtomically(folder + "/" + name, Bytes("x")));
  for (const char* name : others) ASSERT_TRUE(ReplaceFileAtomically(folder + "/" + name, Bytes("x")));
  ASSERT_TRUE(ReplaceFileAtomically(folder + "/Day/.600000.day.tmp-abcdef", Bytes("x")));
  // A folder and a symbolic link whose names do fit the pattern: only regular files may go, and
  // the link's target must stay untouched.
  ASSERT_TRUE(CreateDirectories(folder + "/.Folder.tmp-abcdef"));
  const std::string target = vt::test::HomeDir() + "/linked.Dat";
  ASSERT_TRUE(ReplaceFileAtomically(target, Bytes("kept")));
  std::filesystem::create_symlink(target, folder + "/.Linked.tmp-abcdef");

  // Three: the killed writer's temporary and the two names in ours.
  EXPECT_EQ(RemoveLeftoverTempFiles(folder), 3u);
  EXPECT_FALSE(FileExists(killed));
  for (const char* name : ours) EXPECT_FALSE(FileExists(folder + "/" + name)) << name;
  for (const char* name : others) EXPECT_TRUE(FileExists(folder + "/" + name)) << name;
  EXPECT_TRUE(FileExists(folder + "/Day/.600000.day.tmp-abcdef")) << "subfolders are their own";
  EXPECT_TRUE(DirectoryExists(folder + "/.Folder.tmp-abcdef"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/.Linked.tmp-abcdef"));
  EXPECT_EQ(vt::test::ReadBytes(target), Bytes("kept"));
  EXPECT_EQ(RemoveLeftoverTempFiles(folder + "/missing"), 0u);
}

}  // namespace

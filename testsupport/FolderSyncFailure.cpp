#include "testsupport/FolderSyncFailure.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> g_folderSyncFails{false};

}  // namespace

// Stands in front of the C library's fsync for the whole process (the test program's own
// symbols come first), and passes every call on while no failure is asked for.
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  struct stat st {};
  if (g_folderSyncFails && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vt::test {

CFolderSyncFailure::CFolderSyncFailure() { g_folderSyncFails = true; }
CFolderSyncFailure::~CFolderSyncFailure() { g_folderSyncFails = false; }

}  // namespace vt::test

// A failing disk for the tests of durable saves: while a CFolderSyncFailure lives,
// flushing a folder (fsync on a folder's descriptor) fails with EIO, in every library of
// the test process. Files still flush.
#pragma once

namespace vt::test {

class CFolderSyncFailure {
 public:
  CFolderSyncFailure();
  ~CFolderSyncFailure();
  CFolderSyncFailure(const CFolderSyncFailure&) = delete;
  CFolderSyncFailure& operator=(const CFolderSyncFailure&) = delete;
};

}  // namespace vt::test

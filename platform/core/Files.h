// Binary file helpers. Paths are UTF-8. Every save goes through ReplaceFileAtomically,
// so a crash in the middle of a save leaves the old file whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_core_export.h"

PLATFORM_CORE_EXPORT bool FileExists(const std::string& path);
PLATFORM_CORE_EXPORT bool DirectoryExists(const std::string& path);
// Makes the folder and any missing parents; true when it exists afterwards.
PLATFORM_CORE_EXPORT bool CreateDirectories(const std::string& path);
PLATFORM_CORE_EXPORT bool DeleteFile(const std::string& path);
// Flushes the folder's entries to disk, which makes a rename into it durable; false when
// it cannot (a power loss may then still bring the old file back).
PLATFORM_CORE_EXPORT bool SyncFolder(const std::string& folder);
// -1 when the file does not exist or is not a regular file.
PLATFORM_CORE_EXPORT int64_t GetFileSize(const std::string& path);

// Reads the whole file; false (and `out` empty) when it cannot be read or holds more than
// `limit` bytes (then no more than the limit is read).
PLATFORM_CORE_EXPORT bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out,
                                        size_t limit = SIZE_MAX);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder. On failure before the rename `path` is untouched and the
// temporary file removed; false too when the folder cannot be flushed after the rename
// (the new content is in place, but a power loss may bring the old one back). The file
// gets `mode` (0600 for files that hold secrets), whatever the umask.
PLATFORM_CORE_EXPORT bool ReplaceFileAtomically(const std::string& path, const void* bytes, size_t size,
                                                unsigned mode = 0644);
inline bool ReplaceFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode = 0644) {
  return ReplaceFileAtomically(path, bytes.data(), bytes.size(), mode);
}

// The steps of ReplaceFileAtomically, for a save written in pieces: Open makes the
// temporary file, Write appends to it, Commit flushes and renames it over the target.
// Destroying an uncommitted writer removes the temporary file; the target is untouched
// until Commit, which reports failures as ReplaceFileAtomically does.
class PLATFORM_CORE_EXPORT CAtomicFileWriter {
 public:
  CAtomicFileWriter() = default;
  ~CAtomicFileWriter();
  CAtomicFileWriter(const CAtomicFileWriter&) = delete;
  CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

  // The temporary file is created with `mode`, which the target has after Commit.
  bool Open(const std::string& path, unsigned mode = 0644);
  bool Write(const void* bytes, size_t size);
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

  const std::string& TempPath() const { return m_tempPath; }

 private:
  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
  bool m_failed = false;
};

// ReplaceFileAtomically for a file that another library makes itself (a Berkeley DB
// table): `create` makes a new file at the temporary path it is given (nothing is there
// yet) and answers whether it succeeded; the file is then flushed and renamed over `path`
// as above. On failure, or an exception passing, the temporary file is removed and
// `path` left as it was.
PLATFORM_CORE_EXPORT bool ReplaceFileAtomicallyWith(const std::string& path,
                                                    const std::function<bool(const std::string& tempPath)>& create);

// A test-only stop inside every atomic replace: when set (the program sets it only under a
// test's environment variable), it is called with the target path once the new bytes are
// on disk under the temporary name and before the rename, so that a test can kill the
// process at that point of a save. Null (the default) calls nothing.
using BeforeReplaceHook = void (*)(const std::string& path);
PLATFORM_CORE_EXPORT void SetBeforeReplaceHookForTests(BeforeReplaceHook hook);
// Calls the stop for a replace made outside these helpers (a rewritten Berkeley DB table).
PLATFORM_CORE_EXPORT void CallBeforeReplaceHook(const std::string& path);

// Removes from `folder` (not its subfolders) the temporary files that a save killed
// before its rename left behind: regular files named as the two above name theirs,
// "." + name + ".tmp-" + six letters or digits, and nothing else. Only for start-up,
// before anything saves into the folder. The number removed.
PLATFORM_CORE_EXPORT size_t RemoveLeftoverTempFiles(const std::string& folder);

// Appends UTF-16LE text to a file, creating it when missing; a file that is empty when
// opened first gets the byte-order mark FF FE. The bytes go out in one append under a
// file lock, so lines of writers that share no other lock (other deliverables, other
// processes) neither interleave nor double the mark. False when the file cannot be
// opened or written.
PLATFORM_CORE_EXPORT bool AppendUtf16Text(const std::string& path, std::u16string_view text);

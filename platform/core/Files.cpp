/*
 * Wraps POSIX file calls in functions that report failure through their result. Its main job is
 * replacing a file as a whole: the new content goes to a temporary name in the same folder, is
 * flushed, and is renamed over the target, after which the folder is flushed too. Readers of the
 * target thus see the old content or the new, not a mixture. CAtomicFileWriter does this in the
 * order Open, Write, Commit, while ReplaceFileAtomicallyWith leaves the writing to a callback.
 * RemoveLeftoverTempFiles clears temporaries that an interrupted process left behind.
 * AppendUtf16Text works differently, adding to the file in place under a file lock.
 */
#include "platform/core/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// write may take only part of the bytes or be interrupted by a signal, so the loop goes on from
// where it stopped. A size of 0 succeeds without a call.
bool WriteAll(int fd, const void* bytes, size_t size) {
  auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

constexpr char kTempInfix[] = ".tmp-";
// Leaves out the terminating zero, which makes it 5.
constexpr size_t kTempInfixSize = sizeof(kTempInfix) - 1;

// "/x/a.txt" gives "/x", "/a.txt" gives "/", and a bare "a.txt" gives "." so that the result can
// always be opened as a folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target, so the rename stays inside one file system; the
// X's are mkostemp's. RemoveLeftoverTempFiles knows these names.
std::string TempPattern(const std::string& path) {
  // "/d/a.txt" becomes "/d/.a.txt.tmp-XXXXXX". A change to this form must be made in IsOurTempName
  // as well.
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + "." + name + kTempInfix + "XXXXXX";
}

// True when `name` is one TempPattern made: "." + a name + ".tmp-" + six letters or digits.
bool IsOurTempName(const std::string& name) {
  // Finds the infix by counting from the end, so a target whose own name contains ".tmp-" still
  // matches. The shortest name has 13 characters: ".a.tmp-AbC123" puts the infix at 2. Anything
  // shorter gives 0, which the next line refuses.
  const size_t infix = name.size() >= 1 + 1 + kTempInfixSize + 6 ? name.size() - 6 - kTempInfixSize : 0;
  if (infix < 2 || name[0] != '.' || name.compare(infix, kTempInfixSize, kTempInfix) != 0) return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::atomic<BeforeReplaceHook> g_beforeReplace{nullptr};

void BeforeReplace(const std::string& path) {
  // Loads the hook once, so the pointer tested is the pointer called even if another thread
  // changes it in between.
  if (const BeforeReplaceHook hook = g_beforeReplace.load()) hook(path);
}

// Flushes a finished file to disk.
bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released even when the flush
  // failed.
  return ::close(fd) == 0 && synced;
}

}  // namespace

void SetBeforeReplaceHookForTests(BeforeReplaceHook hook) { g_beforeReplace.store(hook); }

void CallBeforeReplaceHook(const std::string& path) { BeforeReplace(path); }

// A rename changes the folder and not the file, so flushing the file alone could still lose the
// new name in a power cut.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the parents first by calling itself on the path up to the last slash. The test slash > 0
// ends this at the root.
bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !CreateDirectories(path.substr(0, slash))) return false;
  // EEXIST is accepted only for a folder. That covers another process creating it in the meantime
  // and a path with a trailing slash, while a plain file of that name still fails.
  return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && DirectoryExists(path));
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

int64_t GetFileSize(const std::string& path) {
  struct stat st {};
  // -1 keeps a missing file, or something that is no regular file, apart from an empty one, whose
  // size is 0.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    // out never exceeds the limit, so the subtraction cannot wrap, whereas adding n to the size
    // could. With a limit of 100000 and a first read of 65536 bytes, 34464 more are accepted and
    // 34465 fail. A failed read leaves out empty, not cut short.
    if (static_cast<size_t>(n) > limit - out.size()) {
      ok = false;
      break;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

CAtomicFileWriter::~CAtomicFileWriter() { Abandon(); }

bool CAtomicFileWriter::Open(const std::string& path, unsigned mode) {
  // A writer can be used again: an earlier file that was not committed is dropped here.
  Abandon();
  m_path = path;
  std::string pattern = TempPattern(path);
  // Writes the chosen name into pattern and creates the file for its owner only, which is why the
  // mode is set afterwards. m_tempPath is set only on success, so a failed Open leaves Abandon
  // nothing to delete.
  m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (m_fd < 0) return false;
  ::fchmod(m_fd, static_cast<mode_t>(mode));
  m_tempPath = pattern;
  m_failed = false;
  return true;
}

bool CAtomicFileWriter::Write(const void* bytes, size_t size) {
  if (m_fd < 0 || m_failed) return false;
  // A failure sticks: part of the block may be in the file, so later writes are refused and Commit
  // discards it.
  if (!WriteAll(m_fd, bytes, size)) m_failed = true;
  return !m_failed;
}

bool CAtomicFileWriter::Commit() {
  if (m_fd < 0 || m_failed) {
    Abandon();
    return false;
  }
  // The flush must come before the rename; otherwise a crash could leave the target's name on a
  // file whose content never reached the disk.
  const bool synced = ::fsync(m_fd) == 0;
  const bool closed = ::close(m_fd) == 0;
  // Forgotten at once, because Abandon would otherwise close the number again when it may already
  // belong to another file.
  m_fd = -1;
  if (synced && closed) BeforeReplace(m_path);
  if (!synced || !closed || ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    Abandon();
    return false;
  }
  // The temporary name is gone after the rename, so the destructor must not try to delete it. If
  // only the folder flush below fails, the result is false although the target already has the new
  // content.
  m_tempPath.clear();
  return SyncFolder(FolderOf(m_path));
}

void CAtomicFileWriter::Abandon() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_tempPath.empty()) {
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

bool ReplaceFileAtomically(const std::string& path, const void* bytes, size_t size, unsigned mode) {
  CAtomicFileWriter writer;
  return writer.Open(path, mode) && writer.Write(bytes, size) && writer.Commit();
}

bool ReplaceFileAtomicallyWith(const std::string& path, const std::function<bool(const std::string&)>& create) {
  // mkostemp reserves a fresh name; the library then makes the file under it itself.
  std::string tempPath = TempPattern(path);
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(tempPath.c_str());
  // Deletes whatever create left under the temporary name on every early return, and also when
  // create throws.
  struct RemoveTemp {
    const std::string* path;
    ~RemoveTemp() {
      if (path != nullptr) ::unlink(path->c_str());
    }
  } guard{&tempPath};
  // The callback has closed its file by itself, so the file is opened once more to flush it before
  // the rename.
  if (!create(tempPath) || !SyncFile(tempPath)) return false;
  BeforeReplace(path);
  if (::rename(tempPath.c_str(), path.c_str()) != 0) return false;
  guard.path = nullptr;
  return SyncFolder(FolderOf(path));
}

size_t RemoveLeftoverTempFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsOurTempName(name)) continue;
    // Only regular files: a link or folder of that name is not ours.
    struct stat st {};
    // Checking and deleting go through the open folder, so both act on the folder being listed,
    // whatever its path leads to by then.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool AppendUtf16Text(const std::string& path, std::u16string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Writers of other deliverables (or processes) share the file but not our locks: the
  // file lock keeps two of them from both finding it empty and both writing the mark.
  ::flock(fd, LOCK_EX);
  struct stat st {};
  // Valid only because the lock is already held: the size cannot change through another writer
  // that takes the same lock.
  const bool fresh = ::fstat(fd, &st) == 0 && st.st_size == 0;
  std::string bytes;
  bytes.reserve(2 + text.size() * 2);
  // The mark FF FE and the low byte first make the file UTF-16LE on any host: "A" appended to an
  // empty file gives FF FE 41 00.
  if (fresh) bytes += "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  const bool ok = WriteAll(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;  // closing releases the file lock
}

#include "store/formulaexport/StockDbFormulaExpImp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/Files.h"
#include "store/bdb/DbTable.h"
#include "store/formulaexport/ExportFileReader.h"
#include "store/formulalib/MachineCheck.h"

extern char** environ;

namespace {

constexpr char kReaderName[] = "FormulaExpReader";
// How often a waiting import reports progress.
constexpr int kPollMs = 40;

std::atomic<FormulaCompileHook> g_compileHook{nullptr};
std::mutex g_readerMutex;
std::string g_readerProgram;  // guarded by g_readerMutex
std::chrono::milliseconds g_readerDeadline{60000};  // guarded by g_readerMutex

std::string Narrow(const CXStringA& text) { return std::string(text.data(), text.size()); }

// The first line of a compiler's message, without its line end.
CXStringT FirstLine(const CXStringT& text) {
  const size_t end = text.find_first_of(u"\r\n");
  CXStringT line(text.substr(0, end));
  line.Trim();
  return line;
}

// Decides which records of a file may be handed on, with the compiled code of each
// replaced by a fresh compile when a compiler is installed. Formulas of one file may call
// each other, so the records are compiled in rounds: each round compiles with the records
// accepted so far callable by name, and the next round retries only the records that
// failed for want of a formula accepted since, until a round accepts nothing more. A
// record that failed for another reason would fail again and is not retried, so a file
// compiles each record about once however its calls are ordered.
class CImportAcceptance {
 public:
  explicit CImportAcceptance(std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& records)
      : m_records(records), m_accepted(records.size(), false), m_reasons(records.size()) {}

  // Runs the rounds; `progress` after each record's first try. Throws kCancelled when
  // `cancelled` says so.
  void Run(const std::function<void(size_t done, size_t total)>& progress, const std::function<bool()>& cancelled) {
    const ImportedFormulaLookup lookup = [this](const CXStringT& name) { return Find(name); };
    std::vector<size_t> round(m_records.size());
    for (size_t i = 0; i < round.size(); ++i) round[i] = i;
    bool first = true;
    while (!round.empty()) {
      std::vector<size_t> next;
      for (size_t i : round) {
        m_missing.clear();
        if (Accept(i, lookup)) {
          Accepted(i, next);
        } else if (!m_missing.empty()) {
          m_waiting[FormulaCallKey(m_missing)].push_back(i);
        }
        if (first && progress) progress(i + 1, m_records.size());
        if (cancelled && cancelled()) throw CFormulaImportError(CFormulaImportError::kCancelled, u"导入已取消");
      }
      first = false;
      std::sort(next.begin(), next.end());
      round = std::move(next);
    }
  }

  bool IsAccepted(size_t i) const { return m_accepted[i]; }
  // Why record i was left out, after the last round.
  const CXStringT& Reason(size_t i) const { return m_reasons[i]; }

 private:
  bool Accept(size_t i, const ImportedFormulaLookup& lookup) {
    tag_STOCK_FORMULALIBRARY_STRUCT& record = m_records[i];
    if (record._FormulaType < FORMULA_TYPE_NONE || record._FormulaType > FORMULA_TYPE_COLORK) {
      m_reasons[i] = u"公式类型无效";
      return false;
    }
    const FormulaCompileHook compile = g_compileHook.load();
    if (compile != nullptr && !record._IsDirectory && !record._IsEncrypted) {
      MACHINE_TYPE machine;
      CXStringT error;
      if (!compile(record._FormulaType, record._Name, record._Source, lookup, machine, error)) {
        m_reasons[i] = FirstLine(error);
        if (m_reasons[i].empty()) m_reasons[i] = u"公式无法编译";
        return false;
      }
      record._Machine = std::move(machine);
      return true;
    }
    if (IsMachineConsistent(record._Machine)) return true;
    m_reasons[i] = u"公式的编译代码已损坏";
    return false;
  }

  // Record i is in: callable from now on, and what waited for its name is tried again.
  void Accepted(size_t i, std::vector<size_t>& next) {
    m_accepted[i] = true;
    const tag_STOCK_FORMULALIBRARY_STRUCT& record = m_records[i];
    if (record._IsDirectory) return;
    m_byName.try_emplace(record._Name, i);
    const CXStringT key = FormulaCallKey(record._Name);
    m_byKey.try_emplace(key, i);
    const auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end()) return;
    next.insert(next.end(), waiting->second.begin(), waiting->second.end());
    m_waiting.erase(waiting);
  }

  // The accepted formula a call names, as the library finds one: the exact name first,
  // then the key. The last name it could not answer is what the compile missed.
  const tag_STOCK_FORMULALIBRARY_STRUCT* Find(const CXStringT& name) {
    if (const auto exact = m_byName.find(name); exact != m_byName.end()) return &m_records[exact->second];
    if (const auto keyed = m_byKey.find(FormulaCallKey(name)); keyed != m_byKey.end()) return &m_records[keyed->second];
    m_missing = name;
    return nullptr;
  }

  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& m_records;
  std::vector<bool> m_accepted;
  std::vector<CXStringT> m_reasons;
  std::map<CXStringT, size_t> m_byName;  // accepted formulas, first of each name
  std::map<CXStringT, size_t> m_byKey;
  std::map<CXStringT, std::vector<size_t>> m_waiting;  // by the key of the name they missed
  CXStringT m_missing;
};

std::string ReaderProgram() {
  {
    std::lock_guard lock(g_readerMutex);
    if (!g_readerProgram.empty()) return g_readerProgram;
  }
  // Beside the executable itself, whatever folder the program's data lives in.
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return {};
  exe.resize(static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1) + kReaderName;
}

// The scratch folder's parent: TMPDIR when it names a folder by its full path, else /tmp.
std::string TempParent() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') {
    std::string folder(tmp);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return folder;
  }
  return "/tmp";
}

CXStringT Text(const char16_t* format, int value) {
  CXStringT text;
  text.Format(format, value);
  return text;
}

// Whether `path` can be read as a file, without waiting and without touching anything but
// a regular file: a FIFO opened for reading would wait for a writer, and opening some
// devices does something.
enum class FileState { kReadable, kMissing, kNotAFile, kNoAccess };
FileState CheckReadable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileState::kMissing : FileState::kNoAccess;
  }
  if (!S_ISREG(info.st_mode)) return FileState::kNotAFile;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileState::kMissing : FileState::kNoAccess;
  // What was opened, in case the name changed hands in between.
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular ? FileState::kReadable : FileState::kNotAFile;
}

// Waits for the child to end, until `deadline`; then ends it. Its wait status.
int Reap(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& killed) {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (std::chrono::steady_clock::now() >= deadline) break;
    usleep(2000);
  }
  killed = true;
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs the reader program on `path` and answers what it sent, with the number of records
// it left out in `skipped`, or throws.
std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> RunReader(const std::string& path, const CFormulaImportOptions& options,
                                                       uint32_t& skipped) {
  using Error = CFormulaImportError;
  std::chrono::milliseconds allowed;
  {
    std::lock_guard lock(g_readerMutex);
    allowed = g_readerDeadline;
  }
  const std::string program = ReaderProgram();
  struct stat info {};
  if (program.empty() || program.front() != '/' || stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      access(program.c_str(), X_OK) != 0) {
    throw Error(Error::kFailed, u"找不到读取程序" + FromUtf8(program));
  }
  std::string scratch = TempParent() + "/vantora-import-XXXXXX";
  if (mkdtemp(scratch.data()) == nullptr) {
    throw Error(Error::kFailed, u"无法在临时文件夹中建立工作文件夹");
  }
  // The scratch folder goes whatever way this ends.
  struct Scratch {
    std::string folder;
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } scratchGuard{scratch};

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw Error(Error::kFailed, u"无法启动读取程序");
  std::string most = std::to_string(options.maxRecords);
  std::string programArg = program;
  std::string pathArg = path;
  char* argv[] = {programArg.data(), pathArg.data(), scratch.data(), most.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Nothing of the program's but the pipe: its sockets and files stay its own.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    throw Error(Error::kFailed, u"无法启动读取程序" + FromUtf8(program));
  }

  const auto deadline = std::chrono::steady_clock::now() + allowed;
  // The limit holds for the stream as well: a reader that sends more is not read on.
  formula_export::CExportStreamReader stream(options.maxRecords);
  std::vector<uint8_t> buffer(64 * 1024);
  bool timedOut = false;
  bool cancelled = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd wait{ends[0], POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(std::min<int64_t>(left.count(), kPollMs)));
    if (options.progress) options.progress(stream.Records().size(), 0);
    if (options.cancelled && options.cancelled()) {
      cancelled = true;
      break;
    }
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(ends[0], buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    // A malformed stream ends the reading: what the reader says then is of no use.
    if (!stream.Feed(buffer.data(), static_cast<size_t>(n))) break;
  }
  close(ends[0]);
  bool killed = false;
  const bool endNow = timedOut || cancelled || stream.Failed();
  const int status = Reap(pid, endNow ? std::chrono::steady_clock::now() : deadline, killed);
  if (cancelled) throw Error(Error::kCancelled, u"导入已取消");
  if (timedOut) throw Error(Error::kTimedOut, u"读取文件超时");
  if (stream.TooMany()) {
    throw Error(Error::kTooMany, Text(u"文件中的公式多于%d个", static_cast<int>(options.maxRecords)));
  }
  if (stream.Failed()) throw Error(Error::kFailed, u"读取程序的输出已损坏");
  if (killed) throw Error(Error::kTimedOut, u"读取文件超时");
  if (WIFSIGNALED(status)) {
    throw Error(Error::kCrashed, Text(u"文件已损坏，读取程序异常终止（信号%d）", WTERMSIG(status)));
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  switch (code) {
    case formula_export::kReaderDone:
      break;
    case formula_export::kReaderRefused:
      throw Error(Error::kRefused, u"文件已损坏，或不是公式导出文件");
    case formula_export::kReaderTooMany:
      throw Error(Error::kTooMany, Text(u"文件中的公式多于%d个", static_cast<int>(options.maxRecords)));
    default:
      throw Error(Error::kFailed, Text(u"读取程序异常退出（退出码%d）", code));
  }
  if (!stream.Complete()) throw Error(Error::kFailed, u"读取程序的输出不完整");
  skipped = stream.Skipped();
  return std::move(stream.Records());
}

}  // namespace

CFormulaImportError::CFormulaImportError(Kind kind, const CXStringT& reason)
    : std::runtime_error("formula import failed: " + ToUtf8(reason)), m_kind(kind), m_reason(reason) {}

void CStockDbFormulaExpImp::SetReaderProgram(const std::string& path) {
  std::lock_guard lock(g_readerMutex);
  g_readerProgram = path;
}

void CStockDbFormulaExpImp::SetReaderDeadline(std::chrono::milliseconds deadline) {
  std::lock_guard lock(g_readerMutex);
  g_readerDeadline = deadline;
}

void CStockDbFormulaExpImp::SetCompileHook(FormulaCompileHook hook) { g_compileHook.store(hook); }

// File names are UTF-8 on this system, for the table as for the folder, so that the
// existence checks and Berkeley DB name the same file.
void CStockDbFormulaExpImp::SaveToFile(const CXStringT& folder, const CXStringT& fileName,
                                       const FormulaPtrVector& records) {
  const std::string home = Narrow(Unicode_To_UTF8(folder));
  const std::string name = Narrow(Unicode_To_UTF8(fileName));
  // The table is built under a temporary name beside the file and takes its place only
  // once complete: a failed export leaves the user's existing file as it was.
  const bool replaced = ReplaceFileAtomicallyWith(home + name, [&](const std::string& tempPath) {
    bdb_detail::CEnvHandle env(bdb_detail::OpenEnvironment(home));
    bdb_detail::CTableHandle table(bdb_detail::OpenTable(env.get(), tempPath.substr(home.size()), true, true));
    CByteArchive image;
    for (FormulaRecordPtr record : records) {
      if (record == nullptr) continue;
      bdb_detail::EncodeRecord(*record, image);
      bdb_detail::AppendValue(table.get(), image);
    }
    table.Close();
    env.Close();
    return true;
  });
  if (!replaced) throw DbException("the export file could not be put in place", EIO);
}

void CStockDbFormulaExpImp::LoadToFile(const CXStringT& folder, const CXStringT& fileName,
                                       std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& records) {
  LoadToFile(folder, fileName, records, CFormulaImportOptions{});
}

void CStockDbFormulaExpImp::LoadToFile(const CXStringT& folder, const CXStringT& fileName,
                                       std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& records,
                                       const CFormulaImportOptions& options) {
  if (options.refusals != nullptr) *options.refusals = {};
  const std::string home = Narrow(Unicode_To_UTF8(folder));
  const std::string name = Narrow(Unicode_To_UTF8(fileName));
  if (name.empty()) return;
  using Error = CFormulaImportError;
  switch (CheckReadable(home + name)) {
    case FileState::kReadable:
      break;
    case FileState::kMissing:
      if (!options.missingFails) return;
      throw Error(Error::kUnreadable, u"无法读取文件：文件已不存在");
    case FileState::kNotAFile:
      throw Error(Error::kUnreadable, u"无法读取文件：它不是普通文件");
    case FileState::kNoAccess:
      throw Error(Error::kUnreadable, u"无法读取文件：没有读取的权限");
  }
  std::error_code error;
  const std::string path = std::filesystem::absolute(std::filesystem::path(home + name), error).string();
  if (error) throw CFormulaImportError(CFormulaImportError::kFailed, u"无法确定文件的完整路径");
  uint32_t skipped = 0;
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> read = RunReader(path, options, skipped);
  if (options.refusals != nullptr) options.refusals->damaged = skipped;
  CImportAcceptance acceptance(read);
  acceptance.Run(options.progress, options.cancelled);
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> accepted;
  accepted.reserve(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    if (acceptance.IsAccepted(i)) {
      accepted.push_back(std::move(read[i]));
    } else if (options.refusals != nullptr) {
      options.refusals->formulas.push_back({read[i]._Name, acceptance.Reason(i)});
    }
  }
  records.insert(records.end(), std::make_move_iterator(accepted.begin()), std::make_move_iterator(accepted.end()));
}

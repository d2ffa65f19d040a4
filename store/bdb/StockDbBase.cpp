#include "store/bdb/StockDbBase.h"

#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <utility>

#include "common/ModuleDirectory.h"
#include "store/bdb/DbTable.h"

DbEnv* CStockDbBase::pDbEnv = nullptr;

namespace {

std::mutex& TablesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Cleared by Exit, set again by Startup.
std::atomic<bool> g_started{true};

// The tables whose writes failed; under its own lock, as a failure is noted after the
// tables' lock is let go.
std::mutex g_failedMutex;
std::set<std::string> g_failedTables;

// The failure of a write made while no environment is open; no errno has this value.
constexpr int kNoEnvironment = -1;

std::string Narrow(const CXStringA& text) { return std::string(text.data(), text.size()); }

bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

std::unique_lock<std::mutex> CStockDbBase::LockTables() { return std::unique_lock<std::mutex>(TablesMutex()); }

void CStockDbBase::Startup() {
  g_started = true;
  std::lock_guard failedLock(g_failedMutex);
  g_failedTables.clear();
}

void CStockDbBase::Exit() {
  const auto lock = LockTables();
  g_started = false;
  DbEnv* env = std::exchange(pDbEnv, nullptr);
  try {
    bdb_detail::CloseEnvironment(env);
  } catch (const DbException&) {
  }
}

void CStockDbBase::OpenDb() {
  const auto lock = LockTables();
  if (pDbEnv != nullptr || !g_started) return;
  pDbEnv = bdb_detail::OpenEnvironment(Narrow(Unicode_To_UTF8(GetModuleDirectory() + u"/Data")), true);
}

void CStockDbBase::CloseDb() {
  const auto lock = LockTables();
  DbEnv* env = pDbEnv;
  pDbEnv = nullptr;
  bdb_detail::CloseEnvironment(env);
}

CXStringA CStockDbBase::Unicode_To_UTF8(const CXStringT& text) {
  std::u16string_view view = text.View();
  view = view.substr(0, view.find(u'\0'));
  if (HasLoneSurrogate(view)) return CXStringA();
  const std::string utf8 = Utf16ToUtf8(view);
  return CXStringA(utf8.data(), utf8.size());
}

Db* CStockDbBase::OpenTableVector(const CXStringA& name) {
  if (pDbEnv == nullptr) return nullptr;
  return bdb_detail::OpenTable(pDbEnv, Narrow(name), true);
}

Db* CStockDbBase::OpenTableMap(const CXStringA& name) {
  if (pDbEnv == nullptr) return nullptr;
  return bdb_detail::OpenTable(pDbEnv, Narrow(name), false);
}

Db* CStockDbBase::OpenTableSet(const CXStringA& name) { return OpenTableMap(name); }

Db* CStockDbBase::OpenTableMultiSet(const CXStringA& name) {
  if (pDbEnv == nullptr) return nullptr;
  return bdb_detail::OpenTable(pDbEnv, Narrow(name), false, false, true);
}

Db* CStockDbBase::OpenTableMultiMap(const CXStringA& name) { return OpenTableMultiSet(name); }

void CStockDbBase::CloseTable(Db* table) { bdb_detail::CloseTable(table); }

bool CStockDbBase::WithTableMap(const CXStringA& name, const std::function<void(Db*)>& work) {
  const auto lock = LockTables();
  bdb_detail::CTableHandle table(OpenTableMap(name));
  if (!table) return false;
  {
    bdb_detail::CTransaction transaction(pDbEnv);
    work(table.get());
    transaction.Commit();
  }
  table.Close();
  return true;
}

bool CStockDbBase::RewriteTableMap(const CXStringA& name, const std::function<void(Db*)>& fill) {
  if (pDbEnv == nullptr) return false;
  const char* home = nullptr;
  pDbEnv->get_home(&home);
  // Recovery then starts after every change made to the old table.
  bdb_detail::Checkpoint(pDbEnv);
  bdb_detail::RewriteTable(home != nullptr ? home : "", Narrow(name), fill);
  // The whole table is what memory holds now: nothing of it is lost any more.
  std::lock_guard failedLock(g_failedMutex);
  g_failedTables.erase(Narrow(name));
  return true;
}

std::vector<CXStringA> CStockDbBase::FailedTables() {
  std::lock_guard lock(g_failedMutex);
  std::vector<CXStringA> tables;
  for (const std::string& name : g_failedTables) tables.emplace_back(name.data(), name.size());
  return tables;
}

bool CStockDbBase::EraseIdRecord(const CXStringA& name, int id, CXStringT* why) {
  return AnswerTableWrite(
      name,
      [&name, id] {
        return WithTableMap(name, [id](Db* table) { bdb_detail::EraseValue(table, bdb_detail::IntKey(id)); });
      },
      why);
}

bool CStockDbBase::AnswerTableWrite(const CXStringA& name, const std::function<bool()>& write, CXStringT* why) {
  int error = 0;
  try {
    // Without an environment nothing is written (the program said so at its start): the
    // caller must not report it as saved.
    if (write()) return true;
    error = kNoEnvironment;
  } catch (const DbException& failure) {
    error = failure.get_errno() != 0 ? failure.get_errno() : EIO;
  }
  {
    std::lock_guard failedLock(g_failedMutex);
    g_failedTables.insert(Narrow(name));
  }
  if (error == DB_RUNRECOVERY) {
    // Every later operation would fail the same way: start the environment again, which
    // recovers the tables from the log as their last completed writes left them.
    const auto lock = LockTables();
    if (pDbEnv != nullptr) {
      const char* homeText = nullptr;
      pDbEnv->get_home(&homeText);
      const std::string home = homeText != nullptr ? homeText : "";
      DbEnv* env = std::exchange(pDbEnv, nullptr);
      try {
        bdb_detail::CloseEnvironment(env);
      } catch (const DbException&) {
      }
      try {
        pDbEnv = bdb_detail::OpenEnvironment(home, true);
      } catch (const DbException&) {
      }
    }
  }
  if (why != nullptr) *why = TableFailureText(name, error);
  return false;
}

CXStringT CStockDbBase::TableFailureText(const CXStringA& name, int error) {
  CXStringT reason;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      reason = u"磁盘空间不足";
      break;
    case EFBIG:
      reason = u"文件超过了允许的大小";
      break;
    case EACCES:
    case EPERM:
      reason = u"没有写入权限";
      break;
    case EROFS:
      reason = u"所在的磁盘是只读的";
      break;
    case EIO:
      reason = u"磁盘读写错误";
      break;
    case ENOENT:
      reason = u"数据文件夹不存在";
      break;
    case kNoEnvironment:
      reason = u"数据文件夹没有能够打开";
      break;
    default:
      reason.Format(u"错误代码 %d", error);
      break;
  }
  const std::string file = Narrow(name);
  CXStringT text;
  text.Format(u"数据文件<%s>无法写入：%s。", FromUtf8(file).c_str(), reason.c_str());
  return text;
}

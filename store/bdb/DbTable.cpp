#include "store/bdb/DbTable.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/Files.h"

namespace bdb_detail {

namespace {

// A plain environment lives for one call on one thread (an export written, an import's
// file read, a table rewritten), so it is opened without DB_THREAD: a private environment
// then has no mutexes at all, where DB_THREAD would latch every page it touches.
constexpr uint32_t kEnvironmentFlags = DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE;
// The storage core's own: every change is a transaction written ahead to the log, and
// opening recovers what a killed writer left, so a table is always as its last committed
// change left it. Locking serves the transactions; the tables' own lock still keeps one
// thread at a time. It is used from several threads, hence DB_THREAD.
constexpr uint32_t kTransactionalFlags =
    kEnvironmentFlags | DB_THREAD | DB_INIT_TXN | DB_INIT_LOG | DB_INIT_LOCK | DB_RECOVER;
constexpr int kFileMode = 0644;
constexpr uint32_t kCacheBytes = 4 * 1024 * 1024;

// The innermost CTransaction of the thread; the record operations work inside it.
thread_local DbTxn* t_currentTxn = nullptr;

// The stores report failures through DbException alone; Berkeley DB's own texts would
// otherwise go to stderr.
void IgnoreMessage(const DbEnv*, const char*, const char*) {}

Dbt ViewOf(const CByteArchive& bytes) {
  Dbt dbt(const_cast<uint8_t*>(bytes.Data()), bytes.Size());
  return dbt;
}

// A buffer that Berkeley DB fills (DB_THREAD needs it allocated per call) and this frees.
class CReadBuffer {
 public:
  CReadBuffer() { m_dbt.set_flags(DB_DBT_REALLOC); }
  ~CReadBuffer() { std::free(m_dbt.get_data()); }
  CReadBuffer(const CReadBuffer&) = delete;
  CReadBuffer& operator=(const CReadBuffer&) = delete;
  Dbt* dbt() { return &m_dbt; }
  const uint8_t* data() const { return static_cast<const uint8_t*>(m_dbt.get_data()); }
  uint32_t size() const { return m_dbt.get_size(); }

 private:
  Dbt m_dbt;
};

class CCursor {
 public:
  explicit CCursor(Db* table) { table->cursor(t_currentTxn, &m_cursor, 0); }
  ~CCursor() {
    try {
      if (m_cursor != nullptr) m_cursor->close();
    } catch (const DbException&) {
    }
  }
  CCursor(const CCursor&) = delete;
  CCursor& operator=(const CCursor&) = delete;
  Dbc* operator->() const { return m_cursor; }
  void Close() {
    Dbc* cursor = m_cursor;
    m_cursor = nullptr;
    cursor->close();
  }

 private:
  Dbc* m_cursor = nullptr;
};

}  // namespace

DbEnv* OpenEnvironment(const std::string& home, bool transactional) {
  // A private environment would open on a missing folder and fail only at its first
  // table; the caller learns it here instead.
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::path(home), error)) {
    throw DbException("DbEnv::open: no such folder", ENOENT);
  }
  auto* env = new DbEnv(0);
  try {
    env->set_errcall(IgnoreMessage);
    env->set_cachesize(0, kCacheBytes, 1);
    if (transactional) {
      // Writes outside a CTransaction are transactions of their own.
      env->set_flags(DB_AUTO_COMMIT, 1);
      // Log files that recovery no longer needs go at each checkpoint.
      env->log_set_config(DB_LOG_AUTO_REMOVE, 1);
    }
    env->open(home.c_str(), transactional ? kTransactionalFlags : kEnvironmentFlags, kFileMode);
  } catch (...) {
    try {
      env->close(0);
    } catch (const DbException&) {
    }
    delete env;
    throw;
  }
  return env;
}

uint32_t OpenFlags(DbEnv* env) {
  uint32_t flags = 0;
  env->get_open_flags(&flags);
  return flags;
}

bool IsTransactional(DbEnv* env) { return (OpenFlags(env) & DB_INIT_TXN) != 0; }

void Checkpoint(DbEnv* env) {
  if (env != nullptr && IsTransactional(env)) env->txn_checkpoint(0, 0, DB_FORCE);
}

void CloseEnvironment(DbEnv* env) {
  if (env == nullptr) return;
  try {
    // A clean close leaves nothing for the next open to recover; when the checkpoint
    // fails, that open recovers from the log instead.
    Checkpoint(env);
  } catch (const DbException&) {
  }
  try {
    env->close(0);
  } catch (...) {
    delete env;
    throw;
  }
  delete env;
}

Db* OpenTable(DbEnv* env, const std::string& name, bool recno, bool exclusive, bool duplicates) {
  auto* table = new Db(env, 0);
  try {
    if (recno) table->set_flags(DB_RENUMBER);
    if (duplicates && !recno) table->set_flags(DB_DUP);
    table->open(nullptr, name.c_str(), nullptr, recno ? DB_RECNO : DB_BTREE,
                DB_CREATE | (OpenFlags(env) & DB_THREAD) | (exclusive ? DB_EXCL : 0), kFileMode);
  } catch (...) {
    try {
      table->close(0);
    } catch (const DbException&) {
    }
    delete table;
    throw;
  }
  return table;
}

void CloseTable(Db* table) {
  if (table == nullptr) return;
  try {
    table->close(0);
  } catch (...) {
    delete table;
    throw;
  }
  delete table;
}

CTableHandle::~CTableHandle() {
  try {
    CloseTable(m_table);
  } catch (const DbException&) {
  }
}

void CTableHandle::Close() {
  Db* table = m_table;
  m_table = nullptr;
  CloseTable(table);
}

CTransaction::CTransaction(DbEnv* env) {
  if (env == nullptr || !IsTransactional(env)) return;
  m_outer = t_currentTxn;
  env->txn_begin(m_outer, &m_txn, 0);
  t_currentTxn = m_txn;
}

CTransaction::~CTransaction() {
  if (m_txn == nullptr) return;
  t_currentTxn = m_outer;
  try {
    m_txn->abort();
  } catch (const DbException&) {
  }
}

void CTransaction::Commit() {
  if (m_txn == nullptr) return;
  DbTxn* txn = m_txn;
  m_txn = nullptr;
  t_currentTxn = m_outer;
  txn->commit(0);
}

CEnvHandle::~CEnvHandle() {
  try {
    CloseEnvironment(m_env);
  } catch (const DbException&) {
  }
}

void CEnvHandle::Close() {
  DbEnv* env = m_env;
  m_env = nullptr;
  CloseEnvironment(env);
}

CByteArchive IntKey(int32_t value) {
  CByteArchive key;
  key.SetStoring(true);
  key.WriteInt32(value);
  return key;
}

CByteArchive StringKey(const CXStringT& text) {
  CByteArchive key;
  key.SetStoring(true);
  key.WriteString(text);
  return key;
}

bool GetValue(Db* table, const CByteArchive& key, CByteArchive& value) {
  Dbt keyDbt = ViewOf(key);
  CReadBuffer buffer;
  if (table->get(t_currentTxn, &keyDbt, buffer.dbt(), 0) == DB_NOTFOUND) return false;
  value.Assign(buffer.data(), buffer.size());
  value.SetStoring(false);
  return true;
}

bool HasValue(Db* table, const CByteArchive& key) {
  Dbt keyDbt = ViewOf(key);
  return table->exists(t_currentTxn, &keyDbt, 0) != DB_NOTFOUND;
}

void PutValue(Db* table, const CByteArchive& key, const CByteArchive& value) {
  Dbt keyDbt = ViewOf(key);
  Dbt valueDbt = ViewOf(value);
  table->put(t_currentTxn, &keyDbt, &valueDbt, 0);
}

bool PutValueIfAbsent(Db* table, const CByteArchive& key, const CByteArchive& value) {
  Dbt keyDbt = ViewOf(key);
  Dbt valueDbt = ViewOf(value);
  return table->put(t_currentTxn, &keyDbt, &valueDbt, DB_NOOVERWRITE) != DB_KEYEXIST;
}

bool EraseValue(Db* table, const CByteArchive& key) {
  Dbt keyDbt = ViewOf(key);
  return table->del(t_currentTxn, &keyDbt, 0) != DB_NOTFOUND;
}

void AppendValue(Db* table, const CByteArchive& value) {
  db_recno_t number = 0;
  Dbt keyDbt(&number, sizeof(number));
  keyDbt.set_ulen(sizeof(number));
  keyDbt.set_flags(DB_DBT_USERMEM);
  Dbt valueDbt = ViewOf(value);
  table->put(t_currentTxn, &keyDbt, &valueDbt, DB_APPEND);
}

void ForEachValue(Db* table, const RecordVisitor& visit) {
  CCursor cursor(table);
  CReadBuffer key;
  CReadBuffer value;
  while (cursor->get(key.dbt(), value.dbt(), DB_NEXT) != DB_NOTFOUND) {
    visit(key.data(), key.size(), value.data(), value.size());
  }
  cursor.Close();
}

bool HasAnyValue(Db* table) {
  CCursor cursor(table);
  CReadBuffer key;
  CReadBuffer value;
  const bool any = cursor->get(key.dbt(), value.dbt(), DB_FIRST) != DB_NOTFOUND;
  cursor.Close();
  return any;
}

void RewriteTable(const std::string& home, const std::string& name, const std::function<void(Db*)>& fill) {
  namespace fs = std::filesystem;
  const fs::path newPath = fs::path(home) / (name + ".new");
  std::error_code ignored;
  fs::remove(newPath, ignored);  // what a crashed rewrite left
  try {
    // A scratch environment: the storage core's own never sees the new file under its
    // temporary name, so its cache keeps no entry that the rename would make stale.
    CEnvHandle scratch(OpenEnvironment(home, false));
    CTableHandle table(OpenTable(scratch.get(), newPath.filename().string(), false, true));
    fill(table.get());
    table.Close();
    scratch.Close();
  } catch (...) {
    fs::remove(newPath, ignored);
    throw;
  }
  CallBeforeReplaceHook((fs::path(home) / name).string());
  std::error_code error;
  fs::rename(newPath, fs::path(home) / name, error);
  if (error) {
    fs::remove(newPath, ignored);
    throw DbException("rename of the rewritten table", error.value());
  }
  // Until the folder is on disk a power loss may bring the old table back.
  if (!SyncFolder(home)) throw DbException("sync of the folder of the rewritten table", EIO);
}

}  // namespace bdb_detail

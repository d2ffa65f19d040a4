// The Berkeley DB calls behind the table stores: environments and tables with the storage
// core's settings, a handle that closes itself, and the few record operations the stores
// make. Keys and values are byte-archive images. Not part of the library's interface.
//
// Every Berkeley DB failure arrives as DbException; "not found" and "already there" are
// answers, not failures.
#pragma once

#include <db_cxx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/XString.h"
#include "store/archive/ByteArchive.h"

namespace bdb_detail {

// An environment with the storage core's settings in `home` (UTF-8): private to the
// process, a 4 MiB cache. A transactional one (the storage core's own) also logs every
// change ahead in log files in `home`, runs recovery as it opens, and makes each write
// outside a CTransaction a transaction of its own; a plain one (export files, scratch)
// writes nothing but table files, and is for one thread only (it has no latches). Throws
// DbException and leaves nothing open when it cannot be opened, a missing folder included.
DbEnv* OpenEnvironment(const std::string& home, bool transactional = false);
// Writes a checkpoint of a transactional environment (nothing for a plain one or null),
// so that recovery need not look at the log written before it.
void Checkpoint(DbEnv* env);
// Checkpoints, closes and deletes; ignores null. Throws DbException when the close fails
// (the handle is gone all the same).
void CloseEnvironment(DbEnv* env);

// The changes made on this thread while it lives, as one transaction of a transactional
// environment (a child of the thread's current one, when there is one): Commit makes
// them durable together; an instance destroyed uncommitted (an exception passing) undoes
// them. The record operations below work inside the thread's innermost transaction, so
// while one lives they must be given tables of its environment only, opened before it
// began. With a plain environment, or null, it does nothing.
class CTransaction {
 public:
  explicit CTransaction(DbEnv* env);
  ~CTransaction();
  CTransaction(const CTransaction&) = delete;
  CTransaction& operator=(const CTransaction&) = delete;
  // Throws DbException when the commit fails (the changes are then undone).
  void Commit();

 private:
  DbTxn* m_txn = nullptr;
  DbTxn* m_outer = nullptr;
};

// A table file of the environment's home, opened with DB_CREATE (DB_THREAD too when the
// environment has it), mode 0644: DB_RECNO with DB_RENUMBER when `recno`, else a
// DB_BTREE, with duplicate keys (DB_DUP) when `duplicates`. `exclusive` adds DB_EXCL.
Db* OpenTable(DbEnv* env, const std::string& name, bool recno, bool exclusive = false, bool duplicates = false);
// Flushes, closes and deletes; ignores null. Throws DbException when the flush fails.
void CloseTable(Db* table);

// Owns an open table for the length of one operation. Close() reports a failed flush;
// a handle still open when the owner goes away (an exception passing) is closed quietly.
class CTableHandle {
 public:
  explicit CTableHandle(Db* table = nullptr) : m_table(table) {}
  ~CTableHandle();
  CTableHandle(const CTableHandle&) = delete;
  CTableHandle& operator=(const CTableHandle&) = delete;

  Db* get() const { return m_table; }
  explicit operator bool() const { return m_table != nullptr; }
  void Close();

 private:
  Db* m_table;
};

// The same for an environment of its own (an export file's).
class CEnvHandle {
 public:
  explicit CEnvHandle(DbEnv* env) : m_env(env) {}
  ~CEnvHandle();
  CEnvHandle(const CEnvHandle&) = delete;
  CEnvHandle& operator=(const CEnvHandle&) = delete;

  DbEnv* get() const { return m_env; }
  void Close();

 private:
  DbEnv* m_env;
};

// Keys: a 32-bit integer as its 4 little-endian bytes; a text as its archive string.
CByteArchive IntKey(int32_t value);
CByteArchive StringKey(const CXStringT& text);

// The value stored under `key` into `value` (set to reading); false when absent.
bool GetValue(Db* table, const CByteArchive& key, CByteArchive& value);
// Whether a value is stored under `key` (the value itself is not read).
bool HasValue(Db* table, const CByteArchive& key);
// Stores under `key`, replacing any value there.
void PutValue(Db* table, const CByteArchive& key, const CByteArchive& value);
// Stores under `key` only when the key is absent; false (and nothing changed) otherwise.
bool PutValueIfAbsent(Db* table, const CByteArchive& key, const CByteArchive& value);
// Removes the key; false when it was not there.
bool EraseValue(Db* table, const CByteArchive& key);
// Appends to a record-number table; the record takes the next number.
void AppendValue(Db* table, const CByteArchive& value);
// Every record from the first key to the last in the table's order, through a read-only
// cursor. The bytes are valid only during the call.
using RecordVisitor =
    std::function<void(const uint8_t* key, uint32_t keySize, const uint8_t* value, uint32_t valueSize)>;
void ForEachValue(Db* table, const RecordVisitor& visit);
// Whether the table holds at least one record.
bool HasAnyValue(Db* table);

// A record's image, built in `image` (emptied first, its buffer kept) in one growth when
// the record can tell its size.
template <class Record>
void EncodeRecord(const Record& record, CByteArchive& image) {
  image.Resize(0);
  if constexpr (requires { record.ImageSize(); }) {
    const uint64_t size = record.ImageSize();
    if (size <= UINT32_MAX) image.Reserve(static_cast<uint32_t>(size));
  }
  image << record;
}

// Reads a record from stored bytes into a temporary; `record` changes only when the whole
// record decoded. False for an image that ends before all fields are read.
template <class Record>
bool DecodeRecord(const uint8_t* bytes, uint32_t size, Record& record) {
  CByteArchive image;
  image.Assign(bytes, size);
  try {
    Record decoded;
    image >> decoded;
    record = std::move(decoded);
    return true;
  } catch (const CArchiveError&) {
    return false;
  }
}

// Stores a record's image under `key`, replacing any value there.
template <class Record>
void PutRecord(Db* table, const CByteArchive& key, const Record& record) {
  CByteArchive image;
  EncodeRecord(record, image);
  PutValue(table, key, image);
}

// Every value of the table decoded as a Record and handed to `use`, in key order; values
// that do not decode are skipped.
template <class Record, class Use>
void ForEachRecord(Db* table, Use use) {
  ForEachValue(table, [&use](const uint8_t*, uint32_t, const uint8_t* value, uint32_t size) {
    Record record;
    if (DecodeRecord(value, size, record)) use(record);
  });
}

// Replaces the B-tree table `name` of `home` by a new table that `fill` writes. The new
// table is built beside the old one, as name + ".new", in a plain scratch environment of
// its own, flushed and closed, and only then renamed over the old file, and the folder
// flushed: a failure or a crash part-way leaves the old table whole (and at most a stray
// ".new" file, which the next rewrite removes first). The table must not be open in any
// environment meanwhile, and a transactional environment of `home` must have been
// checkpointed since its last change to the table, so that its recovery never replays
// the old table's changes.
void RewriteTable(const std::string& home, const std::string& name, const std::function<void(Db*)>& fill);

}  // namespace bdb_detail

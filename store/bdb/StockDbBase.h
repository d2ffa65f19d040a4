// CStockDbBase: the one Berkeley DB environment of the storage core, in the program's
// Data folder, and the routines through which the table stores open their tables.
//
// The environment is private to the process (DB_CREATE | DB_THREAD | DB_INIT_MPOOL |
// DB_PRIVATE, a 4 MiB cache, mode 0644) and transactional (DB_INIT_TXN | DB_INIT_LOG |
// DB_INIT_LOCK, recovery with DB_RECOVER as it opens): besides the table files, Data holds
// Berkeley DB's log files (log.0000000001 ...). Every table operation opens its table,
// works in one transaction, commits and closes the table before it returns; only the
// environment stays open. A process killed in the middle of an operation therefore
// leaves each table as its last completed operation left it, once the next OpenDb has
// recovered. Whole-table rewrites are built beside the table and renamed over it.
//
// Who opens and closes it: the program calls OpenDb at start-up, once Data exists, and
// CloseDb at exit; tests do the same in their fixtures. Nothing opens it implicitly.
//
// Failures: Berkeley DB's DbException reaches the caller of OpenDb, of the loads and of
// the export file's operations (its reader alone catches it). The library stores' writes
// answer a failure instead, with its reason for the user (TableFailureText), so that a
// full disk never ends the program from a window. While no environment is open a table
// operation finds no table and does nothing (the program told the user at its start), and
// a library write answers false with its reason, as a failed one does. The tables whose
// writes failed are kept for the close (FailedTables).
//
// Threading: the environment's locks serve its transactions, not the threads, so two
// threads must never work in one table at once. The table stores therefore run every operation under one lock of
// their own (LockTables), which also covers OpenDb and CloseDb.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"

class Db;
class DbEnv;

class DATAVAULT_EXPORT CStockDbBase {
 public:
  // Starts the table layer (again, after Exit). Berkeley DB itself needs no process-wide
  // start, so there is nothing to fail; the library's start calls it before OpenDb.
  static void Startup();
  // Stops the table layer: closes the environment, if one is open, without reporting a
  // failed close (nobody is left to tell), and refuses OpenDb until Startup runs again.
  static void Exit();
  // Opens the environment in GetModuleDirectory() + "/Data"; nothing when one is open.
  // Throws DbException (and leaves none open) when it cannot be opened, for instance
  // when Data does not exist: the folder is the program's to create.
  static void OpenDb();
  // Checkpoints and closes the environment and forgets it; nothing when none is open. A
  // failed close still forgets it and then throws DbException.
  static void CloseDb();
  // The tables (file names) a library write failed for since Startup, in name order, so
  // that the close can name what this session could not keep. A later whole rewrite of a
  // table that succeeds takes it off.
  static std::vector<CXStringA> FailedTables();

 protected:
  // The open environment, null while none is open. REQUIRES: LockTables() held.
  static DbEnv* pDbEnv;

  // Every table operation holds this for its whole length.
  static std::unique_lock<std::mutex> LockTables();

  // The UTF-8 form of the text up to its first zero unit; empty when the text holds a
  // lone surrogate.
  static CXStringA Unicode_To_UTF8(const CXStringT& text);

  // Open the named file of pDbEnv's home as a table: DB_RECNO with DB_RENUMBER, or a
  // DB_BTREE with Berkeley DB's byte-wise key order. Null when no environment is open.
  // The caller owns the handle and gives it back to CloseTable. REQUIRES: LockTables().
  static Db* OpenTableVector(const CXStringA& name);
  static Db* OpenTableMap(const CXStringA& name);
  // The same B-tree kinds for a set, and (with duplicate keys allowed, DB_DUP) for a
  // multiset or a multimap; one routine answers to both of the last two names.
  static Db* OpenTableSet(const CXStringA& name);
  static Db* OpenTableMultiSet(const CXStringA& name);
  static Db* OpenTableMultiMap(const CXStringA& name);
  // Flushes the table to its file and releases the handle; ignores null. Throws
  // DbException when the flush fails (the handle is released all the same).
  static void CloseTable(Db* table);

  // Runs `work` on the B-tree table `name` under LockTables, the table open only for the
  // call, as one transaction: committed when `work` returns, undone when it throws. False
  // (and `work` not run) while no environment is open.
  static bool WithTableMap(const CXStringA& name, const std::function<void(Db*)>& work);

  // Replaces the whole B-tree table `name` by a new one that `fill` writes. The new table
  // is completed beside the old one before it takes the old one's place, so a failure or
  // a crash part-way leaves the old table whole. False, and nothing written, while no
  // environment is open. REQUIRES: LockTables(), and the table not open.
  static bool RewriteTableMap(const CXStringA& name, const std::function<void(Db*)>& fill);

  // Runs a write of the table `name`; false when it failed. While no environment is open
  // nothing is written and the answer is false too, the reason saying so. A DbException does not pass: it is
  // answered false, with the reason in `why` when given. A failure that leaves the
  // environment unusable (Berkeley DB's DB_RUNRECOVERY) also reopens it, recovering the
  // tables as their last completed writes left them, so that the next write can succeed.
  static bool AnswerTableWrite(const CXStringA& name, const std::function<bool()>& write, CXStringT* why);
  // Removes the value stored under the integer key `id` of the map table `name`, if any,
  // answered as AnswerTableWrite answers.
  static bool EraseIdRecord(const CXStringA& name, int id, CXStringT* why);
  // The user's text for a failed write of table `name`, from the failure's error code.
  static CXStringT TableFailureText(const CXStringA& name, int error);
};

#include "store/formulaexport/StockDbFormulaExpImp.h"

#include <atomic>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/core/Files.h"
#include "store/bdb/DbTable.h"
#include "store/formulalib/MachineCheck.h"

namespace {

std::atomic<FormulaCompileHook> g_compileHook{nullptr};

std::string Narrow(const CXStringA& text) { return std::string(text.data(), text.size()); }

// Whether an imported record may be handed on, with its compiled code replaced by a fresh
// compile when a compiler is installed.
bool AcceptImported(tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  if (record._FormulaType < FORMULA_TYPE_NONE || record._FormulaType > FORMULA_TYPE_COLORK) return false;
  const FormulaCompileHook compile = g_compileHook.load();
  if (compile != nullptr && !record._IsDirectory && !record._IsEncrypted) {
    MACHINE_TYPE machine;
    if (!compile(record._FormulaType, record._Name, record._Source, machine)) return false;
    record._Machine = std::move(machine);
    return true;
  }
  return IsMachineConsistent(record._Machine);
}

}  // namespace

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
  const std::string home = Narrow(Unicode_To_UTF8(folder));
  const std::string name = Narrow(Unicode_To_UTF8(fileName));
  if (name.empty() || !FileExists(home + name)) return;
  std::error_code error;
  const std::string path = std::filesystem::absolute(std::filesystem::path(home + name), error).string();
  // An environment reads the DB_CONFIG of its folder, which may send its data and logs
  // elsewhere or ask for any amount of memory: a file from outside is read by its full
  // path in an environment of an empty folder of the program's own.
  char scratch[] = "/tmp/vantora-import-XXXXXX";
  if (error || mkdtemp(scratch) == nullptr) return;
  try {
    bdb_detail::CEnvHandle env(bdb_detail::OpenEnvironment(scratch));
    try {
      // Berkeley DB reads its own pages trustingly; its verifier looks at every page of a
      // file before the table is opened.
      Db verifier(env.get(), 0);
      verifier.verify(path.c_str(), nullptr, nullptr, 0);
      bdb_detail::CTableHandle table(bdb_detail::OpenTable(env.get(), path, true));
      bdb_detail::ForEachValue(table.get(), [&records](const uint8_t*, uint32_t, const uint8_t* value, uint32_t size) {
        tag_STOCK_FORMULALIBRARY_STRUCT record;
        if (bdb_detail::DecodeRecord(value, size, record) && AcceptImported(record)) records.push_back(std::move(record));
      });
      table.Close();
      env.Close();
    } catch (const DbException&) {
      // the environment closes with `env`
    }
  } catch (const DbException&) {
  }
  std::filesystem::remove_all(scratch, error);
}

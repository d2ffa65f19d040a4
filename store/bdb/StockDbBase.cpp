#include "store/bdb/StockDbBase.h"

#include <string>

#include "common/ModuleDirectory.h"
#include "store/bdb/DbTable.h"

DbEnv* CStockDbBase::pDbEnv = nullptr;

namespace {

std::mutex& TablesMutex() {
  static std::mutex mutex;
  return mutex;
}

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

void CStockDbBase::OpenDb() {
  const auto lock = LockTables();
  if (pDbEnv != nullptr) return;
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
  return true;
}

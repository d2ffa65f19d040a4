#include "store/frame/MemoryDb.h"

#include <db_cxx.h>

#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "store/bdb/StockDbBase.h"

CMemoryDb MemoryDb;

namespace {

// The folders the stores save into: a save killed before its rename left its temporary
// file there.
void RemoveLeftoverSaves() {
  const std::string data = ToFsPath(GetModuleDirectory() + u"/Data");
  for (const char* folder : {"", "/Day", "/Min5", "/Pankou"}) RemoveLeftoverTempFiles(data + folder);
}

}  // namespace

bool DatavaultStart() {
  RemoveLeftoverSaves();
  try {
    CStockDbBase::Startup();
    CStockDbBase::OpenDb();
    return true;
  } catch (const DbException& error) {
    GetAppLog().Printf(u"打开数据库环境失败：%s\r\n", FromUtf8(error.what()).c_str());
    return false;
  }
}

void DatavaultStop() {
  try {
    CStockDbBase::CloseDb();
  } catch (const DbException& error) {
    GetAppLog().Printf(u"关闭数据库环境失败：%s\r\n", FromUtf8(error.what()).c_str());
  }
}

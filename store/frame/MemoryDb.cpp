#include "store/frame/MemoryDb.h"

#include <db_cxx.h>

#include "common/AppLog.h"
#include "store/bdb/StockDbBase.h"

CMemoryDb MemoryDb;

bool DatavaultStart() {
  try {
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

#include "drivers/tongshi/StockLibrary.h"

#include "common/ModuleDirectory.h"

namespace {

struct CStockLibrary {
  CStkSettings settings;
  CDuvStock client;

  CStockLibrary() {
    settings.SetPath(CXStringT(GetModuleDirectory() + u"/Stock.xml"));
    settings.Load();
    client.SetServers(settings.GetLinkServer(), settings.GetQuoteServer());
    client.SetDumpFolder(settings.GetDumpFolder());
  }
  ~CStockLibrary() {
    client.Stop();
    settings.Save();
  }
};

CStockLibrary& Library() {
  static CStockLibrary library;
  return library;
}

}  // namespace

void AttachStockLibrary() { Library(); }

CStkSettings& GetStkSettings() { return Library().settings; }

CDuvStock& GetDuvStock() { return Library().client; }

/*
 * Keeps the library's state in one function-local static that the accessors hand out by reference,
 * so whichever is called first builds all of it.
 */
#include "drivers/tongshi/StockLibrary.h"

#include "common/ModuleDirectory.h"
#include "platform/core/Messages.h"

namespace {

struct CStockLibrary {
  CXStringT folder;
  UINT scReplyMessage = 0;
  CStkSettings settings;
  CDuvStock client;

  // The folder has to be known before the settings path, and the settings loaded before the client
  // gets its servers and dump folder.
  CStockLibrary() : folder(GetModuleDirectory()), scReplyMessage(RegisterWindowMessage(u"SCDemo Reply Message")) {
    settings.SetPath(CXStringT(folder + u"/Stock.xml"));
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

const CXStringT& GetStockFolder() { return Library().folder; }

UINT GetScReplyMessage() { return Library().scReplyMessage; }

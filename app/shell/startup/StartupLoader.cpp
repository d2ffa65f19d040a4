#include "app/shell/startup/StartupLoader.h"

#include "app/drawing/SettingsText.h"
#include "app/shell/startup/AccountLogin.h"
#include "app/shell/startup/ExtendedDataClient.h"
#include "app/shell/startup/InstalledF10Writer.h"
#include "app/shell/startup/SettingsDownload.h"
#include "app/shell/startup/SplashWnd.h"
#include "app/shell/startup/WebPageSettings.h"
#include "app/shell/startup/TradeModelService.h"
#include "common/AppLog.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/Reckoner.h"
#include "net/account/Wirebridge.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/classify/StockDbClassify.h"
#include "store/formulaexport/StockDbFormulaExpImp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/links/OutsideLinkManagerMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

bool LoadFromAccountServer() {
  tag_STARTUP_SERVICES_STRUCT& services = StartupServices();
  if (!services.OpenKWLLoginDialog) {
    GetAppLog().Printf(u"没有账号服务器客户端，未登录\r\n");
  } else if (!services.OpenKWLLoginDialog()) {
    if (services.CloseKWLSocket) services.CloseKWLSocket();
    return false;
  }
  SetStartupStep(0, 1);
  const CXStringT settings = services.DownloadSettingsText ? services.DownloadSettingsText() : LoadSettingsText();
  if (services.SetupDUVServerFromInternet) services.SetupDUVServerFromInternet(settings);
  CNEWSMemoryDb::Initialize(settings);
  CVersionControler::SetF10Address(ReadF10Address(FindSettingsSection(settings, CXStringT(u"F10_setup"))));
  if (services.ChoiceAndConnectToServer) services.ChoiceAndConnectToServer();
  if (services.ChoiceAndConnectTo_NEWS_Server) services.ChoiceAndConnectTo_NEWS_Server();
  SetStartupStep(0, 2);

  // Steps 1 to 4 follow the reference sets: former names, stock list, ex-rights, finance.
  const auto progress = [](int set, bool done) { SetStartupStep(set + 1, done ? 2 : 1); };
  if (!CStockDbFile::LoadReferenceFiles(services.Downloads, progress)) return false;

  if (!CStockDriverInterFace::IsDriverConnected(0)) CStockDriverInterFace::ConnectLYDriverDirectly();
  return true;
}

}  // namespace

tag_STARTUP_SERVICES_STRUCT& StartupServices() {
  static tag_STARTUP_SERVICES_STRUCT services = ProgramStartupServices();
  return services;
}

tag_STARTUP_SERVICES_STRUCT ProgramStartupServices() {
  tag_STARTUP_SERVICES_STRUCT services;
  services.OpenKWLLoginDialog = &OpenAccountLogin;
  services.CloseKWLSocket = &CWirebridge::CloseKWLSocket;
  services.DownloadSettingsText = &LoadProgramSettingsText;
  services.SetupDUVServerFromInternet = &CTDXSocket::SetupDUVServerFromInternet;
  services.ChoiceAndConnectToServer = &CTDXSocket::ChoiceAndConnectToServer;
  services.ChoiceAndConnectTo_NEWS_Server = &CTDXSocket::ChoiceAndConnectTo_NEWS_Server;
  services.Downloads.StockNameHistory = &CTDXSocket::AskDownloadStockNameHistory;
  services.Downloads.StockMarket = &CTDXSocket::AskStockMarket;
  services.Downloads.Power = &CTDXSocket::DownloadQX;
  services.Downloads.Finance = &CTDXSocket::DownloadFinance;
  services.InstalledBoards = &CTDXSocket::AskStockClassify;
  services.InstalledStockTypes = &CTDXSocket::AskSystemClassify;
  services.InstalledF10 = &CTDXSocket::AskF10;
  services.PlusfeedLogin = &LoginExtendedDataServer;
  services.ConfigureWebPages = &ConfigureWebPages;
  return services;
}

bool LoadStartupData() { return LoadStartupData(CVersionControler::ConnectType()); }

bool LoadStartupData(int connectType) {
  CStockDbSystemSetting::Load();
  switch (connectType) {
    case CONNECT_SC_DRIVER_DIRECTLY:
      CStockDriverInterFace::ConnectSCDriverDirectly();
      break;
    case CONNECT_LY_DRIVER_DIRECTLY:
      CStockDriverInterFace::ConnectLYDriverDirectly();
      break;
    case CONNECT_QZ_DRIVER_DIRECTLY:
      CStockDriverInterFace::ConnectQZDriverDirectly();
      break;
    case CONNECT_ACCOUNT_SERVER:
      if (!LoadFromAccountServer()) return false;
      break;
    default:
      break;
  }
  if (StartupServices().ConfigureWebPages) StartupServices().ConfigureWebPages();
  CStockDriverInterFace::Ask_NEWS_TITLE(true);
  LoadLibraries();
  if (StartupServices().PlusfeedLogin) StartupServices().PlusfeedLogin();
  StartTradeModelService();
  return true;
}

void LoadLibraries() {
  CStockDbFile::LoadLibraryFiles([] {
    // A library without indicators (a fresh install) gets the classic ones. The table is
    // replaced whole, so that a start killed meanwhile leaves it as it was and the next start
    // installs them all: written one by one, the first ones would have kept the next start
    // from adding the rest.
    if (!CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty()) {
      // Not kept, they are installed again at the next start.
      CXStringT why;
      if (!CStockDbFormula::Save(&why)) GetAppLog().Printf(u"保存公式库失败：%s\r\n", why.c_str());
    }
    CFormulaChangeNameByCustomMemoryDb::ChangeFormulaName(CVersionControler::GetOemMark());
    // A program folder without a board tree (a fresh install) gets the installed one and
    // keeps it, so the board rankings and sector lists have boards from the first start.
    std::vector<tag_STOCKCLASSIFY_STRUCT> boards;
    if (CStockClassifyCustom::Size() == 0 && StartupServices().InstalledBoards &&
        StartupServices().InstalledBoards(boards) && !boards.empty()) {
      CStockClassifyCustom::AddRecordFromDb(boards);
      StockDbFile.m_ClassifyCustom.Save();
    }
    // So does the stock-type tree, from which the market quote menus and lists are made.
    std::vector<tag_STOCKCLASSIFY_STRUCT> types;
    if (CStockClassifySystem::GetDirectoryCount() == 0 && StartupServices().InstalledStockTypes &&
        StartupServices().InstalledStockTypes(types) && !types.empty()) {
      for (const tag_STOCKCLASSIFY_STRUCT& record : types) CStockClassifySystem::AddRecordFromDb(record);
      CStockDbClassifySystem::Save();
    }
    // And, on a worker, the company information of every listed stock that has none: a
    // first start killed or closed before its worker was done left the rest without.
    if (StartupServices().InstalledF10) {
      StartInstalledF10Writer(StartupServices().InstalledF10);
    }
  });
  CKFruZidido::SetIsUseJhjj(CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj);
}

void InstallFormulaImportCompiler() {
  CStockDbFormulaExpImp::SetCompileHook(
      [](FORMULA_TYPE type, const CXStringT& name, const CXStringT& source, const ImportedFormulaLookup& alsoCallable,
         MACHINE_TYPE& machine, CXStringT& error) {
        const CCalledFormulaLibrary::CAlsoCallable scope(alsoCallable);
        return CReckoner::StartCompile(type, name.c_str(), source.c_str(), machine, error);
      });
}

// The storage core's frame: the aggregate of the stores and the library's start and stop
// with the Berkeley DB environment, and the temporary files of killed saves that start
// removes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/ModuleDirectory.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/mainforce/MainForceDetail.h"
#include "store/profile/VersionControler.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/MarketTestData.h"

namespace {

namespace fs = std::filesystem;
using bdb_test::DataDir;
using bdb_test::DbAccess;

// Every file under a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = vt::test::ReadBytes(entry.path().string());
  }
  return files;
}

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    DatavaultStop();
    fs::remove_all(DataDir());
  }
  void TearDown() override {
    DatavaultStop();
    CMarketMemoryDb::Clear();
    mainforce_detail::ResetForTests();
  }
};

TEST_F(Frame, StartOpensTheEnvironmentInDataAndStopClosesIt) {
  fs::create_directories(DataDir() + "/Day");
  vt::test::WriteBytes(DataDir() + "/Market.Dat", {1, 2, 3, 4});
  vt::test::WriteBytes(DataDir() + "/Day/600000SH.day", {5, 6});
  const auto before = Snapshot(DataDir());

  ASSERT_TRUE(DatavaultStart());
  ASSERT_NE(DbAccess::pDbEnv, nullptr);
  const char* home = nullptr;
  DbAccess::pDbEnv->get_home(&home);
  EXPECT_EQ(std::string(home), DataDir());
  EXPECT_TRUE(DatavaultStart());  // already open: kept
  DatavaultStop();
  EXPECT_EQ(DbAccess::pDbEnv, nullptr);
  DatavaultStop();  // nothing open: nothing to do

  // Loading and unloading with no call between touches no file; it leaves none behind
  // but the environment's log.
  auto after = Snapshot(DataDir());
  std::erase_if(after, [](const auto& file) { return fs::path(file.first).filename().string().starts_with("log."); });
  EXPECT_EQ(after, before);
}

TEST_F(Frame, StartRemovesTheTemporaryFilesOfKilledSavesAndNothingElse) {
  for (const char* folder : {"/Day", "/Min5", "/Pankou", "/Other"}) fs::create_directories(DataDir() + folder);
  const char* const leftovers[] = {"/.Power.Dat.tmp-Ab12Cd", "/Day/.600000.day.tmp-x1y2z3",
                                   "/Min5/.600000.min.tmp-QQQQQQ", "/Pankou/.600000.pk.tmp-000000"};
  const char* const kept[] = {"/Power.Dat", "/.Power.Dat.tmp-Ab12C", "/Power.Dat.tmp-Ab12Cd", "/Other/.x.tmp-abcdef",
                              "/Day/600000.day"};
  for (const char* name : leftovers) vt::test::WriteBytes(DataDir() + name, {1});
  for (const char* name : kept) vt::test::WriteBytes(DataDir() + name, {2});

  ASSERT_TRUE(DatavaultStart());
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(DataDir() + name)) << name;
  for (const char* name : kept) EXPECT_EQ(vt::test::ReadBytes(DataDir() + name), std::vector<uint8_t>{2}) << name;
}

TEST_F(Frame, WithoutDataTheLibraryStaysUsable) {
  EXPECT_FALSE(DatavaultStart());
  EXPECT_EQ(DbAccess::pDbEnv, nullptr);
  const std::u16string log = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
  EXPECT_NE(log.find(u"打开数据库环境失败："), std::u16string::npos);
  EXPECT_FALSE(fs::exists(DataDir()));  // nothing created on the program's behalf

  // The table stores find no table; the other stores work as ever.
  CStockDbFormula::Load();
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 0);
  EXPECT_TRUE(CZljkMemoryDb::AddZljkRecords({tag_DUV_ZLJK_STRUCT()}));
  DatavaultStop();
}

TEST_F(Frame, TheAggregateCarriesNoData) {
  // The index code table is ready with the library: before any store is filled.
  CXStringT code;
  EXPECT_EQ(MemoryDb.m_StockCodeProcessor.ConvertTo(CalcStockId(u"000001SH"), code, STOCKCODE_INTERFACE_TYPE1),
            u"999999SH");

  std::vector<tag_STOCK_MARKET_STRUCT> list = {store_test::Raw(u"600000", "SH", 1, u"浦发银行")};
  CMarketMemoryDb::AddRecords(list, true);
  CZljkMemoryDb::AddZljkRecords({tag_DUV_ZLJK_STRUCT()});
  {
    CMemoryDb copy(MemoryDb);
    copy = MemoryDb;
  }
  EXPECT_EQ(CMarketMemoryDb::size(), 1u);
  EXPECT_EQ(CZljkMemoryDb::Size(), 1);
  EXPECT_EQ(MemoryDb.m_ZljkMemoryDb.Size(), 1);
}

TEST_F(Frame, BuiltInProfileFromTheLibrary) {
  GetVersionControler();
  EXPECT_EQ(&GetVersionControler(), &GetVersionControler());
  EXPECT_EQ(CVersionControler::ConnectType(), CONNECT_ACCOUNT_SERVER);
  std::vector<tag_STOCK_MARKET_STRUCT> list = {store_test::Raw(u"600000", "SH", 1, u"浦发银行")};
  CMarketMemoryDb::AddRecords(list, true);
  const CXStringT address = CVersionControler::GetF10Address(store_test::Id(u"600000SH"));
  EXPECT_EQ(address.substr(address.size() - 13), u"symbol=600000");
  EXPECT_EQ(MemoryDb.m_OutsideLinkManagerMemoryDb.GetOutsideLinkNameByMenuID(23026), u"股民学堂");
}

}  // namespace

// The program's start-up gives a fresh program folder the classic indicators and writes
// them to the formula table, so the next start loads them instead of adding them again.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/startup/StartupLoader.h"
#include "app/shell/startup/VantoraApp.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/frame/MemoryDb.h"
#include "testsupport/TestSupport.h"

namespace startup_indicators_test {

TEST(StartupIndicators, AFreshProgramFolderGetsThemOnceAndKeepsThem) {
  vt::test::QtApp();
  std::filesystem::remove_all(vt::test::HomeDir() + "/Data");
  CreateDataFolders();
  ASSERT_TRUE(DatavaultStart());
  CFormulaLibraryMemoryDb::Clear();

  LoadLibraries();
  const int ma = CFormulaLibraryMemoryDb::GetIDByName(u"MA");
  ASSERT_NE(ma, -1);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsJsfxFormula(ma));
  const int size = CFormulaLibraryMemoryDb::Size();
  const tag_STOCK_FORMULALIBRARY_STRUCT first = *CFormulaLibraryMemoryDb::GetRecordByID(ma);

  CFormulaLibraryMemoryDb::Clear();
  LoadLibraries();
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
  ASSERT_NE(CFormulaLibraryMemoryDb::GetRecordByID(ma), nullptr);
  EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(ma), first) << "loaded from the table, not made again";

  DatavaultStop();
  CFormulaLibraryMemoryDb::Clear();
}

}  // namespace startup_indicators_test

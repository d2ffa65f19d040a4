#include <gtest/gtest.h>

#include "app/formula_ui/FormulaManagerDialog.h"

TEST(FormulaManagerSettings, StartAsManagement) {
  EXPECT_EQ(FormulaManagerOrigin, 0);
  EXPECT_EQ(FormulaRunTargetKind, 2);
  EXPECT_EQ(FormulaRunChosenId, -1);
}

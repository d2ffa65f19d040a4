// The four painter modes a chart window chooses from: K-line or intraday, main chart or
// indicator chart. Everything else that differs between them is decided in the base by
// klineMode and isMain.
#pragma once

#include "app/charts/DataGrapher.h"

class CDataGrapher_KLine_MainMode : public CDataGrapherBase {
 public:
  CDataGrapher_KLine_MainMode() {
    klineMode = KLINE_MODE_KLINE;
    isMain = true;
  }
};

class CDataGrapher_KLine_ViceMode : public CDataGrapherBase {
 public:
  CDataGrapher_KLine_ViceMode() { klineMode = KLINE_MODE_KLINE; }
};

// The intraday main chart: the percent scale in the right strip.
class CDataGrapher_Fenshi_MainMode : public CDataGrapherBase {
 public:
  CDataGrapher_Fenshi_MainMode() {
    klineMode = KLINE_MODE_FST;
    isMain = true;
  }
  void DrawRightScale(CDC* dc, bool withCursorLabel) override;
};

// An intraday indicator chart: its strip always asks for the cursor label (only main
// painters draw one, so it looks as the base's).
class CDataGrapher_Fenshi_ViceMode : public CDataGrapherBase {
 public:
  CDataGrapher_Fenshi_ViceMode() { klineMode = KLINE_MODE_FST; }
  void DrawFrame(CDC* dc, bool) override { CDataGrapherBase::DrawFrame(dc, true); }
};

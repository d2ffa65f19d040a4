// The K-line page's frame: the frame of a UI template, whose pages show the selected stock.
// Here it holds only what the main frame asks of it, the kind of page it shows now; the
// template's pages and their layouts come with the template frame itself.
#pragma once

#include "app/shell/StockFrames.h"

// Page kinds.
inline constexpr int kPageKindIntraday = 1;
inline constexpr int kPageKindKLine = 2;
inline constexpr int kPageKindBasicData = 3;

class CTemplateManagerFrame : public CStockMDIChildFrm {
  DECLARE_DYNCREATE(CTemplateManagerFrame)

 public:
  int GetCurrentPageKind() const { return m_nCurrentPageKind; }
  void SetCurrentPageKind(int kind) { m_nCurrentPageKind = kind; }

 private:
  int m_nCurrentPageKind = kPageKindIntraday;
};

// The K-line page's child frame: takes the title-bar setting when it is made.
class CStockKLineChildFrame : public CTemplateManagerFrame {
  DECLARE_DYNCREATE(CStockKLineChildFrame)

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
};

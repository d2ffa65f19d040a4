// CPowerWnd: the selected stock's ex-rights and capital events ("权息资料"), newest first,
// one 50-pixel row per event: its date and kind on a band, then its non-zero figures.
//
// UI thread only; the events are copied out of the ex-rights store.
#pragma once

#include <utility>
#include <vector>

#include "app/quotes/panels/RowListPanel.h"
#include "store/power/PowerMemoryDb.h"

class CSpecialListPowerRow : public CSpecialListRowBase {
 public:
  explicit CSpecialListPowerRow(const tag_POWER_RECORD_STRUCT& record) : m_Record(record) {}
  tag_POWER_RECORD_STRUCT m_Record;

  // (caption " : ", value) of each figure that is not zero, in figure order: two decimals
  // for a dividend event, one for the others.
  std::vector<std::pair<CXStringT, CXStringT>> GetFigureTexts() const;
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CSpecialListPowerContainer : public CRowListContainer {
 public:
  CSpecialListPowerContainer() : CRowListContainer(20, 20, 50) {}
  CSpecialListPowerRow* GetPowerRow(int index) { return static_cast<CSpecialListPowerRow*>(GetRow(index)); }
};

class CPowerWnd : public CRowListPanelWnd {
  DECLARE_DYNAMIC(CPowerWnd)

 public:
  static constexpr const char16_t* kDescription = u"权息数据窗";
  static constexpr const char16_t* kNames = u"权,权息,权息资料";

  CPowerWnd();
  static CGraphWndBase* CreateObject();

  void FillRows();

 protected:
  std::shared_ptr<CSpecialListDataContainerBase> NewContainer() override;
  void FirstFill() override { FillRows(); }
  void OnStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) override;
};

// The two tick panels of a stock page, built from the selected stock's ticks of the day
// (the K-line store's series of K type 0): CRealTimeListByPankouWnd, one row per trade
// with its time, price, volume and direction ("盘口明细"), and CRealTimeListByPriceWnd, one
// row per traded price with its volume, share of the day and a bar ("分价列表"), highest
// price first.
//
// A panel takes each tick once: it keeps the series it read and how many of its ticks it
// has taken, and a broadcast reads every tick after those, however many one broadcast
// brought. A new day is seen as a series that no longer starts with the tick it started
// with (the store clears the series on the first quote of a day) or, as a second guard,
// as a row of another day than the container's first: either way the list starts again.
//
// UI thread only. Ticks are copied out under the K-line store's lock.
#pragma once

#include <memory>
#include <vector>

#include "app/quotes/panels/RowListPanel.h"
#include "common/AdvDateTime.h"
#include "store/kline/KLineRecord.h"

// What the rows of both lists share: the tick's time, price, the day's reference price
// and the volume.
class CSpecialListTickRowBase : public CSpecialListRowBase {
 public:
  CAdvDateTime m_Time;
  float m_fPrice = 0;
  float m_fReference = 0;  // previous close
  float m_fVolume = 0;
};

class CSpecialListPankouRow : public CSpecialListTickRowBase {
 public:
  int m_nSide = 2;  // 1 bought at the ask, 0 sold at the bid, other: neither

  // Whether the row shows its full time and a dotted line over it: the first row, the first
  // visible row, or another minute than the row before.
  static bool StartsNewMinute(const CSpecialListPankouRow* previous, const CSpecialListPankouRow& row, bool isTopRow);
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CSpecialListByPriceRow : public CSpecialListTickRowBase {
 public:
  // 0xFFFFFF at the previous close, 0x5454FF above it, 0xC0C0C0 below.
  COLORREF RowColor() const;
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

// Rows in time order, oldest first.
class CSpecialListPankouContainer : public CRowListContainer {
 public:
  CSpecialListPankouContainer() : CRowListContainer(20, 20, 20) {}
  // Inserts after the rows of an earlier or equal time: true. Rows of the same time are
  // replaced by copies of the new one: false.
  bool Insert(std::unique_ptr<CSpecialListPankouRow> row);
  void AddRow(std::unique_ptr<CSpecialListRowBase> row) override;
  CSpecialListPankouRow* GetPankouRow(int index);
};

// Rows by price, highest first; a tick at a listed price adds its volume to that row.
class CSpecialListByPriceContainer : public CRowListContainer {
 public:
  CSpecialListByPriceContainer() : CRowListContainer(20, 20, 20) {}
  float m_fTotalVolume = 0;
  float m_fMaxVolume = 0;

  // True when the price was new to the list.
  bool Insert(std::unique_ptr<CSpecialListByPriceRow> row);
  void AddRow(std::unique_ptr<CSpecialListRowBase> row) override;
  CSpecialListByPriceRow* GetPriceRow(int index);
};

class CSpecialListPankouColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CSpecialListByPriceColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

// The column borders of both lists: a quarter, a third, and the rest of the width.
struct TickColumns {
  int first;   // right edge of the first column
  int second;  // right edge of the second column
  static TickColumns Of(const CRect& rect);
};

class CRealTimeTickListWnd : public CRowListPanelWnd {
  DECLARE_DYNAMIC(CRealTimeTickListWnd)

 public:
  // Takes the selected stock's ticks into the list: all of them into a new container when
  // `full`, otherwise those after the ticks already taken.
  void FillRows(bool full);
  // The same over a given series (null: none), without a list window: installs into
  // m_spRows. True when a new container was started.
  bool TakeTicks(const std::shared_ptr<tag_KLINE_STRUCT>& series, bool full);

  std::shared_ptr<CRowListContainer> m_spRows;
  const std::shared_ptr<CRowListContainer>& GetRows() const { return m_spRows; }

 protected:
  explicit CRealTimeTickListWnd(const char16_t* title);
  // Adds one tick to the container.
  virtual void AddTick(CRowListContainer& rows, const tag_KLINE_STRUCT::KLBaseType& bar,
                       const tag_KLINE_STRUCT::ExtKLType* ext) = 0;

  void FirstFill() override { FillRows(true); }
  void OnStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) override;
  // A list laid out anew shows the newest ticks.
  void OnSize(UINT type, int cx, int cy) override;

 private:
  std::weak_ptr<tag_KLINE_STRUCT> m_wpSeries;  // the series the ticks were taken from
  size_t m_nTaken = 0;                         // its ticks taken
  CAdvDateTime m_FirstTick;                    // the time of its first tick
};

class CRealTimeListByPankouWnd : public CRealTimeTickListWnd {
  DECLARE_DYNAMIC(CRealTimeListByPankouWnd)

 public:
  static constexpr const char16_t* kDescription = u"盘口成交列表窗";
  static constexpr const char16_t* kNames = u"盘,盘口,盘口明细";

  CRealTimeListByPankouWnd();
  static CGraphWndBase* CreateObject();

 protected:
  std::shared_ptr<CSpecialListDataContainerBase> NewContainer() override;
  std::shared_ptr<CSpecialListColumnBase> NewColumn() override;
  void AddTick(CRowListContainer& rows, const tag_KLINE_STRUCT::KLBaseType& bar,
               const tag_KLINE_STRUCT::ExtKLType* ext) override;
};

class CRealTimeListByPriceWnd : public CRealTimeTickListWnd {
  DECLARE_DYNAMIC(CRealTimeListByPriceWnd)

 public:
  static constexpr const char16_t* kDescription = u"分价列表窗";
  static constexpr const char16_t* kNames = u"价,分价,分价列表";

  CRealTimeListByPriceWnd();
  static CGraphWndBase* CreateObject();

 protected:
  std::shared_ptr<CSpecialListDataContainerBase> NewContainer() override;
  std::shared_ptr<CSpecialListColumnBase> NewColumn() override;
  void AddTick(CRowListContainer& rows, const tag_KLINE_STRUCT::KLBaseType& bar,
               const tag_KLINE_STRUCT::ExtKLType* ext) override;
};

// The base of the extension panels that are lists: each follows the selected stock. It
// registers for its data's arrival type and for stock selection (type 10), rebuilds its
// rows on both, and asks the data service at most once per stock and selection through
// m_ask (a selection starts asking afresh). One block of rows, a 12-pixel scroll bar.
//
// UI thread only.
#pragma once

#include <memory>

#include "app/info/extension/ExtendAskOnce.h"
#include "app/widgets/BlockListCtrl.h"
#include "dispatch/Relayhub.h"

class CExtendStockListBase : public CSpecialListCtrl {
 public:
  explicit CExtendStockListBase(StockMessageType arrival) : m_arrival(arrival) {}
  ~CExtendStockListBase() override;

  CExtendAskOnce m_ask;

  // Rebuilds the rows of the selected stock from its store.
  virtual void Refresh() = 0;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Makes the container the list's and repaints all of it.
  void Attach(const std::shared_ptr<CSpecialListDataContainerBase>& container);
  // The list for a selected stock with data; for one without, the line `format` (one %s,
  // the stock's name) centred in KaiTi; nothing without a selected stock.
  void DrawListOrNoDataLine(CDC* dc, bool (*hasData)(int stockId), const char16_t* format);

 private:
  StockMessageType m_arrival;
};

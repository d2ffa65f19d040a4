// CRealTimeTextWnd: the text panel beside a stock's chart with the selected stock's live
// quote: a title with code and name; for a stock its order book of up to ten levels a
// side, for an index the market breadth and two tables of major indexes; a block of
// sixteen quote figures and a valuation row. It follows the stock selected anywhere in the
// program and holds no stock of its own.
//
// The order book is asked for when the panel changes stock and when a real-time broadcast
// carries the selected stock (the driver keeps one request per stock in flight), not on
// every broadcast. The panel reads the quotes it draws as copies taken under the
// real-time store's lock.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "app/widgets/WindowBases.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/realtime/RealtimeRecord.h"

struct tag_STOCK_MARKET_STRUCT;

class CRealTimeTextWnd : public CGraphWndBase {
  DECLARE_DYNAMIC(CRealTimeTextWnd)

 public:
  static constexpr const char16_t* kDescription = u"实时动态行情";
  static constexpr const char16_t* kNames = u"行,行情,实时行情";
  static constexpr int kQuoteBlockHeight = 160;  // eight rows of 20
  static constexpr int kRowHeight = 20;

  CRealTimeTextWnd();
  static CGraphWndBase* CreateObject();

  // The three areas, set on every resize.
  CRect m_rcTop;
  CRect m_rcQuote;
  CRect m_rcValuation;
  // The title and its code and name parts, from the held cache.
  CXStringT m_strTitle;
  CXStringT m_strCodePart;
  CXStringT m_strNamePart;
  CDataCacheEngine::CachePtr m_pCache;
  // Order-book requests the panel made (for the state query and the tests).
  int64_t m_nBookRequests = 0;
  const CXStringT& GetTitle() const { return m_strTitle; }
  const CDataCacheEngine::CachePtr& GetCache() const { return m_pCache; }
  int64_t GetBookRequests() const { return m_nBookRequests; }

  CSize GetDefaultSize() override { return CSize(260, 0); }
  void BuildTitle();
  bool IsIndexStock() const;
  void OnDraw(CDC* dc) override;

  // Book rows for a book area `height` pixels high under a font whose "8" is `digitHeight`
  // high: at most twenty, an even number; below 2 none.
  static int BookRowCount(int height, int digitHeight);
  // The colour of the current volume: a trade at or below the best bid in the fall colour,
  // one at or above the best ask in the rise colour, any other in the equal colour.
  static COLORREF CurrentVolumeColor(const tag_REALTIME_STRUCT& quote);
  // The exchange's limit-up and limit-down prices: the previous close moved by 10% (5% for
  // names under special treatment), rounded to the fen; 0 for both without a market
  // record, for a name without a limit and for an index. REQUIRES: the market read lock.
  static void LimitPrices(const tag_REALTIME_STRUCT& quote, const tag_STOCK_MARKET_STRUCT* market, float& up,
                          float& down);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void AskOrderBook();
  void Repaint();
  void DrawTitle(CDC* dc, const tag_REALTIME_STRUCT& quote, bool hasQuote);
  void DrawOrderBook(CDC* dc, const tag_REALTIME_STRUCT& quote);
  void DrawSideLabel(CDC* dc, const CRect& half, const char16_t* first);
  void DrawIndexBreadth(CDC* dc);
  void DrawIndexTables(CDC* dc, int top, int rowHeight);
  void DrawQuoteBlock(CDC* dc, const tag_REALTIME_STRUCT& quote);
  void DrawValuationRow(CDC* dc, const tag_REALTIME_STRUCT& quote);
};

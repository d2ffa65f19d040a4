// The two index text panes of an index page ("指,指数,指数行情"): CRealTimeIndexTextWnd, twenty
// lines about the selected index (its figures, the breadth of its exchange and that
// exchange's A-share and B-share indexes), and CRealTimeIndexTextWnd2, one line per
// well-known index of the selected stock's exchange.
//
// The first pane asks for the order book of its stock when quotes arrive, at most once a
// second per stock: the driver would otherwise get a request on every broadcast.
//
// UI thread only.
#pragma once

#include <chrono>

#include "app/widgets/WindowBases.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"

// Shanghai when the stock's type is 1 to 12 (the market store's types).
bool IsShanghaiStockType(int stockType);

class CRealTimeIndexTextWnd : public CGraphWndBase {
  DECLARE_DYNAMIC(CRealTimeIndexTextWnd)

 public:
  static constexpr const char16_t* kDescription = u"(指数)实时动态行情";
  static constexpr const char16_t* kNames = u"指,指数,指数行情";
  static constexpr int kLines = 20;
  static constexpr std::chrono::milliseconds kAskInterval{1000};

  CRealTimeIndexTextWnd();
  static CGraphWndBase* CreateObject();

  CDataCacheEngine::CachePtr m_pCache;
  CXStringT m_strCode;   // the first six characters of the stock's code
  CXStringT m_strName;
  CXStringT m_strTitle;  // code + "(" + name + ")"
  int m_nLineHeight = 20;
  CRect m_rcTitle;
  CRect m_rcBox;
  BoxTextInfoVector m_lines;
  const CDataCacheEngine::CachePtr& GetCache() const { return m_pCache; }
  const CXStringT& GetTitle() const { return m_strTitle; }
  const BoxTextInfoVector& GetLines() const { return m_lines; }
  int64_t m_nBookRequests = 0;  // order-book requests made
  int m_nAskedStock = -1;       // the stock last asked for, and when
  std::chrono::steady_clock::time_point m_tAsked;

  CSize GetDefaultSize() override { return CSize(260, 0); }
  void FillLines();
  void OnDraw(CDC* dc) override;
  // Where the code and the name start so that the whole title would be centred in a title
  // `width` wide (the parentheses are measured, not drawn).
  static int TitleOffset(int width, int titleWidth) { return (width - titleWidth) / 2; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void AskOrderBook();
};

class CRealTimeIndexTextWnd2 : public CGraphWndBase {
  DECLARE_DYNAMIC(CRealTimeIndexTextWnd2)

 public:
  static constexpr const char16_t* kDescription = u"(指数)实时动态行情2";
  static constexpr const char16_t* kNames = u"指,指数,指数行情";

  CRealTimeIndexTextWnd2();
  static CGraphWndBase* CreateObject();

  CRect m_rcClient;
  int m_nLineHeight = 20;
  BoxTextInfoVector m_lines;
  const BoxTextInfoVector& GetLines() const { return m_lines; }

  CSize GetDefaultSize() override { return CSize(260, 0); }
  void FillLines();
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

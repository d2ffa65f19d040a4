/*
 * Pairs the buy and sell marks on a chart's bars into trades and shows them as rows of a report
 * list. The trades live in one vector shared by the whole process: CollectTrades refills it and
 * FillList reads it. Collecting may therefore come before the window is made, in which case
 * OnCreate fills the list, or after it, in which case CollectTrades does. A fixed sentinel stands
 * for a missing index value from the search of the index bars through to the cell text.
 */
#include "app/charts/TradeReportWnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <string_view>

#include "formula/cache/DataCacheEngine.h"
#include "formula/runtime/BarMarks.h"

namespace {

// The marks CollectTrades reacts to; bars with any other mark are passed over.
constexpr int kBuyMark = 1;
constexpr int kSellMark = 3;
constexpr int kBuyAndSellMark = 5;
// COLORREF keeps red in the low byte, so 0x0000FF is red and 0x00FF00 green.
constexpr COLORREF kRiseBack = 0x0000FF;
constexpr COLORREF kFallBack = 0x00FF00;
constexpr COLORREF kSignedText = 0xFFFFFF;
constexpr COLORREF kZeroText = 0x000000;
constexpr const char16_t* kNoIndexText = u"指数数据不全";
constexpr const char16_t* kReportText = u"\r\n\r\n尚未实现!\r\n";

std::vector<tag_TRADEREPORT_RECORD_STRUCT>& Trades() {
  // Made on first use and kept until the process ends, so the reference from GetTrades stays
  // valid, but its contents change with the next collection.
  static std::vector<tag_TRADEREPORT_RECORD_STRUCT> trades;
  return trades;
}

bool IsNoIndexValue(float value) {
  // Neighbouring floats near -999999 lie 0.0625 apart, so this tolerance amounts to an exact
  // match.
  return std::fabs(value - tag_TRADEREPORT_RECORD_STRUCT::kNoIndexValue) < 0.000001f;
}

// The close of the index bar on the day of `time`, searched from the last bar back while the
// bars are not earlier than `time`; none found gives the no-index value.
float IndexCloseOn(const tag_KLINE_STRUCT* index, const CAdvDateTime& time) {
  if (index == nullptr) return tag_TRADEREPORT_RECORD_STRUCT::kNoIndexValue;
  const auto& bars = index->m_BaseVector;
  const int64_t day = time.GetDate().GetTime();
  // The decrement happens inside the test, so the body sees a valid index and an empty vector ends
  // at once. Going backwards, the latest index bar of the day is met first and supplies the close.
  for (size_t j = bars.size(); j-- > 0 && bars[j].m_Time.GetTime() >= time.GetTime();) {
    if (bars[j].m_Time.GetDate().GetTime() == day) return bars[j].m_fClose;
  }
  return tag_TRADEREPORT_RECORD_STRUCT::kNoIndexValue;
}

// A percentage in "%.2f%%", white on red above 0, white on green below, black at 0.
CXTPReportRecordItem* SignedPercentItem(float value) {
  // The value is already a percentage: 12.5 shows as "12.50%". The colour follows the unrounded
  // value, so 0.001 reads "0.00%" but is still white on red.
  auto* item = new CXTPReportRecordItemNumber(value, u"%.2f%%");
  if (value > 0) {
    item->SetTextColor(kSignedText);
    item->SetBackgroundColor(kRiseBack);
  } else if (value < 0) {
    item->SetTextColor(kSignedText);
    item->SetBackgroundColor(kFallBack);
  } else {
    item->SetTextColor(kZeroText);
  }
  return item;
}

void CopyFace(LOGFONT& font, std::u16string_view face) {
  // Leaves room for the terminator: LF_FACESIZE is 32, so at most 31 characters are copied.
  const size_t n = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
  std::char_traits<char16_t>::copy(font.lfFaceName, face.data(), n);
  font.lfFaceName[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- CTradeListCtrlPaintManager

const LOGFONT& CTradeListCtrlPaintManager::GetListFont() {
  static const LOGFONT font = [] {
    LOGFONT f;
    f.lfHeight = 12;
    f.lfWidth = 6;
    f.lfWeight = FW_BOLD;
    CopyFace(f, u"宋体");
    return f;
  }();
  return font;
}

CTradeListCtrlPaintManager::CTradeListCtrlPaintManager() {
  SetTextFont(GetListFont());
  m_strNoItems.clear();
}

void CTradeListCtrlPaintManager::DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args,
                                                 XTP_REPORTRECORDITEM_METRICS* metrics) {
  if (args == nullptr || metrics == nullptr) return;
  // The item's own colours win over the selection's, so the profit keeps its colour.
  if (args->pItem != nullptr) {
    args->pItem->GetItemMetrics(args, metrics);
    // An item without a colour of its own reports the default, and the DC then keeps the text
    // colour it had.
    if (args->pDC != nullptr && metrics->clrForeground != XTP_REPORT_COLOR_DEFAULT) {
      args->pDC->SetTextColor(metrics->clrForeground);
    }
  }
  CXTPReportPaintManager::DrawItemCaption(args, metrics);
}

// ---------------------------------------------------------------- CTradeReportDialog

CTradeReportDialog::CTradeReportDialog() {
  m_crBackground = 0xF0F0F0;
  // The window places itself when it is made.
  m_bCenter = false;
}

CTradeReportDialog::~CTradeReportDialog() {
  // The window goes while m_tab, m_list and m_report still exist; they are destroyed after this
  // body.
  if (m_hWnd != 0) DestroyWindow();
}

const std::vector<tag_TRADEREPORT_RECORD_STRUCT>& CTradeReportDialog::GetTrades() { return Trades(); }

void CTradeReportDialog::CollectTrades(int mode) {
  std::vector<tag_TRADEREPORT_RECORD_STRUCT>& trades = Trades();
  trades.clear();
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache) return;
  const std::shared_ptr<tag_KLINE_STRUCT> series = cache->GetDataContainer(static_cast<KLINE_MODE>(mode));
  if (series) {
    const tag_KLINE_STRUCT* index = series->m_spIndex.get();
    const auto& bars = series->m_BaseVector;
    bool holding = false;
    tag_TRADEREPORT_RECORD_STRUCT trade;
    float indexAtBuy = tag_TRADEREPORT_RECORD_STRUCT::kNoIndexValue;
    // The loop steps by hand because a buy-and-sell bar is visited twice. Marks 1, 5, 3 with
    // closes 10, 12, 9 give a trade 10 to 12 (+20%), then a second visit of the middle bar opens a
    // position at 12, which sells at 9 (-25%). A position still open after the last bar is not
    // recorded.
    for (size_t i = 0; i < bars.size();) {
      const auto& bar = bars[i];
      const int mark = GetBarTradeMark(bar);
      // While nothing is held, a buy-and-sell bar counts as a buy alone. Further buys during a
      // holding and sells without one are ignored.
      if ((mark == kBuyMark || mark == kBuyAndSellMark) && !holding) {
        trade.m_BuyTime = bar.m_Time;
        trade.m_fBuyPrice = bar.m_fClose;
        holding = true;
        indexAtBuy = IndexCloseOn(index, bar.m_Time);
      } else if ((mark == kSellMark || mark == kBuyAndSellMark) && holding) {
        trade.m_SellTime = bar.m_Time;
        trade.m_fSellPrice = bar.m_fClose;
        // A buy at a zero close has no profit to divide out.
        trade.m_fProfit =
            trade.m_fBuyPrice != 0 ? (trade.m_fSellPrice - trade.m_fBuyPrice) / trade.m_fBuyPrice * 100 : 0.0f;
        // Without a usable index close at both ends the change keeps its sentinel, which FillList
        // shows as text. An index going from 3000 to 3060 gives 2.
        if (index != nullptr && !IsNoIndexValue(indexAtBuy) && indexAtBuy != 0) {
          const float indexAtSell = IndexCloseOn(index, bar.m_Time);
          if (!IsNoIndexValue(indexAtSell)) trade.m_fIndexChange = (indexAtSell - indexAtBuy) / indexAtBuy * 100;
        }
        trades.push_back(trade);
        holding = false;
        indexAtBuy = tag_TRADEREPORT_RECORD_STRUCT::kNoIndexValue;
        // A fresh record puts the index change back to the sentinel; otherwise a trade without
        // index data would show the previous trade's figure.
        trade = tag_TRADEREPORT_RECORD_STRUCT();
        // A buy-and-sell bar opens the next position as well.
        if (mark == kBuyAndSellMark) continue;
      }
      ++i;
    }
  }
  if (m_list.m_hWnd != 0) FillList();
}

void CTradeReportDialog::FillList() {
  m_list.ResetContent(FALSE);
  const std::vector<tag_TRADEREPORT_RECORD_STRUCT>& trades = Trades();
  for (size_t i = 0; i < trades.size(); ++i) {
    const tag_TRADEREPORT_RECORD_STRUCT& trade = trades[i];
    // The items are added in the order of kColumns in OnCreate, since a column finds its cell by
    // index; a change to one needs the same change to the other.
    auto* record = new CXTPReportRecord();
    record->AddItem(new CXTPReportRecordItemNumber(static_cast<double>(i + 1), u"%.0f"));
    CXStringT span = trade.m_BuyTime.Format(u"%Y年%m月%d日 买入:    ");
    CXStringT days;
    // Counts full 24-hour spans, not calendar days: bought at 14:00 on the 3rd and sold at 10:00
    // on the 5th is 44 hours and shows 1.
    days.Format(u"%d天后卖出", static_cast<int>((trade.m_SellTime.GetTime() - trade.m_BuyTime.GetTime()) / 86400));
    span += days;
    record->AddItem(new CXTPReportRecordItemText(span.c_str()));
    record->AddItem(new CXTPReportRecordItemNumber(trade.m_fBuyPrice, u"%.2f"));
    record->AddItem(new CXTPReportRecordItemNumber(trade.m_fSellPrice, u"%.2f"));
    record->AddItem(SignedPercentItem(trade.m_fProfit));
    if (IsNoIndexValue(trade.m_fIndexChange)) {
      record->AddItem(new CXTPReportRecordItemText(kNoIndexText));
    } else {
      record->AddItem(SignedPercentItem(trade.m_fIndexChange));
    }
    m_list.AddRecord(record);
  }
  m_list.Populate();
}

int CTradeReportDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen != nullptr ? screen->geometry().width() : 0;
  // A primary screen 1920 wide puts the left edge at 480; without a screen it is 0. SWP_NOSIZE
  // makes the two zero sizes ignored.
  SetWindowPos(nullptr, screenWidth / 4, CDataCacheEngine::GetKLineMainWndHeight(), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  CRect client;
  GetClientRect(&client);
  // Answers 0, not -1, so the window still opens, just without its pages.
  if (!m_tab.Create(WS_CHILD | WS_VISIBLE, client, this, kTabCtrlId)) return 0;
  const bool listMade = m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), &m_tab, kListId) != FALSE;
  const bool reportMade =
      m_report.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(0, 0, 0, 0), &m_tab, kReportTextId) !=
      FALSE;
  if (listMade) {
    m_list.SetPaintManager(new CTradeListCtrlPaintManager());
    struct Column {
      const char16_t* caption;
      int width;
    };
    static constexpr Column kColumns[kColumnCount] = {{u"No", 30},         {u" 交易时段 ", 200}, {u" 买入价 ", 60},
                                                      {u" 卖出价 ", 60},    {u" 收益", 60},        {u" 同期大盘上涨 ", 60}};
    for (int i = 0; i < kColumnCount; ++i) {
      auto* column = new CXTPReportColumn(i, kColumns[i].caption, kColumns[i].width, FALSE);
      column->SetAlignment(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
      column->SetHeaderAlignment(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
      column->SetSortable(TRUE);
      m_list.AddColumn(column);
    }
  }
  if (reportMade) {
    m_report.SetReadOnly(TRUE);
    m_report.SetWindowText(kReportText);
  }
  // The pages go in together or not at all. The list is filled here because the trades may have
  // been collected before the window existed.
  if (listMade && reportMade) {
    m_tab.InsertItem(0, u"交易明细", &m_list);
    m_tab.InsertItem(1, u"交易报告", &m_report);
    m_tab.SetCurSel(0);
    FillList();
  }
  Invalidate();
  return 0;
}

void CTradeReportDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // A size message can arrive before OnCreate has made the tab, hence the handle test.
  if (m_tab.m_hWnd != 0) m_tab.MoveWindow(0, 0, cx, cy, TRUE);
}

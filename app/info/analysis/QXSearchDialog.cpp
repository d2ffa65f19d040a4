/*
 * Shows capital events of stocks as coloured report rows and runs the query again when a control
 * of the command bar is clicked. The click reaches the bar's command handler, which asks the
 * ex-rights store for the checked period and filters and hands the market and event pairs to the
 * list, where they replace the rows. On creation the list fills itself once with the choice the
 * bar's controls start from, so the two must agree. Rows copy their texts and figures under the
 * stores' read locks. The dialog lays the bar above the list and gives it a reference to that
 * list.
 */
#include "app/info/analysis/QXSearchDialog.h"

#include "guicommon/dialogkit/GdiPath.h"
#include "app/info/rankings/RankingPaging.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

using Row = CQXSearch_StockList_RowType;

constexpr COLORREF kBarTop = RGB(42, 66, 138);
constexpr COLORREF kBarBottom = RGB(3, 7, 8);
constexpr const char16_t* kButtonFace = u"宋体";

}  // namespace

// Kinds without a case, such as 7, 11 and 12, get the same grey as an unknown number.
COLORREF QXSearchKindColor(int kind) {
  switch (kind) {
    case 1: return RGB(2, 226, 244);
    case 2: return RGB(255, 255, 0);
    case 3: return RGB(0, 255, 255);
    case 4: return RGB(255, 0, 255);
    case 5: return RGB(128, 100, 255);
    case 6: return RGB(255, 100, 128);
    case 8: return RGB(100, 255, 100);
    case 9: return RGB(128, 255, 100);
    case 10: return RGB(100, 255, 128);
    case 13: return RGB(128, 255, 128);
    case 14: return RGB(128, 55, 90);
    default: return RGB(150, 150, 150);
  }
}

CAdvDateTime QXSearchReferenceDay() {
  GetDUVSocket();
  return CTDXSocket::GetLastTradeTime();
}

// ---------------------------------------------------------------- the row

Row::CQXSearch_StockList_RowType(int position, const tag_STOCK_MARKET_STRUCT& market,
                                 const tag_POWER_RECORD_STRUCT& event, bool watched)
    : m_pPowerRecord(&event), m_nKind(event.Kind) {
  // The stock's id becomes the record id, which a double click hands on to select the stock.
  m_nStockID = market.StockID;
  // Kind 1 alone is laid out as ex-rights, any other kind as a change of the share capital. The
  // same event fields serve both layouts: BonusRatio is the bonus figure for kind 1 and the float
  // after the change for the rest.
  const bool exRights = event.Kind == 1;
  // An ex-rights event shows its dividend, bonus and rights; a change of the share capital
  // its float and total shares before and after. The other side's columns show "-".
  const auto figure = [](bool shown, double value) { return new CQXSearch_StockDoubleType(shown ? value : 0.0); };
  // Cells are found by index later, so the order of these calls must match the Column enum and
  // kColumns.
  AddItem(new CQXSearch_StockIntType(position));
  AddItem(new CQXSearch_StockCodeType(market.StockCode.c_str()));
  AddItem(new CQXSearch_StockTextType(market.StockName.c_str()));
  AddItem(new CQXSearch_StockTextType(event.Date.FormatDate().c_str()));
  AddItem(new CQXSearch_StockTextType(event.GetTypeText()));
  AddItem(figure(exRights, event.BonusRatio));
  AddItem(figure(exRights, event.Dividend));
  AddItem(figure(exRights, event.RightsRatio));
  // The change is the value after minus the value before: Dividend 100 and BonusRatio 120 show 20,
  // 100 and 120 in the three float columns. The cast makes the subtraction run in double.
  AddItem(figure(!exRights, static_cast<double>(event.BonusRatio) - event.Dividend));
  AddItem(figure(!exRights, event.Dividend));
  AddItem(figure(!exRights, event.BonusRatio));
  AddItem(figure(!exRights, static_cast<double>(event.RightsRatio) - event.RightsPrice));
  AddItem(figure(!exRights, event.RightsPrice));
  AddItem(figure(!exRights, event.RightsRatio));
  ColourPass(watched);
}

// Starts each cell from the colour of the kind and overrides it for number, code and name; the
// name turns from yellow to magenta for a watched stock. The cells must exist already, so the
// constructor calls this last.
void Row::ColourPass(bool watched) {
  const COLORREF byKind = QXSearchKindColor(m_nKind);
  for (int column = 0; column < GetItemCount(); ++column) {
    COLORREF color = byKind;
    if (column == kNo) color = RGB(150, 150, 150);
    if (column == kCode) color = RGB(192, 192, 192);
    if (column == kName) color = watched ? RGB(200, 0, 150) : RGB(255, 255, 0);
    GetItem(column)->SetTextColor(color);
  }
}

// ---------------------------------------------------------------- the list

const CStock_QXSearch_StockListCtrl::ColumnInfo CStock_QXSearch_StockListCtrl::kColumns[Row::kColumnCount] = {
    {u"No", 30},          {u"代码", 60},       {u"名称", 80},       {u"变动日期", 80},   {u"类别", 100},
    {u"送转股", 60},      {u"每股红利", 60},   {u"每股配", 60},     {u"流通盘变动", 80}, {u"前流通盘", 80},
    {u"后流通盘", 80},    {u"总股本变动", 80}, {u"前总股本", 80},   {u"后总股本", 80}};

CStock_QXSearch_StockListCtrl::CStock_QXSearch_StockListCtrl()
    : CAnalysisReportListCtrl(kColumns, Row::kColumnCount, false) {}

int CStock_QXSearch_StockListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  // Passing -1 on makes the window's creation fail, so no query is run for it.
  if (CAnalysisReportListCtrl::OnCreate(createStruct) == -1) return -1;
  // The coming days' events of every kind at first.
  std::vector<PowerEventPair> pairs;
  // The flags ask for share-capital changes too and for no watch-list filter, the same state
  // CQXCommandBar::OnCreate gives its check boxes. If one side changes alone, the first rows no
  // longer fit what the bar shows.
  CPowerMemoryDb::GetFuturePower(QXSearchReferenceDay(), pairs, true, false);
  FillResults(pairs);
  return 0;
}

// Sizes the records to the result and puts a new row into each slot, so an empty result empties
// the list. Both pointers of a pair are followed without a test and must not be null.
void CStock_QXSearch_StockListCtrl::FillResults(const std::vector<PowerEventPair>& pairs) {
  // Held until the method returns, so another holder of this lock does not meet half-replaced
  // records.
  CShareSectionGuard lock(&GetQuoteListLock());
  SendMessage(WM_SETREDRAW, FALSE);
  CXTPReportRecords* records = GetRecords();
  records->SetSize(static_cast<int>(pairs.size()));
  {
    // The market store before the ex-rights store, which is a leaf.
    auto marketLock = CMarketMemoryDb::ReadLock();
    // Both read locks end with this block, so the stores are not held while the control lays out
    // its rows.
    auto powerLock = CPowerMemoryDb::ReadLock();
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto& [market, event] = pairs[i];
      records->SetAt(static_cast<int>(i), new Row(static_cast<int>(i) + 1, *market, *event,
                                                  CCustomChoiceMemoryDb::ExistStockID(market->StockID)));
    }
  }
  // The "No" column keeps the query's positions: the rows are not renumbered.
  Populate();
  // Drawing has to be on again before RedrawControl, or the new rows would stay unseen.
  SendMessage(WM_SETREDRAW, TRUE);
  RedrawControl();
}

void CStock_QXSearch_StockListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  SelectStockFromAnalysisList(DoubleClickedRecord(flags, point));
}

// ---------------------------------------------------------------- the command bar

CQXCommandBar::~CQXCommandBar() {
  // The window goes here, while the buttons, boxes and overrides of this class still exist; in a
  // base destructor they would be gone already.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CQXCommandBar::Create(CWnd* parent) {
  // The bar has the same id as its first button. They do not clash, because the button is a child
  // of the bar and the bar a child of the dialog.
  if (!CStockWndBase::Create(parent, kFuture)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

int CQXCommandBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // The order is fixed: Query takes m_buttons[0] as the coming days, [1] as the reference day and
  // [2] as the year.
  const struct {
    UINT id;
    const char16_t* caption;
  } buttons[] = {{kFuture, u"  未来数天的权息变动  "}, {kToday, u"  当日权息变动  "}, {kYear, u"  一年来权息变动  "}};
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    CStockRecallStockButton& button = m_buttons[i];
    button.m_crNormalFace = RGB(48, 48, 48);
    button.m_crFace = RGB(48, 48, 48);
    button.SetCheckedTextColor(RGB(255, 255, 0));
    button.SetToggleOnClick(true);
    button.Create(buttons[i].caption, this, buttons[i].id);
    button.SetButtonFont(kButtonFace, true, 7, 14);
    button.SetCheck(buttons[i].id == kFuture);
  }
  const struct {
    CMacCheckBox* box;
    UINT id;
    const char16_t* caption;
    bool checked;
  } boxes[] = {{&m_allKinds, kAllKinds, u"包含流通盘变动", true}, {&m_watchedOnly, kWatchedOnly, u"只显示自选股", false}};
  for (const auto& b : boxes) {
    // Created with no size, since OnSize places the boxes. As automatic check boxes they flip
    // their own state, so OnCommand has only to run the query.
    b.box->Create(b.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(0, 0, 0, 0), this, b.id);
    b.box->SetTextColor(RGB(192, 192, 192));
    b.box->SetCaptionFont(kButtonFace, 12, 6);
    b.box->SetCheck(b.checked ? TRUE : FALSE);
  }
  return 0;
}

void CQXCommandBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  for (const CWnd* control : {static_cast<CWnd*>(&m_buttons[0]), static_cast<CWnd*>(&m_buttons[1]),
                              static_cast<CWnd*>(&m_buttons[2]), static_cast<CWnd*>(&m_allKinds),
                              static_cast<CWnd*>(&m_watchedOnly)}) {
    // A size message can come before OnCreate has made the controls; nothing is laid out until the
    // last one exists.
    if (control->m_hWnd == 0) return;
  }
  // The buttons stand 5 pixels apart from x = 10, each keeping its size.
  int x = 10;
  // With widths of 150 and 100 for the first two buttons, the three start at 10, 165 and 270.
  for (CStockRecallStockButton& button : m_buttons) {
    CRect rect;
    button.GetWindowRect(&rect);
    button.MoveWindowTo(x, 1, true);
    x += rect.Width() + 5;
  }
  const int bottom = cy - 1;
  // The boxes are measured from the right edge: in a bar 1000 wide they cover 700 to 820 and 860
  // to 970. In a bar 26 high they are 24 high, leaving a pixel above and below.
  m_allKinds.MoveWindow(cx - 300, 1, 120, bottom - 1, TRUE);
  m_watchedOnly.MoveWindow(cx - 140, 1, 110, bottom - 1, TRUE);
}

std::vector<PowerEventPair> CQXCommandBar::Query() const {
  std::vector<PowerEventPair> pairs;
  const bool allKinds = m_allKinds.GetCheck() != FALSE;
  const bool watchedOnly = m_watchedOnly.GetCheck() != FALSE;
  if (m_buttons[0].m_bChecked) {
    CPowerMemoryDb::GetFuturePower(QXSearchReferenceDay(), pairs, allKinds, watchedOnly);
  } else if (m_buttons[1].m_bChecked) {
    CPowerMemoryDb::GetTodayPower(QXSearchReferenceDay(), pairs, allKinds, watchedOnly);
  } else if (m_buttons[2].m_bChecked) {
    CPowerMemoryDb::GetToYearPower(QXSearchReferenceDay(), pairs, allKinds, watchedOnly);
  }
  return pairs;
}

BOOL CQXCommandBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The test relies on the ids being consecutive: 95 and 96 are the filters, 97 to 99 the periods.
  // A filter click therefore skips the re-checking below and keeps the period.
  if (id >= kWatchedOnly && id <= kFuture && GetParent() != nullptr) {
    if (id >= kYear) {
      // Whatever a click did to the button, exactly one stays checked: the one clicked.
      for (CStockRecallStockButton& button : m_buttons) button.SetCheck(button.GetDlgCtrlID() == static_cast<int>(id));
    }
    m_list.FillResults(Query());
  }
  return CStockWndBase::OnCommand(wParam, lParam);
}

// Renders the part of the bar under one box into a bitmap and makes a brush of it. Any handle but
// that of m_allKinds counts as the second box, so WindowProc tests the handle first.
HBRUSH CQXCommandBar::BrushBehind(HWND box) {
  const size_t slot = box == m_allKinds.m_hWnd ? 0 : 1;
  CRect rect;
  (slot == 0 ? m_allKinds : m_watchedOnly).GetWindowRect(&rect);
  ScreenToClient(&rect);
  if (rect.IsRectEmpty()) return nullptr;
  // The bar's picture under the box, as a pattern that starts at the box's own corner.
  CClientDC barDc(this);
  CDC memory;
  CBitmap picture;
  if (!memory.CreateCompatibleDC(&barDc) || !picture.CreateCompatibleBitmap(&barDc, rect.Width(), rect.Height())) {
    return nullptr;
  }
  CBitmap* old = memory.SelectObject(&picture);
  // Moves the origin so that the box's corner falls on pixel 0,0 of the bitmap: for a box at x =
  // 700, column 700 of the bar lands in column 0. OnDraw can then paint the whole bar as usual,
  // and the bitmap keeps just the box's part.
  memory.SetWindowOrg(rect.left, rect.top);
  OnDraw(&memory);
  // The bitmap must be out of the device context before a brush is made from it and before it is
  // destroyed.
  memory.SelectObject(old);
  // The brush lives in a member because the caller gets a bare handle and paints with it after
  // this returns. The slot's former brush is released first.
  m_boxBrushes[slot].DeleteObject();
  if (!m_boxBrushes[slot].CreatePatternBrush(&picture)) return nullptr;
  return static_cast<HBRUSH>(m_boxBrushes[slot].GetSafeHandle());
}

LRESULT CQXCommandBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORBTN) {
    const auto box = static_cast<HWND>(lParam);
    if (box == m_allKinds.m_hWnd || box == m_watchedOnly.m_hWnd) {
      // Keeps the caption from being drawn on a solid block over the gradient.
      if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) dc->SetBkMode(TRANSPARENT);
      return reinterpret_cast<LRESULT>(BrushBehind(box));
    }
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

void CQXCommandBar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  // The gradient covers only the rounded shape, so the corners outside it need this black ground.
  dc->FillSolidRect(&client, 0);
  GraphicsPath path;
  MakeRoundRectPath(path, 10, ToRectF(client));
  FillPathWithLinearGradient(dc, path, ToRectF(client), Opaque(kBarTop), Opaque(kBarBottom), 1);
}

// ---------------------------------------------------------------- the dialog

CStock_QXSearch_Dialog::CStock_QXSearch_Dialog() { m_crBackground = 0; }

CStock_QXSearch_Dialog::~CStock_QXSearch_Dialog() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock_QXSearch_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // Entered with this window's handle and left with the same one in OnDestroy; the two calls must
  // stay paired.
  CRelayhub::EnterDonHookArea(m_hWnd);
  m_wndBar.Create(this);
  // Created hidden, the list loads its first events in its own OnCreate and is shown afterwards.
  if (m_wndList.Create(WS_CHILD, CRect(0, 0, 0, 0), this, kListId)) m_wndList.ShowWindow(SW_SHOW);
  return 0;
}

void CStock_QXSearch_Dialog::OnDestroy() {
  CRelayhub::LeaveDonHookArea(m_hWnd);
  CStockDialogBase::OnDestroy();
}

void CStock_QXSearch_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (m_wndBar.m_hWnd != 0) m_wndBar.MoveWindow(0, 0, cx, kBarHeight, TRUE);
  // The height stops at 0: a client height of 400 leaves 374 for the list, one of 20 leaves none
  // instead of a negative size.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, kBarHeight, cx, cy > kBarHeight ? cy - kBarHeight : 0, TRUE);
}

BOOL CStock_QXSearch_Dialog::PreTranslateMessage(MSG* msg) {
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::CloseMessage)) return TRUE;
  return CStockDialogBase::PreTranslateMessage(msg);
}

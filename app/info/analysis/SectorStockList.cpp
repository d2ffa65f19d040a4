/*
 * Builds and keeps up to date a table of one sector's member stocks under a title band that names
 * the sector. A sector id arrives through SetSector or a relayed message; the window takes the
 * board's name, redraws the band and has the list rebuild its rows from the classification and the
 * quote store. Later refreshes keep the rows and write new figures into their cells, then colour
 * them again. List changes run under the quote-list lock, while the stores have read locks of
 * their own, held just while their records are read. The row class ties both paths together: its
 * cells must stand in the order of its column enum.
 */
#include "app/info/analysis/SectorStockList.h"

#include <cmath>
#include <vector>

#include "guicommon/dialogkit/GdiPath.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

using Row = CBKFX_StockList_RowType;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFigure = RGB(2, 226, 244);
constexpr COLORREF kShadedBackground = RGB(25, 25, 25);

// Above the reference red, within 1e-6 of it white, below green.
COLORREF Against(double value, double reference) {
  if (value > reference) return kRed;
  // The test for above comes first, so the tolerance reaches only values equal to or just under
  // the reference: against 10, 9.9999995 is white but 10.0000005 is red.
  if (std::fabs(value - reference) < kQuoteCellNearZero) return kWhite;
  return kGreen;
}

// Zero is matched exactly here, without the tolerance of Against: -0.0000001 is green.
COLORREF SignExact(double value) { return value > 0 ? kRed : value == 0 ? kWhite : kGreen; }

// The cast is unchecked, so the column must hold a numeric cell; the code and name columns must
// not be passed.
double NumberIn(const CXTPReportRecord& row, int column) {
  return static_cast<const CXTPReportRecordItemNumber*>(row.GetItem(column))->GetValue();
}

// Also unchecked: the cell class named by the caller must be the one the row's constructor added
// at that column.
template <class Cell>
Cell* CellOf(CXTPReportRecord& row, int column) {
  return static_cast<Cell*>(row.GetItem(column));
}

}  // namespace

// ---------------------------------------------------------------- the row

CBKFX_StockList_RowType::CBKFX_StockList_RowType(int position, const CXStringT& code, const CXStringT& name,
                                                 const tag_REALTIME_STRUCT& r) {
  // The id is what links the row to its stock later: the list's Refresh looks the quote up by it,
  // and the colour pass asks the watch list about it.
  m_nStockID = r.m_StockID;
  // One decision for the new row's prices and change, from the quote's change.
  const bool two = IsTwoDecimalPrice(r.m_fZhangDie);
  // Cells are appended, so the order of these calls is the column numbering. A cell added or moved
  // here needs the same change in the Column enum and in kColumns, or Refresh casts the wrong
  // cell.
  AddItem(new CBKFX_StockIntType(position));
  AddItem(new CBKFX_StockCodeType(code.c_str()));
  AddItem(new CBKFX_StockTextType(name.c_str()));
  AddItem(new CBKFX_StockDoubleType(r.m_fNewPrice, two))->SetBackgroundColor(kShadedBackground);
  // Without a positive latest price the new row starts with a change of 0 instead of the quote's
  // figure.
  AddItem(new CBKFX_StockZhangDieType(r.m_fNewPrice > 0 ? r.m_fZhangDie : 0.0f, two))
      ->SetBackgroundColor(kShadedBackground);
  AddItem(new CBKFX_StockScaleType(r.m_fZhangDieFu))->SetBackgroundColor(kShadedBackground);
  AddItem(new CBKFX_StockIntType(r.m_fVolume));
  AddItem(new CBKFX_StockScaleType(r.m_fHuanShouLv));
  AddItem(new CBKFX_StockIntType(r.m_fXianShou));
  AddItem(new CBKFX_StockDoubleType(r.m_fLastClose, two));
  AddItem(new CBKFX_StockDoubleType(r.m_fOpen, two));
  AddItem(new CBKFX_StockDoubleType(r.m_fHigh, two));
  AddItem(new CBKFX_StockDoubleType(r.m_fLow, two));
  // Shown in units of ten thousand: an amount of 25,000,000 gives 2500. Refresh has to divide by
  // the same number.
  AddItem(new CBKFX_StockIntType(r.m_fAmount / 10000.0));
  AddItem(new CBKFX_StockScaleType(r.m_fZhenFu));
  AddItem(new CBKFX_StockDoubleType(r.m_fJunJia, true));
  AddItem(new CBKFX_StockSylType(r.m_fShiYingLv, r.m_nReportQuarter));
  ColourPass(r);
}

void CBKFX_StockList_RowType::Refresh(const tag_REALTIME_STRUCT& r) {
  // A default-constructed row has no cells; leaving here keeps the casts below from working on
  // missing items.
  if (GetItemCount() < kColumnCount) return;
  CellOf<CBKFX_StockDoubleType>(*this, kPrice)->Update(r.m_fNewPrice);
  CellOf<CBKFX_StockDoubleType>(*this, kLastClose)->Update(r.m_fLastClose);
  CellOf<CBKFX_StockDoubleType>(*this, kOpen)->Update(r.m_fOpen);
  CellOf<CBKFX_StockDoubleType>(*this, kHigh)->Update(r.m_fHigh);
  CellOf<CBKFX_StockDoubleType>(*this, kLow)->Update(r.m_fLow);
  CellOf<CBKFX_StockZhangDieType>(*this, kChange)->Update(r.m_fZhangDie);
  CellOf<CBKFX_StockScaleType>(*this, kChangePercent)->Update(r.m_fZhangDieFu);
  CellOf<CBKFX_StockScaleType>(*this, kTurnover)->Update(r.m_fHuanShouLv);
  CellOf<CBKFX_StockScaleType>(*this, kAmplitude)->Update(r.m_fZhenFu);
  CellOf<CBKFX_StockIntType>(*this, kVolume)->Update(r.m_fVolume);
  CellOf<CBKFX_StockIntType>(*this, kCurrentVolume)->Update(r.m_fXianShou);
  CellOf<CBKFX_StockIntType>(*this, kAmount)->Update(r.m_fAmount / 10000.0);
  CellOf<CBKFX_StockDoubleType>(*this, kAverage)->Update(r.m_fJunJia, true);
  CellOf<CBKFX_StockSylType>(*this, kPE)->Update(r.m_fShiYingLv, r.m_nReportQuarter);
  ColourPass(r);
}

// Must run after the values are written, because several columns are coloured by the number read
// back from their cell, not by the quote's field. The loop stops at the cells that exist, so a row
// without cells passes through unharmed.
void CBKFX_StockList_RowType::ColourPass(const tag_REALTIME_STRUCT& r) {
  const int count = GetItemCount() < kColumnCount ? GetItemCount() : static_cast<int>(kColumnCount);
  for (int column = 0; column < count; ++column) {
    COLORREF color = kWhite;
    switch (column) {
      case kNo: color = RGB(150, 150, 150); break;
      case kCode: color = RGB(192, 192, 192); break;
      // Membership is asked anew on every pass, so a stock put into a watch list changes its name
      // colour at the next refresh.
      case kName: color = CCustomChoiceMemoryDb::ExistStockID(m_nStockID) ? RGB(200, 0, 150) : RGB(255, 255, 0); break;
      case kPrice:
      case kLastClose:
      case kOpen:
      case kHigh:
      case kLow:
      case kAmount: color = Against(NumberIn(*this, column), r.m_fLastClose); break;
      case kChange: color = SignExact(r.m_fZhangDie); break;
      case kChangePercent: color = SignExact(r.m_fZhangDieFu); break;
      case kVolume:
      case kAmplitude:
      case kPE: color = kFigure; break;
      // A trade at the bid (side 1) in the fall colour, at the ask (side 0) in the rise colour.
      case kTurnover: color = r.m_nTradeSide == 1 ? kGreen : r.m_nTradeSide == 0 ? kRed : kWhite; break;
      case kAverage: color = SignExact(NumberIn(*this, column)); break;
      default: break;
    }
    GetItem(column)->SetTextColor(color);
  }
}

// ---------------------------------------------------------------- the list

const CStock_BKFX_StockListCtrl::ColumnInfo CStock_BKFX_StockListCtrl::kColumns[Row::kColumnCount] = {
    {u"No", 30},   {u"代码", 60}, {u"名称", 70}, {u"现价", 60}, {u"涨跌", 60},   {u"涨幅%", 60},
    {u"总手", 60}, {u"换手率", 60}, {u"现手", 60}, {u"昨收", 60}, {u"开盘", 60}, {u"最高", 60},
    {u"最低", 60}, {u"总额", 60}, {u"振幅%", 60}, {u"均价", 60}, {u"市盈率%", 60}};

CStock_BKFX_StockListCtrl::CStock_BKFX_StockListCtrl() : CAnalysisReportListCtrl(kColumns, Row::kColumnCount, true) {}

void CStock_BKFX_StockListCtrl::FillSector(int sectorId) {
  CShareSectionGuard lock(&GetQuoteListLock());
  // Painting is off until the new rows are in place, so the half-built list is not shown.
  SendMessage(WM_SETREDRAW, FALSE);
  std::vector<CStockClassifyBase::RecordPtr> members;
  CStockClassifyCustom::GetStockUnderDir(sectorId, members);
  std::vector<int32_t> ids;
  ids.reserve(members.size());
  {
    // Only the ids are copied under this lock. It is released before the loop below starts on the
    // market and quote stores.
    auto classifyLock = CStockClassifyCustom::ReadLock();
    for (CStockClassifyBase::RecordPtr member : members) ids.push_back(member->_StockId);
  }
  CXTPReportRecords* records = GetRecords();
  // Sized for the largest possible result, then cut back to the rows placed. With five members of
  // which two have no quote, the slots go from 5 to 3 and the rows are numbered 1 to 3 without a
  // gap.
  records->SetSize(static_cast<int>(ids.size()));
  int placed = 0;
  for (const int32_t id : ids) {
    CXStringT code, name;
    CMarketMemoryDb::GetStockCode(id, code);
    CMarketMemoryDb::GetStockName(id, name);
    const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::GetRealTime(id);
    if (quote == nullptr) continue;
    // Taken after the look-up and held while the row's constructor reads the quote. The
    // constructor's colour pass queries the watch-list store during this hold. The lock ends with
    // each turn of the loop.
    auto quoteLock = CRealtimeMemoryDb::ReadLock();
    records->SetAt(placed, new Row(placed + 1, code, name, *quote));
    ++placed;
  }
  records->SetSize(placed);
  // Populate makes the visible rows from the records, so the row index can be rebuilt only after
  // it.
  Populate();
  RebuildRowIndex();
  SendMessage(WM_SETREDRAW, TRUE);
  RedrawControl();
}

// Quotes are matched to rows by position, which works because the list lock is held across both
// passes. A row whose stock has no quote keeps its old figures, and an empty slot is passed over.
void CStock_BKFX_StockListCtrl::Refresh() {
  CShareSectionGuard lock(&GetQuoteListLock());
  CXTPReportRecords* records = GetRecords();
  const int count = records->GetCount();
  // The quotes first (each look-up takes the store's lock), then read under one hold.
  std::vector<const tag_REALTIME_STRUCT*> quotes(static_cast<size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    auto* row = static_cast<Row*>(records->GetAt(i));
    if (row == nullptr) continue;
    const tag_REALTIME_STRUCT* quote = nullptr;
    if (CRealtimeMemoryDb::GetRecord(row->m_nStockID, quote)) quotes[static_cast<size_t>(i)] = quote;
  }
  {
    auto quoteLock = CRealtimeMemoryDb::ReadLock();
    for (int i = 0; i < count; ++i) {
      const tag_REALTIME_STRUCT* quote = quotes[static_cast<size_t>(i)];
      if (quote != nullptr) static_cast<Row*>(records->GetAt(i))->Refresh(*quote);
    }
  }
  RedrawControl();
}

void CStock_BKFX_StockListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  SelectStockFromAnalysisList(DoubleClickedRecord(flags, point));
}

// ---------------------------------------------------------------- the window

CStock_BKFX_StockList_Wnd::CStock_BKFX_StockList_Wnd() = default;

// The window is destroyed here, while the object is still whole: OnDestroy of this class still
// runs and ends the relay registration, and the list member still exists. In a base destructor
// neither would hold.
CStock_BKFX_StockList_Wnd::~CStock_BKFX_StockList_Wnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

CXStringT CStock_BKFX_StockList_Wnd::TitleText() const {
  CXStringT text;
  text.Format(u"<%s>板块明细列表", m_strSectorName);
  return text;
}

void CStock_BKFX_StockList_Wnd::InvalidateTitle() {
  // The sector can be set before the window is made; there is nothing to redraw then.
  if (m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  InvalidateRect(CRect(0, 0, client.Width(), kTitleHeight), FALSE);
}

bool CStock_BKFX_StockList_Wnd::TakeBoardName(int sectorId) {
  // The look-up takes the board store's lock itself; the name is read under it after.
  const tag_REALTIME_BKJC_STRUCT* board = CHotBKMemoryDb::GetBKRecord(sectorId);
  if (board == nullptr) return false;
  auto boardLock = CHotBKMemoryDb::ReadLock();
  m_strSectorName = board->m_BKName;
  return true;
}

// May be called before the window exists: the id is kept and OnCreate fills the list from it. The
// id is taken even when the board store does not know it, unlike in WindowProc.
void CStock_BKFX_StockList_Wnd::SetSector(int sectorId) {
  m_nSectorID = sectorId;
  TakeBoardName(sectorId);
  InvalidateTitle();
  if (m_wndList.m_hWnd != 0) m_wndList.FillSector(sectorId);
}

int CStock_BKFX_StockList_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  {
    const tag_REALTIME_BKJC_STRUCT* board = CHotBKMemoryDb::GetBKRecord(m_nSectorID);
    // No sector chosen yet (the id starts at -1), or one the store lacks, falls back to the
    // store's first board. With no boards at all, the id and name stay as they are.
    if (board == nullptr) board = CHotBKMemoryDb::GetFirstBkRecord();
    auto boardLock = CHotBKMemoryDb::ReadLock();
    if (board != nullptr) {
      m_nSectorID = board->m_BKID;
      m_strSectorName = board->m_BKName;
    }
  }
  if (m_wndList.Create(WS_CHILD, CRect(0, 0, 0, 0), this, kListId)) {
    m_wndList.FillSector(m_nSectorID);
    m_wndList.ShowWindow(SW_SHOW);
  }
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSpyIndustryListItemDoubleClicked);
  return 1;
}

void CStock_BKFX_StockList_Wnd::OnDestroy() {
  // Done before the base class handles the destruction, while m_hWnd still names the registered
  // window.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSpyIndustryListItemDoubleClicked);
  CStockWndBase::OnDestroy();
}

void CStock_BKFX_StockList_Wnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  if (m_wndList.m_hWnd != 0) {
    // The list gets what the title band leaves: a height of 300 gives it 280, and a height of 15
    // gives 0 instead of a negative size.
    m_wndList.MoveWindow(0, kTitleHeight, cx, cy > kTitleHeight ? cy - kTitleHeight : 0, FALSE);
  }
}

void CStock_BKFX_StockList_Wnd::OnDraw(CDC* dc) {
  CRect band;
  GetClientRect(&band);
  band.bottom = band.top + kTitleHeight;
  DrawGradientCaption(dc, band, TitleText(), RGB(48, 48, 48), RGB(0, 0, 0), RGB(255, 255, 255), &SongTi_12_6_Font, true);
  // The red edge goes over the gradient, which would otherwise cover it.
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* old = dc->SelectObject(&pen);
  // The edge is the band's last row of pixels, y = 19 for the 20-pixel band, directly above the
  // list.
  dc->MoveTo(band.left, band.bottom - 1);
  dc->LineTo(band.right, band.bottom - 1);
  // GDI cannot delete a pen that is still selected, so the old one goes back before `pen` leaves
  // scope.
  dc->SelectObject(old);
}

LRESULT CStock_BKFX_StockList_Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSpyIndustryListItemDoubleClicked)) {
    const int sectorId = static_cast<int>(wParam);
    // The message carries the sector id in wParam. An id without a board changes nothing, so title
    // and rows stay on the former sector, yet the message still counts as handled.
    if (TakeBoardName(sectorId)) {
      m_nSectorID = sectorId;
      InvalidateTitle();
      if (m_wndList.m_hWnd != 0) m_wndList.FillSector(sectorId);
    }
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

/*
 * Shows the stored popularity lists as four owner-drawn lists, one to a docking pane. Creation
 * builds the panes and registers for three broadcasts; a list window is made only when the docking
 * manager announces its pane, and is filled then. Later changes take one of two paths through
 * WindowProc: a popularity or watch-list change builds new row containers from the store, while a
 * quote broadcast only writes new prices into the rows already there. Rows copy what they draw, so
 * painting takes no store lock for prices. A click runs back from the row through its container to
 * the dialog.
 */
#include "app/info/rankings/PopularityRankingDialog.h"

#include "app/info/rankings/RankingPaging.h"
#include "app/quotes/homepage/HomePagePMWnd.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "net/account/Wirebridge.h"
#include "store/account/AccountMemoryDb.h"
#include "store/frame/MemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

bool Live(const CWnd& wnd) { return wnd.m_hWnd != 0 && ::IsWindow(wnd.m_hWnd); }

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr const char16_t* kCaptions[6] = {u"排名", u"代码", u"名称", u"现价", u"涨跌", u"人气变化"};
constexpr UINT kCellText = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Draws `rect` framed in red (width 0), filled with `fill` or hollow when it is null.
void RedFrame(CDC* dc, const CRect& rect, CBrush* fill) {
  CPen pen(PS_SOLID, 0, kRed);
  CPen* oldPen = dc->SelectObject(&pen);
  // Rectangle paints its inside with whatever brush is selected, so the stock null brush is what
  // keeps the background of a hollow frame visible.
  CGdiObject* oldBrush = fill != nullptr ? dc->SelectObject(fill) : dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(&rect);
  // The old objects go back before the local pen is destroyed, since a GDI pen should not be
  // deleted while a device context still has it selected.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// The stock's live price, previous close and change into the row; false (the row as it was)
// when the quote store has no record of it.
bool TakeQuote(CSpecialListRQPMRow& row) {
  const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(row.m_nStockID);
  if (quote == nullptr) return false;
  auto lock = CRealtimeMemoryDb::ReadLock();
  row.m_fNewPrice = quote->m_fNewPrice;
  row.m_fLastClose = quote->m_fLastClose;
  row.m_fZhangDieFu = quote->m_fZhangDieFu;
  return true;
}

}  // namespace

// The widths are in fourteenths: 1, 3, 3, 2, 2, and the rest for the last cell, less 2 pixels at
// the right edge. A rectangle 700 wide from 0 gives edges 0, 50, 200, 350, 450, 550 and 698. The
// last cell also takes up the pixels lost to integer division. Header and rows both call this,
// which keeps their columns aligned.
std::array<CRect, 6> RQPMColumns(const CRect& rect) {
  const int w = rect.Width();
  const int a = w / 14;
  const int b = 3 * w / 14;
  const int c = 2 * w / 14;
  const int l = rect.left;
  const int edges[7] = {l, l + a, l + a + b, l + a + 2 * b, l + a + 2 * b + c, l + a + 2 * b + 2 * c,
                        static_cast<int>(rect.right) - 2};
  std::array<CRect, 6> cells;
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = CRect(edges[i], rect.top, edges[i + 1], rect.bottom);
  return cells;
}

// ---------------------------------------------------------------- header and rows

void CSpecialListRQPMColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  CBrush fill(RGB(48, 48, 48));
  RedFrame(dc, rect, &fill);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 0));
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  // RedFrame has put the previous pen back, so the column separators need a red pen of their own.
  CPen pen(PS_SOLID, 0, kRed);
  CPen* oldPen = dc->SelectObject(&pen);
  const std::array<CRect, 6> cells = RQPMColumns(rect);
  for (size_t i = 0; i < cells.size(); ++i) {
    CRect cell = cells[i];
    dc->DrawText(kCaptions[i], &cell, kCellText);
    dc->MoveTo(cell.right, rect.top);
    dc->LineTo(cell.right, rect.bottom);
  }
  dc->SelectObject(oldPen);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

void CSpecialListRQPMRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                    bool selected) {
  const COLORREF oldText = dc->SetTextColor(RGB(192, 192, 192));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&HeiTi_16_8_Font_Bold);
  // The selection is a hollow frame, drawn before the texts so that they lie on top of it.
  if (selected) RedFrame(dc, rect, nullptr);
  // Watch-list stocks change the text colour set above. This must come before the DrawText calls
  // for rank, code and name, and it is why a watch-list change has to redraw the lists.
  if (CCustomChoiceMemoryDb::ExistStockID(m_nStockID)) dc->SetTextColor(RGB(200, 0, 150));
  std::array<CRect, 6> cells = RQPMColumns(rect);
  CXStringT rank;
  rank.Format(u"%d", m_nRank);
  dc->DrawText(rank, &cells[0], kCellText);
  dc->DrawText(m_strCode, &cells[1], kCellText);
  dc->DrawText(m_strName, &cells[2], kCellText);
  DrawFloatPrice(dc, cells[3], m_fNewPrice, m_fLastClose, kCellText, System_12_6_Font);
  DrawPercentPrice(dc, cells[4], m_fZhangDieFu, kCellText, System_12_6_Font);
  DrawPercentPrice(dc, cells[5], m_fHumanChange, kCellText, System_12_6_Font);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

void CSpecialListRQPMRow::OnClick(CSpecialListDataContainerBase* container) {
  auto* own = dynamic_cast<CSpecialListRQPMContainer*>(container);
  // The row's own list is passed as the one to leave alone, so the clicked selection survives
  // while the other three lose theirs.
  if (own != nullptr && own->m_pDialog != nullptr) own->m_pDialog->RepaintOtherRows(own->m_pOwner);
}

void CSpecialListRQPMRow::OnDoubleClick(CSpecialListDataContainerBase*) { SelectZHPMStock(m_nStockID); }

// ---------------------------------------------------------------- the dialog

const std::array<CStock_RQPM_Dialog::PaneEntry, 4> CStock_RQPM_Dialog::kPanes = {{
    {1, 0.5, 0.5, xtpPaneDockLeft, 0, u"上海个股人气上升前十", 0},
    {2, 0.5, 0.5, xtpPaneDockRight, 1, u"深圳个股人气上升前十", 1},
    {3, 0.5, 0.5, xtpPaneDockBottom, 1, u"上海个股人气下降前十", 2},
    {4, 0.5, 0.5, xtpPaneDockBottom, 2, u"深圳个股人气下降前十", 3},
}};

CStock_RQPM_Dialog::CStock_RQPM_Dialog() {
  m_crBackground = 0;
  m_nGrowX = 150;
  m_nGrowY = 130;
  m_bRepositionBarsOnSize = true;
}

// Destroying the window here, while the object is still a complete CStock_RQPM_Dialog, lets its
// own OnDestroy run and drop the registrations.
CStock_RQPM_Dialog::~CStock_RQPM_Dialog() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
  // Members are destroyed in reverse order of declaration, so m_lists would go before m_spManager.
  // The explicit reset lets go of the manager first, and does nothing if OnDestroy already did.
  m_spManager.reset();
}

BOOL CStock_RQPM_Dialog::PreTranslateMessage(MSG* msg) {
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::CloseMessage)) return TRUE;
  return CStockAnimationDialogBase::PreTranslateMessage(msg);
}

int CStock_RQPM_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  // The base starts the opening animation.
  const int result = CStockAnimationDialogBase::OnCreate(createStruct);
  if (result == -1) return -1;
  bool empty = true;
  {
    // The lock covers only the look at the record and is released at the closing brace, before the
    // account server is asked.
    auto lock = CHumanTop10MemoryDb::ReadLock();
    const tag_HUMAN_STOCK_TOP10_STRUCT* record = MemoryDb.m_HumanTop10MemoryDb.GetData();
    // Only the first list is looked at: when it has entries no request is made, whatever the other
    // three hold.
    empty = record == nullptr || record->m_TopVector[0].empty();
  }
  if (empty) {
    // Unchecked: with the account server down the panes stay empty until its lists arrive.
    CWirebridge::Ask_Human_Top10();
    ++m_nRequests;
  }
  m_spManager = MakeFixedPanes(this, kPanes);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketHumanMsg);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return result;
}

void CStock_RQPM_Dialog::OnDestroy() {
  // The manager is let go while the dialog window still exists. The three calls below mirror the
  // registrations in OnCreate, so a message added there needs its counterpart here.
  m_spManager.reset();
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketHumanMsg);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CStockAnimationDialogBase::OnDestroy();
}

void CStock_RQPM_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockAnimationDialogBase::OnSize(type, cx, cy);
  // A size message can arrive while the base is still creating the window, before there is a
  // manager.
  if (m_spManager) m_spManager->RecalcLayout();
}

LRESULT CStock_RQPM_Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  // Both messages need the full rebuild path and are answered here with 1, without reaching the
  // base class.
  if (message == StockMessage(SMT_UpdateSocketHumanMsg) || message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    Rebuild();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateRealTime)) {
    Reprice();
    return 1;
  }
  return CStockAnimationDialogBase::WindowProc(message, wParam, lParam);
}

LRESULT CStock_RQPM_Dialog::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  CXTPDockingPane* pane = PaneAboutToShow(code, data, static_cast<int>(m_lists.size()));
  if (pane == nullptr) return 1;
  // Pane ids start at 1 and list indexes at 0, so pane 3 uses m_lists[2] and kPanes[2].
  const int k = pane->GetID() - 1;
  CSpecialListCtrl& list = m_lists[static_cast<size_t>(k)];
  // A pane can be announced more than once; its list is created, filled and attached only the
  // first time.
  if (Live(list)) return 1;
  if (!list.CreateChildHidden(this, 99)) return 1;
  list.m_bNeverShowScrollBar = true;
  list.m_crTitleText = RGB(255, 255, 0);
  list.SetListFont(u"黑体", 8, 16, false);
  list.SetTitleText(kPanes[static_cast<size_t>(k)].caption);
  list.SetColumnObject(std::make_shared<CSpecialListRQPMColumn>());
  list.m_nMinBlockWidth = 400;
  // FillList ignores a list without a window, so it has to follow the creation; running before
  // ShowWindow, it has the rows in place when the list first appears.
  FillList(k);
  list.ShowWindow(SW_SHOW);
  pane->Attach(&list);
  return 1;
}

// Builds a fresh container and swaps it in whole. With no record in the store the entries stay
// empty and the list is cleared.
void CStock_RQPM_Dialog::FillList(int k) {
  if (k < 0 || k >= static_cast<int>(m_lists.size())) return;
  CSpecialListCtrl& list = m_lists[static_cast<size_t>(k)];
  if (!Live(list)) return;
  auto container = std::make_shared<CSpecialListRQPMContainer>(this);
  std::vector<tag_HUMAN_TOP10_ROW_STRUCT> entries;
  {
    // The entries are copied out under the lock, so the popularity store is not held while
    // TakeQuote locks the quote store for each row.
    auto lock = CHumanTop10MemoryDb::ReadLock();
    if (const tag_HUMAN_STOCK_TOP10_STRUCT* record = MemoryDb.m_HumanTop10MemoryDb.GetData()) {
      entries = record->m_TopVector[static_cast<size_t>(kPanes[static_cast<size_t>(k)].storeList)];
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    auto row = std::make_unique<CSpecialListRQPMRow>();
    row->m_nRank = static_cast<int>(i) + 1;  // an entry left out still uses up its rank
    row->m_nStockID = entries[i].m_StockID;
    // A stock without a quote gets no row. If the second of four entries has none, the list shows
    // ranks 1, 3 and 4.
    if (!TakeQuote(*row)) continue;
    row->m_strCode = entries[i].m_Code;
    row->m_strName = entries[i].m_Name;
    row->m_fHumanChange = entries[i].m_fValue;
    container->AddRow(std::move(row));
  }
  list.SetDataContainer(container);
  list.Invalidate(FALSE);
}

void CStock_RQPM_Dialog::Rebuild() {
  for (int k = 0; k < static_cast<int>(m_lists.size()); ++k) FillList(k);
}

// Updates rows in place and adds none, so an entry left out for want of a quote can appear only at
// the next rebuild.
void CStock_RQPM_Dialog::Reprice() {
  for (CSpecialListCtrl& list : m_lists) {
    auto container = list.GetDataContainer();
    if (!container) continue;
    for (int i = 0; i < container->GetRowCount(); ++i) {
      // The result is ignored on purpose: a row whose quote is not found keeps its last prices.
      if (auto* row = dynamic_cast<CSpecialListRQPMRow*>(container->GetRow(i))) TakeQuote(*row);
    }
    // Only the rows' rectangle is repainted, once per list, as title and header do not depend on
    // prices.
    if (Live(list)) list.InvalidateRect(&list.m_rcRows, FALSE);
  }
}

void CStock_RQPM_Dialog::RepaintOtherRows(const CSpecialListCtrl* keep) {
  for (CSpecialListCtrl& list : m_lists) {
    // Lists are told apart by address, so a null `keep` would clear the selection in all four.
    if (&list != keep && Live(list)) list.RepaintRow();
  }
}

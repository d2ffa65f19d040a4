/*
 * Turns the selected stock into rows, one per board record that holds it. A stock selection makes
 * FillRows rebuild the container from copied classification data; a real-time broadcast keeps the
 * rows and only has the analysed ones read their figures again. Each row caches finished strings,
 * so drawing touches no store and takes no lock. A double-click leaves the panel through commands
 * sent to the main window, and for analysed boards through the registered callback too.
 */
#include "app/quotes/panels/BelongBKWnd.h"

#include <cmath>
#include <vector>

#include "app/shell/base/ClassifyMenu.h"
#include "platform/qt/window/WinApp.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
// a board name from turning into an underline.
constexpr UINT kLeftCentred = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;  // 36

}  // namespace

CSpecialListBelongBKRow::CSpecialListBelongBKRow(int parentId, int boardId, bool analysed, const CXStringT& parentName,
                                                 const CXStringT& boardName)
    : m_nParentID(parentId), m_nBoardID(boardId), m_bAnalysed(analysed) {
  // The brackets are added once here, as the names don't change during the row's life: parent A
  // and board B give "[A] : " and "<B>". Refresh then joins them, so the row is complete before
  // its first draw.
  m_strParent = u"[" + parentName + u"] : ";
  m_strBoard = u"<" + boardName + u">";
  Refresh();
}

void CSpecialListBelongBKRow::Refresh() {
  m_strLine = m_strParent + m_strBoard;
  if (!m_bAnalysed) return;
  const tag_REALTIME_BKJC_STRUCT* board = CHotBKMemoryDb::GetBKRecord(m_nBoardID);
  // A board without an index record keeps the figures it had; in a new row that means a change of
  // 0 and empty leader and change lines.
  if (board == nullptr) return;
  CXStringT leader;
  {
    // The leader's name is reached through a pointer, so its text is copied while both locks are
    // held. Formatting follows after the block has released them.
    const auto boards = CHotBKMemoryDb::ReadLock();
    const auto names = CMarketMemoryDb::ReadLock();
    m_fChange = board->m_fAvgZhangDieFu;
    if (board->m_pLeaderName != nullptr) leader = *board->m_pLeaderName;
  }
  m_strLeader = u"<领涨 : " + leader + u">";
  CXStringT change;
  // Changes within a millionth of zero show as "--". Only a rise needs an explicit plus sign, as a
  // fall brings its own minus: 1.234 gives "+1.23%" and -0.5 gives "-0.50%".
  if (std::fabs(m_fChange) < 1e-6f) {
    change = u"--";
  } else {
    change.Format(m_fChange > 0 ? u"+%.2f%%" : u"%.2f%%", static_cast<double>(m_fChange));
  }
  m_strChange = u"<涨幅 : " + change + u">";
}

COLORREF CSpecialListBelongBKRow::ChangeColor() const {
  // Uses the same threshold as Refresh, so the text "--" always gets the neutral colour.
  if (std::fabs(m_fChange) < 1e-6f) return EqualTextColor;
  return m_fChange > 0 ? RaiseTextColor : FallTextColor;
}

void CSpecialListBelongBKRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                        bool selected) {
  if (selected) dc->FillSolidRect(&rect, 0x6A240A);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(m_bAnalysed ? 0x006491 : 0xC0C0C0);
  CFont* oldFont = dc->SelectObject(&HeiTi_12_6_Font);
  if (m_bAnalysed) {
    const CSize parent = dc->GetTextExtent(m_strParent);
    const int w = parent.cx;
    const int h = parent.cy;
    CRect line(rect.left, rect.top, rect.right, rect.top + h);
    dc->DrawText(m_strParent, &line, kLeftCentred);
    line.left = rect.left + w;
    dc->DrawText(m_strBoard, &line, kLeftCentred);
    dc->SetTextColor(0x00FFFF);
    // The lower lines start under the board name, not under the parent, and are 4 pixels taller
    // than the text. With a text height of 12 the three lines cover 0 to 12, 12 to 28 and 28 to 44
    // from the row's top.
    CRect leader(rect.left + w, rect.top + h, rect.right, rect.top + 2 * h + 4);
    dc->DrawText(m_strLeader, &leader, kLeftCentred);
    dc->SetTextColor(ChangeColor());
    CRect change(rect.left + w, rect.top + 2 * h + 4, rect.right, rect.top + 3 * h + 8);
    dc->DrawText(m_strChange, &change, kLeftCentred);
  } else {
    CRect line = rect;
    dc->DrawText(m_strLine, &line, kLeftCentred);
  }
  // The DC is shared with whatever is drawn next, so the font, text colour and background mode are
  // put back as they were found.
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

namespace {

// The main frame's 板块解读: shows the sector analysis window.
constexpr UINT kSectorAnalysisCommand = 347;
SectorShower g_sectorShower = nullptr;

}  // namespace

void SetSectorShower(SectorShower shower) { g_sectorShower = shower; }

void CSpecialListBelongBKRow::OnDoubleClick(CSpecialListDataContainerBase*) {
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  if (main == nullptr || main->m_hWnd == 0) return;
  if (!m_bAnalysed) {
    // The board id travels inside the command number, as an offset from the classification base.
    main->SendMessage(WM_COMMAND, kCustomClassifyCommandBase + static_cast<UINT>(m_nBoardID), 0);
    return;
  }
  // SendMessage returns only after the command has been handled, so the callback runs after that
  // and not before.
  main->SendMessage(WM_COMMAND, kSectorAnalysisCommand, 0);
  if (g_sectorShower != nullptr) g_sectorShower(m_nParentID, m_nBoardID);
}

IMPLEMENT_DYNAMIC(CBelongBKWnd, CRowListPanelWnd)

CBelongBKWnd::CBelongBKWnd() : CRowListPanelWnd(u"归属板块", {SMT_UpdateRealTime, SMT_SelectStock}) {}

CGraphWndBase* CBelongBKWnd::CreateObject() { return new CBelongBKWnd; }

std::shared_ptr<CSpecialListDataContainerBase> CBelongBKWnd::NewContainer() {
  return std::make_shared<CSpecialListBelongBKContainer>();
}

void CBelongBKWnd::FillRows() {
  std::shared_ptr<CSpecialListDataContainerBase> rows = InstallEmptyContainer();
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  struct Board {
    int parentId, id;
    bool analysed;
    CXStringT name;
  };
  // Record fields are copied into plain values under the read lock. The lock is released before
  // the parent lookups and row construction below, which take locks of their own.
  std::vector<Board> boards;
  if (stockId >= 0) {
    std::vector<CStockClassifyCustom::RecordPtr> records;
    CStockClassifyCustom::GetAllBKFromStockID(stockId, records);
    const auto lock = CStockClassifyCustom::ReadLock();
    for (CStockClassifyCustom::RecordPtr record : records) {
      if (record != nullptr) boards.push_back({record->_ParentId, record->_Id, record->_IsNeedSSJC, record->_Name});
    }
  }
  for (const Board& board : boards) {
    CXStringT parentName;
    // A board whose parent record is not found still gets its row, with an empty name between the
    // brackets.
    if (CStockClassifyCustom::RecordPtr parent = CStockClassifyCustom::GetCustomRecordByID(board.parentId)) {
      const auto lock = CStockClassifyCustom::ReadLock();
      parentName = parent->_Name;
    }
    rows->AddRow(std::make_unique<CSpecialListBelongBKRow>(board.parentId, board.id, board.analysed, parentName,
                                                           board.name));
  }
  RepaintRows();
}

void CBelongBKWnd::OnStockMessage(StockMessageType type, WPARAM, LPARAM) {
  // A new selection changes which boards are listed, so the rows are rebuilt. The other message
  // changes figures only, and rows of boards that are not analysed have none to update.
  if (type == SMT_SelectStock) {
    FillRows();
    return;
  }
  auto* rows = static_cast<CSpecialListBelongBKContainer*>(m_wndList.GetDataContainer().get());
  if (rows == nullptr) return;
  for (int i = 0; i < rows->GetRowCount(); ++i) {
    if (rows->GetBoardRow(i)->m_bAnalysed) rows->GetBoardRow(i)->Refresh();
  }
  RepaintRows();
}

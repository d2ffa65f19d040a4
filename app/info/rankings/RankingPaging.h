// What the four ranking windows share. None of them holds a whole ranking: each asks the
// extended-data server for one page at a time (a first row and a row count, sorted by a key)
// and shows the page when it arrives. This file holds the paging state and the four page
// commands, the page size rule, the strip of page buttons, the matching of an arriving page
// to the requests still waiting for one, and how the main frame opens the windows.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "app/widgets/DialogBases.h"
#include "app/widgets/IntelligenceBar.h"
#include "net/extended/PlusfeedRecords.h"

// The page buttons' control ids, which are also their commands.
inline constexpr UINT kRankingFirstPage = 900;
inline constexpr UINT kRankingPreviousPage = 901;
inline constexpr UINT kRankingNextPage = 902;
inline constexpr UINT kRankingLastPage = 903;
// The rows asked for while no whole row fits the list (before the first layout).
inline constexpr int kDefaultRankingPageSize = 35;

inline constexpr const char16_t* kFirstPageText = u"已经处于首页!";
inline constexpr const char16_t* kLastPageText = u"已经处于末页!";

// The paging state of one ranking list: it lives as long as the list object, so a dialog
// closed and opened again shows the same page and order.
class CRankingPaging {
 public:
  explicit CRankingPaging(int32_t sortKey = 0) : m_nSortKey(sortKey) {}

  int32_t m_nSortKey;  // ColumnType, ZDType or ReportType
  int32_t m_nPos = 0;  // first row of the page in the server's ranking
  int32_t m_nCount = 0;  // the count of the last page; 0 before the first
  int32_t GetPos() const { return m_nPos; }
  int32_t GetCount() const { return m_nCount; }

  // The rows a page asks for: the whole rows that fit the list's row area, 35 when not one
  // does (before the first layout, or in a window lower than a row).
  static int PageSize(int wholeRows) { return wholeRows < 1 ? kDefaultRankingPageSize : wholeRows; }

  // Page command 900 to 903 with the page size. True when the page should be asked for now;
  // a command that cannot move shows its message (owner: the dialog) and asks nothing.
  bool OnPageCommand(UINT id, int pageSize, HWND owner);
  // A new order: the first page, no count.
  void Restart(int32_t sortKey);

  // Notes the request about to go out, so that a page answering an earlier one is known.
  // A request in another order (key or direction) gives up those of the order before.
  void NoteAsk(int32_t askCount, bool ascending);
  // While a page of notification `type` is handled: whether the window takes it. It does
  // when the page answers one of the requests still waiting in the current order (same
  // key, first row and direction), which then leaves with every request before it: the
  // server answers in order, so a page whose own answer was lost on the way does not stop
  // the later ones. A page whose request is not known is taken too.
  bool TakesPage(int type);
  const tag_PAGE_ASK_STRUCT& LastAsk() const { return m_lastAsk; }

 private:
  static constexpr size_t kMaxWaitingAsks = 16;
  tag_PAGE_ASK_STRUCT m_lastAsk;
  std::deque<tag_PAGE_ASK_STRUCT> m_waiting;  // oldest first
};

// The message box of the ranking windows: OK only, no icon, the application's title.
void ShowRankingMessage(HWND owner, const char16_t* text);

// Adds "首页", "上一页", "下一页" and "末页" (ids 900 to 903, font "宋体") to the strip's right
// set, each 80 pixels wide with the rounded frame and no drop-down part; `spacing` is the
// gap between them.
void AddRankingPageButtons(CIntelligenceBarHelper& strip, int spacing = 0);
// Anchors the buttons 20 pixels inside the right edge of a client cx by cy, their top
// `fromBottom` pixels above its bottom, and lays both sets of the strip out.
void LayoutRankingPageButtons(CIntelligenceBarHelper& strip, int cx, int cy, int fromBottom);

// The page command (900 to 903) a WM_COMMAND's wParam carries, or 0.
UINT RankingPageCommand(WPARAM wParam);

// How Escape closes a ranking dialog: its window destroyed at once (DDX, earnings), or a
// WM_CLOSE it handles itself (diagnosis, institution attention).
enum class RankingEscapeClose { Destroy, CloseMessage };
// A key-down of Escape that reaches the dialog closes it and arms the dispatch centre's
// Escape lock, so that the key does not reach the main window; true when it did.
bool CloseRankingOnEscape(CStockDialogBase& dialog, const MSG* msg, RankingEscapeClose how);

// The main frame's command for a ranking dialog: shows its window, or creates it as a
// captioned pop-up of `parent` with the caption and rectangle (centred, black).
void ShowRankingDialog(CStockDialogBase& dialog, const CXStringT& caption, const RECT& rect, CWnd* parent);

// The header band of the diagnosis and institution lists: a vertical gradient from dark
// yellow to dark red, with a splitter line along its bottom edge.
void FillRankingHeaderBand(CDC* dc, const CRect& rect);
// A one-pixel line in the splitter colour from (x1, y1) to (x2, y2), end point excluded.
void DrawSplitterLine(CDC* dc, int x1, int y1, int x2, int y2);
// A one-pixel frame in the splitter colour just inside the rectangle.
void FrameSplitterRect(CDC* dc, const CRect& rect);

// The stock a double-clicked ranking row names becomes the selected one, and the main window
// shows its intraday page; nothing for a stock the stock list no longer holds.
void SelectRankingStock(int32_t stockId);

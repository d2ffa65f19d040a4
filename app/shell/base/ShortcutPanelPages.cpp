/*
 * Builds the pages of a shortcut panel from the in-memory stores: two icon lists, a formula tree,
 * a watch list and a list of main-force events. A double click in the lists of icons or in the
 * tree sends a WM_COMMAND to the main window and then asks the panel to close, while the stock
 * rows select their stock through the relay hub. The tree and the two stock pages register their
 * window with the hub when created, rebuild their whole content when a change message arrives, and
 * unregister in OnDestroy. Rows hold copies of the store's data, so painting does not read the
 * stores.
 */
#include "app/shell/base/ShortcutPanelPages.h"

#include <QCursor>

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/shell/base/FormulaCommands.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/window/WinApp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

constexpr UINT kSingleLineLeft = DT_SINGLELINE | DT_VCENTER | DT_LEFT;       // 36
constexpr UINT kSingleLineCentre = DT_SINGLELINE | DT_VCENTER | DT_CENTER;   // 37
constexpr UINT kSingleLineRight = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;     // 38
// Shared by the watch-list and main-force windows; each uses it for its own single child, so the
// two do not clash.
constexpr UINT kListChildId = 99;

// The byte of an event's data that gives its kind (after the two values the server sends).
constexpr size_t kZljkKindByte = 8;

// Null also covers a main window object whose handle does not exist yet or is already gone, so
// callers need one test before using m_hWnd.
CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  return main != nullptr && main->m_hWnd != 0 ? main : nullptr;
}

// The message is sent, not posted, so the command has been handled by the time the caller goes on
// to close the panel. Without a main window the command is dropped silently.
void SendCommandToMainWindow(UINT command, CWnd* from) {
  if (CWnd* main = MainWindow()) {
    main->SendMessage(WM_COMMAND, command, static_cast<LPARAM>(from != nullptr ? from->m_hWnd : 0));
  }
}

// Minute of a local time, as one comparable number.
int64_t MinuteOf(const CAdvDateTime& time) {
  // The factors exceed the largest month (12) and day (31), so different minutes cannot collide.
  // For 2024-03-05 09:31 the steps give 26315, 842085, 20210049 and finally 1212602971. The result
  // is for comparing and is not a count of elapsed minutes; a time that cannot be split falls back
  // to GetTime() / 60, which is on another scale.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!time.GetParts(year, month, day, hour, minute, second)) return time.GetTime() / 60;
  return ((((static_cast<int64_t>(year) * 13 + month) * 32 + day) * 24 + hour) * 60) + minute;
}

// The stock of a main-force event: its first text is the stock's code, with or without
// market letters. Events are about stocks, and a bare code such as 000009 is also a
// Shanghai index's, so a bare code is looked up among the stocks only.
int ZljkStockId(const tag_DUV_ZLJK_STRUCT& record) {
  tag_MARKETID_STRUCT key;
  int32_t id = -1;
  // Both steps must succeed: the text has to parse into a market key, and that key has to belong
  // to a known stock. Otherwise the lookup by bare code gets its turn.
  if (CMarketMemoryDb::GetMarketId(record.m_Text[0], key) && CMarketMemoryDb::GetStockId(key, id)) return id;
  if (const CMarketMemoryDb::RecordPtr market = CMarketMemoryDb::GetMarketFromSimpleStockCode(record.m_Text[0], true)) {
    return market->StockID;
  }
  // No stock matched; OnDoubleClick treats a negative id as nothing to open.
  return -1;
}

// The line is inset by one pixel at both ends. The colour is ARGB with red above blue, unlike the
// COLORREF values used with the CDC calls: opaque red is 0xFFFF0000 here but 0x0000FF there.
void DrawDottedTopLine(CDC* dc, const CRect& rect, ARGB color) {
  DrawDashLine(dc, color, 1.0F, 1.0F, 2.0F, static_cast<float>(rect.left + 1), static_cast<float>(rect.top),
               static_cast<float>(rect.right - 1), static_cast<float>(rect.top));
}

}  // namespace

// Asks the windows around a page to start closing. The cursor is moved 300 pixels right and down
// first, so a handler that looks at its position meanwhile finds it away from where the user
// clicked. SendMessage returns only after the handler has run, so the cursor must be put back
// after the loop and not before.
void ShortcutPanelCloseTrick(CWnd* page) {
  if (page == nullptr || page->m_hWnd == 0) return;
  const QPoint cursor = QCursor::pos();
  QCursor::setPos(cursor + QPoint(300, 300));
  // Begins at the parent, not at the page itself, and climbs until a window answers with a nonzero
  // result. If none does, the loop ends at the top and only the cursor has moved and returned.
  for (HWND wnd = ::GetParent(page->m_hWnd); wnd != 0; wnd = ::GetParent(wnd)) {
    if (::SendMessage(wnd, WM_SHORTCUT_PANEL_START_CLOSING, 0, 0) != 0) break;
  }
  QCursor::setPos(cursor);
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. A row's template name decides whether it is offered, and its command is what a double
// click sends.
const std::vector<tag_UITEMPLATE_ITEM_STRUCT>& UITemplateItems() {
  static const std::vector<tag_UITEMPLATE_ITEM_STRUCT> items = {
      {u"经典看盘", u"系统经典看盘方案", 228, 32201},
      {u"风控解盘", u"风控看盘方案", 227, 32202},
  };
  return items;
}

// The order is a contract with CPanelCustomStockListRow::OnDrawRow, which picks the value for a
// cell by the column's index: adding or moving a column here means renumbering the cases there.
// The widths add up to 720 pixels.
const std::vector<tag_PANEL_COLUMN_STRUCT>& PanelCustomStockColumns() {
  static const std::vector<tag_PANEL_COLUMN_STRUCT> columns = {
      {u"", 20, kSingleLineRight},          {u"股票名称", 80, kSingleLineLeft}, {u"现价", 60, kSingleLineCentre},
      {u"涨幅%", 70, kSingleLineCentre},    {u"昨收", 60, kSingleLineCentre},   {u"今开", 60, kSingleLineCentre},
      {u"最高", 50, kSingleLineCentre},     {u"最低", 50, kSingleLineCentre},   {u"总手", 70, kSingleLineCentre},
      {u"总额", 80, kSingleLineCentre},     {u"现手", 60, kSingleLineCentre},   {u"换手率%", 60, kSingleLineCentre},
  };
  return columns;
}

// ---------------------------------------------------------------- CPanelListBase

int CPanelListBase::OnCreate(LPCREATESTRUCT createStruct) {
  // Derived lists call this before they fill themselves, because their icons go into the image
  // list created here. A result of -1 makes the creation of the window fail.
  if (CListCtrl::OnCreate(createStruct) == -1) return -1;
  ModifyStyleEx(0, WS_EX_LEFTSCROLLBAR);
  SetFont(&SongTi_16_8_Font);
  m_imageList.Create(32, 32, ILC_MASK | ILC_COLOR24, 8, 1);
  Invalidate();
  return 0;
}

// Keeps m_itemImages parallel to the list's items. The picture is inserted at the index the
// control returned and not simply appended, so the two stay in step wherever the item landed. If
// the insertion fails the negative index is returned and m_itemImages is unchanged. An image of -1
// means no picture.
int CPanelListBase::AppendIconItem(const CXStringT& text, int image, DWORD_PTR data) {
  const int index = InsertItem(GetItemCount(), text.c_str());
  if (index < 0) return index;
  SetItemData(index, data);
  m_itemImages.insert(m_itemImages.begin() + index, image);
  return index;
}

// Items and pictures must be emptied together, or DrawItem would look up pictures of earlier
// items.
void CPanelListBase::DeleteAllIconItems() {
  DeleteAllItems();
  m_itemImages.clear();
}

// The item data is the command to send, as stored by AppendIconItem. The range test covers both no
// mark (-1) and a mark beyond the last item.
void CPanelListBase::RunSelectedItem() {
  const int mark = GetSelectionMark();
  if (mark < 0 || mark >= GetItemCount()) return;
  SendCommandToMainWindow(static_cast<UINT>(GetItemData(mark)), this);
  ShortcutPanelCloseTrick(this);
}

void CPanelListBase::MeasureItem(MEASUREITEMSTRUCT* item) { item->itemHeight = kItemHeight; }

void CPanelListBase::DrawItem(DRAWITEMSTRUCT* item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  CRect rect(item->rcItem);
  CRect client;
  GetClientRect(&client);
  // The only column is 20 pixels wide, so the item's rectangle is stretched to the client's right
  // edge to give the background and caption the full width.
  rect.right = std::max(rect.right, client.right);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // COLORREF stores blue, green, red from the high byte down: 0x6A240A is red 10, green 36, blue
  // 106, a dark blue.
  dc->FillSolidRect(&rect, selected ? 0x6A240A : kBackColor);
  const int index = static_cast<int>(item->itemID);
  // An index without an entry counts as having no picture, so a repaint in the middle of a refill
  // does not read past the vector.
  const int image = index < static_cast<int>(m_itemImages.size()) ? m_itemImages[static_cast<size_t>(index)] : -1;
  if (image >= 0 && image < m_imageList.GetImageCount()) {
    m_imageList.Draw(dc, image, CPoint(rect.left + 4, rect.top + (rect.Height() - 32) / 2), ILD_TRANSPARENT);
  }
  CRect text = rect;
  // 4 pixels of margin, 32 of icon and 8 of gap. The indent applies to items without a picture
  // too, which keeps the captions aligned.
  text.left += 44;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kTextColor);
  CFont* old = dc->SelectObject(&SongTi_16_8_Font);
  dc->DrawText(GetItemText(index, 0), &text, kSingleLineLeft);
  dc->SelectObject(old);
}

BOOL CPanelListBase::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The whole list stands on the panel's dark background, not the system's window colour.
  if (message == WM_NOTIFY) {
    // The parent's notification is reflected to the list here. Filling at the pre-paint stage puts
    // the dark background down before any item is drawn, and CDRF_DODEFAULT lets the control carry
    // on with its items. Other notifications go on to the base class.
    auto* custom = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    if (custom != nullptr && custom->nmcd.hdr.code == NM_CUSTOMDRAW && custom->nmcd.dwDrawStage == CDDS_PREPAINT) {
      CRect client;
      GetClientRect(&client);
      CDC::FromHandle(custom->nmcd.hdc)->FillSolidRect(&client, kBackColor);
      if (result != nullptr) *result = CDRF_DODEFAULT;
      return TRUE;
    }
  }
  return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- CUITemplateListCtrl

int CUITemplateListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  // The base must come first: Fill needs the image list, and inserting items needs the column
  // added below.
  if (CPanelListBase::OnCreate(createStruct) == -1) return -1;
  InsertColumn(0, u"UITemplateName", LVCFMT_CENTER, 20);
  Fill();
  return 0;
}

void CUITemplateListCtrl::Fill() {
  DeleteAllIconItems();
  // -1 removes all images, so the indices handed out by Add start at 0 again for the new items.
  m_imageList.Remove(-1);
  for (const tag_UITEMPLATE_ITEM_STRUCT& row : UITemplateItems()) {
    // Templates that the store does not hold are left out, so the list may show fewer rows than
    // the table, or none.
    if (!CStockTemplateMemoryDb::ExistTemplateName(row.templateName)) continue;
    int image = -1;
    if (HICON icon = LoadIcon(row.icon, 32, 32)) {
      image = m_imageList.Add(icon);
      // The image list keeps its own copy of the picture, so the icon handle has to be released
      // here or each refill would leak one.
      DestroyIcon(icon);
    }
    AppendIconItem(row.display, image, row.command);
  }
  Invalidate();
}

void CUITemplateListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  // The base class handles the click first, so the selection mark is up to date when
  // RunSelectedItem reads it.
  CPanelListBase::OnLButtonDblClk(flags, point);
  RunSelectedItem();
}

// ---------------------------------------------------------------- COutsizeLinkListCtrl

int COutsizeLinkListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CPanelListBase::OnCreate(createStruct) == -1) return -1;
  InsertColumn(0, u"UITemplateName", LVCFMT_CENTER, 20);
  Fill();
  return 0;
}

// Rebuilds the list from the links held by the version controller. Separators get no item, so an
// item's index may differ from the link's index in the vector; the menu id kept as item data is
// what ties them together.
void COutsizeLinkListCtrl::Fill() {
  DeleteAllIconItems();
  m_imageList.Remove(-1);
  for (const tag_LINK_INFO_STRUCT& link : CVersionControler::GetOutsideLinkInfo().m_LinkVector) {
    if (link.m_bSeparator) continue;
    // Each item shows the image its own icon became: an icon that does not load leaves its
    // item without one rather than shifting the others' pictures.
    int image = -1;
    // Only the low 16 bits serve as the resource id: 0x100E4 becomes 0xE4, that is 228.
    if (HICON icon = LoadIcon(static_cast<UINT>(link.m_nIconID & 0xFFFF), 32, 32)) {
      image = m_imageList.Add(icon);
      DestroyIcon(icon);
    }
    AppendIconItem(link.m_strName, image, static_cast<DWORD_PTR>(link.m_nMenuID));
  }
  Invalidate();
}

void COutsizeLinkListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  CPanelListBase::OnLButtonDblClk(flags, point);
  // The main frame opens the link (outside addresses only over http and https).
  RunSelectedItem();
}

// ---------------------------------------------------------------- the tree

BOOL CPanelTreeBase::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The tree's widget is made after WM_CREATE: its look is set once both exist.
  if (!CTreeCtrl::Create(style, rect, parent, id)) return FALSE;
  ModifyStyleEx(0, WS_EX_LEFTSCROLLBAR);
  SetBkColor(0x131314);
  // In COLORREF order this is red 0, green 192, blue 255, a light blue.
  SetTextColor(0xFFC000);
  SetFont(&SongTi_18_9_Font);
  return TRUE;
}

BOOL CPanelFormulaTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CPanelTreeBase::Create(style, rect, parent, id)) return FALSE;
  // Filling has to wait until the base Create has returned and cannot move to OnCreate, since the
  // tree's widget does not exist during WM_CREATE.
  Fill();
  return TRUE;
}

int CPanelFormulaTreeCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CPanelTreeBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  return 0;
}

// Unregisters while m_hWnd is still valid, so the hub no longer holds this window when the handle
// goes away.
void CPanelFormulaTreeCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateFormulaChanged);
  m_records.clear();
  CPanelTreeBase::OnDestroy();
}

LRESULT CPanelFormulaTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The hub's message types are mapped to window message numbers by StockMessage. Any formula
  // change rebuilds the whole tree, which frees the records that existing items point to.
  if (message == StockMessage(SMT_UpdateFormulaChanged)) {
    Fill();
    return 0;
  }
  return CPanelTreeBase::WindowProc(message, wParam, lParam);
}

CXStringT CPanelFormulaTreeCtrl::FormulaText(const CXStringT& name, const CXStringT& description, bool common,
                                             bool encrypted) {
  // For name MA and description AVG, a common and encrypted formula gives "MA<AVG>    (常用)(加密)".
  CXStringT text = name + u"<" + description + u">";
  if (common) text += u"    (常用)";
  if (encrypted) text += u"(加密)";
  return text;
}

// The item data is a plain pointer into m_records, which owns the record. Each record is allocated
// on its own, so the pointer stays valid when the vector grows. If the item cannot be inserted no
// record is kept.
HTREEITEM CPanelFormulaTreeCtrl::Insert(const CXStringT& text, int image, HTREEITEM parent, const ItemRecord& record) {
  HTREEITEM item = InsertItem(text.c_str(), image, image, parent, TVI_LAST);
  if (item == nullptr) return nullptr;
  m_records.push_back(std::make_unique<ItemRecord>(record));
  SetItemData(item, reinterpret_cast<DWORD_PTR>(m_records.back().get()));
  return item;
}

void CPanelFormulaTreeCtrl::Fill() {
  // Items go before their records, so no item is left pointing at freed memory.
  DeleteAllItems();
  m_records.clear();
  // A negative id means the library has no such root folder, and the tree then stays empty.
  const int root = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
  if (root >= 0) {
    FormulaPtrVector folders;
    CFormulaLibraryMemoryDb::GetAllDirectory(root, folders);
    for (FormulaRecordPtr folder : folders) {
      // Empty folders are hidden at this top level only; FillFolder shows the ones further down.
      // Image 0 marks a top folder, 1 a subfolder and 2 a formula.
      if (folder == nullptr || CFormulaLibraryMemoryDb::IsEmptyDir(folder->_Id)) continue;
      HTREEITEM item = Insert(folder->_Name, 0, TVI_ROOT, ItemRecord{1, folder->_Id, false});
      if (item != nullptr) FillFolder(item, folder->_Id);
    }
  }
  Invalidate();
  UpdateWindow();
}

// Adds the subfolders with their contents first and the folder's own formulas after them. The
// recursion ends at folders that hold no others, so it relies on the library's folders forming a
// tree.
void CPanelFormulaTreeCtrl::FillFolder(HTREEITEM item, int folderId) {
  FormulaPtrVector folders;
  CFormulaLibraryMemoryDb::GetAllDirectory(folderId, folders);
  for (FormulaRecordPtr folder : folders) {
    if (folder == nullptr) continue;
    HTREEITEM child = Insert(folder->_Name, 1, item, ItemRecord{1, folder->_Id, folder->_IsUserful});
    if (child != nullptr) FillFolder(child, folder->_Id);
  }
  FormulaPtrVector formulas;
  CFormulaLibraryMemoryDb::GetAllFormula(folderId, formulas);
  for (FormulaRecordPtr formula : formulas) {
    // Explanation formulas are for the explanation windows, not for the chart.
    if (formula == nullptr || formula->_Machine.ExplainOutputCount > 0) continue;
    Insert(FormulaText(formula->_Name, formula->_Description, formula->_IsUserful, formula->_IsEncrypted), 2, item,
           ItemRecord{0, formula->_Id, formula->_IsUserful});
  }
}

// The pointer is borrowed from m_records and is good only until the next Fill or OnDestroy.
const CPanelFormulaTreeCtrl::ItemRecord* CPanelFormulaTreeCtrl::GetRecord(HTREEITEM item) const {
  return item != nullptr ? reinterpret_cast<const ItemRecord*>(GetItemData(item)) : nullptr;
}

// Returns true only when a formula's command was sent. A folder is selected but not run. The
// record is not used after the command goes out, because a library change during that call could
// refill the tree and free it.
bool CPanelFormulaTreeCtrl::RunItem(HTREEITEM item) {
  if (item == nullptr) return false;
  SelectItem(item);
  const ItemRecord* record = GetRecord(item);
  if (record == nullptr || record->isFolder != 0) return false;
  SendCommandToMainWindow(FormulaCommandOf(record->id), this);
  ShortcutPanelCloseTrick(this);
  return true;
}

void CPanelFormulaTreeCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  CPanelTreeBase::OnLButtonDblClk(flags, point);
  // The mouse must not stay captured by the tree while the command runs and the panel closes. A
  // click on empty space gives a null item, which RunItem ignores.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  RunItem(HitTest(point));
}

// The window style that the scrollbar wrapper uses for its inner list. Owner drawing is what
// brings MeasureItem and DrawItem into play, single selection suits RunSelectedItem, which runs
// one item, and the missing header hides the column's placeholder title.
template <>
DWORD CPaneAnyCtrlWithCustomScrollbarTemplate<CUITemplateListCtrl>::Style() {
  return WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED |
         LVS_SHOWSELALWAYS;
}
template <>
DWORD CPaneAnyCtrlWithCustomScrollbarTemplate<COutsizeLinkListCtrl>::Style() {
  return WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED |
         LVS_SHOWSELALWAYS;
}
// Unlike the two lists, the tree draws its own items and has no border; buttons and lines are
// shown from the root level down.
template <>
DWORD CPaneAnyCtrlWithCustomScrollbarTemplate<CPanelFormulaTreeCtrl>::Style() {
  return WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
}

// ---------------------------------------------------------------- watch-list page

CSpecialListRowBase* CPanelCustomStockListContainer::GetRow(int index) {
  // An index out of range gives null. The row stays owned by the container.
  return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

void CPanelCustomStockListColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  CGdiPath path;
  path.MakeRectangle(ToRectF(rect));
  FillPathWithLinearGradient(dc, path, ToRectF(rect), 0xFF787300, 0xFF780000, Gdiplus::LinearGradientModeVertical);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(0x00FFFF);
  CFont* old = dc->SelectObject(&SongTi_16_8_Font);
  int left = rect.left;
  for (const tag_PANEL_COLUMN_STRUCT& column : PanelCustomStockColumns()) {
    CRect cell(left, rect.top, left + column.width, rect.bottom);
    // Stops at the first column that does not fit completely, by the same rule as the rows, so
    // titles and values end at the same column. In 400 pixels seven columns fit exactly, since
    // their widths add up to 400, and the eighth would end at 450.
    if (cell.right > rect.right) break;
    dc->DrawText(CXStringT(column.title), &cell, column.format);
    left = cell.right;
  }
  dc->SelectObject(old);
}

void CPanelCustomStockListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                         bool selected) {
  if (selected) dc->FillSolidRect(&rect, 0x6A240A);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(0x00BFDE);
  CFont* old = dc->SelectObject(&SongTi_12_6_Font_Bold);
  CAutoFont& font = SongTi_12_6_Font_Bold;
  const std::vector<tag_PANEL_COLUMN_STRUCT>& columns = PanelCustomStockColumns();
  int left = rect.left;
  for (size_t i = 0; i < columns.size(); ++i) {
    const CRect cell(left, rect.top, left + columns[i].width, rect.bottom);
    if (cell.right > rect.right) break;
    left = cell.right;
    const int format = static_cast<int>(columns[i].format);
    // The case numbers are positions in PanelCustomStockColumns().
    switch (i) {
      case 0: DrawIntPrice(dc, cell, m_nRow, 0xFFFFFF, format, font); break;
      case 1: {
        CRect text = cell;
        text.left += 4;
        // Stocks in the watch list get a purple name (red 200, blue 150), others a gold one (red
        // 222, green 191). The gold is set again after the text for the cells that follow.
        dc->SetTextColor(m_bInWatchList ? 0x9600C8 : 0x00BFDE);
        dc->SelectObject(&font);
        dc->DrawText(m_strName, &text, columns[i].format);
        dc->SetTextColor(0x00BFDE);
        break;
      }
      case 2: DrawFloatPrice(dc, cell, m_fNewPrice, m_fLastClose, format, font); break;
      case 3:
        // The percent column has its own very dark red ground, left out on a selected row so that
        // the selection colour is not covered. Dashed lines mark both of its sides.
        if (!selected) dc->FillSolidRect(&cell, 0x000018);
        DrawDashLine(dc, 0xFFB30000, 1.0F, 1.0F, 2.0F, static_cast<float>(cell.left), static_cast<float>(cell.top),
                     static_cast<float>(cell.left), static_cast<float>(cell.bottom));
        DrawDashLine(dc, 0xFFB30000, 1.0F, 1.0F, 2.0F, static_cast<float>(cell.right), static_cast<float>(cell.top),
                     static_cast<float>(cell.right), static_cast<float>(cell.bottom));
        DrawPercentPrice(dc, cell, m_fZhangDieFu, format, font);
        break;
      case 4: DrawFloatPrice(dc, cell, m_fLastClose, m_fLastClose, format, font); break;
      case 5: DrawFloatPrice(dc, cell, m_fOpen, m_fLastClose, format, font); break;
      case 6: DrawFloatPrice(dc, cell, m_fHigh, m_fLastClose, format, font); break;
      case 7: DrawFloatPrice(dc, cell, m_fLow, m_fLastClose, format, font); break;
      case 8: DrawAmountPrice(dc, cell, m_fVolume, 0, 0x929296, format, font); break;
      case 9: DrawAmountPrice(dc, cell, m_fAmount, 0, 0xF4F400, format, font); break;
      case 10: DrawAmountPrice(dc, cell, m_fXianShou, 0, 0x929296, format, font); break;
      case 11: DrawPercentPrice(dc, cell, m_fHuanShouLv, format, font); break;
      default: break;
    }
  }
  dc->SelectObject(old);
}

// Does nothing when there is no main window or when the stock has left the market list since the
// row was built. Otherwise the stock is added to the recall list, selected, and the panel asked to
// close, provided the container knows its owner.
void CPanelCustomStockListRow::OnDoubleClick(CSpecialListDataContainerBase* container) {
  CWnd* main = MainWindow();
  if (main == nullptr || !CMarketMemoryDb::ExistStockId(m_nStockID)) return;
  CRecallStockMemoryDb::AddRecallStock(m_nStockID, false);
  CRelayhub::SelectStock(main->m_hWnd, m_nStockID, true, false);
  if (container != nullptr && container->m_pOwner != nullptr) ShortcutPanelCloseTrick(container->m_pOwner);
}

// Works in three stages: gather names and record pointers, copy the prices under the read lock,
// then sort and number the finished rows. The result is a new container, so the one on show is not
// changed while this runs.
std::shared_ptr<CPanelCustomStockListContainer> CPanelCustomStockListCtrl::BuildRows() {
  std::vector<std::pair<CXStringT, int32_t>> entries;
  CCustomChoiceMemoryDb::GetAllStock(entries);
  // Holds what is looked up before the lock is taken, so the lock covers little more than copying
  // fields. The record pointer is shared and keeps the record alive until then.
  struct Pending {
    int32_t stockId;
    CXStringT name;
    CRealtimeMemoryDb::RecordPtr record;
  };
  std::vector<Pending> pending;
  // The folder is not used, and an id that occurs twice among the entries gives two rows.
  for (const auto& [folder, stockId] : entries) {
    CXStringT name;
    // A stock the stock list no longer holds has no name to show.
    if (!CMarketMemoryDb::GetStockName(stockId, name)) continue;
    CRealtimeMemoryDb::RecordPtr record = CRealtimeMemoryDb::GetRealTime(stockId);
    // A stock without a realtime record gets no row at all, instead of a row of zeros.
    if (record == nullptr) continue;
    pending.push_back({stockId, name, record});
  }
  std::vector<std::unique_ptr<CPanelCustomStockListRow>> rows;
  {
    // The driver's thread changes the records in place: copy their fields under the lock.
    const auto lock = CRealtimeMemoryDb::ReadLock();
    for (const Pending& p : pending) {
      auto row = std::make_unique<CPanelCustomStockListRow>();
      row->m_nStockID = p.stockId;
      row->m_strName = p.name;
      const tag_REALTIME_STRUCT& r = *p.record;
      row->m_fNewPrice = r.m_fNewPrice;
      row->m_fZhangDieFu = r.m_fZhangDieFu;
      row->m_fLastClose = r.m_fLastClose;
      row->m_fOpen = r.m_fOpen;
      row->m_fHigh = r.m_fHigh;
      row->m_fLow = r.m_fLow;
      row->m_fVolume = r.m_fVolume;
      row->m_fAmount = r.m_fAmount;
      row->m_fXianShou = r.m_fXianShou;
      row->m_fHuanShouLv = r.m_fHuanShouLv;
      rows.push_back(std::move(row));
    }
  }
  // Largest rise first; the stable sort keeps equal rises in watch-list order, so they do not swap
  // places between refreshes. Changes of 1.5, 3.0 and 1.5 become 3.0, the first 1.5, then the
  // second.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a->m_fZhangDieFu > b->m_fZhangDieFu; });
  auto container = std::make_shared<CPanelCustomStockListContainer>();
  int number = 1;
  for (auto& row : rows) {
    // Numbered after sorting, so the number is the stock's rank by rise, beginning at 1.
    row->m_nRow = number++;
    row->m_bInWatchList = CCustomChoiceMemoryDb::ExistStockID(row->m_nStockID);
    container->AddRow(std::move(row));
  }
  return container;
}

int CPanelCustomStockListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  if (!m_wndList.Create(CRect(0, 0, 0, 0), this, kListChildId)) return -1;
  m_wndList.m_nScrollBarWidth = 15;
  m_wndList.ShowWindow(SW_SHOW);
  // The list gets an empty container and its column object before Refresh puts in the first real
  // rows.
  m_wndList.SetDataContainer(std::make_shared<CPanelCustomStockListContainer>());
  m_wndList.SetColumnObject(std::make_shared<CPanelCustomStockListColumn>());
  m_wndList.m_nMinBlockWidth = 2260;
  Refresh();
  // Registered last, when the list is ready to be refreshed by an incoming message.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CPanelCustomStockListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CStockWndBase::OnDestroy();
}

void CPanelCustomStockListCtrl::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // A size message can arrive before the child list has been created.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, 0, cx, cy);
}

// Rebuilds everything instead of updating single rows, because any price change can alter the sort
// order and with it the row numbers.
void CPanelCustomStockListCtrl::Refresh() {
  if (m_wndList.m_hWnd == 0) return;
  m_wndList.SetDataContainer(BuildRows());
  m_wndList.Invalidate();
}

LRESULT CPanelCustomStockListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime) || message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    Refresh();
    return 0;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- main-force page

CSpecialListRowBase* CZljkListContainer::GetRow(int index) { return GetZljkRow(index); }

CZljkListRow* CZljkListContainer::GetZljkRow(int index) {
  // Null for an index out of range is relied on by OnDrawRow, which asks for row - 1 and so passes
  // -1 for the first row. The cast below holds because BuildRows adds nothing but CZljkListRow
  // objects.
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return static_cast<CZljkListRow*>(m_rows[static_cast<size_t>(index)].get());
}

namespace {

// The three column edges of the main-force list over a width: time | name | data.
struct ZljkEdges {
  // Left edges of the name and data columns, and the place where the data column is divided
  // between its two texts.
  int name, data, split;
};
// With left 0 and width 245 the edges are 57, 114 and 171: fractions are cut off, and data is
// twice the cut name width. Header and rows both use this, which keeps them aligned.
ZljkEdges ZljkColumnEdges(const CRect& rect) {
  const double w = rect.Width();
  ZljkEdges edges{};
  edges.name = rect.left + static_cast<int>(2.8 * w / 12);
  edges.data = edges.name + static_cast<int>(2.8 * w / 12);
  edges.split = rect.left + static_cast<int>(8.4 * w / 12);
  return edges;
}

}  // namespace

void CZljkListColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
  dc->Rectangle(&rect);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(0xFFFFFF);
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  const ZljkEdges edges = ZljkColumnEdges(rect);
  CRect time(rect.left, rect.top, edges.name, rect.bottom);
  CRect name(edges.name, rect.top, edges.data, rect.bottom);
  // The title spans both data texts, so the split edge gets no line in the header.
  CRect data(edges.data, rect.top, rect.right, rect.bottom);
  dc->DrawText(CXStringT(u"时间"), &time, kSingleLineCentre);
  dc->DrawText(CXStringT(u"股票名称"), &name, kSingleLineCentre);
  dc->DrawText(CXStringT(u"监控数据"), &data, kSingleLineCentre);
  for (int x : {rect.left, edges.name, edges.data}) {
    dc->MoveTo(x, rect.top);
    dc->LineTo(x, rect.bottom);
  }
  // The old objects go back before the local pen is destroyed, since a GDI pen should not be
  // deleted while still selected into a device context.
  dc->SelectObject(oldFont);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// Colours are in COLORREF order: 0x00B400 is green, 0x00FFFF yellow and 0x3232FF red. An unlisted
// kind falls back to light grey, so a new one still shows.
COLORREF CZljkListRow::KindColor(uint8_t kind) {
  switch (kind) {
    case 0: case 3: case 7: case 9: return 0x00B400;
    case 2: return 0x808080;
    case 10: return 0x00FFFF;
    case 1: case 4: case 5: case 6: case 8: return 0x3232FF;
    default: return 0xC0C0C0;
  }
}

bool CZljkListRow::StartsNewMinute(const tag_DUV_ZLJK_STRUCT& record, const tag_DUV_ZLJK_STRUCT* previous) {
  // 09:31:58 followed by 09:32:01 starts a new minute; 09:31:05 followed by 09:31:40 does not. The
  // date counts too, so the same clock time on another day is a new minute. With no previous event
  // the answer is false, and the first row gets no dotted line.
  return previous != nullptr && MinuteOf(record.m_Time) != MinuteOf(previous->m_Time);
}

bool CZljkListRow::ShowsFullTime(const tag_DUV_ZLJK_STRUCT& record, const tag_DUV_ZLJK_STRUCT* previous,
                                 bool isTopRow) {
  // The top visible row shows the full time because the row that carried its hour and minute may
  // have been scrolled out of view.
  return isTopRow || previous == nullptr || StartsNewMinute(record, previous);
}

void CZljkListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect,
                             bool isTopRow, bool selected) {
  // With any other kind of container there is no previous event to compare with: the row then
  // shows its full time and no dotted line.
  auto* zljk = dynamic_cast<CZljkListContainer*>(container);
  const CZljkListRow* before = zljk != nullptr ? zljk->GetZljkRow(row - 1) : nullptr;
  const tag_DUV_ZLJK_STRUCT* previous = before != nullptr ? &before->m_record : nullptr;
  if (selected) {
    CPen pen(PS_SOLID, 1, 0x0000FF);
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    dc->Rectangle(&rect);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
  if (StartsNewMinute(m_record, previous)) DrawDottedTopLine(dc, rect, 0xFFFF0000);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(KindColor(m_record.m_Data[kZljkKindByte]));
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  const CXStringT full = m_record.m_Time.Format(u"%H:%M:%S");
  if (ShowsFullTime(m_record, previous, isTopRow)) {
    dc->TextOut(rect.left + 2, rect.top, full);
  } else {
    // The seconds stand under the seconds of the full form above.
    const CXStringT seconds = m_record.m_Time.Format(u":%S");
    // Aligns the short form to the right end of the full one. If the full time measures 48 pixels
    // and the seconds 18, the text begins at left + 32.
    const int x = rect.left + 2 + dc->GetTextExtent(full).cx - dc->GetTextExtent(seconds).cx;
    dc->TextOut(x, rect.top, seconds);
  }
  const ZljkEdges edges = ZljkColumnEdges(rect);
  const int lineBottom = rect.top + rect.Height();
  const UINT format = DT_CENTER | DT_TOP | DT_SINGLELINE;
  CRect name(edges.name, rect.top, edges.data, lineBottom);
  CRect third(edges.data, rect.top, edges.split, lineBottom);
  CRect fourth(edges.split, rect.top, rect.right, lineBottom);
  // The texts from index 1 on are shown; index 0 is the stock's code, which serves the double
  // click.
  dc->DrawText(m_record.m_Text[1], &name, format);
  dc->DrawText(m_record.m_Text[2], &third, format);
  dc->DrawText(m_record.m_Text[3], &fourth, format);
  dc->SelectObject(oldFont);
}

// An event whose stock cannot be found is ignored. Unlike a watch-list row, this one does not ask
// the panel to close but switches the page.
void CZljkListRow::OnDoubleClick(CSpecialListDataContainerBase*) {
  const int stockId = ZljkStockId(m_record);
  if (stockId < 0) return;
  CWnd* main = MainWindow();
  CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : 0, stockId, true, false);
  CRelayhub::SwitchToFstPage();
}

IMPLEMENT_DYNAMIC(CPanelZljkListCtrl, CGraphWndBase)

std::shared_ptr<CZljkListContainer> CPanelZljkListCtrl::BuildRows() {
  std::vector<const tag_DUV_ZLJK_STRUCT*> records;
  // The pointers belong to the store and are used only within this function. Rows keep the order
  // in which the store delivers the events, and the minute marks depend on neighbouring rows being
  // neighbours in time.
  CZljkMemoryDb::GetLastSomeRecordsByTime(records, kRecordCount);
  auto container = std::make_shared<CZljkListContainer>();
  // Each row keeps its own copy of the event.
  for (const tag_DUV_ZLJK_STRUCT* record : records) {
    if (record != nullptr) container->AddRow(std::make_unique<CZljkListRow>(*record));
  }
  return container;
}

int CPanelZljkListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  // WindowProc has no case of its own for this message, so it reaches CGraphWndBase.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // Both flags are set before the list's window is created.
  m_wndList.m_bNeverShowScrollBar = true;
  m_wndList.m_bIgnoreMouseWheel = true;
  if (!m_wndList.Create(CRect(0, 0, 0, 0), this, kListChildId)) return -1;
  m_wndList.SetTitleText(u"主力监控");
  m_wndList.ShowWindow(SW_SHOW);
  m_wndList.SetColumnObject(std::make_shared<CZljkListColumn>());
  m_wndList.m_nMinBlockWidth = 240;
  m_wndList.SetDataContainer(std::make_shared<CZljkListContainer>());
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateZljk);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateShortcutPanelOpenOrClosed);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateShortcutPanelFlying);
  Refresh();
  return 0;
}

void CPanelZljkListCtrl::OnDestroy() {
  // Some types may already be unregistered at this point, by a closed panel or by CZljkWnd, so
  // removing a type twice has to be harmless.
  for (StockMessageType type : {SMT_UpdateZljk, SMT_UpdateShortcutPanelOpenOrClosed, SMT_UpdateShortcutPanelFlying,
                                SMT_UpdateUITemplatePageActive}) {
    CRelayhub::UnRegisterMsg(m_hWnd, type);
  }
  CGraphWndBase::OnDestroy();
}

void CPanelZljkListCtrl::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  if (m_wndList.m_hWnd == 0) return;
  m_wndList.MoveWindow(0, 0, cx, cy);
  // A new height changes how many rows fit, so the list is scrolled again to keep its last rows in
  // view.
  m_wndList.ScrollToEnd();
}

void CPanelZljkListCtrl::Refresh() {
  if (m_wndList.m_hWnd == 0) return;
  // The new rows must be in place before scrolling, since the end position depends on their
  // number.
  m_wndList.SetDataContainer(BuildRows());
  m_wndList.ScrollToEnd();
  m_wndList.Invalidate();
}

// Repaints only when the state changed, unless repaintAnyway asks for it regardless. The flag is
// stored even while the list has no window.
void CPanelZljkListCtrl::SetSuspended(bool suspended, bool repaintAnyway) {
  const bool changed = m_wndList.m_bSuspendDraw != suspended;
  m_wndList.m_bSuspendDraw = suspended;
  if ((changed || repaintAnyway) && m_wndList.m_hWnd != 0) m_wndList.Invalidate();
}

LRESULT CPanelZljkListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateZljk)) {
    Refresh();
    return 0;
  }
  if (message == StockMessage(SMT_UpdateShortcutPanelOpenOrClosed)) {
    // Nonzero means the panel opened. While it is closed the window is taken off the event message
    // as well, so new events cause no rebuilding of rows nobody sees.
    if (wParam != 0) {
      CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateZljk);
      SetSuspended(false, false);
    } else {
      CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateZljk);
      SetSuspended(true, false);
    }
    return 0;
  }
  if (message == StockMessage(SMT_UpdateShortcutPanelFlying)) {
    const bool sliding = wParam != 0;
    const bool shown = lParam != 0;
    // Drawing is allowed only when the slide is over and the panel is shown; sliding in either
    // direction or resting hidden suspends it. At the end of a slide the repaint is forced, even
    // if drawing was not suspended before.
    if (sliding || !shown) {
      SetSuspended(true, false);
    } else {
      SetSuspended(false, true);
    }
    return 0;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

// Runtime class information that also allows creation by class, which the base's IMPLEMENT_DYNAMIC
// does not offer.
IMPLEMENT_DYNCREATE(CZljkWnd, CPanelZljkListCtrl)

CGraphWndBase* CZljkWnd::CreateObject() { return new CZljkWnd; }

int CZljkWnd::OnCreate(LPCREATESTRUCT createStruct) {
  // The base has to run first because it registers the two panel messages that are withdrawn
  // below. The registration for new events stays, so the page keeps refreshing whether the panel
  // is open or closed.
  if (CPanelZljkListCtrl::OnCreate(createStruct) == -1) return -1;
  // A page's window always draws and always follows new events.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateShortcutPanelOpenOrClosed);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateShortcutPanelFlying);
  return 0;
}

/*
 * Runs a tabbed modal dialog whose pages are held as plain pointers to the caller's objects.
 * DoModal works out the sheet's size in dialog units and lists the buttons; OnInitDialog then adds
 * the tab strip and opens the start page. Tab clicks and code both switch through SetActivePage,
 * which asks the old page and then the new one before anything on screen changes. The strip paints
 * by m_active, where -1 means that no page is shown. A page's change reaches the 应用 button through
 * PageModified, and Apply is the shared path behind 应用 and 确定.
 */
#include "platform/qt/dialogs/PropertySheet.h"

#include <algorithm>

#include "platform/qt/controls/Button.h"

namespace {

// Dialog-unit layout of the sheet around its pages.
constexpr int kMargin = 7;
constexpr int kTabHeight = 14;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

}  // namespace

// The row of tabs: one per page with its caption; a click on a tab switches to its page.
class CPropertySheet::CTabStrip : public CWnd {
 public:
  explicit CTabStrip(CPropertySheet& sheet) : m_sheet(sheet) {}

  // Tab rectangles in client coordinates, from the captions' widths.
  std::vector<CRect> TabRects() {
    // Measured anew on each call, so painting and clicks agree. A tab is its caption's width plus
    // 12: captions 40 and 30 wide give tabs from 0 to 52 and from 52 to 94.
    std::vector<CRect> rects;
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = dc.SelectObject(font != nullptr ? font : CFont::FromHandle(GetStockObject(DEFAULT_GUI_FONT)));
    CRect client;
    GetClientRect(&client);
    int x = 0;
    for (CPropertyPage* page : m_sheet.m_pages) {
      const CSize size = dc.GetTextExtent(page->GetTemplate().caption.View());
      rects.emplace_back(x, 0, x + size.cx + 12, client.bottom);
      x += size.cx + 12;
    }
    dc.SelectObject(old);
    return rects;
  }

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    const std::vector<CRect> rects = TabRects();
    CFont* font = GetFont();
    CFont* old = dc.SelectObject(font != nullptr ? font : CFont::FromHandle(GetStockObject(DEFAULT_GUI_FONT)));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    const COLORREF frame = RGB(173, 173, 173);
    for (size_t i = 0; i < rects.size(); ++i) {
      CRect tab = rects[i];
      const bool active = static_cast<int>(i) == m_sheet.m_active;
      // Only the painted tab is lowered; a click is tested against the full rectangle from
      // TabRects.
      if (!active) tab.top += 2;
      dc.FillSolidRect(&tab, active ? RGB(255, 255, 255) : RGB(240, 240, 240));
      dc.Draw3dRect(&tab, frame, frame);
      dc.DrawText(m_sheet.m_pages[i]->GetTemplate().caption.View(), &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
  }

  void OnLButtonDown(UINT, CPoint point) override {
    const std::vector<CRect> rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i) {
      if (rects[i].PtInRect(point)) {
        m_sheet.SetActivePage(static_cast<int>(i));
        return;
      }
    }
  }

 private:
  CPropertySheet& m_sheet;
};

CPropertyPage::CPropertyPage(CDialogTemplate dialogTemplate) : CDialog(std::move(dialogTemplate)) {
  // A page is a child of its sheet, shown by the sheet.
  m_template.style = (m_template.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD;
}

void CPropertyPage::SetModified(BOOL changed) {
  m_modified = changed;
  // A page not yet added to a sheet just keeps the flag.
  if (m_sheet != nullptr) m_sheet->PageModified();
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

CPropertySheet::CPropertySheet(const char16_t* caption, CWnd* parent, UINT selectPage)
    : CDialog(CDialogTemplate(), parent), m_startPage(selectPage) {
  m_template.caption = CXStringT(caption != nullptr ? caption : u"");
  m_template.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
}

CPropertySheet::~CPropertySheet() { DestroyWindow(); }

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page == nullptr) return;
  page->m_sheet = this;
  m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  // An index of -1 answers null, which is how GetActivePage reports that no page is shown yet.
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

int CPropertySheet::DoModal() {
  // The sheet is as large as its largest page, with the tabs above and the buttons below.
  int pageCx = 0;
  int pageCy = 0;
  for (CPropertyPage* page : m_pages) {
    pageCx = std::max(pageCx, page->GetTemplate().cx);
    pageCy = std::max(pageCy, page->GetTemplate().cy);
  }
  // The three buttons need 3 * 50 + 2 * 4 = 158 units, so a sheet of small pages is at least 158 +
  // 14 = 172 wide.
  pageCx = std::max(pageCx, 3 * kButtonWidth + 2 * kButtonGap);
  m_template.cx = pageCx + 2 * kMargin;
  m_template.cy = kMargin + kTabHeight + pageCy + kMargin + kButtonHeight + kMargin;
  const int y = m_template.cy - kMargin - kButtonHeight;
  // The buttons are placed from the right edge leftwards. On a sheet 172 wide they start at 115,
  // 61 and 7, the last one exactly on the left margin.
  int x = m_template.cx - kMargin - kButtonWidth;
  using Kind = CDialogItem::Kind;
  m_template.items = {
      {Kind::PushButton, ID_APPLY_NOW, CXStringT(u"应用"), x, y, kButtonWidth, kButtonHeight,
       WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0},
      {Kind::PushButton, static_cast<UINT>(IDCANCEL), CXStringT(u"取消"), x - (kButtonWidth + kButtonGap), y,
       kButtonWidth, kButtonHeight, WS_VISIBLE | WS_TABSTOP, 0},
      {Kind::PushButton, static_cast<UINT>(IDOK), CXStringT(u"确定"), x - 2 * (kButtonWidth + kButtonGap), y,
       kButtonWidth, kButtonHeight, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
  };
  // Must be -1 before the dialog opens: SetActivePage returns early for the index already active,
  // and the start page would then never be made.
  m_active = -1;
  const int result = CDialog::DoModal();
  m_tabs.reset();
  m_active = -1;
  return result;
}

CRect CPropertySheet::PageRect() const {
  CRect rect(kMargin, kMargin + kTabHeight, m_template.cx - kMargin,
             m_template.cy - kMargin - kButtonHeight - kMargin);
  MapDialogRect(&rect);
  return rect;
}

BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tabs = std::make_unique<CTabStrip>(*this);
  CRect tabs(kMargin, kMargin, m_template.cx - kMargin, kMargin + kTabHeight);
  MapDialogRect(&tabs);
  m_tabs->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, tabs, this, 0);
  m_tabs->SetFont(GetFont(), FALSE);
  // A start page that is out of range, or that refuses to be shown, gives way to the first page.
  if (!SetActivePage(static_cast<int>(m_startPage))) SetActivePage(0);
  if (CPropertyPage* page = GetActivePage()) {
    if (CWnd* first = page->GetNextDlgTabItem(nullptr)) {
      page->GotoDlgCtrl(first);
      // FALSE tells the dialog code that the focus has been set here and must be left alone.
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(int index) {
  CPropertyPage* next = GetPage(index);
  if (next == nullptr) return FALSE;
  if (index == m_active) return TRUE;
  // Before the sheet has a window the call only notes the page for OnInitDialog to open.
  if (m_hWnd == 0) {
    m_startPage = static_cast<UINT>(index);
    return TRUE;
  }
  CPropertyPage* current = GetActivePage();
  if (current != nullptr && !current->OnKillActive()) return FALSE;
  // The page's window is made on first showing and placed in the area between tabs and buttons. A
  // failure here or in OnSetActive leaves the old page on screen, as it is hidden only further
  // down.
  if (next->m_hWnd == 0) {
    if (!next->Create(this)) return FALSE;
    next->MoveWindow(PageRect());
  }
  if (!next->OnSetActive()) return FALSE;
  // The focus follows into the new page when it was in the page being hidden.
  CWnd* focus = CWnd::GetFocus();
  const bool focusInPage = current != nullptr && focus != nullptr && (focus == current || focus->GetParent() == current);
  if (current != nullptr) current->ShowWindow(SW_HIDE);
  m_active = index;
  next->ShowWindow(SW_SHOW);
  if (focusInPage) next->GotoDlgCtrl(next->GetNextDlgTabItem(nullptr));
  if (m_tabs) m_tabs->Invalidate();
  return TRUE;
}

void CPropertySheet::PageModified() {
  const bool any = std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->IsModified(); });
  if (CWnd* apply = GetDlgItem(static_cast<int>(ID_APPLY_NOW))) apply->EnableWindow(any ? TRUE : FALSE);
}

bool CPropertySheet::Apply() {
  CPropertyPage* current = GetActivePage();
  // Leaving the active page pulls its controls' values into its members, so OnApply works on what
  // the user sees. A refusal stops before any page is applied.
  if (current != nullptr && !current->OnKillActive()) return false;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* page = m_pages[i];
    // A page without a window was never shown, so there is nothing to take from it.
    if (page->m_hWnd == 0 || !page->IsModified()) continue;
    if (!page->OnApply()) {
      SetActivePage(static_cast<int>(i));
      return false;
    }
    // Cleared page by page: when a later page refuses, those already applied are not applied again
    // next time.
    page->m_modified = FALSE;
  }
  PageModified();
  return true;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_APPLY_NOW) {
    Apply();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPropertySheet::OnOK() {
  // When a page refuses, the sheet stays open with that page in front.
  if (!Apply()) return;
  EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* page : m_pages) {
    if (page->m_hWnd != 0) page->OnCancel();
  }
  EndDialog(IDCANCEL);
}

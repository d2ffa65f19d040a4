// Custom bars on any control: a host window holds the control, whose native bars are
// pushed outside its visible window, and a vertical and a horizontal thin bar beside it
// that scroll the control by messages. The host follows scrolling the control does by
// itself (keys, caret, new text) by looking at its scroll state twice a second.
//
// The host owns the control and both bars (members); owners call RecalcLayout and
// SyncScrollbars after they change the control's contents. UI thread only.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

#include "app/widgets/StockRichEditCtrl.h"
#include "app/widgets/StockScrollBar.h"
#include "app/widgets/WindowBases.h"

// The control with its native bars moved out of sight: they keep working (the control
// still scrolls and keeps its scroll information) but lie outside the window.
template <class T>
class CAutoHideCtrlScrollbarTemplate : public T {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_NCCALCSIZE) return T::WindowProc(message, wParam, lParam);
    const LRESULT result = T::WindowProc(message, wParam, lParam);
    auto* rect = reinterpret_cast<RECT*>(lParam);
    if (rect == nullptr || this->m_hWnd == 0) return result;
    const DWORD style = this->GetStyle();
    if ((style & WS_VSCROLL) != 0) {
      if ((this->GetExStyle() & WS_EX_LEFTSCROLLBAR) != 0) {
        rect->left -= ::GetSystemMetrics(SM_CXVSCROLL);
      } else {
        rect->right += ::GetSystemMetrics(SM_CXVSCROLL);
      }
    }
    if ((style & WS_HSCROLL) != 0) rect->bottom += ::GetSystemMetrics(SM_CYHSCROLL);
    return result;
  }
};

template <class T, class SB>
class CAnyCtrlWithCustomScrollbarTemplate : public CStockWndBase {
 public:
  static constexpr UINT kInnerControlId = 197;
  static constexpr UINT kHScrollId = 198;
  static constexpr UINT kVScrollId = 199;
  static constexpr UINT_PTR kSyncTimer = 99;
  static constexpr UINT kSyncPeriodMs = 500;

  CAnyCtrlWithCustomScrollbarTemplate() {
    // The children cover the host.
    m_bDefaultPaint = true;
    m_bDefaultEraseBkgnd = true;
  }

  int m_nScrollBarSize = 15;
  SB m_wndVScroll;
  SB m_wndHScroll;
  CAutoHideCtrlScrollbarTemplate<T> m_wndCtrl;

  void OnDraw(CDC*) override {}
  // Makes m_wndCtrl a child of `parent` with the id; non-zero on success.
  virtual BOOL CreateInnerControl(CWnd* parent, UINT id) = 0;

  // Places the control and both bars by the control's WS_VSCROLL, WS_HSCROLL and
  // WS_EX_LEFTSCROLLBAR.
  void RecalcLayout() {
    if (m_hWnd == 0) return;
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_FRAMECHANGED);
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height(), s = m_nScrollBarSize;
    const bool inner = m_wndCtrl.m_hWnd != 0;
    const bool hasV = inner && (m_wndCtrl.GetStyle() & WS_VSCROLL) != 0;
    const bool hasH = inner && (m_wndCtrl.GetStyle() & WS_HSCROLL) != 0;
    const bool left = inner && (m_wndCtrl.GetExStyle() & WS_EX_LEFTSCROLLBAR) != 0;
    if (inner) {
      PlaceChild(m_wndCtrl, CRect(left && hasV ? s : 0, 0, left ? w : w - (hasV ? s : 0), h - (hasH ? s : 0)));
    }
    CRect vertical;
    if (hasV) vertical = left ? CRect(0, 0, s, h - s) : CRect(w - s, 0, w, h - (hasH ? s : 0));
    CRect horizontal;
    if (hasH) horizontal = left ? CRect(hasV ? s : 0, h - s, w, h) : CRect(0, h - s, w - (hasV ? s : 0), h);
    PlaceChild(m_wndVScroll, vertical);
    PlaceChild(m_wndHScroll, horizontal);
  }

  // Copies the control's scroll information into the bars.
  void SyncScrollbars() {
    if (m_wndCtrl.m_hWnd == 0) return;
    SCROLLINFO vertical = InnerInfo(SB_VERT);
    SCROLLINFO horizontal = InnerInfo(SB_HORZ);
    if (m_wndVScroll.m_hWnd != 0) m_wndVScroll.SetScrollInfo(&vertical, TRUE);
    if (m_wndHScroll.m_hWnd != 0) m_wndHScroll.SetScrollInfo(&horizontal, TRUE);
  }

  // Whether the control's scroll information differs from its bar's.
  bool ScrollInfoChanged() const {
    if (m_wndCtrl.m_hWnd == 0) return false;
    return Differs(InnerInfo(SB_VERT), m_wndVScroll) || Differs(InnerInfo(SB_HORZ), m_wndHScroll);
  }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    const int result = CStockWndBase::OnCreate(createStruct);
    if (result == -1) return -1;
    // A control that fails still gets its bars, which then stay empty.
    CreateInnerControl(this, kInnerControlId);
    m_wndVScroll.Create(SBS_VERT, CRect(0, 0, 0, 0), this, kVScrollId);
    m_wndHScroll.Create(SBS_HORZ, CRect(0, 0, 0, 0), this, kHScrollId);
    m_wndVScroll.m_pTarget = &m_wndCtrl;
    m_wndHScroll.m_pTarget = &m_wndCtrl;
    m_wndVScroll.ShowWindow(SW_SHOW);
    m_wndHScroll.ShowWindow(SW_SHOW);
    SetTimer(kSyncTimer, kSyncPeriodMs);
    return result;
  }

  void OnDestroy() override {
    KillTimer(kSyncTimer);
    CStockWndBase::OnDestroy();
  }

  void OnSize(UINT type, int cx, int cy) override {
    CStockWndBase::OnSize(type, cx, cy);
    RecalcLayout();
    SyncScrollbars();
  }

  void OnTimer(UINT_PTR id) override {
    if (id == kSyncTimer && ScrollInfoChanged()) {
      RecalcLayout();
      SyncScrollbars();
    }
    CStockWndBase::OnTimer(id);
  }

 private:
  // The control's information of one bar; all zero where it has none.
  SCROLLINFO InnerInfo(int bar) const {
    SCROLLINFO si;
    if (!m_wndCtrl.GetScrollInfo(bar, &si, SIF_ALL)) si = SCROLLINFO{};
    si.fMask = SIF_ALL;
    return si;
  }

  static bool Differs(const SCROLLINFO& a, const SB& bar) {
    SCROLLINFO b;
    if (bar.m_hWnd == 0 || !bar.GetScrollInfo(&b, SIF_ALL)) b = SCROLLINFO{};
    return a.nMin != b.nMin || a.nMax != b.nMax || a.nPage != b.nPage || a.nPos != b.nPos ||
           a.nTrackPos != b.nTrackPos;
  }

  // Moves a child (with repaint) only when its place changes.
  void PlaceChild(CWnd& child, const CRect& rect) {
    if (child.m_hWnd == 0) return;
    CRect now;
    child.GetWindowRect(&now);
    ScreenToClient(&now);
    if (now != rect) child.MoveWindow(&rect, TRUE);
  }
};

// A read-only rich edit with custom bars, black, in one face, size, weight and colour.
template <class T>
class CRichEditCtrlWithCustomScrollbarTemplate : public CAnyCtrlWithCustomScrollbarTemplate<T, CScrollBarForAnyCtrl> {
 public:
  static constexpr DWORD kEditStyle = 0x50201044;  // child, visible, WS_VSCROLL, multi-line, auto-scroll, returns

  CXStringT m_strFontFace = u"宋体";
  int m_nFontSize = 100;  // tenths of a point
  bool m_bBold = false;
  COLORREF m_crText = 0x00A8A8;

  BOOL CreateInnerControl(CWnd* parent, UINT id) override {
    auto& edit = this->m_wndCtrl;
    if (!edit.Create(kEditStyle, CRect(0, 0, 0, 0), parent, id)) return 0;
    edit.ShowWindow(SW_SHOW);
    edit.SetBackgroundColor(FALSE, 0);
    CHARFORMAT format;
    format.dwMask = CFM_FACE | CFM_SIZE;
    std::char_traits<char16_t>::copy(format.szFaceName, m_strFontFace.c_str(),
                                     std::min(m_strFontFace.size(), std::size(format.szFaceName) - 1));
    format.yHeight = 2 * m_nFontSize;
    edit.SetDefaultCharFormat(format);
    CHARFORMAT color;
    color.dwMask = CFM_COLOR;
    color.dwEffects = 0;  // not CFE_AUTOCOLOR
    color.crTextColor = m_crText;
    edit.SetDefaultCharFormat(color);
    edit.SetReadOnly(TRUE);
    // Left alignment is the edit's own, so there is no paragraph format to set.
    CHARFORMAT bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = m_bBold ? CFE_BOLD : 0;
    edit.SetSelectionCharFormat(bold);
    edit.SetTargetDevice(nullptr, 0);
    edit.SetSel(0, -1);
    return 1;
  }

  // The whole text replaced, shown from its start with the focus in it, the bars laid out
  // for it. Nothing without the control.
  void ShowText(const CXStringT& text) {
    auto& edit = this->m_wndCtrl;
    if (edit.m_hWnd == 0) return;
    edit.SetSel(0, -1);
    edit.ReplaceSel(text.c_str());
    edit.SetSel(0, 0);
    edit.SetFocus();
    this->RecalcLayout();
    this->SyncScrollbars();
  }
  // What the control shows; empty without it.
  CXStringT GetShownText() const {
    CXStringT text;
    if (this->m_wndCtrl.m_hWnd != 0) this->m_wndCtrl.GetWindowText(text);
    return text;
  }
};

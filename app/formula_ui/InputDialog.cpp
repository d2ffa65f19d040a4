/*
 * Runs a modal dialog around a parameter form that edits one compiled formula in place. SetFormula
 * must come before DoModal, because OnCreate builds the form from the stored text and code pointer
 * and then sizes the window from the finished form. Keys, mouse clicks and the Enter and Escape
 * shortcuts all end in OnCommand, which picks the action. The form writes into the compiled code
 * when OnOK asks it to store, and the outcome travels back to the caller in m_nResult.
 */
#include "app/formula_ui/InputDialog.h"

#include <algorithm>

CInputDialog::CInputDialog() : m_font(u"宋体", 12, 6, false) {}

CInputDialog::~CInputDialog() = default;

void CInputDialog::SetFormula(tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  // The text is copied but the compiled code is kept as a bare pointer into the record, so values
  // stored by OnOK land in the caller's record.
  m_strParamText = record._Parameters;
  m_pMachine = &record._Machine;
}

int CInputDialog::DoModal(CWnd* parent) {
  // Reset on each run, so a window closed without OnOK or the cancel branch does not report the
  // previous run's result.
  m_nResult = -99;
  // OnCreate sizes the dialog to its form.
  return DoModal(m_strTitle, CRect(0, 0, 230, 180), parent);
}

int CInputDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  m_form.BuildForm(this, m_strParamText, m_pMachine);
  CRect form;
  m_form.GetWindowRect(&form);
  const int w = form.Width();
  const int h = form.Height();
  // With a form of 200 by 100 the box spans x 10 to 220, the form 15 to 215, the buttons 230 to
  // 310, and the window becomes 330 by 180.
  m_group.Create(u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 0, w + 20, h + 30), this, IDC_GROUP);
  m_group.SetFont(&m_font, TRUE);
  // The form sits in the box, over it.
  m_form.SetWindowPos(&wndTop, 15, 20, 0, 0, SWP_NOSIZE);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  m_btnOK.Create(u"确定", style, CRect(w + 30, 15, w + 110, 40), this, IDC_OK_BUTTON);
  m_btnCancel.Create(u"取消", style, CRect(w + 30, 50, w + 110, 75), this, IDC_CANCEL_BUTTON);
  m_btnDefault.Create(u"恢复默认", style, CRect(w + 30, 85, w + 110, 110), this, IDC_DEFAULT_BUTTON);
  for (CButton* button : {&m_btnOK, &m_btnCancel, &m_btnDefault}) button->SetFont(&m_font, TRUE);
  SetWindowPos(nullptr, 0, 0, w + 130, h + 80, SWP_NOMOVE | SWP_NOZORDER);
  const std::vector<CWnd*> stops = TabStops();
  // front() exists even for a form without input fields, since TabStops appends the three buttons
  // unconditionally.
  stops.front()->SetFocus();
  if (auto* field = dynamic_cast<CEdit*>(stops.front())) field->SetSel(0, -1);
  return 0;
}

std::vector<CWnd*> CInputDialog::TabStops() {
  std::vector<CWnd*> stops;
  for (CScrollWnd::FormLine& line : m_form.m_lines) {
    for (tag_PARAM_FORM_ITEM_STRUCT& item : line) {
      if (item.wnd && item.wnd->m_bInput && item.wnd->IsWindowEnabled()) stops.push_back(item.wnd.get());
    }
  }
  for (CButton* button : {&m_btnOK, &m_btnCancel, &m_btnDefault}) stops.push_back(button);
  return stops;
}

void CInputDialog::OnOK() {
  // A refused value returns before m_nResult changes, so the dialog stays open for a correction.
  if (!m_form.StoreValues(m_pMachine)) return;
  // A result already at -1 is kept and not overwritten by the button's own code.
  if (m_nResult != -1) m_nResult = 1;
  EndModalDialog();
}

void CInputDialog::OnRestoreDefaults() { m_form.RestoreDefaults(m_pMachine); }

BOOL CInputDialog::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && m_hWnd != 0) {
    CWnd* focus = CWnd::GetFocus();
    switch (msg->wParam) {
      case VK_RETURN: {
        // Enter presses the focused button, else 确定.
        UINT id = IDC_OK_BUTTON;
        for (CButton* button : {&m_btnOK, &m_btnCancel, &m_btnDefault}) {
          if (focus == button) id = static_cast<UINT>(button->GetDlgCtrlID());
        }
        // Sent as a click so that the key takes the same path through OnCommand as the mouse.
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return TRUE;
      }
      case VK_ESCAPE:
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CANCEL_BUTTON, BN_CLICKED), 0);
        return TRUE;
      case VK_TAB: {
        const std::vector<CWnd*> stops = TabStops();
        const auto at = std::find(stops.begin(), stops.end(), focus);
        const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        size_t next = 0;
        if (at == stops.end()) {
          next = back ? stops.size() - 1 : 0;
        } else {
          // Adding the size before subtracting 1 keeps the unsigned index from wrapping: with 5
          // stops, going back from 0 gives (0 + 4) % 5 = 4, and going forward from 4 gives 0.
          const size_t index = static_cast<size_t>(at - stops.begin());
          next = back ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
        }
        stops[next]->SetFocus();
        if (auto* field = dynamic_cast<CEdit*>(stops[next])) field->SetSel(0, -1);
        return TRUE;
      }
      default: break;
    }
  }
  return CStockDialogBase::PreTranslateMessage(msg);
}

BOOL CInputDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_OK_BUTTON:
      OnOK();
      return TRUE;
    case IDC_CANCEL_BUTTON:
      if (m_nResult != -1) m_nResult = 2;
      EndModalDialog();
      return TRUE;
    case IDC_DEFAULT_BUTTON:
      OnRestoreDefaults();
      return TRUE;
    default:
      return CStockDialogBase::OnCommand(wParam, lParam);
  }
}

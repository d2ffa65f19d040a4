/*
 * Builds the dialog that confirms the stock range before a strategy is run. The caller sets
 * m_pPolicy first; OnInitDialog hands it to the checklist, a click on the check box refills the
 * list with or without folders, and OnOK closes only when the list has stored its range. The rest
 * is painting, which gives the dialog and its check box one light grey background.
 */
#include "app/formula_ui/PolicyRunDialog.h"

#include "platform/qt/controls/Button.h"

namespace {

CDialogTemplate PolicyRunTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"运用策略进行搜股");
  t.cx = 382;
  t.cy = 224;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  const DWORD shown = WS_VISIBLE;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  // The group boxes first: they lie under the controls they frame.
  t.items = {
      {Kind::GroupBox, CDialogPolicyRun::IDC_NOTE_GROUP, CXStringT(), 7, 4, 368, 54, shown | BS_GROUPBOX, 0},
      {Kind::GroupBox, static_cast<UINT>(-1), CXStringT(), 7, 62, 368, 141, shown | BS_GROUPBOX, 0},
      {Kind::PushButton, IDOK, CXStringT(u"开始搜股"), 271, 204, 50, 14, button | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 325, 204, 50, 14, button, 0},
      {Kind::ListView, CDialogPolicyRun::IDC_RANGE_LIST, CXStringT(), 10, 86, 361, 113,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, 0},
      {Kind::CheckBox, CDialogPolicyRun::IDC_FOLDER_CHECK, CXStringT(u"从以前的选股结果里二次选股"), 12, 72, 132, 10,
       button | BS_AUTOCHECKBOX, 0},
      {Kind::Static, CDialogPolicyRun::IDC_NOTE_TITLE, CXStringT(u"为了确保搜股的准确度，搜股前请确保数据的完整："), 12, 13,
       358, 8, shown, 0},
      {Kind::Static, CDialogPolicyRun::IDC_NOTE_TICKS,
       CXStringT(u"对分笔、分时图、1分钟周期的数据进行搜股需要下载当日的盘口数据"), 12, 25, 358, 8, shown, 0},
      {Kind::Static, CDialogPolicyRun::IDC_NOTE_MINUTES,
       CXStringT(u"对5分钟、15分钟、30分钟、60分钟周期的数据进行搜股需要下载五分钟线数据"), 12, 36, 358, 8, shown, 0},
      {Kind::Static, CDialogPolicyRun::IDC_NOTE_DAYS,
       CXStringT(u"对日线、周线、月线、季线、半年线、年线周期的数据进行搜股需要下载日线数据"), 12, 48, 358, 8, shown, 0},
  };
  return t;
}

}  // namespace

// Asks the parent for its button brush, so the box gets the same background as the dialog around
// it. Without a parent or a brush it uses the system's button face colour. TRUE says that the
// background is done.
BOOL CPolicyRunCheckBox::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CWnd* parent = GetParent();
  const auto brush = reinterpret_cast<HBRUSH>(
      parent != nullptr ? parent->SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc->GetSafeHdc()),
                                              static_cast<LPARAM>(m_hWnd))
                        : 0);
  if (brush != nullptr) {
    dc->FillRect(&client, CBrush::FromHandle(brush));
  } else {
    dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  }
  return TRUE;
}

CDialogPolicyRun::CDialogPolicyRun() : CDialog(PolicyRunTemplate()) {
  BindControl(IDC_RANGE_LIST, m_list);
  BindControl(IDC_FOLDER_CHECK, m_check);
}

CDialogPolicyRun::~CDialogPolicyRun() {
  // The controls go before the dialog's own teardown.
  m_check.DestroyWindow();
  m_list.DestroyWindow();
}

BOOL CDialogPolicyRun::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  // Without a strategy there is nothing to show.
  if (m_pPolicy == nullptr || m_pPolicy->_Id == -1) return result;
  // The strategy and the folder switch are set before Fill. False matches the check box, which
  // starts unticked.
  m_list.m_pPolicy = m_pPolicy;
  m_list.m_bListFolders = false;
  m_list.Fill();
  // COLORREF is ordered blue, green, red from the high byte down, so 0xFF0000 is pure blue.
  m_check.SetTextColor(kTextColor);
  m_check.SetFaceColor(kBackColor);
  return result;
}

BOOL CDialogPolicyRun::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_FOLDER_CHECK && HIWORD(wParam) == BN_CLICKED) {
    // An automatic check box has already toggled when BN_CLICKED arrives, so this reads the new
    // state.
    m_list.m_bListFolders = m_check.GetCheck() != FALSE;
    m_list.Fill();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CDialogPolicyRun::OnOK() {
  // When the range cannot be stored, the dialog stays open and the user can correct the ticks.
  if (!m_list.StoreRange()) return;
  EndDialog(IDOK);
}

HBRUSH CDialogPolicyRun::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) {
  // The base's brush is dropped, and the settings below come after its call so that they win.
  CDialog::OnCtlColor(dc, wnd, ctlType);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kTextColor);
  // This stock brush is 0xC0C0C0, the same as kBackColor. Stock objects need no deletion, so it
  // can be fetched on each call.
  return static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
}

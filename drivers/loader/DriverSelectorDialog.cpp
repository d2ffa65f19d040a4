/*
 * Shows the driver table as a list and turns the user's choice into a connect or close call on
 * CStockDriverInterFace. OnInitDialog fills one row per table entry and keeps the driver id as the
 * row's item data; the handlers later read that id back from the selected row. The start button
 * and a double click both go through OnStart, while Enter goes through OnOK. The table must be
 * loaded before the dialog opens, because the rows are filled once and not refreshed.
 */
#include "drivers/loader/DriverSelectorDialog.h"

#include "drivers/loader/LoaderMessage.h"
#include "drivers/loader/StockDriverInterFace.h"

namespace {

constexpr const char16_t* kPickOne = u"请选择一个接口";

CDialogTemplate SelectorTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"选择接口类型");
  t.cx = 319;
  t.cy = 163;
  t.fontFace = CXStringT(u"MS Shell Dlg");
  t.pointSize = 8;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  using Kind = CDialogItem::Kind;
  t.items = {
      {Kind::ListView, CDialogDriverSelector::IDC_DRIVER_LIST, CXStringT(), 7, 7, 305, 139,
       WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP, 0},
      {Kind::PushButton, CDialogDriverSelector::IDC_START, CXStringT(u"启动接口"), 258, 147, 50, 14,
       WS_VISIBLE | WS_TABSTOP, 0},
      // Present but hidden: closing a driver is not offered to the user.
      {Kind::PushButton, CDialogDriverSelector::IDC_CLOSE, CXStringT(u"关闭接口"), 9, 147, 50, 14, WS_TABSTOP, 0},
  };
  return t;
}

// Compares in signed 64 bits, so a negative id fails the first test instead of turning into a huge
// unsigned position.
bool IsTablePosition(int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(CStockDriverInterFace::m_DriverTable.size());
}

}  // namespace

CDialogDriverSelector::CDialogDriverSelector(CWnd* parent) : CDialog(SelectorTemplate(), parent) {
  BindControl(IDC_DRIVER_LIST, m_DriverList);
}

BOOL CDialogDriverSelector::OnInitDialog() {
  CDialog::OnInitDialog();
  m_DriverList.InsertColumn(0, u" ", LVCFMT_LEFT, 30);
  m_DriverList.InsertColumn(1, u" 接口名称 ", LVCFMT_LEFT, 150);
  m_DriverList.InsertColumn(2, u"接口程序", LVCFMT_LEFT, 1000);
  m_DriverList.SetExtendedStyle(m_DriverList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);

  const auto& table = CStockDriverInterFace::m_DriverTable;
  int initial = -1;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const int item = m_DriverList.InsertItem(i, u"");
    // The id passes through uint32_t so that a negative one is not sign-extended in the wider item
    // data. An id of -1 is stored as 0xFFFFFFFF and the reverse casts give -1 back.
    m_DriverList.SetItemData(item, static_cast<DWORD_PTR>(static_cast<uint32_t>(table[i].m_nDriverID)));
    m_DriverList.SetItemText(item, 1, table[i].m_strDriverName.c_str());
    m_DriverList.SetItemText(item, 2, table[i].m_strFilePath.c_str());
    // Preselects a connected driver; were several connected, the last would win. With none
    // connected the first row is taken, and an empty table leaves nothing selected.
    if (CStockDriverInterFace::IsDriverConnected(i)) initial = i;
  }
  if (initial < 0 && !table.empty()) initial = 0;
  if (initial >= 0) {
    m_DriverList.SetSelectionMark(initial);
    m_DriverList.SetItemState(initial, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
    m_DriverList.EnsureVisible(initial, FALSE);
    m_DriverList.SetFocus();
    return FALSE;  // the focus is set
  }
  return TRUE;
}

int CDialogDriverSelector::SelectedRowOrAsk() {
  const int row = m_DriverList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) ShowLoaderMessage(kPickOne, m_hWnd);
  return row;
}

bool CDialogDriverSelector::ConnectSelected(int row) {
  // The row's item data is the driver id, which names the table position to connect.
  const auto id = static_cast<int32_t>(static_cast<uint32_t>(m_DriverList.GetItemData(row)));
  return CStockDriverInterFace::ConnectDriver(id);
}

void CDialogDriverSelector::OnStart() {
  const int row = SelectedRowOrAsk();
  // A failed start leaves the dialog open, so the user can pick another row or try again.
  if (row >= 0 && ConnectSelected(row)) EndDialog(IDOK);
}

void CDialogDriverSelector::OnCloseDriver() {
  const int row = SelectedRowOrAsk();
  if (row < 0) return;
  const auto id = static_cast<int32_t>(static_cast<uint32_t>(m_DriverList.GetItemData(row)));
  if (!IsTablePosition(id)) return;
  // CloseDriver returns true only for a driver that was connected. The current index is then
  // reset, so that later requests find no driver.
  if (CStockDriverInterFace::CloseDriver(CStockDriverInterFace::m_DriverTable[id])) {
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
  }
}

void CDialogDriverSelector::OnOK() {
  const int row = SelectedRowOrAsk();
  if (row < 0) return;
  ConnectSelected(row);
  EndDialog(IDOK);
}

BOOL CDialogDriverSelector::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_START:
        OnStart();
        return TRUE;
      case IDC_CLOSE:
        OnCloseDriver();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CDialogDriverSelector::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The test covers the whole list, so a double click with no row selected ends in the request to
  // pick one. Other notifications go on to the base class.
  if (header != nullptr && header->idFrom == IDC_DRIVER_LIST && header->code == NM_DBLCLK) {
    OnStart();
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CStockDriverInterFace::OpenDriverSelector() {
  CDialogDriverSelector dialog;
  // Returns when the dialog has ended. What the user did shows in the driver table and the current
  // index, which the dialog changes directly.
  dialog.DoModal();  // the result is not used
}

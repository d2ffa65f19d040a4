/*
 * Runs the two dialogs of the account server, login and password change. In both, OK copies the
 * edits into member strings, builds a request from them, wipes the strings and sends the request
 * through the one shared socket. The outcome does not come back from that call but later, as a
 * dispatch centre message that WindowProc picks up, so the window registers for it in OnCreate and
 * unregisters in OnDestroy. The login dialog also opens the connection, stores the login to be
 * remembered, and can lie on a brand's picture with its controls moved to suit.
 */
#include "net/account/KWLDialogs.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <set>

#include "guicommon/dialogkit/GdiPath.h"
#include "dispatch/Relayhub.h"
#include "net/account/KWLPackets.h"
#include "net/account/KWLSocket.h"
#include "platform/qt/controls/Static.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"

namespace {

constexpr char16_t kLoginCaption[] = u"登录服务器";
constexpr char16_t kConnectingCaption[] = u"正在连接服务器，请稍候...";
constexpr char16_t kSucceededCaption[] = u"登录服务器 —— 成功";
constexpr char16_t kAskQuit[] = u"退出程序？";
constexpr char16_t kPasswordTooLong[] = u"错误：密码的长度不能超过限制";
constexpr char16_t kAccountTooLarge[] = u"错误：用户名的数值不能超过2147483647";
constexpr char16_t kAskPlainLogin[] =
    u"与账号服务器 %s 的连接没有加密（tls = 0），密码将以明文在网络上传送。\r\n仍要登录吗？";
// Shared by labels that no code looks up. The login dialog's labels have ids of their own because
// the branded layout moves them.
constexpr UINT kStaticId = 0xFFFF;

// The looks of the brands: where the control block moves, the text colour, and whether
// a translucent panel lies under it.
struct OemLook {
  int dx;
  int dy;
  COLORREF text;
  bool panel;
};
// Marks count from 1, so mark 1 is looks[0] and mark 5 is looks[4]; other marks give nullptr,
// which callers take as the plain layout. The table is static, so the returned pointer stays
// valid.
const OemLook* LookOf(OEM_MARK mark) {
  static const OemLook looks[] = {{450, 180, RGB(0, 0, 0), true},
                                  {400, 180, RGB(0, 0, 0), true},
                                  {300, 120, RGB(255, 255, 255), false},
                                  {300, 160, RGB(255, 255, 255), true},
                                  {400, 230, RGB(0, 0, 255), false}};
  const int index = static_cast<int>(mark);
  return index >= 1 && index <= 5 ? &looks[index - 1] : nullptr;
}

// Positions and sizes are in dialog units, not pixels, and the order of the items is the tab
// order. The style has no DS_CENTER because OnCreate centres the window itself, after it may have
// resized it.
CDialogTemplate LoginTemplate() {
  using Kind = CDialogItem::Kind;
  using Login = CDialog_KWL_Login;
  CDialogTemplate t;
  t.caption = CXStringT(kLoginCaption);
  t.cx = 191;
  t.cy = 72;
  t.fontFace = CXStringT(u"宋体");
  t.pointSize = 9;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.items = {
      {Kind::Static, Login::IDC_ACCOUNT_LABEL, CXStringT(u"用户名："), 14, 12, 36, 10, WS_VISIBLE, 0},
      {Kind::Edit, Login::IDC_ACCOUNT, CXStringT(), 52, 10, 124, 13,
       WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 0},
      {Kind::Static, Login::IDC_PASSWORD_LABEL, CXStringT(u"密  码："), 14, 30, 36, 10, WS_VISIBLE, 0},
      {Kind::Edit, Login::IDC_PASSWORD, CXStringT(), 52, 28, 124, 13,
       WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0},
      {Kind::CheckBox, Login::IDC_REMEMBER, CXStringT(u"记住密码"), 52, 45, 60, 10,
       WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 72, 55, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 126, 55, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
  };
  return t;
}

// DS_CENTER does the centring here, as this dialog keeps the size of its template.
CDialogTemplate ChangePasswordTemplate() {
  using Kind = CDialogItem::Kind;
  using Change = CDialog_KWL_ChangePwd;
  CDialogTemplate t;
  t.caption = CXStringT(u"修改密码");
  t.cx = 225;
  t.cy = 70;
  t.fontFace = CXStringT(u"MS Shell Dlg");
  t.pointSize = 8;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.items = {
      {Kind::Static, kStaticId, CXStringT(u"旧密码："), 12, 12, 40, 10, WS_VISIBLE, 0},
      {Kind::Edit, Change::IDC_OLD_PASSWORD, CXStringT(), 56, 10, 156, 14,
       WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0},
      {Kind::Static, kStaticId, CXStringT(u"新密码："), 12, 32, 40, 10, WS_VISIBLE, 0},
      {Kind::Edit, Change::IDC_NEW_PASSWORD, CXStringT(), 56, 30, 156, 14,
       WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 108, 50, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 162, 50, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
  };
  return t;
}

// A child's rectangle in its dialog's client coordinates.
CRect ChildRect(const CWnd& dialog, const CWnd& child) {
  CRect rect;
  child.GetWindowRect(&rect);
  dialog.ScreenToClient(&rect);
  return rect;
}

// Whether the address is this machine's own (a 127.x.x.x literal or "localhost"), where a
// password in the clear passes no network.
bool IsLoopbackAddress(const CXStringT& address) {
  if (address == u"localhost") return true;
  // The prefix alone is not enough: a host name such as 127.example starts the same way but may
  // resolve to another machine. Its letters fail the check for digits and dots.
  return address.View().starts_with(u"127.") &&
         std::all_of(address.begin(), address.end(), [](char16_t c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// A login without TLS to another machine sends the password in the clear: the user is
// asked first, once per host while the program runs.
bool MayLogInWithoutTls(const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint) {
  // Lives until the program exits and is not stored. Only an OK adds a host, so after a Cancel the
  // question comes again at the next attempt.
  static std::set<CXStringT> agreed;
  if (endpoint.m_bTls || endpoint.IsSimulated() || IsLoopbackAddress(endpoint.m_strAddress)) return true;
  if (agreed.count(endpoint.m_strAddress) != 0) return true;
  CXStringT question;
  question.Format(kAskPlainLogin, endpoint.m_strAddress.c_str());
  // The second button, Cancel, is the default, so a stray Enter does not agree to sending the
  // password in the clear.
  if (ShowKWLMessage(question, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) return false;
  agreed.insert(endpoint.m_strAddress);
  return true;
}

// The refusal of a login or password-change request, as a message box.
void ShowRequestError(KWLRequestError error) {
  // Other values, None included, show nothing.
  if (error == KWLRequestError::PasswordTooLong) ShowKWLMessage(CXStringT(kPasswordTooLong), MB_OK | MB_ICONERROR);
  if (error == KWLRequestError::AccountTooLarge) ShowKWLMessage(CXStringT(kAccountTooLarge), MB_OK | MB_ICONERROR);
}

}  // namespace

// Growing the text to its capacity first brings the whole buffer into reach, including what a
// longer earlier text left behind the current end. With 6 characters in a buffer of 15, all 30
// bytes are overwritten. OPENSSL_cleanse is used because a compiler may drop a plain memset on
// memory that is not read again.
void WipeText(CXStringT& text) {
  text.resize(text.capacity());
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

// ---------------------------------------------------------------- login

CDialog_KWL_Login::CDialog_KWL_Login(CWnd* parent) : CDialog(LoginTemplate(), parent) {
  BindControl(IDC_REMEMBER, m_checkBox);
  BindControl(IDOK, m_btnOK);
  BindControl(IDCANCEL, m_btnCancel);
  BindControl(IDC_ACCOUNT, m_editAccount);
  BindControl(IDC_PASSWORD, m_editPassword);
  const tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  // No window exists yet, so the remembered login waits in the member strings until OnInitDialog
  // moves it into the edits. Without the flag the strings stay as they are, whatever the setting
  // holds.
  if (setting.m_bRememberLogin) {
    m_strAccount = setting.m_strLoginAccount;
    m_strPassword = setting.m_strLoginPassword;
    m_bRemember = TRUE;
  }
}

// The window is destroyed here, while the object is still this class, so that the OnDestroy below
// runs. From a base class destructor the virtual call would no longer reach it, and the
// registrations would stay behind.
CDialog_KWL_Login::~CDialog_KWL_Login() {
  DestroyWindow();
  WipePassword();
}

void CDialog_KWL_Login::WipePassword() { WipeText(m_strPassword); }

// Needs both a look and a loaded picture, so it is false until OnCreate has loaded one and stays
// false when loading fails.
bool CDialog_KWL_Login::Branded() const { return LookOf(CVersionControler::GetOemMark()) != nullptr && m_image.IsLoaded(); }

int CDialog_KWL_Login::OnCreate(LPCREATESTRUCT createStruct) {
  if (CDialog::OnCreate(createStruct) == -1) return -1;
  // A brand without its picture keeps the plain layout: a missing picture never stops
  // the login.
  // The client area takes the picture's size: the window is the picture plus its frame
  // (on Windows 4 by 24 pixels; here whatever the layer's frame is).
  if (LookOf(CVersionControler::GetOemMark()) != nullptr && m_image.LoadJpgResource(IDJ_BACKGROUND)) {
    CRect window;
    CRect client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Window minus client size is the frame. With a picture 800 wide, a window of 300 and a client
    // of 290, the new width is 800 + 300 - 290 = 810. The left and top are kept here because the
    // centring that follows needs the final size.
    MoveWindow(window.left, window.top, m_image.Width() + window.Width() - client.Width(),
               m_image.Height() + window.Height() - client.Height(), FALSE);
  }
  CenterWindow();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketLoginSuccessful);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketLoginFail);
  // Makes this window the owner of the boxes ShowKWLMessage opens; OnDestroy takes it back.
  SetKWLMessageOwner(m_hWnd);
  return 0;
}

BOOL CDialog_KWL_Login::OnInitDialog() {
  CDialog::OnInitDialog();
  if (const OemLook* look = LookOf(CVersionControler::GetOemMark()); look != nullptr && Branded()) {
    m_crText = look->text;
    // The layout comes before the brush, since the brush holds a picture of the panel and the
    // panel's place is computed from the controls' positions.
    ApplyBrandedLayout();
    MakeBackgroundBrush();
  }
  m_editAccount.SetColors(RGB(0, 0, 255), RGB(255, 255, 255));
  m_editPassword.SetColors(RGB(0, 0, 255), RGB(255, 255, 255));
  m_checkBox.SetTextColor(m_crText);
  m_checkBox.SetCheck(m_bRemember);
  WipePassword();  // the edit holds the remembered password now
  GotoDlgCtrl(&m_editAccount);
  return FALSE;  // the focus is set
}

// The caller must have checked that the brand has a look: the pointer is dereferenced without a
// test.
void CDialog_KWL_Login::ApplyBrandedLayout() {
  const OemLook& look = *LookOf(CVersionControler::GetOemMark());
  // The controls keep the template's tab order: account, password, 记住密码, 登录, 退出.
  const int layout[] = {IDC_ACCOUNT_LABEL, IDC_PASSWORD_LABEL, IDC_ACCOUNT, IDC_PASSWORD, IDOK, IDCANCEL, IDC_REMEMBER};
  for (const int id : layout) {
    CWnd* control = GetDlgItem(id);
    if (control == nullptr) continue;
    const CRect rect = ChildRect(*this, *control);
    // Adds the brand's offset to the place the template gave, so running this twice would move the
    // controls twice. The zero size is ignored because of SWP_NOSIZE.
    control->SetWindowPos(nullptr, rect.left + look.dx, rect.top + look.dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  for (CEdit* edit : {&m_editAccount, &m_editPassword}) {
    const CRect rect = ChildRect(*this, *edit);
    edit->MoveWindow(rect.left, rect.top, 150, 20);
  }
  // From here the controls are stacked, with rectangles read again after each move they depend on.
  // If the password edit ends at 300 and the check box is 16 high, the box lies at 310 to 326 and
  // the buttons at 336 to 356. The second button starts 80 to the right, 10 past the end of the
  // first.
  const CRect password = ChildRect(*this, m_editPassword);
  const CRect check = ChildRect(*this, m_checkBox);
  m_checkBox.MoveWindow(password.left, password.bottom + 10, check.Width(), check.Height());
  const CRect placed = ChildRect(*this, m_checkBox);
  m_btnOK.SetWindowText(u"登录");
  m_btnCancel.SetWindowText(u"退出");
  m_btnOK.MoveWindow(placed.left, placed.bottom + 10, 70, 20);
  m_btnCancel.MoveWindow(placed.left + 80, placed.bottom + 10, 70, 20);
}

// Serves both the erasing of the dialog and the bitmap behind the control brush. Both must draw
// the same pixels, or the labels and buttons would stand out from the picture.
void CDialog_KWL_Login::PaintBackground(CDC* dc, const CRect& client) {
  m_image.DrawStretched(dc, client);
  const OemLook* look = LookOf(CVersionControler::GetOemMark());
  if (look == nullptr || !look->panel) return;
  CWnd* label = GetDlgItem(IDC_ACCOUNT_LABEL);
  if (label == nullptr) return;
  const CRect top = ChildRect(*this, *label);
  const CRect right = ChildRect(*this, m_editAccount);
  const CRect bottom = ChildRect(*this, m_btnCancel);
  // RectF takes a width and a height, not a right and bottom edge. With the label at left 470 and
  // top 200, the edit's right at 700 and the button's bottom at 330, the panel starts at 450, 170
  // and measures 270 by 180.
  const RectF area(static_cast<float>(top.left - 20), static_cast<float>(top.top - 30),
                   static_cast<float>(right.right + 20 - (top.left - 20)),
                   static_cast<float>(bottom.bottom + 20 - (top.top - 30)));
  CGdiPath path;
  path.MakeRoundRect(area, 10);
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  // The colour is in ARGB order: alpha 0x80 is about half, so the picture shows through a panel of
  // red 0x80, green 0x80 and no blue.
  const Gdiplus::SolidBrush brush{Gdiplus::Color(0x80808000)};
  graphics.FillPath(&brush, &path);
}

void CDialog_KWL_Login::MakeBackgroundBrush() {
  CRect client;
  GetClientRect(&client);
  CClientDC screen(this);
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  // The old objects go first, so this can be called again. If the new bitmap cannot be made, no
  // brush is left and OnCtlColor falls back to the standard one.
  m_backgroundBitmap.DeleteObject();
  m_backgroundBrush.DeleteObject();
  if (!m_backgroundBitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height())) return;
  CBitmap* old = memory.SelectObject(&m_backgroundBitmap);
  PaintBackground(&memory, client);
  // The bitmap is taken out of the memory DC before the brush is made from it and before the DC
  // goes away; a bitmap should not be in use by a DC at that point.
  memory.SelectObject(old);
  m_backgroundBrush.CreatePatternBrush(&m_backgroundBitmap);
}

BOOL CDialog_KWL_Login::OnEraseBkgnd(CDC* dc) {
  if (!Branded()) return CDialog::OnEraseBkgnd(dc);
  CRect client;
  GetClientRect(&client);
  PaintBackground(dc, client);
  // TRUE says the background is done, so no default erasing paints over the picture.
  return TRUE;
}

// The text colour is set in the plain layout too. The brush returned for a branded control still
// belongs to the dialog, and the receiver must not delete it.
HBRUSH CDialog_KWL_Login::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) {
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlType);
  dc->SetTextColor(m_crText);
  if (wnd == nullptr || !Branded() || m_backgroundBrush.m_hObject == nullptr) return brush;
  const int id = wnd->GetDlgCtrlID();
  if (id == IDC_ACCOUNT || id == IDC_PASSWORD) return brush;
  // The labels, the buttons and the check box lie on the picture: they are filled with it,
  // lined up with the dialog, and their text has no background of its own.
  dc->SetBkMode(TRANSPARENT);
  const CRect rect = ChildRect(*this, *wnd);
  // The origin is the control's place negated: for a label at 464, 192 it is -464, -192, which
  // puts the picture's pixel 464, 192 at the label's own 0, 0.
  dc->SetBrushOrg(-rect.left, -rect.top);
  return static_cast<HBRUSH>(m_backgroundBrush.m_hObject);
}

// Works in both directions: UpdateData(TRUE) in OnOK reads the edits into the strings, and the
// initial exchange fills the edits from them.
void CDialog_KWL_Login::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_ACCOUNT, m_strAccount);
  DDX_Text(dx, IDC_PASSWORD, m_strPassword);
  DDX_Check(dx, IDC_REMEMBER, m_bRemember);
}

void CDialog_KWL_Login::EnableInput(BOOL enable) {
  // The cancel button is left out, so the user can still leave while a connection is being made.
  for (CWnd* control : std::initializer_list<CWnd*>{&m_editAccount, &m_editPassword, &m_btnOK}) {
    if (control->m_hWnd != 0) control->EnableWindow(enable);
  }
}

void CDialog_KWL_Login::OnOK() {
  if (!UpdateData(TRUE)) return;
  CKWLSocket& socket = CKWLSocket::Get();
  // The question comes first, so a refusal creates no socket. Both ways out wipe the password that
  // UpdateData has just copied.
  if (!MayLogInWithoutTls(KWLEndpoint()) || !socket.CreateSocket()) {
    WipePassword();
    return;
  }
  // The dialog can be closed while ConnectServer runs. The handle is kept in a local so that the
  // check afterwards does not have to read a member of an object that may be gone.
  const HWND self = m_hWnd;
  SetWindowText(kConnectingCaption);
  EnableInput(FALSE);
  const bool connected = socket.ConnectServer();  // type 43 restores the caption and the input
  if (!::IsWindow(self)) return;
  if (!connected) {
    WipePassword();
    EnableInput(TRUE);
    return;
  }
  const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint = KWLEndpoint();
  KWLRequest request;
  // Markers from the settings file win; an empty one falls back to the brand's.
  const KWLRequestError error = MakeKWLLoginRequest(
      m_strAccount, m_strPassword,
      endpoint.m_strSoftMarker.empty() ? CVersionControler::GetSoftMarker() : endpoint.m_strSoftMarker,
      endpoint.m_strVersionMarker.empty() ? CVersionControler::GetVersionMarker() : endpoint.m_strVersionMarker,
      request);
  // Wiped before the error is looked at, so both the refused and the accepted request leave no
  // copy in the member string.
  WipePassword();
  if (error != KWLRequestError::None) {
    ShowRequestError(error);
    return;
  }
  socket.SendRequest(request);
  // The request was built from the password, so it is wiped as well once the send call returns.
  WipeKWLRequest(request);
}

// The dialog ends only after an OK to the question. The default button is Cancel, so a stray Enter
// keeps the login open.
void CDialog_KWL_Login::OnCancel() {
  if (ShowKWLMessage(CXStringT(kAskQuit), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK) {
    EndDialog(IDCANCEL);
  }
}

// OnOK has already wiped m_strPassword, so the edit is the only place the password can still be
// read from. That must happen before EndDialog. The account is stored even without the tick, but
// the constructor then does not use it.
void CDialog_KWL_Login::OnLoginSucceeded() {
  SetWindowText(kSucceededCaption);
  tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  setting.m_bRememberLogin = m_checkBox.GetCheck() != FALSE;
  setting.m_strLoginAccount = m_strAccount;
  // A password nobody asked to remember is not kept, not even in memory; one to remember
  // comes straight from the edit.
  WipeText(setting.m_strLoginPassword);
  if (setting.m_bRememberLogin) m_editPassword.GetWindowText(setting.m_strLoginPassword);
  CStockDbSystemSetting::Save();
  EndDialog(IDOK);
}

// The dialog stays open for another try. The edit still holds what was typed, and the next OK
// reads it again, although the member string was wiped.
void CDialog_KWL_Login::OnLoginOver() {
  SetWindowText(kLoginCaption);
  EnableInput(TRUE);
}

LRESULT CDialog_KWL_Login::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketLoginSuccessful)) {
    OnLoginSucceeded();
    return 0;
  }
  if (message == StockMessage(SMT_UpdateSocketLoginFail)) {
    OnLoginOver();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Undoes OnCreate while m_hWnd is still valid, before the base class handles the message. Clearing
// the owner keeps later message boxes from being tied to a window that is gone.
void CDialog_KWL_Login::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketLoginSuccessful);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketLoginFail);
  SetKWLMessageOwner(0);
  CDialog::OnDestroy();
}

// ---------------------------------------------------------------- change password

CDialog_KWL_ChangePwd::CDialog_KWL_ChangePwd(CWnd* parent) : CDialog(ChangePasswordTemplate(), parent) {}

// As in the login dialog, the window goes first so that OnDestroy still runs. The wipes cover
// texts left when OnOK returned early because UpdateData failed.
CDialog_KWL_ChangePwd::~CDialog_KWL_ChangePwd() {
  DestroyWindow();
  WipeText(m_strOldPassword);
  WipeText(m_strNewPassword);
}

int CDialog_KWL_ChangePwd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CDialog::OnCreate(createStruct) == -1) return -1;
  // Only success is registered, so no other answer closes the dialog; it stays open for another
  // try.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSocketChangePwdSuccessful);
  SetKWLMessageOwner(m_hWnd);
  return 0;
}

void CDialog_KWL_ChangePwd::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_OLD_PASSWORD, m_strOldPassword);
  DDX_Text(dx, IDC_NEW_PASSWORD, m_strNewPassword);
}

// Makes no connection of its own but sends over the shared socket as it stands. The dialog does
// not end here: it waits for the success message in WindowProc.
void CDialog_KWL_ChangePwd::OnOK() {
  if (!UpdateData(TRUE)) return;
  KWLRequest request;
  const KWLRequestError error = MakeKWLChangePasswordRequest(m_strOldPassword, m_strNewPassword, request);
  WipeText(m_strOldPassword);
  WipeText(m_strNewPassword);
  if (error != KWLRequestError::None) {
    ShowRequestError(error);
    return;
  }
  CKWLSocket::Get().SendRequest(request);
  WipeKWLRequest(request);
}

LRESULT CDialog_KWL_ChangePwd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateSocketChangePwdSuccessful)) {
    EndDialog(IDOK);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CDialog_KWL_ChangePwd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSocketChangePwdSuccessful);
  SetKWLMessageOwner(0);
  CDialog::OnDestroy();
}

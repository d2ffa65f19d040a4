// The login and change-password dialogs as a user meets them, against the stand-in: what
// they open with, a wrong password and then the right one, what the setting keeps, the
// question on Escape, and the brand's look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "net/account/KWLDialogs.h"
#include "net/account/tests/AccountServerFixture.h"
#include "platform/core/Files.h"
#include "platform/qt/detail/NativeBridge.h"

namespace {

using account_test::AccountServerFixture;
using LoginDialog = CSpecialControlWndBase<CDialog_KWL_Login>;

// Drives the dialogs in two ways. Type and Press set a text or send a click straight to the
// dialog, wherever the focus is; Key and TypeText go through the focused widget, so they also test
// focus order, Tab and Enter. Each test's steps run in a lambda while RunModal keeps the dialog
// up, and either the dialog ends itself or the lambda calls EndDialog.
class KWLDialogsTest : public AccountServerFixture {
 protected:
  static void Type(CDialog& dialog, int id, const char16_t* text) { dialog.GetDlgItem(id)->SetWindowText(text); }
  static void Press(CDialog& dialog, int id) {
    CWnd* button = dialog.GetDlgItem(id);
    // The same message a real button sends its parent: the id in the low word, the notification in
    // the high word, the button's handle in lParam. SendMessage returns only after the handler has
    // run, so a box shown by the handler is already recorded when Press returns.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(button->m_hWnd));
  }
  // Keys as a user types them, on the focused control's own widget.
  static void Key(int key, const QString& text = QString()) {
    // The focus is looked up anew for each key, so what follows a Tab lands in the control that
    // Tab moved to.
    CWnd* focus = CWnd::GetFocus();
    QWidget* widget = focus != nullptr ? qtlayer::NativeWidgetOf(focus->m_hWnd) : nullptr;
    ASSERT_NE(widget, nullptr);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, text);
      QApplication::sendEvent(widget, &event);
    }
    // Lets whatever the key has posted, such as a focus change, take effect before the next key.
    vt::test::PumpPending();
  }
  static void TypeText(const QString& text) {
    // Handles digits and the letters A to Z only, as key codes are counted from Key_0 and Key_A: w
    // becomes W, 22 past A, which is Key_W. The text itself is passed on with its case unchanged.
    for (const QChar c : text) Key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
  }
  static CXStringT TextOf(CWnd& wnd) {
    CXStringT text;
    wnd.GetWindowText(text);
    return text;
  }
};

TEST_F(KWLDialogsTest, AWrongPasswordFirstThenTheRightOneLogsInAndKeepsOnlyWhatWasAsked) {
  LoginDialog dialog;
  std::vector<CXStringT> captions;
  const int result = vt::test::RunModal(dialog, [&] {
    // Typed: the focus starts in the account box, Tab goes to the password, Enter logs in.
    EXPECT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(CDialog_KWL_Login::IDC_ACCOUNT));
    TypeText(QStringLiteral("800001"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(CDialog_KWL_Login::IDC_PASSWORD));
    TypeText(QStringLiteral("wrong"));
    Key(Qt::Key_Return, QStringLiteral("\r"));
    // The refusal comes over the socket, so messages must be pumped until its box is recorded.
    vt::test::PumpUntil([&] { return !m_boxes.Texts().empty(); });
    captions.push_back(TextOf(dialog));
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled()) << "back to editing";
    EXPECT_TRUE(dialog.m_strPassword.empty()) << "wiped once the request was built";
    EXPECT_EQ(TextOf(*dialog.GetDlgItem(CDialog_KWL_Login::IDC_PASSWORD)), u"wrong") << "the edit keeps it to retry";
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
    // No EndDialog follows: the accepted login must close the dialog by itself, with IDOK.
    Press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(captions, std::vector<CXStringT>{CXStringT(u"登录服务器")});
  // One box for two attempts: the refusal is told, the success is not.
  EXPECT_EQ(m_boxes.Texts(), std::vector<std::u16string>{u"登录失败：\r\n错误代码 3 \r\n错误原因:密码错误"});
  const tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  EXPECT_EQ(setting.m_strLoginAccount, u"800001");
  EXPECT_FALSE(setting.m_bRememberLogin);
  EXPECT_TRUE(setting.m_strLoginPassword.empty()) << "a password nobody asked to remember is not kept";
  EXPECT_TRUE(dialog.m_strPassword.empty()) << "the dialog's copy is wiped";
  EXPECT_TRUE(CWirebridge::IsConnected());
}

// A login reply that stops halfway is said in the dialog, as a failed connection is, and
// the dialog is back to editing.
TEST_F(KWLDialogsTest, ALoginReplyCutOffIsShownInTheDialog) {
  accountsim::AccountFaults cut;
  // The server begins a reply and stops. Once the fixture's reply time of 400 ms is over,
  // DispatchReply drops the connection, and that fails the login still waiting.
  cut.stallMidReply = true;
  m_server->SetFaults(cut);
  LoginDialog dialog;
  bool editing = false;
  vt::test::RunModal(dialog, [&] {
    Type(dialog, CDialog_KWL_Login::IDC_ACCOUNT, u"800001");
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
    Press(dialog, IDOK);
    vt::test::PumpUntil([&] { return !m_boxes.Texts().empty(); });
    editing = dialog.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
    // No login succeeds here, so the test has to close the dialog itself.
    dialog.EndDialog(IDCANCEL);
  });
  // Exactly one box: FailPendingLogin clears its flag before showing the text, so a later close or
  // deadline finds no login to fail.
  EXPECT_EQ(m_boxes.Texts(), std::vector<std::u16string>{u"账号服务器：应答不完整，连接已关闭"});
  EXPECT_TRUE(editing);
  EXPECT_FALSE(CWirebridge::IsConnected());
}

// A server that reads the login and never answers it: at the login time, counted from when
// the login went out, the login fails with a box, the connection is closed and the dialog
// is back to editing.
TEST_F(KWLDialogsTest, ALoginTheServerNeverAnswersFailsAtTheLoginTime) {
  accountsim::AccountFaults silent;
  silent.silent = true;
  m_server->SetFaults(silent);
  // A copy of the fixture's endpoint, so that port and certificate still fit the running server
  // and only the login time differs.
  tag_ACCOUNT_ENDPOINT_STRUCT endpoint = KWLEndpoint();
  // The reply time plays no part here, since it starts only when there is something to read. The
  // timer armed by SendRequest is what ends this login.
  endpoint.m_nLoginTimeoutMs = 300;
  CWirebridge::SetAccountEndpoint(endpoint);
  LoginDialog dialog;
  bool editing = false;
  CXStringT caption;
  size_t logins = 0;
  vt::test::RunModal(dialog, [&] {
    Type(dialog, CDialog_KWL_Login::IDC_ACCOUNT, u"800001");
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
    Press(dialog, IDOK);
    vt::test::PumpUntil([&] { return !m_boxes.Texts().empty(); });
    editing = dialog.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
    caption = TextOf(dialog);
    // A request starts with its 16-bit type, and type 0 is the login. Counting them shows that the
    // wait was for an answer, not for a login that was never sent.
    for (const auto& request : m_server->Requests()) logins += request[0] == 0 && request[1] == 0 ? 1 : 0;
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(logins, 1u) << "the server read the login";
  EXPECT_EQ(m_boxes.Texts(), std::vector<std::u16string>{u"账号服务器没有应答，登录失败。请稍后再试。"});
  EXPECT_TRUE(editing);
  EXPECT_EQ(caption, u"登录服务器");
  EXPECT_FALSE(CWirebridge::IsConnected());
  EXPECT_NE(Log().find(u"登录请求在 300 毫秒内没有得到应答"), std::u16string::npos);
  EXPECT_EQ(Count(SMT_UpdateSocketLoginSuccessful), 0);
}

TEST_F(KWLDialogsTest, RememberedLoginsOpenFilledInAndTheFileHoldsThePasswordSealed) {
  LoginDialog first;
  // Asserted, because the rest of the test reads what this login has saved.
  ASSERT_EQ(vt::test::RunModal(first, [&] {
              Type(first, CDialog_KWL_Login::IDC_ACCOUNT, u"800001");
              Type(first, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
              first.m_checkBox.SetCheck(TRUE);
              Press(first, IDOK);
            }),
            IDOK);
  std::vector<uint8_t> file;
  ASSERT_TRUE(ReadFileBytes(vt::test::HomeDir() + "/Data/SystemSetting.Dat", file));
  const std::string bytes(file.begin(), file.end());
  EXPECT_EQ(bytes.find("vantora"), std::string::npos);
  // The same password as UTF-16 text, low byte first. The length is given because the literal
  // contains zero bytes, at which a plain C string would end: seven letters with six zeros between
  // them make 13.
  EXPECT_EQ(bytes.find(std::string("v\0a\0n\0t\0o\0r\0a", 13)), std::string::npos);
  // Reads the file back into the setting record, so the next checks see what the file gives and
  // not what the first login left in memory.
  CStockDbSystemSetting::Load();
  EXPECT_TRUE(CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"vantora");

  // The first login's connection is still up; the second dialog is to start without one.
  CWirebridge::CloseKWLSocket();
  LoginDialog second;
  CXStringT account;
  CXStringT password;
  BOOL ticked = FALSE;
  vt::test::RunModal(second, [&] {
    // The texts are copied while the dialog is up, as its controls exist only until it closes.
    account = TextOf(*second.GetDlgItem(CDialog_KWL_Login::IDC_ACCOUNT));
    password = TextOf(*second.GetDlgItem(CDialog_KWL_Login::IDC_PASSWORD));
    ticked = second.m_checkBox.GetCheck();
    EXPECT_TRUE(second.m_strPassword.empty()) << "the edit holds the remembered password, the member no longer";
    second.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(account, u"800001");
  EXPECT_EQ(password, u"vantora");
  EXPECT_TRUE(ticked);

  // Not remembered: the next dialog opens empty.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin = false;
  // Only the flag in memory was changed, without a save: a new dialog takes its starting values
  // from the setting record.
  LoginDialog third;
  vt::test::RunModal(third, [&] {
    account = TextOf(*third.GetDlgItem(CDialog_KWL_Login::IDC_ACCOUNT));
    ticked = third.m_checkBox.GetCheck();
    third.EndDialog(IDCANCEL);
  });
  EXPECT_TRUE(account.empty());
  EXPECT_FALSE(ticked);
}

TEST_F(KWLDialogsTest, EscapeAsksBeforeQuittingAndBadInputIsRefusedBeforeItIsSent) {
  LoginDialog dialog;
  bool stillOpen = false;
  // Answers are used up in the order the boxes appear, so this list must follow the steps below; a
  // box added or left out would shift every later answer.
  m_boxes.QueueAnswer(IDOK);      // the too-long password's box
  m_boxes.QueueAnswer(IDOK);      // the too-large account's box
  m_boxes.QueueAnswer(IDCANCEL);  // "退出程序？": no
  m_boxes.QueueAnswer(IDOK);      // "退出程序？": yes
  const int result = vt::test::RunModal(dialog, [&] {
    Type(dialog, CDialog_KWL_Login::IDC_ACCOUNT, u"800001");
    // 31 characters is refused for length, before anything is sent.
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, std::u16string(31, u'x').c_str());
    Press(dialog, IDOK);
    // 2147483648 is one more than the largest signed 32-bit number. The password is made valid
    // again so that only the account can be at fault.
    Type(dialog, CDialog_KWL_Login::IDC_ACCOUNT, u"2147483648");
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
    Press(dialog, IDOK);
    vt::test::SendKey(dialog, QEvent::KeyPress, Qt::Key_Escape);
    vt::test::PumpPending();
    // The first Escape was answered with Cancel, so the dialog must still be there for the second.
    stillOpen = dialog.IsWindowVisible() != FALSE;
    vt::test::SendKey(dialog, QEvent::KeyPress, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(m_boxes.Requests().size(), 4u);
  EXPECT_EQ(m_boxes.Texts()[0], u"错误：密码的长度不能超过限制");
  EXPECT_EQ(m_boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(m_boxes.Texts()[1], u"错误：用户名的数值不能超过2147483647");
  EXPECT_EQ(m_boxes.Texts()[2], u"退出程序？");
  // The second button, Cancel, is the default, so a stray Enter on the question does not quit the
  // program.
  EXPECT_EQ(m_boxes.Requests()[2].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(m_server->SuccessfulLogins(), 0);
  for (const auto& request : m_server->Requests()) EXPECT_NE(DecodeFixed16(request.data()), 0) << "no login went out";
}

// A login without TLS to another machine would send the password in the clear: the user is
// asked first (Cancel the default), and once agreed for a host is not asked again.
TEST_F(KWLDialogsTest, APlainLoginToAnotherMachineAsksFirst) {
  tag_ACCOUNT_ENDPOINT_STRUCT endpoint = CWirebridge::GetAccountEndpoint();
  endpoint.m_strAddress = CXStringT(u"192.0.2.7");  // nobody's: no login can succeed there
  endpoint.m_bTls = false;
  // Bounds the wait of each of the two connection attempts below, should the address give no reply
  // at all.
  endpoint.m_nConnectTimeoutMs = 300;
  CWirebridge::SetAccountEndpoint(endpoint);
  const std::u16string question =
      u"与账号服务器 192.0.2.7 的连接没有加密（tls = 0），密码将以明文在网络上传送。\r\n仍要登录吗？";
  LoginDialog dialog;
  // One answer for each time the question is expected: refused at the first press, agreed at the
  // second.
  m_boxes.QueueAnswer(IDCANCEL);
  m_boxes.QueueAnswer(IDOK);
  vt::test::RunModal(dialog, [&] {
    Type(dialog, CDialog_KWL_Login::IDC_ACCOUNT, u"800001");
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
    Press(dialog, IDOK);  // asked, refused: no connection attempt
    // Checked without pumping, as the question is asked within the click itself.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::u16string>{question});
    EXPECT_EQ(m_boxes.Requests()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(Count(SMT_UpdateSocketLoginFail), 0) << "no connection was tried";
    Press(dialog, IDOK);  // asked, agreed: the connection is tried (and fails here)
    Press(dialog, IDOK);  // not asked again
    dialog.EndDialog(IDCANCEL);
  });
  // Three presses give four boxes: the refused question, the agreed question with its failed
  // connection, and then a failed connection alone.
  EXPECT_EQ(m_boxes.Texts(), (std::vector<std::u16string>{question, question, u"连接服务器失败！", u"连接服务器失败！"}));
  // ConnectServer announces once per attempt, so two announcements mean that the refused press
  // never reached it.
  EXPECT_EQ(Count(SMT_UpdateSocketLoginFail), 2);
}

TEST_F(KWLDialogsTest, TheBrandsLookPutsTheControlsOnItsPictureWithTheBrandsCaptions) {
  // The positions, captions and colour below belong to this brand alone; under another one they
  // would say nothing.
  ASSERT_EQ(CVersionControler::GetOemMark(), OEM_MARK_BUILTIN);
  LoginDialog dialog;
  CRect client;
  CRect account;
  CRect remember;
  CRect ok;
  CRect cancel;
  CXStringT okText;
  CXStringT cancelText;
  std::string png;
  vt::test::RunModal(dialog, [&] {
    dialog.GetClientRect(&client);
    const auto place = [&](int id, CRect& rect) {
      // GetWindowRect answers in screen coordinates; converted to the client area, the values no
      // longer depend on where the dialog was opened.
      dialog.GetDlgItem(id)->GetWindowRect(&rect);
      dialog.ScreenToClient(&rect);
    };
    place(CDialog_KWL_Login::IDC_ACCOUNT, account);
    place(CDialog_KWL_Login::IDC_REMEMBER, remember);
    place(IDOK, ok);
    place(IDCANCEL, cancel);
    okText = TextOf(*dialog.GetDlgItem(IDOK));
    cancelText = TextOf(*dialog.GetDlgItem(IDCANCEL));
    Type(dialog, CDialog_KWL_Login::IDC_ACCOUNT, u"800001");
    Type(dialog, CDialog_KWL_Login::IDC_PASSWORD, u"vantora");
    vt::test::PumpPending();
    png = vt::test::RenderToPng(dialog, "kwl_login_dialog");
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(png.empty());
  // The controls are placed by positions on the picture, so the client area must have exactly its
  // size.
  EXPECT_EQ(client.Size(), CSize(dialog.m_image.Width(), dialog.m_image.Height())) << "the picture fills the client area";
  EXPECT_GE(account.left, 400);
  EXPECT_GE(account.top, 230);
  EXPECT_EQ(account.Width(), 150);
  EXPECT_EQ(account.Height(), 20);
  EXPECT_EQ(ok.left, remember.left);
  // 80 is the 70 pixel width of the first button plus a gap of 10.
  EXPECT_EQ(cancel.left, remember.left + 80);
  EXPECT_EQ(ok.top, remember.bottom + 10);
  EXPECT_EQ(ok.Size(), CSize(70, 20));
  EXPECT_EQ(okText, u"登录");
  EXPECT_EQ(cancelText, u"退出");
  EXPECT_EQ(dialog.m_crText, RGB(0, 0, 255));
  // The lower right buttons must still lie inside the picture.
  EXPECT_LE(cancel.right, client.right);
  EXPECT_LE(ok.bottom, client.bottom);
}

TEST_F(KWLDialogsTest, ThePasswordChangesOnlyWithTheOldPassword) {
  // The change is asked for over a connection already logged in, so the test cannot go on without
  // one.
  ASSERT_TRUE(LogIn());
  CSpecialControlWndBase<CDialog_KWL_ChangePwd> dialog;
  std::string png;
  const int result = vt::test::RunModal(dialog, [&] {
    Type(dialog, CDialog_KWL_ChangePwd::IDC_OLD_PASSWORD, u"nope");
    Type(dialog, CDialog_KWL_ChangePwd::IDC_NEW_PASSWORD, u"fresh-pass");
    png = vt::test::RenderToPng(dialog, "kwl_change_password_dialog");
    Press(dialog, IDOK);
    // Waits for the first box only; with one recorded, the same condition would be true at once.
    vt::test::PumpUntil([&] { return !m_boxes.Texts().empty(); });
    // Only the old password is entered again: the new one must still be in its box after the
    // refusal.
    Type(dialog, CDialog_KWL_ChangePwd::IDC_OLD_PASSWORD, u"vantora");
    Press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(png.empty());
  EXPECT_EQ(m_boxes.Texts(), (std::vector<std::u16string>{u"修改密码失败：\r\n错误代码 3 \r\n错误原因:旧密码不正确",
                                                          u"密码已成功修改！"}));
  // Asks the server itself, as the success box alone would not prove which password is now stored.
  EXPECT_TRUE(m_server->CheckPassword(accountsim::kDemoAccount, "fresh-pass"));
}

}  // namespace


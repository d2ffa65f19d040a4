// Dialogs from code templates: dialog units, modal runs, Enter and Escape, and a render of
// a dialog with a list view and Chinese texts.
#include <QImage>
#include <atomic>
#include <thread>

#include "platform/qt/Button.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::RunModal;
using vt::test::SendKey;

constexpr UINT kFromWorker = WM_APP + 10;

CDialogTemplate DriverLikeTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"选择接口类型");
  t.cx = 319;
  t.cy = 163;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  using Kind = CDialogItem::Kind;
  t.items = {
      {Kind::ListView, 2000, CXStringT(), 7, 7, 305, 139,
       WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP, 0},
      {Kind::PushButton, 2001, CXStringT(u"启动接口"), 258, 147, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
      {Kind::PushButton, 2002, CXStringT(u"关闭接口"), 9, 147, 50, 14, WS_TABSTOP, 0},
  };
  return t;
}

class CTestDialog : public CDialog {
 public:
  explicit CTestDialog(CWnd* parent = nullptr, CDialogTemplate t = DriverLikeTemplate()) : CDialog(std::move(t), parent) {
    BindControl(2000, m_list);
  }

  CListCtrl m_list;
  std::vector<UINT> commands;
  std::function<void(CTestDialog&)> onInit;
  std::function<void(UINT)> onMessage;

 protected:
  BOOL OnInitDialog() override {
    const BOOL result = CDialog::OnInitDialog();
    m_list.InsertColumn(0, u" ", LVCFMT_LEFT, 30);
    m_list.InsertColumn(1, u" 接口名称 ", LVCFMT_LEFT, 150);
    m_list.InsertColumn(2, u"接口程序", LVCFMT_LEFT, 1000);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
    if (onInit) onInit(*this);
    return result;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == 2001) {
      EndDialog(2001);
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (onMessage && message >= WM_APP) onMessage(message);
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

class DialogTest : public QtTest {};

TEST_F(DialogTest, DialogUnitsFollowTheDialogFont) {
  vt::test::FixedFontMetricsScope fixed;  // MS Shell Dlg 8: 11 pixels high, letters 5 wide
  CTestDialog dialog;
  CRect client;
  CRect list;
  const int result = RunModal(dialog, [&] {
    dialog.GetClientRect(&client);
    dialog.m_list.GetWindowRect(&list);
    dialog.ScreenToClient(&list);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(client, CRect(0, 0, 399, 224));  // 319 × 5 / 4 and 163 × 11 / 8, rounded
  EXPECT_EQ(list, CRect(9, 10, 390, 201));   // each edge mapped on its own, as Windows does
  CRect units(4, 8, 8, 16);
  dialog.MapDialogRect(&units);
  EXPECT_EQ(units, CRect(5, 11, 10, 22));
}

TEST_F(DialogTest, EnterAndEscapeEndTheDialogWithOkAndCancel) {
  struct Case {
    int key;
    int expected;
  };
  for (const Case& c : {Case{Qt::Key_Return, IDOK}, Case{Qt::Key_Escape, IDCANCEL}}) {
    CTestDialog dialog;
    const int result = RunModal(dialog, [&] { SendKey(dialog.m_list, QEvent::KeyPress, c.key); });
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(DialogTest, AControlThatWantsAllKeysKeepsEnterAndEscape) {
  CTestDialog dialog;
  CTestWnd editor;
  editor.hook = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return std::nullopt;
  };
  dialog.onInit = [&](CTestDialog& d) { editor.Make(&d, CRect(0, 0, 50, 20), 3000); };
  const int result = RunModal(dialog, [&] {
    SendKey(editor, QEvent::KeyPress, Qt::Key_Return);
    SendKey(editor, QEvent::KeyPress, Qt::Key_Escape);
    SendKey(dialog.m_list, QEvent::KeyPress, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(editor.Of(WM_KEYDOWN).size(), 2u);
  EXPECT_EQ(editor.Of(WM_KEYDOWN)[0].wParam, VK_RETURN);
  EXPECT_EQ(editor.Of(WM_GETDLGCODE).size(), 2u);
  EXPECT_TRUE(std::find(dialog.commands.begin(), dialog.commands.end(), static_cast<UINT>(IDOK)) ==
              dialog.commands.end());
}

class CColouredDialog : public CTestDialog {
 public:
  CBrush red{RGB(255, 0, 0)};
  CBrush grey{RGB(192, 192, 192)};
  std::vector<std::pair<UINT, CWnd*>> asked;

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType) override {
    asked.emplace_back(ctlType, wnd);
    if (ctlType == CTLCOLOR_DLG) return static_cast<HBRUSH>(red.m_hObject);
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(grey.m_hObject);
  }
};

class CSelfColouredChild : public CTestWnd {
 public:
  CBrush own{RGB(0, 0, 255)};

 protected:
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != WM_CTLCOLORSTATIC) return FALSE;
    *result = reinterpret_cast<LRESULT>(own.m_hObject);
    return TRUE;
  }
};

TEST_F(DialogTest, CtlColorGivesTheDialogsBackgroundAndTheControlsBrushesReflectedFirst) {
  CColouredDialog dialog;
  CTestWnd child;
  CSelfColouredChild selfColoured;
  LRESULT childBrush = 0;
  LRESULT selfBrush = 0;
  QRgb background = 0;
  dialog.onInit = [&](CTestDialog& d) {
    child.Make(&d, CRect(0, 0, 10, 10), 3001);
    selfColoured.Make(&d, CRect(20, 0, 30, 10), 3002);
  };
  RunModal(dialog, [&] {
    CClientDC dc(&child);
    childBrush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                    static_cast<LPARAM>(child.m_hWnd));
    selfBrush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                   static_cast<LPARAM>(selfColoured.m_hWnd));
    dialog.UpdateWindow();
    background = vt::test::BackingImage(dialog).pixel(200, 100);
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(background, qRgb(255, 0, 0));
  EXPECT_EQ(childBrush, reinterpret_cast<LRESULT>(dialog.grey.m_hObject));
  EXPECT_EQ(selfBrush, reinterpret_cast<LRESULT>(selfColoured.own.m_hObject));
  const auto staticAsk = std::find(dialog.asked.begin(), dialog.asked.end(),
                                   std::pair<UINT, CWnd*>(CTLCOLOR_STATIC, &child));
  EXPECT_NE(staticAsk, dialog.asked.end());
  EXPECT_EQ(std::count_if(dialog.asked.begin(), dialog.asked.end(),
                          [&](const auto& a) { return a.second == &selfColoured; }),
            0)
      << "the control that answered itself kept it from the dialog";
}

TEST_F(DialogTest, EnterClicksTheFocusedButtonAndTheCloseBoxCancels) {
  CTestDialog dialog;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       dialog.GetDlgItem(2001)->SetFocus();
                       SendKey(*dialog.GetDlgItem(2001), QEvent::KeyPress, Qt::Key_Return);
                     }),
            2001);

  CTestDialog closing;
  EXPECT_EQ(RunModal(closing, [&] { qtlayer::WidgetOf(closing.m_hWnd)->close(); }), IDCANCEL);
  EXPECT_EQ(closing.commands, std::vector<UINT>{IDCANCEL});
}

TEST_F(DialogTest, TheDefaultButtonAnswersEnter) {
  CDialogTemplate t = DriverLikeTemplate();
  t.items[2].style |= WS_VISIBLE | BS_DEFPUSHBUTTON;
  CTestDialog dialog(nullptr, t);
  RunModal(dialog, [&] {
    SendKey(dialog.m_list, QEvent::KeyPress, Qt::Key_Return);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.commands, std::vector<UINT>{2002});
}

TEST_F(DialogTest, OpeningMakesTheControlsWithTheBoundOnesAndFocusesTheFirstTabStop) {
  CTestDialog dialog;
  RunModal(dialog, [&] {
    EXPECT_EQ(dialog.GetDlgItem(2000), &dialog.m_list);
    EXPECT_TRUE(dialog.m_list.IsWindowVisible());
    EXPECT_EQ(dialog.m_list.GetColumnCount(), 3);
    CWnd* hidden = dialog.GetDlgItem(2002);
    ASSERT_NE(hidden, nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(hidden), nullptr);
    EXPECT_FALSE(hidden->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), &dialog.m_list);
    CFont* font = dialog.m_list.GetFont();
    ASSERT_NE(font, nullptr);
    LOGFONT logFont;
    font->GetLogFont(&logFont);
    EXPECT_EQ(std::u16string(logFont.lfFaceName), u"MS Shell Dlg");
    EXPECT_EQ(logFont.lfHeight, -11);
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.m_hWnd, 0u) << "the window goes when the run ends";
  EXPECT_EQ(dialog.m_list.m_hWnd, 0u);
}

TEST_F(DialogTest, TheOwnerIsDisabledDuringTheRunAndTheQueueKeepsMoving) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  CTestDialog dialog(&owner);
  std::thread worker;
  bool ownerEnabledDuringRun = true;
  dialog.onInit = [&](CTestDialog& self) {
    const HWND hwnd = self.m_hWnd;
    worker = std::thread([hwnd] { PostMessage(hwnd, kFromWorker, 0, 0); });
  };
  // Only the dialog's own loop runs here: the message from the worker ends it.
  dialog.onMessage = [&](UINT message) {
    if (message != kFromWorker) return;
    ownerEnabledDuringRun = owner.IsWindowEnabled() != FALSE;
    dialog.EndDialog(77);
  };
  EXPECT_EQ(dialog.DoModal(), 77);
  worker.join();
  EXPECT_FALSE(ownerEnabledDuringRun);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, EndingDuringOpeningReturnsWithoutARunAndAFailedOpeningAnswersMinusOne) {
  CTestDialog quick;
  quick.onInit = [](CTestDialog& self) { self.EndDialog(5); };
  EXPECT_EQ(quick.DoModal(), 5);

  // A bound object of the wrong class cannot become the list view.
  CTestDialog wrong;
  CButton notAList;
  wrong.BindControl(2000, notAList);
  EXPECT_EQ(wrong.DoModal(), -1);
  EXPECT_EQ(wrong.m_hWnd, 0u);
}

TEST_F(DialogTest, ADialogWithAListOfChineseTextsRendersThem) {
  CTestDialog dialog;
  dialog.onInit = [](CTestDialog& self) {
    const char16_t* names[][2] = {{u"通视接口", u"/opt/vantora/driver/Twinfeed.drv"},
                                  {u"网际风行情", u"/opt/vantora/driver/网际风.dll"}};
    for (int i = 0; i < 2; ++i) {
      const int item = self.m_list.InsertItem(i, u"");
      self.m_list.SetItemText(item, 1, names[i][0]);
      self.m_list.SetItemText(item, 2, names[i][1]);
      self.m_list.SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    self.m_list.SetSelectionMark(1);
    self.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
  };
  std::string path;
  QImage list;
  RunModal(dialog, [&] {
    path = vt::test::RenderToPng(dialog, "driver_dialog");
    list = vt::test::ScreenImage(dialog.m_list);
    dialog.EndDialog(IDCANCEL);
  });
  ASSERT_FALSE(path.empty());
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  // The picture is the whole dialog, and the name cell of the first row has ink in it.
  EXPECT_GT(image.width(), 400);
  EXPECT_GT(image.height(), 200);
  int ink = 0;
  for (int y = 24; y < 40; ++y) {
    for (int x = 36; x < 120; ++x) ink += qGray(list.pixel(x, y)) < 128 ? 1 : 0;
  }
  EXPECT_GT(ink, 20) << "the first row's name is drawn";
}

}  // namespace

// Labels and pictures, the date picker and the trackbar: what the user does and what the
// parent hears, in order.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/qt/DateTimeCtrl.h"
#include "platform/qt/Image.h"
#include "platform/qt/Static.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpPending;

class StandardControlsTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(m_parent.Make(nullptr, CRect(0, 0, 480, 360)));
  }
  CTestWnd m_parent;
};

QWidget* Native(CWnd& ctrl) { return qtlayer::NativeWidgetOf(ctrl.m_hWnd); }

// A key pressed and released on the control's widget, as Qt delivers a user's key.
void Press(CWnd& ctrl, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(Native(ctrl), &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(Native(ctrl), &release);
}

int CountPixels(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

TEST_F(StandardControlsTest, ALabelTakesItsColoursFromTheParentEachTimeItPaints) {
  CBrush blue(RGB(0, 0, 255));
  std::vector<HWND> asked;
  m_parent.hook = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_CTLCOLORSTATIC) return std::nullopt;
    asked.push_back(static_cast<HWND>(lParam));
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    dc->SetTextColor(RGB(255, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    return reinterpret_cast<LRESULT>(blue.m_hObject);
  };
  CStatic label;
  ASSERT_TRUE(label.Create(u"组合条件名称:", WS_VISIBLE | SS_CENTER, CRect(10, 10, 200, 40), &m_parent, 77));
  label.UpdateWindow();
  QImage shown = vt::test::BackingImage(label);
  EXPECT_EQ(asked, std::vector<HWND>{label.m_hWnd});
  EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 255)) << "the parent's brush fills the label";
  EXPECT_GT(CountPixels(shown, qRgb(255, 0, 0)), 10) << "the text in the parent's colour";
  EXPECT_EQ(label.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_STATIC));

  // New text repaints, and a disabled label is grey whatever the parent says.
  label.SetWindowText(u"周期");
  label.EnableWindow(FALSE);
  label.UpdateWindow();
  shown = vt::test::BackingImage(label);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(CountPixels(shown, qRgb(255, 0, 0)), 0);
  EXPECT_GT(shown.width() * shown.height() - CountPixels(shown, qRgb(0, 0, 255)), 10) << "the new text is drawn";
}

TEST_F(StandardControlsTest, APictureShowsItsIconOrBitmapAndTakesItsSize) {
  CStatic icon;
  ASSERT_TRUE(icon.Create(u"#128", WS_VISIBLE | SS_ICON, CRect(10, 10, 11, 11), &m_parent, 1));
  const HICON loaded = icon.GetIcon();
  ASSERT_NE(loaded, nullptr) << "the resource the text names";
  const SIZE size = GetIconSize(loaded);
  CRect rect;
  icon.GetClientRect(&rect);
  EXPECT_EQ(rect.Width(), size.cx);
  EXPECT_EQ(rect.Height(), size.cy);
  EXPECT_EQ(icon.SetIcon(nullptr), loaded);
  EXPECT_EQ(icon.SendMessage(STM_GETICON), 0);

  CStatic picture;
  ASSERT_TRUE(picture.Create(u"", WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, CRect(10, 60, 70, 100), &m_parent, 2));
  CBitmap green;
  CClientDC screen(&m_parent);
  ASSERT_TRUE(green.CreateCompatibleBitmap(&screen, 20, 10));
  {
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(&green);
    memory.FillSolidRect(0, 0, 20, 10, RGB(0, 255, 0));
    memory.SelectObject(old);
  }
  EXPECT_EQ(picture.SetBitmap(static_cast<HBITMAP>(green.m_hObject)), nullptr);
  picture.GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 60, 40)) << "a centred picture keeps the window's size";
  picture.UpdateWindow();
  const QImage shown = vt::test::BackingImage(picture);
  EXPECT_EQ(shown.pixel(30, 20), qRgb(0, 255, 0));
  EXPECT_NE(shown.pixel(5, 5), qRgb(0, 255, 0));
}

TEST_F(StandardControlsTest, ThePickerReportsWhatTheUserChangesWithTheNewTime) {
  std::vector<SYSTEMTIME> changes;
  m_parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_NOTIFY) return std::nullopt;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    EXPECT_EQ(header->code, DTN_DATETIMECHANGE);
    EXPECT_EQ(header->idFrom, 367u);
    changes.push_back(reinterpret_cast<const NMDATETIMECHANGE*>(lParam)->st);
    return 0;
  };
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 150, 32), &m_parent, 367));
  ASSERT_TRUE(picker.SetTime(CAdvDateTime(2026, 12, 14, 9, 30, 0)));
  EXPECT_TRUE(changes.empty()) << "the code's change is not reported";
  CAdvDateTime read;
  EXPECT_EQ(picker.GetTime(read), GDT_VALID);
  EXPECT_EQ(read, CAdvDateTime(2026, 12, 14, 9, 30, 0));

  // The arrows step the field under the caret: the year, at first.
  picker.SetFocus();
  Press(picker, Qt::Key_Up);
  Press(picker, Qt::Key_Down);
  Press(picker, Qt::Key_Down);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].wYear, 2027);
  EXPECT_EQ(changes[2].wYear, 2025);
  EXPECT_EQ(changes[2].wMonth, 12);
  EXPECT_EQ(changes[2].wDay, 14);
  EXPECT_EQ(changes[2].wDayOfWeek, 0) << "14 December 2025 is a Sunday";
  EXPECT_EQ(picker.GetTime(read), GDT_VALID);
  EXPECT_EQ(read, CAdvDateTime(2025, 12, 14, 9, 30, 0));

  // The picker has no "none" state, and refuses a date that does not exist.
  SYSTEMTIME bad;
  bad.wYear = 2026;
  bad.wMonth = 2;
  bad.wDay = 30;
  EXPECT_FALSE(picker.SetTime(&bad));
  EXPECT_FALSE(picker.SetTime(nullptr));
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(StandardControlsTest, WindowsPictureStringsBecomeQtDisplayFormats) {
  struct Case {
    const char16_t* windows;
    const char* qt;
  };
  for (const Case& c : {Case{u"yyyy-MM-dd", "yyyy-MM-dd"}, Case{u"yy'/'M'/'d", "yy/M/d"},
                        Case{u"hh':'mm tt", "hh:mm AP"}, Case{u"yyyy'年'M'月'd'日'", "yyyy'年'M'月'd'日'"},
                        Case{u"'Date: 'dddd", "'D''a''t''e': dddd"}, Case{u"gg yyy", " yyyy"}}) {
    EXPECT_EQ(qtlayer::DisplayFormatOf(c.windows).toStdString(), std::string(c.qt));
  }
}

class CDownloadLikeDialog : public CDialog {
 public:
  static CDialogTemplate Template() {
    CDialogTemplate t;
    t.caption = CXStringT(u"历史数据下载中心");
    t.cx = 200;
    t.cy = 60;
    t.items = {
        {CDialogItem::Kind::DatePicker, 367, CXStringT(), 10, 10, 60, 11, WS_VISIBLE | WS_TABSTOP, 0},
        {CDialogItem::Kind::PushButton, IDOK, CXStringT(u"下载"), 100, 40, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
    };
    return t;
  }
  CDownloadLikeDialog() : CDialog(Template()) {}
  CAdvDateTime start = CAdvDateTime(2026, 11, 14);

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_DateTimeCtrl(dx, 367, start); }
};

TEST_F(StandardControlsTest, DataExchangeFillsThePickerAndTakesWhatTheUserSet) {
  CDownloadLikeDialog dialog;
  CAdvDateTime shown;
  const int result = vt::test::RunModal(dialog, [&] {
    auto* picker = dynamic_cast<CDateTimeCtrl*>(dialog.GetDlgItem(367));
    ASSERT_NE(picker, nullptr);
    picker->GetTime(shown);
    ASSERT_EQ(CWnd::GetFocus(), picker);
    Press(*picker, Qt::Key_Down);    // the picker keeps the arrows
    Press(*picker, Qt::Key_Return);  // Enter is the dialog's
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown, CAdvDateTime(2026, 11, 14));
  EXPECT_EQ(dialog.start, CAdvDateTime(2025, 11, 14));
}

}  // namespace

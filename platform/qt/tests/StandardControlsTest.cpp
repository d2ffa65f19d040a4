// Labels and pictures, the date picker and the trackbar: what the user does and what the
// parent hears, in order.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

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

}  // namespace

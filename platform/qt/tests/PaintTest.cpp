// Painting through a window's backing image: mixing modes that undo themselves, and
// drawing outside WM_PAINT.
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::BackingImage;
using vt::test::PumpUntil;
using vt::test::ScreenImage;

class PaintTest : public QtTest {};

TEST_F(PaintTest, CrossLineInXorModeDrawnTwiceLeavesThePictureAsItWas) {
  CTestWnd wnd;
  wnd.paint = [](CDC& dc) {
    // Something to draw over: four coloured bands.
    dc.FillSolidRect(0, 0, 40, 60, RGB(200, 30, 30));
    dc.FillSolidRect(40, 0, 40, 60, RGB(30, 200, 30));
    dc.FillSolidRect(0, 60, 80, 60, RGB(40, 40, 220));
  };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 80, 120)));
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
  const QImage before = BackingImage(wnd).copy();

  CPen pen(PS_SOLID, 1, RGB(0x6B, 0x6B, 0x6B));
  const auto cross = [&] {
    CClientDC dc(&wnd);
    CPen* old = dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(R2_XORPEN);
    dc.MoveTo(0, 50);
    dc.LineTo(80, 50);
    dc.MoveTo(30, 0);
    dc.LineTo(30, 120);
    dc.SetROP2(oldRop);
    dc.SelectObject(old);
  };
  cross();
  const QImage once = BackingImage(wnd).copy();
  EXPECT_NE(once, before);
  EXPECT_NE(once.pixel(10, 50), before.pixel(10, 50));  // the line is there
  EXPECT_EQ(once.pixel(30, 50), before.pixel(30, 50) ^ 0x006B6B6B ^ 0x006B6B6B)
      << "the crossing pixel is drawn twice: the two lines cancel there";
  cross();
  EXPECT_EQ(BackingImage(wnd), before);
}

TEST_F(PaintTest, NotXorRectangleDrawnTwiceRestoresAndLeavesTheModeAsFound) {
  CTestWnd wnd;
  wnd.paint = [](CDC& dc) { dc.FillSolidRect(0, 0, 50, 50, RGB(90, 120, 150)); };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 50, 50)));
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
  const QImage before = BackingImage(wnd).copy();
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush brush(RGB(0, 255, 0));
  for (int i = 0; i < 2; ++i) {
    CClientDC dc(&wnd);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    EXPECT_EQ(dc.SetROP2(R2_NOTXORPEN), R2_COPYPEN);
    dc.Rectangle(5, 5, 30, 20);  // outline and inside each touched once
    if (i == 0) {
      EXPECT_NE(BackingImage(wnd), before);
    }
  }
  EXPECT_EQ(BackingImage(wnd), before);
}

TEST_F(PaintTest, ClientDcDrawingShowsOnScreenAndAPendingPaintStillComes) {
  CTestWnd wnd;
  wnd.paint = [](CDC& dc) { dc.FillSolidRect(0, 0, 100, 100, RGB(255, 255, 255)); };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100)));
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints == 1 && ScreenImage(wnd).pixel(70, 70) == qRgb(255, 255, 255); }));

  // A paint is pending for the left half when the client DC draws on the right half.
  CRect left(0, 0, 50, 100);
  wnd.InvalidateRect(&left, FALSE);
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(60, 60, 20, 20, RGB(255, 0, 0));
  }
  EXPECT_TRUE(PumpUntil([&] { return wnd.paints == 2 && ScreenImage(wnd).pixel(70, 70) == qRgb(255, 0, 0); }))
      << "paints " << wnd.paints;

  // Drawing with a client DC is no paint: nothing asks for one, and none comes.
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(10, 10, 5, 5, RGB(0, 0, 255));
  }
  EXPECT_TRUE(PumpUntil([&] { return ScreenImage(wnd).pixel(12, 12) == qRgb(0, 0, 255); }));
  EXPECT_EQ(wnd.paints, 2);
}

TEST_F(PaintTest, PaintComesOnlyForTheUpdateRegionAndOnlyWhenVisible) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 60, 60), nullptr, 0));
  CRect painted;
  wnd.paint = [&](CDC& dc) {
    dc.GetClipBox(&painted);
    dc.FillSolidRect(0, 0, 60, 60, RGB(0, 128, 0));
  };
  vt::test::PumpPending();
  EXPECT_EQ(wnd.paints, 0) << "a hidden window is not painted";
  wnd.ShowWindow(SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints == 1; }));
  EXPECT_EQ(painted, CRect(0, 0, 60, 60));

  CRect part(10, 20, 30, 25);
  wnd.InvalidateRect(&part);
  wnd.UpdateWindow();  // at once, without the event loop
  EXPECT_EQ(wnd.paints, 2);
  EXPECT_EQ(painted, part);
  // Only the update region was painted over.
  const QImage image = BackingImage(wnd);
  EXPECT_EQ(image.pixel(15, 22), qRgb(0, 128, 0));
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.paints, 2) << "nothing left to paint";
}

TEST_F(PaintTest, ErasingFillsWithTheClassBrushUnlessTheWindowAnswersItself) {
  CBrush brush(RGB(10, 20, 30));
  CTestWnd plain;
  ASSERT_TRUE(plain.Make(nullptr, CRect(0, 0, 30, 30), 0, AfxRegisterWndClass(CS_DBLCLKS, nullptr, brush.m_hObject)));
  CTestWnd own;
  own.hook = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ERASEBKGND) return TRUE;  // "erased", drawing nothing
    return std::nullopt;
  };
  ASSERT_TRUE(own.Make(nullptr, CRect(0, 0, 30, 30), 0, AfxRegisterWndClass(CS_DBLCLKS, nullptr, brush.m_hObject)));
  ASSERT_TRUE(PumpUntil([&] { return plain.paints > 0 && own.paints > 0; }));
  EXPECT_EQ(BackingImage(plain).pixel(5, 5), qRgb(10, 20, 30));
  EXPECT_NE(BackingImage(own).pixel(5, 5), qRgb(10, 20, 30));
  EXPECT_EQ(plain.Of(WM_ERASEBKGND).size(), 1u);
}

// A window that was shown and is hidden, by itself or with the window it lies in, keeps no
// pixels: shown again, at the size it was given meanwhile, it is painted whole on a fresh
// image, its background erased first.
TEST_F(PaintTest, AHiddenWindowGivesUpItsPixelsAndIsPaintedWholeWhenShownAgain) {
  CTestWnd popup;
  ASSERT_TRUE(popup.Make(nullptr, CRect(0, 0, 200, 150)));
  CTestWnd child;
  CRect painted;
  child.paint = [&](CDC& dc) {
    dc.GetClipBox(&painted);
    dc.FillSolidRect(0, 0, 200, 150, RGB(0, 90, 180));
  };
  ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 80), &popup, 1));
  ASSERT_TRUE(PumpUntil([&] { return child.paints == 1; }));
  ASSERT_EQ(BackingImage(child).size(), QSize(120, 80));

  for (CWnd* hidden : {static_cast<CWnd*>(&child), static_cast<CWnd*>(&popup)}) {
    const size_t erased = child.Of(WM_ERASEBKGND).size();
    const int paints = child.paints;
    hidden->ShowWindow(SW_HIDE);
    EXPECT_TRUE(BackingImage(child).isNull()) << "the hidden window's pixels are kept";
    // Drawing on the hidden window goes nowhere, and a new size makes no image either.
    {
      CClientDC dc(&child);
      dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    }
    child.SetWindowPos(nullptr, 0, 0, 140, 90, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(BackingImage(child).isNull());
    vt::test::PumpPending();
    EXPECT_EQ(child.paints, paints) << "a hidden window is not painted";

    hidden->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return child.paints == paints + 1; }));
    EXPECT_EQ(painted, CRect(0, 0, 140, 90));
    EXPECT_EQ(child.Of(WM_ERASEBKGND).size(), erased + 1);
    EXPECT_EQ(BackingImage(child).size(), QSize(140, 90));
    EXPECT_EQ(BackingImage(child).pixel(135, 85), qRgb(0, 90, 180));
    child.SetWindowPos(nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] { return child.paints == paints + 2; }));
  }
}

}  // namespace

// DCs keep their painter open between calls; two DCs on one window, a copy of the picture
// taken in between, and a resize while a DC lives must all still see each call land.
TEST_F(PaintTest, DcsSharingAWindowEachDrawWhereTheyShould) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 60, 40)));
  vt::test::PumpPending();
  CClientDC a(&wnd);
  CClientDC b(&wnd);
  CPen wide(PS_SOLID, 3, RGB(0, 0, 255));
  a.SelectObject(&wide);
  a.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
  a.MoveTo(0, 5);
  a.LineTo(20, 5);  // a wide pen paints through the DC's painter
  b.SelectObject(&wide);
  b.MoveTo(0, 15);
  b.LineTo(20, 15);  // b takes the image over
  const QImage copy = vt::test::BackingImage(wnd);
  a.MoveTo(0, 25);
  a.LineTo(20, 25);  // and a takes it back, without drawing into the copy
  const QImage now = vt::test::BackingImage(wnd);
  for (int y : {5, 15, 25}) EXPECT_EQ(now.pixel(10, y), qRgb(0, 0, 255)) << y;
  EXPECT_EQ(copy.pixel(10, 25), qRgb(255, 255, 255));

  wnd.SetWindowPos(nullptr, 0, 0, 80, 50, SWP_NOMOVE | SWP_NOZORDER);
  b.MoveTo(0, 45);
  b.LineTo(70, 45);
  EXPECT_EQ(vt::test::BackingImage(wnd).pixel(65, 45), qRgb(0, 0, 255));
}

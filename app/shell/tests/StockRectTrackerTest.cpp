// The chart rectangle tracker: handle masks by size, hit tests, drawing in its colours, and
// tracking that a left or right release ends (keeping the rectangle) and Escape or a right
// press cancels.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <vector>

#include "app/shell/base/StockRectTracker.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

// Exercises CStockRectTracker at three levels: handle masks and hit tests on bare geometry,
// drawing read back pixel by pixel from a memory bitmap, and tracking through a real window.
// Tracking is modal, as Track returns only once some input ends it, so TrackScripted feeds the
// mouse and key events from a timer that fires while Track is running. The fixture sets up the Qt
// application before each test and pumps pending events after it.
class StockRectTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }
};

TEST_F(StockRectTrackerTest, MiddleHandlesGoWhenTheRectangleIsSmall) {
  constexpr UINT kAll = 0xFF;
  // Bit n of the mask stands for handle n. The complement also sets the bits above the eight
  // handles, and the AND with kAll clears them again.
  constexpr UINT kNoTopBottomMiddles = kAll & ~(1u << CStockRectTracker::hitTop | 1u << CStockRectTracker::hitBottom);
  constexpr UINT kNoSideMiddles = kAll & ~(1u << CStockRectTracker::hitLeft | 1u << CStockRectTracker::hitRight);
  struct Case {
    int width, height;
    UINT mask;
  };
  // With 4-pixel handles this is 12, so the limit lies between 16 and 17 pixels. A width of 16
  // loses the top and bottom middles and a height of 16 the left and right ones; at 17 they stay.
  // The two directions are judged separately, so a 16 by 16 rectangle keeps just its corners.
  const int three = 3 * 4;  // three handle sizes (handles outside keep their size)
  const Case cases[] = {
      {three + 5, three + 5, kAll},
      {three + 4, three + 5, kNoTopBottomMiddles},
      {three + 5, three + 4, kNoSideMiddles},
      {three + 4, three + 4, kNoTopBottomMiddles & kNoSideMiddles},
      {100, 60, kAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 1000 + c.height);
    const CRect rect(10, 10, 10 + c.width, 10 + c.height);
    CStockRectTracker tracker(&rect, CStockRectTracker::resizeOutside);
    EXPECT_EQ(tracker.GetHandleMask(), c.mask);
  }
}

TEST_F(StockRectTrackerTest, HitTestNamesHandlesInsideAndOutside) {
  const CRect rect(20, 20, 120, 80);
  CStockRectTracker tracker(&rect, CStockRectTracker::solidLine | CStockRectTracker::resizeOutside);
  EXPECT_EQ(tracker.HitTest(CPoint(5, 5)), CStockRectTracker::hitNothing);
  EXPECT_EQ(tracker.HitTest(CPoint(60, 50)), CStockRectTracker::hitMiddle);
  for (int handle = 0; handle < 8; ++handle) {
    SCOPED_TRACE(handle);
    // The hit codes of the handles equal the handle numbers 0 to 7, so the index given to
    // GetHandleRect can be compared directly with the result of HitTest.
    EXPECT_EQ(tracker.HitTest(tracker.GetHandleRect(handle).CenterPoint()), handle);
  }
}

TEST_F(StockRectTrackerTest, DrawsFrameHandlesAndInsideInItsColours) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(160, 120, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&bitmap);
  // CreateBitmap was given no initial bits, so the contents are undefined until this fill. The
  // black checks below depend on it.
  dc.FillSolidRect(0, 0, 160, 120, RGB(0, 0, 0));
  const CRect rect(20, 20, 120, 80);
  CStockRectTracker tracker(&rect, CStockRectTracker::solidLine | CStockRectTracker::resizeInside);
  // If Draw honoured this origin, the frame's top line would land at y 28 instead of 19 and the
  // pixel check at (60, 19) would find black.
  dc.SetViewportOrg(7, 9);  // drawing ignores the DC's origins
  tracker.Draw(&dc);
  // GetPixel takes logical coordinates, so the origin goes back to zero before any pixel is read.
  dc.SetViewportOrg(0, 0);
  EXPECT_EQ(dc.GetPixel(60, 19), RGB(100, 100, 100));  // the frame lies one pixel outside
  EXPECT_EQ(dc.GetPixel(60, 50), RGB(0, 0, 0));
  const CRect handle = tracker.GetHandleRect(CStockRectTracker::hitBottomRight);
  EXPECT_EQ(dc.GetPixel(handle.left + 1, handle.top + 1), RGB(255, 255, 255));

  // Hatch inside: the inside colour mixed over the black under NOTXOR shows its inverse.
  dc.FillSolidRect(0, 0, 160, 120, RGB(0, 0, 0));
  CStockRectTracker inside(&rect, CStockRectTracker::hatchInside);
  inside.Draw(&dc);
  // A COLORREF is laid out as 0x00BBGGRR: 0x64FFFF over black inverts to 0x9B0000, which is blue
  // 155 with no red or green.
  EXPECT_EQ(dc.GetPixel(60, 50), RGB(0, 0, 155));  // ~(0 ^ 0x64FFFF)
  // `bitmap` is declared after `dc` and so is destroyed first; it must be deselected before that,
  // since GDI does not delete a bitmap still selected into a DC.
  dc.SelectObject(old);
}

// Runs `steps` one after another from a timer while the tracker tracks from `from`.
BOOL TrackScripted(CStockRectTracker& tracker, CWnd& wnd, CPoint from, std::vector<std::function<void()>> steps) {
  // The timer's lambda holds `step` and `steps` by reference, which works because Track blocks
  // here until tracking is over. The last step has to end the tracking; otherwise the script runs
  // out and Track keeps waiting.
  size_t step = 0;
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    // The index advances before the step is called, so a timeout arriving while a step is still
    // running would go on to the next step and not repeat this one.
    if (step < steps.size()) steps[step++]();
    else script.stop();
  });
  script.start(5);
  const BOOL changed = tracker.Track(&wnd, from);
  script.stop();
  return changed;
}

TEST_F(StockRectTrackerTest, ReleaseOfEitherButtonKeepsAndEscapeOrRightPressCancels) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  const CRect start(20, 20, 120, 80);
  using vt::test::SendMouse;
  struct Case {
    const char* name;
    std::function<void(CWnd&, CPoint)> end;
    bool keeps;
  };
  // The last two arguments of SendMouse are the button that changed and the buttons held
  // afterwards: a release leaves none, while the right press comes with the left button still down
  // from the drag.
  const Case cases[] = {
      {"left release", [](CWnd& w, CPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }, true},
      {"right release", [](CWnd& w, CPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton); }, true},
      {"escape", [](CWnd& w, CPoint) { vt::test::SendKey(w, QEvent::KeyPress, Qt::Key_Escape); }, false},
      {"right press", [](CWnd& w, CPoint p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::LeftButton | Qt::RightButton); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStockRectTracker tracker(&start, CStockRectTracker::solidLine | CStockRectTracker::resizeOutside);
    const CPoint grip = tracker.GetHandleRect(CStockRectTracker::hitBottomRight).CenterPoint();
    // The drag counts as an offset from the grip, so +40 and +30 take the corner from (120, 80) to
    // (160, 110) although the grip itself lies beside that corner.
    const CPoint to(grip.x + 40, grip.y + 30);
    const BOOL changed = TrackScripted(tracker, wnd, grip,
                                       {[&] { SendMouse(wnd, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); },
                                        [&] { c.end(wnd, to); }});
    EXPECT_EQ(changed != FALSE, c.keeps);
    EXPECT_EQ(tracker.m_rect == CRect(20, 20, 160, 110), c.keeps);
    if (!c.keeps) {
      // The comparison above shows merely that a cancelled drag did not end at the dragged size;
      // this one shows that the starting rectangle was restored.
      EXPECT_EQ(tracker.m_rect, start);
    }
    // However tracking ends, it must give up the mouse capture, or later mouse input would still
    // go to this window.
    EXPECT_EQ(::GetCapture(), 0u);
  }

  // A move drags the whole rectangle; a handle never makes it smaller than the minimum.
  CStockRectTracker mover(&start, CStockRectTracker::solidLine | CStockRectTracker::resizeOutside);
  EXPECT_TRUE(TrackScripted(mover, wnd, CPoint(60, 50),
                            {[&] { SendMouse(wnd, QEvent::MouseMove, CPoint(70, 45), Qt::NoButton, Qt::LeftButton); },
                             [&] { SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(70, 45), Qt::LeftButton, Qt::NoButton); }}));
  // The pointer went from (60, 50) to (70, 45), so all edges shift by +10 and -5 and the size
  // stays 100 by 60.
  EXPECT_EQ(mover.m_rect, CRect(30, 15, 130, 75));
  CStockRectTracker shrink(&start, CStockRectTracker::solidLine | CStockRectTracker::resizeOutside);
  const CPoint corner = shrink.GetHandleRect(CStockRectTracker::hitBottomRight).CenterPoint();
  TrackScripted(shrink, wnd, corner,
                {[&] { SendMouse(wnd, QEvent::MouseMove, CPoint(0, 0), Qt::NoButton, Qt::LeftButton); },
                 [&] { SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(0, 0), Qt::LeftButton, Qt::NoButton); }});
  // Dragging the corner to (0, 0) would turn the rectangle inside out. The top left stays at (20,
  // 20) and the size stops at 8 by 8.
  EXPECT_EQ(shrink.m_rect, CRect(20, 20, 28, 28));
  wnd.DestroyWindow();
}

}  // namespace

// A memory DC over a plain picture for the chart tests, read back pixel by pixel.
#pragma once

#include "platform/qt/Dc.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace chart_test {

class ChartCanvas {
 public:
  ChartCanvas(int width, int height, COLORREF background = 0) {
    vt::test::QtApp();
    dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&dc, width, height);
    m_old = dc.SelectObject(&m_bitmap);
    dc.FillSolidRect(0, 0, width, height, background);
  }
  ~ChartCanvas() { dc.SelectObject(m_old); }
  COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }

  CDC dc;

 private:
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

}  // namespace chart_test

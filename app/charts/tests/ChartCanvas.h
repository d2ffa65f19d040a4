// A memory DC over a plain picture for the chart tests, read back pixel by pixel.
#pragma once

#include <QImage>
#include <filesystem>
#include <string>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace chart_test {

// The bitmap is declared after the DC and so destroyed before it, which is why the destructor
// first selects the old bitmap back.
class ChartCanvas {
 public:
  ChartCanvas(int width, int height, COLORREF background = 0) : m_width(width), m_height(height) {
    // The Qt application is asked for before the first DC and bitmap are made.
    vt::test::QtApp();
    dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&dc, width, height);
    m_old = dc.SelectObject(&m_bitmap);
    dc.FillSolidRect(0, 0, width, height, background);
  }
  ~ChartCanvas() { dc.SelectObject(m_old); }
  COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }

  // The picture as <build>/renders/<name>.png; the path.
  std::string SavePng(const std::string& name) const {
    QImage image(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
      for (int x = 0; x < m_width; ++x) {
        const COLORREF c = At(x, y);
        // COLORREF has red in its low byte and Qt's pixel has blue there, so the channels are
        // taken apart; copying the raw value would swap the two.
        image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    }
    std::filesystem::create_directories(VT_RENDER_DIR);
    const std::string path = std::string(VT_RENDER_DIR) + "/" + name + ".png";
    // A failed save answers an empty string, which a test can check.
    return image.save(QString::fromStdString(path)) ? path : std::string();
  }

  CDC dc;

 private:
  int m_width;
  int m_height;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

}  // namespace chart_test

// A whole capital-flow pie repaint as a slider drag makes it: eight slices with their
// walls, labels, legend, panel and glowing title on an 800 × 700 memory DC (goal: under
// 8 ms, so that a drag keeps 60 frames a second), the rotation changing each frame.
// Reference: the same eight tilted sectors with gradient faces and walls, the labels and
// the legend texts drawn straight through one QPainter on an image of that size.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>

#include "app/info/capitalflow/Pie3DChart.h"
#include "bench/RatioReporter.h"
#include "platform/qt/gdi/Dc.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 700;
constexpr int kSlices = 8;

void BM_PieOurs(benchmark::State& state) {
  C3DPieModel model;
  model.CreateChart();
  model.FillSample(20260302);
  C3DPIE& chart = *model.GetChart();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  int angle = 0;
  for (auto _ : state) {
    chart.m_fStartAngle = static_cast<float>(angle);
    angle = (angle + 7) % 360;
    chart.Draw(&dc, CRect(0, 0, kWidth, kHeight));
    dc.GetPixel(0, 0);  // the drawing is done when its pixels can be read
  }
  dc.SelectObject(old);
}

void BM_PieReference(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QFont font(QStringLiteral("sans-serif"));
  font.setPixelSize(12);
  const QRectF top(50, 150, 500, 300);
  const QRectF bottom = top.translated(0, 60);
  int angle = 0;
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient panel(0, 0, kWidth, kHeight);
    panel.setColorAt(0, QColor(80, 80, 80));
    panel.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), panel);
    painter.setFont(font);
    for (int i = 0; i < kSlices; ++i) {
      const double from = angle + i * 45.0;
      const QColor color = QColor::fromHsv(i * 45, 200, 220);
      QLinearGradient face(0, top.top(), 0, top.bottom());
      face.setColorAt(0, color.darker(110));
      face.setColorAt(1, color.lighter(150));
      for (const QRectF& ellipse : {bottom, top}) {
        QPainterPath sector;
        sector.moveTo(ellipse.center());
        sector.arcTo(ellipse, -from, -45);
        sector.closeSubpath();
        painter.fillPath(sector, face);
        painter.setPen(QPen(color, 0.8));
        painter.drawPath(sector);
        if (ellipse == bottom) {
          QPainterPath wall;
          wall.arcMoveTo(top, -from);
          wall.arcTo(top, -from, -45);
          wall.arcTo(bottom, -from - 45, 45);
          wall.closeSubpath();
          painter.fillPath(wall, face);
          painter.drawPath(wall);
        }
      }
      painter.setPen(Qt::white);
      painter.drawText(QPointF(600, 70 + i * 20), QStringLiteral("超大单流入  12.34  万元"));
      painter.drawText(top.center() + QPointF(std::cos((from + 22) * M_PI / 180) * 150,
                                              std::sin((from + 22) * M_PI / 180) * 90),
                       QStringLiteral("12.50%"));
    }
    painter.end();
    angle = (angle + 7) % 360;
    benchmark::DoNotOptimize(image.pixel(0, 0));
  }
}

}  // namespace

BENCHMARK(BM_PieOurs)->Name("PieRepaint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieReference)->Name("PieRepaint/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunBenchmarksWithRatios(argc, argv);
}

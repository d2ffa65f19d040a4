// A chart-sized repaint through a device context: 10,000 LineTo segments, 2,000 TextOut
// and 2,000 FillSolidRect on a 1600 × 900 memory DC, against the same drawing straight
// through one QPainter on an image of that size (target: at most 2×). The XOR pair draws
// the same lines in R2_XORPEN, as a chart's crosshair does, against QPainter's XOR mode.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/FontMetrics.h"

namespace {

// Replays one fixed scene through two drawing paths so that their times can be compared. TheScene
// builds the shared coordinates, strings and colours once; Ours draws them through a CDC,
// Reference through QPainter. The four BM_ functions only choose between copy and XOR drawing, and
// in XOR mode both loops stop after the lines. Setup stays outside the timed loops, and the
// application object must exist before fonts and painters are used.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kSegments = 10000;
constexpr int kTexts = 2000;
constexpr int kFills = 2000;

struct Scene {
  std::vector<QPoint> line;  // kSegments + 1 points
  std::vector<QPoint> textAt;
  std::vector<std::u16string> texts;
  std::vector<QRect> fills;
  std::vector<COLORREF> fillColors;
};

// Built on the first call and shared afterwards. The constant seed makes the scene repeatable, but
// every value comes from one rand() sequence, so adding or moving a call changes all that follows.
const Scene& TheScene() {
  static const Scene scene = [] {
    Scene s;
    std::srand(20);
    int y = kHeight / 2;
    for (int i = 0; i <= kSegments; ++i) {
      // The step is -10 to 10, and the clamp keeps y on rows 0 to 899.
      y = std::clamp(y + std::rand() % 21 - 10, 0, kHeight - 1);
      // Multiplying before dividing spreads the points over the width: i = 6 gives x = 0, i = 7
      // gives 1, and the last point, i = 10000, gives 1600, one past the last column.
      s.line.emplace_back(i * kWidth / kSegments, y);
    }
    for (int i = 0; i < kTexts; ++i) {
      s.textAt.emplace_back(std::rand() % (kWidth - 60), std::rand() % (kHeight - 16));
      const std::string number = std::to_string(10 + std::rand() % 90) + "." + std::to_string(std::rand() % 100);
      s.texts.emplace_back(number.begin(), number.end());
    }
    for (int i = 0; i < kFills; ++i) {
      // Fills start 0.8 pixels apart on average, rounded down (0, 0, 1, 2, 3, 4), so with a width
      // of 5 neighbours overlap.
      const int x = (i * kWidth) / kFills;
      const int top = std::rand() % (kHeight - 100);
      // The lowest possible bottom is 799 + 99 = 898, inside the 900 rows.
      s.fills.emplace_back(x, top, 5, 10 + std::rand() % 90);
      s.fillColors.push_back(i % 2 == 0 ? RGB(255, 60, 60) : RGB(0, 200, 200));
    }
    return s;
  }();
  return scene;
}

LOGFONT ChartFont() {
  LOGFONT font;
  // A negative height asks for the character height rather than the cell height, which matches the
  // 12 pixels of ReferenceFont.
  font.lfHeight = -12;
  std::char_traits<char16_t>::copy(font.lfFaceName, u"宋体", 2);
  return font;
}

QFont ReferenceFont() {
  QFont font(QString::fromStdString(GetSubstituteFamilies(u"宋体").front()));
  font.setPixelSize(12);
  return font;
}

void Ours(benchmark::State& state, int rop2) {
  const Scene& scene = TheScene();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  CPen pen(PS_SOLID, 1, RGB(255, 255, 0));
  CFont font;
  const LOGFONT logFont = ChartFont();
  font.CreateFontIndirect(&logFont);
  CPen* oldPen = dc.SelectObject(&pen);
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(200, 200, 200));
  for (auto _ : state) {
    // Set in each round because the round ends its lines by going back to R2_COPYPEN.
    dc.SetROP2(rop2);
    dc.MoveTo(scene.line[0].x(), scene.line[0].y());
    // LineTo continues from the current position, so MoveTo takes point 0 and points 1 to 10000
    // make the 10,000 segments.
    for (int i = 1; i <= kSegments; ++i) dc.LineTo(scene.line[i].x(), scene.line[i].y());
    dc.SetROP2(R2_COPYPEN);
    if (rop2 != R2_COPYPEN) continue;
    for (int i = 0; i < kTexts; ++i) dc.TextOut(scene.textAt[i].x(), scene.textAt[i].y(), scene.texts[i]);
    for (int i = 0; i < kFills; ++i) {
      const QRect& r = scene.fills[i];
      dc.FillSolidRect(r.x(), r.y(), r.width(), r.height(), scene.fillColors[i]);
    }
    dc.GetPixel(0, 0);  // the drawing is done when its pixels can be read
  }
  // The pen, font and bitmap are destroyed before dc, which was declared first, so the old objects
  // go back in while the new ones still exist.
  dc.SelectObject(oldFont);
  dc.SelectObject(oldPen);
  dc.SelectObject(old);
}

void Reference(benchmark::State& state, bool xorMode) {
  const Scene& scene = TheScene();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QFont font = ReferenceFont();
  for (auto _ : state) {
    QPainter painter(&image);
    // Width 0 is a cosmetic pen in Qt, one pixel wide like the PS_SOLID pen in Ours.
    painter.setPen(QPen(QColor(255, 255, 0), 0));
    if (xorMode) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawPolyline(scene.line.data(), static_cast<int>(scene.line.size()));
    if (xorMode) continue;
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200));
    for (int i = 0; i < kTexts; ++i) {
      const std::u16string& text = scene.texts[i];
      // drawText takes the baseline, TextOut by default the top of the text, so y moves down by
      // 10: a text at y = 100 gets its baseline at 110.
      painter.drawText(QPoint(scene.textAt[i].x(), scene.textAt[i].y() + 10),
                       QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    }
    for (int i = 0; i < kFills; ++i) {
      const COLORREF c = scene.fillColors[i];
      // COLORREF keeps red in its low byte, unlike QRgb, so the channels are passed one by one.
      painter.fillRect(scene.fills[i], QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    painter.end();
    benchmark::DoNotOptimize(image.pixel(0, 0));
  }
}

void BM_ChartRepaintOurs(benchmark::State& state) { Ours(state, R2_COPYPEN); }
void BM_ChartRepaintReference(benchmark::State& state) { Reference(state, false); }
void BM_XorLinesOurs(benchmark::State& state) { Ours(state, R2_XORPEN); }
void BM_XorLinesReference(benchmark::State& state) { Reference(state, true); }

}  // namespace

BENCHMARK(BM_ChartRepaintOurs)->Name("ChartRepaint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartRepaintReference)->Name("ChartRepaint/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XorLinesOurs)->Name("XorLines/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XorLinesReference)->Name("XorLines/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Must come before QApplication, whose constructor picks the platform plugin; offscreen needs no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunBenchmarksWithRatios(argc, argv);
}

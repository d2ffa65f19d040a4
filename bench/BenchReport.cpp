// A quote list at tick rate: a report control of 5,000 records × 20 columns showing a
// page of 40 rows. "ReportRepaint": 5,000 item values change, then the page is painted
// (the control redraws its kept picture once and shows it). "ReportResort": the rows are
// sorted again by another column (a Populate). Both against the same reference: the 800
// cells of the page, their backgrounds and ready-made texts drawn straight with one
// QPainter on an image of the page's size. Target: each well under a 16 ms frame on one
// core, the repaint within a small multiple of the reference.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

constexpr int kRecords = 5000;
constexpr int kColumns = 20;
constexpr int kPageRows = 40;
constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 70;
constexpr int kHeaderHeight = 20;
constexpr int kWidth = kColumns * kColumnWidth;
constexpr int kHeight = kHeaderHeight + kPageRows * kRowHeight;

const char16_t kFace[] = u"宋体";

LOGFONT ListFont() {
  LOGFONT font;
  font.lfHeight = -12;
  std::char_traits<char16_t>::copy(font.lfFaceName, kFace, 2);
  return font;
}

double Value(int record, int column) { return 10.0 + ((record * 7919 + column * 104729) % 10007) / 100.0; }

COLORREF ColorOf(double value) { return value > 60 ? RGB(219, 70, 46) : RGB(80, 255, 80); }

// The list: a top-level window holding the control, filled once.
struct List {
  CWnd frame;
  CXTPReportControl report;
};

List& TheList() {
  static List* list = [] {
    vt::test::QtApp();
    auto* l = new List;
    l->frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    l->report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &l->frame, 1);
    CXTPReportPaintManager* paint = l->report.GetPaintManager();
    const LOGFONT font = ListFont();
    paint->SetTextFont(font);
    paint->SetCaptionFont(font);
    paint->m_clrControlBack = 0;
    paint->SetRowHeight(kRowHeight);
    paint->SetHeaderHeight(kHeaderHeight);
    l->report.GetReportHeader()->SetAutoColumnSizing(FALSE);
    l->report.SetFreezeColumnsCount(3);
    for (int c = 0; c < kColumns; ++c) {
      const std::u16string caption = u"列" + std::u16string(1, static_cast<char16_t>(u'A' + c));
      l->report.AddColumn(new CXTPReportColumn(c, caption.c_str(), kColumnWidth, FALSE))->SetAlignment(DT_CENTER);
    }
    for (int r = 0; r < kRecords; ++r) {
      auto* record = new CXTPReportRecord;
      for (int c = 0; c < kColumns; ++c) {
        auto* item = record->AddItem(new CXTPReportRecordItemNumber(Value(r, c), u"%.2lf"));
        item->SetTextColor(ColorOf(Value(r, c)));
        if (c >= 5 && c <= 7) item->SetBackgroundColor(0x191919);
      }
      l->report.AddRecord(record);
    }
    l->report.Populate();
    l->report.UpdateWindow();
    return l;
  }();
  return *list;
}

void BM_RepaintOurs(benchmark::State& state) {
  List& list = TheList();
  CXTPReportRecords* records = list.report.GetRecords();
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    for (int r = 0; r < kRecords; ++r) {
      auto* item = static_cast<CXTPReportRecordItemNumber*>(records->GetAt(r)->GetItem(3 + (r + tick) % 15));
      const double value = Value(r + tick, 3);
      item->SetValue(value);
      item->SetTextColor(ColorOf(value));
    }
    list.report.RedrawControl();
    list.report.UpdateWindow();
    benchmark::DoNotOptimize(list.report.IsChanged());
  }
}

void BM_ResortOurs(benchmark::State& state) {
  List& list = TheList();
  int column = 0;
  for (auto _ : state) {
    column = (column + 7) % kColumns;
    list.report.GetColumns()->SetSortColumn(list.report.GetColumns()->GetAt(column), column % 2 == 0);
    list.report.ReSortRows();
  }
  list.report.GetColumns()->SetSortColumn(nullptr, TRUE);
}

// The page drawn straight: header captions, then every cell's background and text.
void BM_Reference(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QFont font(QString::fromStdString(GetSubstituteFamilies(kFace).front()));
  font.setPixelSize(12);
  std::vector<QString> texts;
  std::vector<QColor> colors;
  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      texts.push_back(QString::number(Value(r, c), 'f', 2));
      const COLORREF color = ColorOf(Value(r, c));
      colors.emplace_back(GetRValue(color), GetGValue(color), GetBValue(color));
    }
  }
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::black);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int c = 0; c < kColumns; ++c) {
      painter.drawText(QRect(c * kColumnWidth, 0, kColumnWidth, kHeaderHeight), Qt::AlignCenter,
                       QStringLiteral("列") + QChar(u'A' + c));
    }
    for (int r = 0; r < kPageRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const QRect cell(c * kColumnWidth, kHeaderHeight + r * kRowHeight, kColumnWidth, kRowHeight);
        if (c >= 5 && c <= 7) painter.fillRect(cell, QColor(0x19, 0x19, 0x19));
        painter.setPen(colors[static_cast<size_t>(r * kColumns + c)]);
        painter.drawText(cell, Qt::AlignCenter, texts[static_cast<size_t>(r * kColumns + c)]);
      }
    }
    painter.end();
    benchmark::DoNotOptimize(image.pixel(0, 0));
  }
}

}  // namespace

BENCHMARK(BM_RepaintOurs)->Name("ReportRepaint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Name("ReportRepaint/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResortOurs)->Name("ReportResort/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)->Name("ReportResort/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN();

// The formula editor's source box, offscreen.
//
// SyntaxPaint: the 60 visible lines of a 500-line formula painted token by token in their
// colours (every paint tokenises them again), against the plain editor painting the same
// lines in one colour. The paint should stay under 2 ms ("ms" counter).
// SyntaxKeystroke: one typed character, from the key's message to the repainted window,
// against the same in the plain editor. It should stay under 16 ms, one frame ("ms" counter).
#include <QApplication>
#include <chrono>
#include <cstdlib>

#include "app/formula_ui/StockSyntaxEditCtrl.h"
#include "bench/RatioReporter.h"
#include "platform/qt/WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 500;
constexpr int kVisible = 60;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A formula of many kinds of tokens, 500 lines long.
CXStringT LongFormula() {
  static const char16_t* const kPattern[] = {
      u"INPUT: N(20,120,5), P(2,10,1), M(9,100,1);",
      u"MID: MA(CLOSE(),N); // 中轨",
      u"UPPER: mid+p*std(close(),n), colorred, linethick2;",
      u"LOWER: MID-P*STD(CLOSE(),N), COLOR00FF00;",
      u"IF close>upper and vol>ref(vol,1)*1.5 then x:=\"上穿\" else x:=\"\";",
      u"\tDIF: EMA(CLOSE(),12)-EMA(CLOSE(),26); DEA: EMA(DIF,M);",
      u"STICKLINE(CLOSE()>OPEN(),OPEN(),CLOSE(),0.8,0), COLORSTICK;",
      u"SIG: CROSS(DIF,DEA) AND FINANCE.PE<30, NODRAW;",
  };
  CXStringT text;
  for (int i = 0; i < kLines; ++i) {
    if (i > 0) text += u"\r\n";
    text += kPattern[i % (sizeof(kPattern) / sizeof(kPattern[0]))];
  }
  return text;
}

class CTopWnd : public CWnd {};

// An editor that shows 60 lines of the formula, from line 200 on.
template <class Editor>
struct Setup {
  CTopWnd top;
  Editor edit;

  Setup() {
    top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 1500), nullptr, 0);
    edit.Create(CRect(0, 0, 900, 1500), &top, 99);
    edit.SetText(LongFormula());
    // Tall enough for 60 whole lines with the margins and the scroll bar.
    for (int height = kVisible * edit.nLineHeight; edit.GetVisibleLines() != kVisible && height < 1500; ++height) {
      edit.MoveWindow(0, 0, 900, height);
    }
    edit.SetFocus();
    edit.SetCaretPosition(200, 5);
    edit.nTopLine = 200;
    edit.UpdateWindow();
    if (edit.GetDrawEndLine() - edit.nTopLine != kVisible) std::abort();
  }
};

template <class Editor>
Setup<Editor>& Shared() {
  static Setup<Editor> setup;
  return setup;
}

template <class Editor>
void Paint(benchmark::State& state) {
  Setup<Editor>& s = Shared<Editor>();
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&memory, 900, 1500);
  CBitmap* old = memory.SelectObject(&bitmap);
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    s.edit.OnDraw(&memory);
    const double ms = Ms(Clock::now() - t0);
    state.SetIterationTime(ms / 1e3);
    total += ms;
    ++runs;
  }
  memory.SelectObject(old);
  state.counters["ms"] = runs > 0 ? total / static_cast<double>(runs) : 0;
}

// A character typed at the caret and the window repainted; the character is taken back
// again outside the timing, so every run types into the same text.
template <class Editor>
void Keystroke(benchmark::State& state) {
  Setup<Editor>& s = Shared<Editor>();
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    s.edit.SendMessage(WM_CHAR, u'x', 1);
    s.edit.UpdateWindow();
    const double ms = Ms(Clock::now() - t0);
    state.SetIterationTime(ms / 1e3);
    total += ms;
    ++runs;
    s.edit.Undo();
    s.edit.UpdateWindow();
  }
  state.counters["ms"] = runs > 0 ? total / static_cast<double>(runs) : 0;
}

void BM_Paint_ours(benchmark::State& state) { Paint<CStockSyntaxEditCtrl>(state); }
BENCHMARK(BM_Paint_ours)->Name("SyntaxPaint/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Paint_reference(benchmark::State& state) { Paint<CSimpleEditCtrl>(state); }
BENCHMARK(BM_Paint_reference)->Name("SyntaxPaint/reference")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Keystroke_ours(benchmark::State& state) { Keystroke<CStockSyntaxEditCtrl>(state); }
BENCHMARK(BM_Keystroke_ours)->Name("SyntaxKeystroke/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Keystroke_reference(benchmark::State& state) { Keystroke<CSimpleEditCtrl>(state); }
BENCHMARK(BM_Keystroke_reference)->Name("SyntaxKeystroke/reference")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  CWinApp app(u"Vantora");
  app.InitApplication(argc, argv);
  return RunBenchmarksWithRatios(argc, argv);
}

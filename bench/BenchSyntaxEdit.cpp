// The formula editor's source box, offscreen.
//
// SyntaxPaint: the 60 visible lines of a 500-line formula painted token by token in their
// colours (every paint tokenises them again), against the plain editor painting the same
// lines in one colour. The paint should stay under 2 ms ("ms" counter).
// SyntaxKeystroke: one typed character, from the key's message to the repainted window,
// against the same in the plain editor. It should stay under 16 ms, one frame ("ms" counter).
// SyntaxKeystroke5000: the same in a formula of 5,000 lines, typed in its middle. It should
// stay under 5 ms ("ms" counter).
// "best_ms" is the fastest single run: on a busy machine the nearest to a quiet one.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/formula_ui/StockSyntaxEditCtrl.h"
#include "bench/RatioReporter.h"
#include "platform/qt/window/WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVisible = 60;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A formula of many kinds of tokens, `lines` lines long.
CXStringT LongFormula(int lines) {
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
  for (int i = 0; i < lines; ++i) {
    if (i > 0) text += u"\r\n";
    text += kPattern[i % (sizeof(kPattern) / sizeof(kPattern[0]))];
  }
  return text;
}

class CTopWnd : public CWnd {};

// An editor that shows 60 lines of a formula of `Lines` lines, from line 200 on (500 lines)
// or from its middle.
template <class Editor, int Lines>
struct Setup {
  CTopWnd top;
  Editor edit;

  Setup() {
    top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 1500), nullptr, 0);
    edit.Create(CRect(0, 0, 900, 1500), &top, 99);
    edit.SetText(LongFormula(Lines));
    const int top = Lines > 500 ? Lines / 2 : 200;
    // Tall enough for 60 whole lines with the margins and the scroll bar.
    for (int height = kVisible * edit.nLineHeight; edit.GetVisibleLines() != kVisible && height < 1500; ++height) {
      edit.MoveWindow(0, 0, 900, height);
    }
    edit.SetFocus();
    edit.SetCaretPosition(top, 5);
    edit.nTopLine = top;
    edit.UpdateWindow();
    if (edit.GetDrawEndLine() - edit.nTopLine != kVisible) std::abort();
  }
};

template <class Editor, int Lines = 500>
Setup<Editor, Lines>& Shared() {
  static Setup<Editor, Lines> setup;
  return setup;
}

// Times of single runs: their mean ("ms") and the fastest ("best_ms").
struct Runs {
  double total = 0;
  double best = 0;
  int64_t count = 0;

  void Add(benchmark::State& state, double ms) {
    state.SetIterationTime(ms / 1e3);
    total += ms;
    best = count == 0 ? ms : std::min(best, ms);
    ++count;
  }
  void Report(benchmark::State& state) const {
    state.counters["ms"] = count > 0 ? total / static_cast<double>(count) : 0;
    state.counters["best_ms"] = best;
  }
};

template <class Editor>
void Paint(benchmark::State& state) {
  Setup<Editor, 500>& s = Shared<Editor>();
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&memory, 900, 1500);
  CBitmap* old = memory.SelectObject(&bitmap);
  Runs runs;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    s.edit.OnDraw(&memory);
    runs.Add(state, Ms(Clock::now() - t0));
  }
  memory.SelectObject(old);
  runs.Report(state);
}

// A character typed at the caret and the window repainted; the character is taken back
// again outside the timing, so every run types into the same text.
template <class Editor, int Lines>
void Keystroke(benchmark::State& state) {
  Setup<Editor, Lines>& s = Shared<Editor, Lines>();
  Runs runs;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    s.edit.SendMessage(WM_CHAR, u'x', 1);
    s.edit.UpdateWindow();
    runs.Add(state, Ms(Clock::now() - t0));
    s.edit.Undo();
    s.edit.UpdateWindow();
  }
  runs.Report(state);
}

void BM_Paint_ours(benchmark::State& state) { Paint<CStockSyntaxEditCtrl>(state); }
BENCHMARK(BM_Paint_ours)->Name("SyntaxPaint/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Paint_reference(benchmark::State& state) { Paint<CSimpleEditCtrl>(state); }
BENCHMARK(BM_Paint_reference)->Name("SyntaxPaint/reference")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Keystroke_ours(benchmark::State& state) { Keystroke<CStockSyntaxEditCtrl, 500>(state); }
BENCHMARK(BM_Keystroke_ours)->Name("SyntaxKeystroke/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Keystroke_reference(benchmark::State& state) { Keystroke<CSimpleEditCtrl, 500>(state); }
BENCHMARK(BM_Keystroke_reference)->Name("SyntaxKeystroke/reference")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Keystroke5000_ours(benchmark::State& state) { Keystroke<CStockSyntaxEditCtrl, 5000>(state); }
BENCHMARK(BM_Keystroke5000_ours)->Name("SyntaxKeystroke5000/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Keystroke5000_reference(benchmark::State& state) { Keystroke<CSimpleEditCtrl, 5000>(state); }
BENCHMARK(BM_Keystroke5000_reference)
    ->Name("SyntaxKeystroke5000/reference")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  CWinApp app(u"Vantora");
  app.InitApplication(argc, argv);
  return RunBenchmarksWithRatios(argc, argv);
}

// Flag texts come from user formulas, which may come from other people's files. The input,
// read as UTF-16LE units, is shown in the bubble as a chart shows it (offscreen): the
// allow-list, the layout and the picture of the text. What the allow-list keeps passes it
// again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/drawing/BubbleWindow.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

CBubbleToolTip* g_bubble = nullptr;

}  // namespace

// Fontconfig keeps what it reads of the fonts for the life of the process, which
// LeakSanitizer reads as leaks: they are not the bubble's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vt::test::QtApp();  // offscreen
  g_bubble = new CBubbleToolTip(nullptr);
  g_bubble->SetColorScheme(10);
  g_bubble->SetTransparency();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;  // a flag text is a line or two; the layout is the cost
  CXStringT text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const CXStringT clean = SanitizeBubbleMarkup(text);
  if (SanitizeBubbleMarkup(clean) != clean) std::abort();
  if (!g_bubble->ShowBubble(text, nullptr, 200, 200)) std::abort();
  if (!text.empty() && g_bubble->ShownMarkup() != clean) std::abort();
  return 0;
}

// The settings text comes from a server: its section and key lookups must answer from one
// pass over it, whatever it holds. The input, read as UTF-16LE units, is the text; the
// lookups the start-up makes run over it, and each must end well within a second of CPU
// time (its own thread's, so that a busy machine does not count against it).
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/drawing/SettingsText.h"

namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class Lookup>
void Timed(Lookup lookup) {
  const double begin = ThreadCpuSeconds();
  lookup();
  if (ThreadCpuSeconds() - begin > 1.0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXStringT text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  for (const char16_t* name : {u"F10_setup", u"", u"a"}) {
    CXStringT body;
    Timed([&] {
      if (FindSettingsSection(text, name, body)) {
        // The body is a piece of the text after its header.
        if (body.empty() || text.find(body) == CXStringT::npos) std::abort();
      } else if (!body.empty()) {
        std::abort();
      }
    });
    Timed([&] { ReadF10Address(body); });
  }
  CXStringT value;
  Timed([&] { ReadSettingValue(text, u"F10_address", u"", value); });
  if (value.size() > text.size()) std::abort();
  return 0;
}

// The settings text comes from a server: its section and key lookups must answer from one
// pass over it, whatever it holds. The input, read as UTF-16LE units, is the text; the
// lookups the start-up makes run over it, and each must end well within a second.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/drawing/SettingsText.h"

namespace {

template <class Lookup>
void Timed(Lookup lookup) {
  const auto begin = std::chrono::steady_clock::now();
  lookup();
  if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(1)) std::abort();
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

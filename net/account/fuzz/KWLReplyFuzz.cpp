// The account server's bytes as the client reads them: a stream of replies, each header
// then body, handed to the handlers of every type (stored and announced). Nothing may be
// read past the stream or a body, whatever the lengths and counts say.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/account/KWLReplies.h"
#include "store/fuzz/FuzzSupport.h"

namespace {

bool Prepare() {
  fuzz_support::MakeProgramFolder({"Data"});
  fuzz_support::AnswerMessageBoxesAtOnce();
  fuzz_support::AddSmallStockList();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Prepare();
  (void)ready;
  size_t at = 0;
  const auto receive = [&](void* buffer, int length) {
    const size_t n = std::min(size - at, static_cast<size_t>(length));
    std::memcpy(buffer, data + at, n);
    at += n;
    return static_cast<int>(n);
  };
  while (ReadKWLReply(receive) == KWLReadResult::Handled) {
  }
  return 0;
}

// BLOCK.DEF and the .BLK files come from another vendor's folder. The input is a BLOCK.DEF
// text, then (after the first byte 0x01) a .BLK file. Every sector name taken is a plain
// file name, there are no more names or groups than bytes or than their bounds, and every
// code is eight characters. Reading is one pass: the CPU time of the parse (its own
// thread's, so that a busy machine does not count against it) stays within a bound that
// grows with the input's length, not its square.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shell/tools/SectorImport.h"

namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Half a second, then five microseconds a byte: a sanitizer build reads the seed of 64 KB
// of headers on one line in well under a tenth of that on a busy machine, and a reader that
// goes over the rest of the line again for each header on it takes seconds.
double CpuBound(size_t bytes) { return 0.5 + 5e-6 * static_cast<double>(bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\x01');
  const std::string blockDef = input.substr(0, split);
  const std::vector<uint8_t> blk =
      split == std::string::npos ? std::vector<uint8_t>() : std::vector<uint8_t>(data + split + 1, data + size);

  // Never more sector names than the text has bytes: a header repeated does not repeat its
  // section.
  size_t names = 0;
  const double begin = ThreadCpuSeconds();
  const std::vector<tag_BLOCK_LIST_STRUCT> groups = ParseBlockDef(blockDef);
  if (ThreadCpuSeconds() - begin > CpuBound(blockDef.size())) std::abort();
  if (groups.size() > kMaxSectorGroups || groups.size() > blockDef.size()) std::abort();
  for (const tag_BLOCK_LIST_STRUCT& group : groups) {
    if (group.name.empty()) std::abort();
    for (const std::string& name : group.items) {
      if (!CBlockFileImporter::IsPlainFileName(name)) std::abort();
    }
    names += group.items.size();
  }
  if (names > blockDef.size() || names > kMaxSectorNames) std::abort();
  for (const std::string& code : ParseBlkCodes(blk)) {
    if (code.size() != 8 || code.find('\0') != std::string::npos) std::abort();
  }
  return 0;
}

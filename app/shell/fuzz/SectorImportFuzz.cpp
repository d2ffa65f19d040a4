// BLOCK.DEF and the .BLK files come from another vendor's folder. The input is a BLOCK.DEF
// text, then (after the first byte 0x01) a .BLK file. Every sector name taken is a plain
// file name, there are no more names than bytes, and every code is eight characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shell/tools/SectorImport.h"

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
  for (const tag_BLOCK_LIST_STRUCT& group : ParseBlockDef(blockDef)) {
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

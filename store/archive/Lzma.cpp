/*
 * Unpacking hands the work to the buffer itself, while packing drives liblzma's raw encoder in one
 * pass from a caller's span into a vector. Failures there come back as SDK-style result codes,
 * with liblzma's own codes translated on the way.
 */
#include "store/archive/Lzma.h"

#include <lzma.h>

#include <memory>
#include <new>

bool UnpackLzma(CByteArchive& buffer, const uint8_t properties[5], uint32_t unpackedSize) {
  if (buffer.Size() == 0) return false;
  return buffer.UnpackLzma(std::span<const uint8_t, 5>(properties, 5), unpackedSize);
}

namespace {

int PackResultOf(lzma_ret result) {
  switch (result) {
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
      return LZMA_PACK_ERROR_MEM;
    case LZMA_OPTIONS_ERROR:
    case LZMA_PROG_ERROR:
      return LZMA_PACK_ERROR_PARAM;
    default:
      return LZMA_PACK_ERROR_FAIL;
  }
}

}  // namespace

// Failures before the output is allocated leave `output` as it was; encoding failures empty it.
int PackLzmaRaw(std::span<const uint8_t> input, size_t maxOutput, std::vector<uint8_t>& output,
                std::array<uint8_t, 5>& properties, const tag_LZMA_PACK_SETTINGS_STRUCT& settings) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 0)) return LZMA_PACK_ERROR_PARAM;
  // The SDK's level 0: the fast mode over a four-byte hash chain.
  options.dict_size = settings.DictionarySize;
  options.lc = settings.LiteralContextBits;
  options.lp = settings.LiteralPositionBits;
  options.pb = settings.PositionBits;
  options.nice_len = settings.FastBytes;
  options.mode = LZMA_MODE_FAST;
  options.mf = LZMA_MF_HC4;
  options.depth = 0;
  // No end mark: the receiver is told the unpacked size.
  options.ext_flags = 0;
  lzma_set_ext_size(options, input.size());
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // The default settings give 5D 00 00 01 00: (2 * 5 + 0) * 9 + 3 = 93, then the dictionary size
  // 65536, low byte first.
  lzma_ret result = lzma_properties_encode(&filters[0], properties.data());
  if (result != LZMA_OK) return PackResultOf(result);

  lzma_stream stream = LZMA_STREAM_INIT;
  result = lzma_raw_encoder(&stream, filters);
  if (result != LZMA_OK) return PackResultOf(result);
  // Declared after `stream`, so every later return frees the encoder's memory while the struct
  // still exists.
  std::unique_ptr<lzma_stream, decltype(&lzma_end)> owner(&stream, &lzma_end);
  try {
    output.assign(maxOutput, 0);
  } catch (const std::bad_alloc&) {
    return LZMA_PACK_ERROR_MEM;
  }
  stream.next_in = input.data();
  stream.avail_in = input.size();
  stream.next_out = output.data();
  stream.avail_out = output.size();
  for (;;) {
    result = lzma_code(&stream, LZMA_FINISH);
    if (result == LZMA_STREAM_END) break;
    // The end of the stream is tested first, so a stream that exactly fills `maxOutput` still
    // succeeds.
    if (result == LZMA_BUF_ERROR || (result == LZMA_OK && stream.avail_out == 0)) {
      output.clear();
      return LZMA_PACK_ERROR_OUTPUT_EOF;
    }
    if (result != LZMA_OK) {
      output.clear();
      return PackResultOf(result);
    }
  }
  // Cuts off the zero filling beyond the bytes the encoder wrote.
  output.resize(stream.total_out);
  return LZMA_PACK_OK;
}

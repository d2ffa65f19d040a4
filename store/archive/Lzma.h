// The LZMA helpers of the received and sent buffers: unpacking a buffer in place, and the
// one-call packer of the extended-data packets (a raw LZMA stream with five property bytes
// and no end mark, as the LZMA SDK's LzmaCompress writes it; liblzma's LZMA1 encoder).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "store/archive/ByteArchive.h"

// Replaces the compressed bytes of `buffer` by `unpackedSize` decoded bytes (read mode).
// False for an empty buffer or a decoder error (logged); the buffer then keeps its bytes.
bool UnpackLzma(CByteArchive& buffer, const uint8_t properties[5], uint32_t unpackedSize);

// The result codes of the LZMA SDK that the packer can give.
enum LZMA_PACK_RESULT : int {
  LZMA_PACK_OK = 0,
  LZMA_PACK_ERROR_MEM = 2,         // SZ_ERROR_MEM
  LZMA_PACK_ERROR_PARAM = 5,       // SZ_ERROR_PARAM
  LZMA_PACK_ERROR_OUTPUT_EOF = 7,  // SZ_ERROR_OUTPUT_EOF: the stream did not fit
  LZMA_PACK_ERROR_FAIL = 11,       // SZ_ERROR_FAIL
};

// The settings of a pack: the SDK's level 0 with its dictionary, literal and position bits
// and fast bytes.
struct tag_LZMA_PACK_SETTINGS_STRUCT {
  uint32_t DictionarySize = 1 << 16;
  uint32_t LiteralContextBits = 3;
  uint32_t LiteralPositionBits = 0;
  uint32_t PositionBits = 2;
  uint32_t FastBytes = 32;
};

// Packs `input` into at most `maxOutput` bytes: `output` gets the stream and `properties`
// the five property bytes (written also when the stream does not fit). LZMA_PACK_OK, or
// LZMA_PACK_ERROR_OUTPUT_EOF when the stream would pass `maxOutput`, or another code of the
// table. An empty input packs to the range coder's five start bytes.
int PackLzmaRaw(std::span<const uint8_t> input, size_t maxOutput, std::vector<uint8_t>& output,
                std::array<uint8_t, 5>& properties, const tag_LZMA_PACK_SETTINGS_STRUCT& settings = {});

// Raw LZMA streams for the unpacking tests, made by liblzma's LZMA1 encoder: the five
// property bytes kept apart and the stream with or without its end mark, as the data
// sources send them.
#pragma once

#include <gtest/gtest.h>
#include <lzma.h>

#include <array>
#include <cstdint>
#include <vector>

namespace store_test {

struct LzmaPacked {
  std::array<uint8_t, 5> properties{};
  std::vector<uint8_t> stream;
};

inline LzmaPacked PackLzma(const std::vector<uint8_t>& input, bool endMark, uint32_t dictSize = 1 << 16) {
  lzma_options_lzma options;
  EXPECT_FALSE(lzma_lzma_preset(&options, 5));
  options.dict_size = dictSize;
  options.ext_flags = endMark ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  LzmaPacked packed;
  EXPECT_EQ(lzma_properties_encode(&filters[0], packed.properties.data()), LZMA_OK);

  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
  packed.stream.resize(input.size() + input.size() / 2 + 64);
  stream.next_in = input.data();
  stream.avail_in = input.size();
  stream.next_out = packed.stream.data();
  stream.avail_out = packed.stream.size();
  EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
  packed.stream.resize(stream.total_out);
  lzma_end(&stream);
  return packed;
}

}  // namespace store_test

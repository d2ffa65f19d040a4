// The byte archive on the stores' hot path: writing and reading 5,000 records the size of
// a real-time quote, against a plain memcpy of the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/RatioReporter.h"
#include "store/archive/ByteArchive.h"

namespace {

// Times the storing and loading of a vector of made-up quotes, each beside a memcpy of the same
// bytes. Image builds the finished archive, which serves as input for reading, as source for both
// references and as the measure of bytes processed. Loading takes values from the end of the
// archive backwards, which shapes both the record's Serialize and the reset at the start of each
// read pass.
constexpr int kRecords = 5000;

// About the size and shape of a real-time quote: 35 numbers, most of them prices.
struct BenchQuote {
  int32_t m_nStockID = 0;
  int32_t m_nTime = 0;
  int32_t m_nTradeSide = 0;
  int32_t m_nTickCount = 0;
  float m_fPrevClose = 0, m_fOpen = 0, m_fHigh = 0, m_fLow = 0, m_fLast = 0;
  double m_dVolume = 0, m_dAmount = 0;
  float m_fBuyPrice[5] = {}, m_fBuyVolume[5] = {}, m_fSellPrice[5] = {}, m_fSellVolume[5] = {};
  float m_fCurVolume = 0, m_fRiseSpeed = 0, m_fTurnover = 0;

  // The loading branch names the fields in the exact reverse of the storing one: m_fTurnover is
  // written last and read first. A new field must go into both branches at mirrored places, or the
  // reads after it take the wrong bytes.
  void Serialize(CByteArchive& ar) {
    if (ar.IsStoring()) {
      ar.WriteInt32(m_nStockID).WriteInt32(m_nTime).WriteInt32(m_nTradeSide).WriteInt32(m_nTickCount);
      ar.WriteFloat(m_fPrevClose).WriteFloat(m_fOpen).WriteFloat(m_fHigh).WriteFloat(m_fLow).WriteFloat(m_fLast);
      ar.Write(m_dVolume).Write(m_dAmount);
      ar.WriteRaw(m_fBuyPrice).WriteRaw(m_fBuyVolume).WriteRaw(m_fSellPrice).WriteRaw(m_fSellVolume);
      ar.WriteFloat(m_fCurVolume).WriteFloat(m_fRiseSpeed).WriteFloat(m_fTurnover);
    } else {
      ar.ReadFloat(m_fTurnover).ReadFloat(m_fRiseSpeed).ReadFloat(m_fCurVolume);
      ar.ReadRaw(m_fSellVolume).ReadRaw(m_fSellPrice).ReadRaw(m_fBuyVolume).ReadRaw(m_fBuyPrice);
      ar.Read(m_dAmount).Read(m_dVolume);
      ar.ReadFloat(m_fLast).ReadFloat(m_fLow).ReadFloat(m_fHigh).ReadFloat(m_fOpen).ReadFloat(m_fPrevClose);
      ar.ReadInt32(m_nTickCount).ReadInt32(m_nTradeSide).ReadInt32(m_nTime).ReadInt32(m_nStockID);
    }
  }
};

std::vector<BenchQuote> Quotes() {
  std::vector<BenchQuote> quotes(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    BenchQuote& q = quotes[i];
    q.m_nStockID = 808333328 + i;
    q.m_nTime = 93000 + i;
    // Prices run from 10.00 to 10.99 and repeat every 100 records; i = 250 gives 10.50, with the
    // fifth buy price 0.04 below it.
    q.m_fLast = 10.0f + static_cast<float>(i % 100) / 100;
    q.m_dVolume = 1e6 + i;
    for (int level = 0; level < 5; ++level) q.m_fBuyPrice[level] = q.m_fLast - 0.01f * static_cast<float>(level);
  }
  return quotes;
}

// The archive comes back still in storing mode, so a reader has to switch it first.
CByteArchive Image(const std::vector<BenchQuote>& quotes) {
  CByteArchive ar;
  ar.SetStoring(true);
  ar.WriteVector(quotes);
  return ar;
}

void WriteOurs(benchmark::State& state) {
  const std::vector<BenchQuote> quotes = Quotes();
  for (auto _ : state) {
    // Made anew in each pass, so the cost of getting the buffer is timed here, as the malloc is in
    // WriteReference.
    CByteArchive ar;
    ar.SetStoring(true);
    ar.WriteVector(quotes);
    benchmark::DoNotOptimize(ar.Data());
  }
  // The image measured here is built after the loop, outside the timed part.
  state.SetBytesProcessed(state.iterations() * int64_t{Image(quotes).Size()});
}

// A fresh buffer and one memcpy of the finished image.
void WriteReference(benchmark::State& state) {
  const CByteArchive image = Image(Quotes());
  for (auto _ : state) {
    void* buffer = std::malloc(image.Size());
    std::memcpy(buffer, image.Data(), image.Size());
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{image.Size()});
}

void ReadOurs(benchmark::State& state) {
  CByteArchive ar = Image(Quotes());
  // Reading uses the archive up from its end. Without the full size to return to, the second pass
  // would have nothing to read.
  const uint32_t size = ar.Size();
  std::vector<BenchQuote> quotes;
  for (auto _ : state) {
    ar.Resize(size);  // back to the end of the image; the bytes stay
    ar.SetStoring(false);
    ar.ReadVector(quotes);
    benchmark::DoNotOptimize(quotes.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{size});
}

void ReadReference(benchmark::State& state) {
  const CByteArchive image = Image(Quotes());
  // Allocated once before the loop, so a pass times the copy alone, unlike WriteReference, which
  // allocates each time.
  std::vector<uint8_t> out(image.Size());
  for (auto _ : state) {
    std::memcpy(out.data(), image.Data(), image.Size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{image.Size()});
}

}  // namespace

BENCHMARK(WriteOurs)->Name("ArchiveWrite5000Quotes/ours");
BENCHMARK(WriteReference)->Name("ArchiveWrite5000Quotes/reference");
BENCHMARK(ReadOurs)->Name("ArchiveRead5000Quotes/ours");
BENCHMARK(ReadReference)->Name("ArchiveRead5000Quotes/reference");

VT_BENCHMARK_MAIN()

// Formula runs over outside bytes: formula source from users and imported files, compiled
// forms from formula files, and bars from K-line files and quote servers. Each input is a
// formula source and a series of bars; the source is compiled and run over the bars (full
// run, then a last-bar run after one more bar), and with the mutation bit set the compiled
// form is damaged first, as a form read from a file may be. No input may crash a run, hang
// it or make it read outside its data.
//
// Input: byte 0 flags (bits 0-1 formula type - 1, bit 2 damage the form, bit 3 NaN bars,
// bits 4-7 period), byte 1 bar count (mod 48), then 4 bytes a bar, then the source in
// UTF-8 up to a 0 byte, then damages of 3 bytes each (instruction, field, value).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/compiler/CompileState.h"
#include "formula/compiler/Reckoner.h"
#include "formula/runtime/FormulaRunner.h"
#include "platform/core/Encoding.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

constexpr int kFormulaId = 900000;

tag_KLINE_STRUCT::KLBaseType MakeBar(const uint8_t* bytes, double& price, int64_t& time, bool nan) {
  tag_KLINE_STRUCT::KLBaseType bar;
  price = std::fmax(0.5, price + (static_cast<int>(bytes[0]) - 128) / 50.0);
  const double spread = bytes[1] / 100.0;
  time += bytes[3] % 4 == 0 ? 300 : 86400;
  bar.m_Time = CAdvDateTime(time);
  bar.m_fOpen = static_cast<float>(price - spread / 3);
  bar.m_fHigh = static_cast<float>(price + spread);
  bar.m_fLow = static_cast<float>(price - spread);
  bar.m_fClose = nan && bytes[2] % 7 == 0 ? std::nanf("") : static_cast<float>(price);
  bar.m_fVolume = static_cast<float>(bytes[2] * 100);
  bar.m_fAmount = static_cast<float>(bytes[2] * price);
  return bar;
}

void Damage(MACHINE_TYPE& machine, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i + 3 <= size && !machine.Code.empty(); i += 3) {
    tag_MACHINE_CODE_STRUCT& code = machine.Code[bytes[i] % machine.Code.size()];
    const int value = static_cast<int8_t>(bytes[i + 2]);
    switch (bytes[i + 1] % 12) {
      case 0: code.Opcode = bytes[i + 2] < 128 ? value : 1000 + value * 7; break;
      case 1: code.Slot[SLOT_JUMP_TARGET] = value; break;
      case 2: code.Slot[SLOT_SECOND_TARGET] = value; break;
      case 3: code.Slot[SLOT_VAR_SLOT] = value; break;
      case 4: code.Slot[SLOT_VAR_SIZE] = value; break;
      case 5: code.Slot[SLOT_REFERENCE] = value; break;
      case 6: code.Slot[SLOT_ARG_COUNT] = value; break;
      case 7: code.OutputIndex = value; break;
      case 8: code.DrawLineNumber = value; break;
      case 9: code.PoolIndex = value; break;
      case 10: machine.ReferenceCallCount = value; break;
      default: machine.Code.erase(machine.Code.begin() + static_cast<long>(bytes[i] % machine.Code.size())); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetFormulaLoopLimit(2000);
  MACHINE_TYPE called;
  CXStringT error;
  if (CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"MYMA", u"INPUT: N(5,100,1); MA1: MA(CLOSE(),N);", called,
                              error)) {
    CCalledFormulaLibrary::Put(u"MYMA", called);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const size_t bars = data[1] % 48;
  size_t at = 2;
  if (size < at + bars * 4) return 0;

  tag_KLINE_STRUCT series;
  double price = 10;
  int64_t time = CAdvDateTime(2024, 1, 2, 9, 30, 0).GetTime();
  for (size_t b = 0; b < bars; ++b, at += 4) series.m_BaseVector.push_back(MakeBar(data + at, price, time, flags & 8));
  series.CalcPriceRange();
  series.m_fCapital = 100000;
  series.m_fGridScale = 100;
  series.m_nGridCount =
      bars > 0 ? static_cast<int32_t>(std::fmin((series.m_fMaxPrice - series.m_fMinPrice) * 100, 3000)) + 1 : 0;
  series.m_spIndex = std::make_shared<tag_KLINE_STRUCT>(series);

  size_t end = at;
  while (end < size && data[end] != 0) ++end;
  const std::u16string source = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + at), end - at));
  const auto type = static_cast<FORMULA_TYPE>((flags & 3) + 1);

  // The compiler keeps its last tree and compiled form until the next compile; they go when
  // the input is done, so that an input frees what it allocates and is not taken for a
  // leak (each suspected leak costs libFuzzer a second run and a full LeakSanitizer scan).
  struct ReleaseCompileState {
    ~ReleaseCompileState() { CCompileState::Get().Reset(); }
  } release;
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  CXStringT error;
  if (!CReckoner::StartCompile(type, u"FUZZ", source.c_str(), record._Machine, error)) return 0;
  if (flags & 4 && end < size) Damage(record._Machine, data + end + 1, size - end - 1);
  record._Id = kFormulaId;
  record._Name = u"FUZZ";
  record._IsDirectory = false;
  record._FormulaType = type;
  CFormulaLibraryMemoryDb::Delete(kFormulaId);
  CFormulaLibraryMemoryDb::AddRecord(record);

  const auto period = static_cast<KLINE_TYPE>((flags >> 4) % 14);
  std::shared_ptr<CFormulaResult> result = RunFormula(kFormulaId, period, series);
  if (result != nullptr && bars > 0) {
    series.m_BaseVector.push_back(series.m_BaseVector.back());
    RunFormulaLastBar(period, series, result, kFormulaId);
    CFormulaResult copy(*result);
    copy.CalcMaxMinPrice(0, copy.GetPeriodCount());
  }
  CFormulaLibraryMemoryDb::Delete(kFormulaId);
  return 0;
}

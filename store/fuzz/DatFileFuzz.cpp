// Flat-file payloads are outside bytes. Reading one as the setting record or as a vector
// of records must never leave the buffer, and whatever reads must write an image that
// reads back to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "store/archive/ByteArchive.h"
#include "store/flatfile/DatFile.h"
#include "store/setting/SystemSetting.h"

namespace {

// A record with one field of each kind the stores persist.
struct FuzzRecord {
  int32_t m_nId = 0;
  CXStringT m_strName;
  CAdvDateTime m_Time;
  float m_fPrices[4] = {};
  std::vector<int64_t> m_Raw;
  std::set<int32_t> m_Ids;
  std::map<CAdvDateTime, CXStringT> m_Names;
  std::vector<std::pair<int32_t, int32_t>> m_Bands;
  CXStringT m_strTexts[2];

  void Serialize(CByteArchive& ar) {
    if (ar.IsStoring()) {
      ar.WriteInt32(m_nId).WriteString(m_strName).WriteTime(m_Time).WriteRaw(m_fPrices);
      ar.WriteRawVector(m_Raw).WriteSet(m_Ids).WriteMap(m_Names).WriteSorted(m_Bands).WriteArray(m_strTexts);
    } else {
      ar.ReadArray(m_strTexts).ReadSorted(m_Bands).ReadMap(m_Names).ReadSet(m_Ids).ReadRawVector(m_Raw);
      ar.ReadRaw(m_fPrices).ReadTime(m_Time).ReadString(m_strName).ReadInt32(m_nId);
    }
  }
};

template <class T>
CByteArchive ImageOf(const T& object) {
  CByteArchive ar;
  if constexpr (ArchiveRecord<T>) {
    ar << object;
  } else {
    ar.SetStoring(true);
    ar.Write(object);
  }
  return ar;
}

bool SameBytes(const CByteArchive& a, const CByteArchive& b) {
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

template <class T>
void ReadAndRewrite(const uint8_t* data, size_t size) {
  CByteArchive payload;
  payload.Assign(data, static_cast<uint32_t>(size));
  T object{};
  if (!ReadDatPayload(payload, object)) return;

  CByteArchive image = ImageOf(object);
  CByteArchive copy;
  copy.Assign(image.Data(), image.Size());
  T again{};
  if (!ReadDatPayload(copy, again)) std::abort();
  if (!SameBytes(ImageOf(again), image)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ReadAndRewrite<tag_STOCK_SYSTEMSETTING_STRUCT>(data, size);
  ReadAndRewrite<std::vector<FuzzRecord>>(data, size);
  return 0;
}

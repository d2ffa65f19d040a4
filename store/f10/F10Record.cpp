/*
 * Converts a company-information record to and from its byte image, and unpacks its compressed
 * body into the stock id and texts.
 */
#include "store/f10/F10Record.h"

#include <span>
#include <utility>

void TAG_F10_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(StockID).WriteRaw(LzmaProps).WriteBuffer(Body).WriteInt32(UnpackedLength).WriteInt32(UpdateStamp);
  } else {
    ar.ReadInt32(UpdateStamp).ReadInt32(UnpackedLength).ReadBuffer(Body).ReadRaw(LzmaProps).ReadInt32(StockID);
  }
}

bool UnpackF10Detail(TAG_F10_STRUCT& record, tag_F10_DETAIL_STRUCT& detail) {
  if (record.Body.Size() == 0 || record.UnpackedLength <= 0 || record.UnpackedLength > kMaxF10UnpackedSize) {
    return false;
  }
  CByteArchive& body = record.Body;
  if (!body.UnpackLzma(std::span<const uint8_t, 5>(record.LzmaProps), static_cast<uint32_t>(record.UnpackedLength))) {
    return false;
  }
  tag_F10_DETAIL_STRUCT unpacked;
  try {
    // Reads take from the end of the image, so fields come off in the reverse of the order
    // written: text 15 first, text 0 last, then the stock id.
    for (int i = kF10TextCount - 1; i >= 0; --i) body.ReadString(unpacked.Texts[i]);
    body.ReadInt32(unpacked.StockID);
  } catch (const CArchiveError&) {
    return false;
  }
  detail = std::move(unpacked);
  return true;
}

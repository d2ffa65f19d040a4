/*
 * Saves and restores one market record through the archive. Loading takes the fields in exactly
 * the reverse order of saving, so a field added to one branch needs the mirrored place in the
 * other.
 */
#include "store/market/MarketRecord.h"

void tag_STOCK_MARKET_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt16(MarketID.MarketValue()).WriteInt16(MarketID.Index).WriteInt32(StockType).WriteInt32(StockID);
    ar.WriteString(StockCode).WriteString(StockName).WriteString(Pysm).WriteString(Text1).WriteString(Text2);
    ar.WriteInt16(Short1).WriteFloat(ZhangDieRange).WriteByte(Byte1).WriteFloat(PreClose).WriteInt32(AvgMinuteVolume);
  } else {
    ar.ReadInt32(AvgMinuteVolume).ReadFloat(PreClose).ReadByte(Byte1).ReadFloat(ZhangDieRange).ReadInt16(Short1);
    ar.ReadString(Text2).ReadString(Text1).ReadString(Pysm).ReadString(StockName).ReadString(StockCode);
    uint16_t letters = 0;
    ar.ReadInt32(StockID).ReadInt32(StockType).ReadInt16(MarketID.Index).ReadInt16(letters);
    // The low byte is the first letter: 0x4853 gives 'S' (0x53), then 'H' (0x48).
    MarketID.Market[0] = static_cast<char>(letters & 0xFF);
    MarketID.Market[1] = static_cast<char>(letters >> 8);
  }
}

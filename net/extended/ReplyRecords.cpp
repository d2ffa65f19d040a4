/*
 * Binds record members to their JSON names and turns the earnings and DDX rows into the stores'
 * records. One Serialize body serves both directions: it reads after a Parse and writes into a
 * fresh archive. Records holding lists or arrays of records pass each element to the Serialize of
 * its own type. Earnings and DDX rows are read as sent first; the Convert functions then look up
 * the stock's market in CMarketMemoryDb and refuse a row whose stock has none.
 */
#include "net/extended/ReplyRecords.h"

#include "store/market/MarketMemoryDb.h"

// The order of the calls does not shape the text: the JSON object sorts its members by name, so
// AskCount is written first although it is named third here.
void Serialize(CJsonArchive& ar, tag_ASK_THS_NXZG_SORT& record) {
  ar.Int("ZDType", record.ZDType).Int("sPos", record.sPos).Int("AskCount", record.AskCount);
  ar.Bool("IsAscending", record.IsAscending);
}

void Serialize(CJsonArchive& ar, tag_ASK_UPCHINA_SDFX& record) {
  ar.Int("ReportType", record.ReportType).Int("sPos", record.sPos).Int("AskCount", record.AskCount);
}

void Serialize(CJsonArchive& ar, tag_ASK_DFCF_YJDQ_SORT& record) {
  ar.Int("ColumnType", record.ColumnType).Int("sPos", record.sPos).Int("AskCount", record.AskCount);
  ar.Bool("IsAscending", record.IsAscending);
}

void Serialize(CJsonArchive& ar, tag_ASK_DNGW_DDX_SORT& record) {
  ar.Int("ColumnType", record.ColumnType).Int("sPos", record.sPos).Int("AskCount", record.AskCount);
  ar.Bool("IsAscending", record.IsAscending);
}

void Serialize(CJsonArchive& ar, tag_THS_YBZX_REPORT_STRUCT& record) {
  ar.Int("ReportID", record.ReportID).Int("StockID", record.StockID).Date("ReportDate", record.ReportDate);
  ar.Text("ReportTitle", record.ReportTitle).Text("ReportContent", record.ReportContent);
}

void Serialize(CJsonArchive& ar, SdfxReportRow& record) {
  ar.Int("StockID", record.StockID).Date("ReportDate", record.ReportDate).Vector("RecordVector", record.RecordVector);
}

void Serialize(CJsonArchive& ar, tag_UPCHINA_SDFX_REPORT_STRUCT& record) {
  ar.Int("ReportType", record.ReportType).Vector("FieldInfo", record.FieldInfo).Vector("DataInfo", record.DataInfo);
}

void Serialize(CJsonArchive& ar, SdfxInduceItem& record) {
  ar.Date("ReportDate", record.ReportDate).Text("Describe", record.Describe).Int("pos", record.pos);
}

// Each slot of the array is itself a list of SdfxInduceItem. A slot the JSON reaches is emptied
// and refilled; one past the end of the JSON list keeps what it held.
void Serialize(CJsonArchive& ar, tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT& record) {
  ar.Int("StockID", record.StockID).Array("InduceInfoArray", record.InduceInfoArray);
}

void Serialize(CJsonArchive& ar, ZdClassItem& record) {
  ar.Float("m_fZdval", record.m_fZdval).Float("m_fDefeatval", record.m_fDefeatval);
  ar.Text("m_fZdDescribe", record.m_fZdDescribe);
}

void Serialize(CJsonArchive& ar, tag_THS_ZG_STOCKINFO_STRUCT& record) {
  ar.Int("StockID", record.StockID).Float("m_fZhpfval", record.m_fZhpfval).Float("m_fDefeatval", record.m_fDefeatval);
  ar.Text("m_ZhzdDescribe", record.m_ZhzdDescribe).Int("m_TradePolicy", record.m_TradePolicy);
  ar.Text("m_Dqqs", record.m_Dqqs).Text("m_Zqqs", record.m_Zqqs).Text("m_Cqqs", record.m_Cqqs);
  ar.Array("m_ZDClassArray", record.m_ZDClassArray);
}

void Serialize(CJsonArchive& ar, tag_THS_NXZG_SORT_STRUCT& record) {
  ar.Int("StockID", record.StockID).Float("m_fZhpfval", record.m_fZhpfval).Float("m_fJsmpfval", record.m_fJsmpfval);
  ar.Float("m_fZjmpfval", record.m_fZjmpfval).Float("m_fXxmpfval", record.m_fXxmpfval);
  ar.Float("m_fHympfval", record.m_fHympfval).Float("m_fJbmpfval", record.m_fJbmpfval);
}

// Date assigns 0 when its member is missing, replacing the current time the item starts with.
// ConvertYjdqRow relies on that 0 to leave the text empty instead of showing today's date.
void Serialize(CJsonArchive& ar, YjdqReplyItem& record) {
  ar.Date("Jzrq", record.Jzrq).Float("fMgsy", record.fMgsy).Float("fMgsykc", record.fMgsykc);
  ar.Float("f_YYSR_Yysr", record.f_YYSR_Yysr).Float("f_YYSR_Tbzz", record.f_YYSR_Tbzz);
  ar.Float("f_YYSR_Jdhbzz", record.f_YYSR_Jdhbzz).Float("f_JLR_Jlr", record.f_JLR_Jlr);
  ar.Float("f_JLR_Tbzz", record.f_JLR_Tbzz).Float("f_JLR_Jdhbzz", record.f_JLR_Jdhbzz);
  ar.Float("fMgjzc", record.fMgjzc).Float("fJzcsyl", record.fJzcsyl).Float("fMgxjll", record.fMgxjll);
  ar.Float("fXsmll", record.fXsmll).Text("Lrfp", record.Lrfp).Float("fGxl", record.fGxl).Date("Ggrq", record.Ggrq);
}

// Int assigns even when its member is missing, so a row read here without a StockID ends with 0,
// not with the -1 it was constructed with.
void Serialize(CJsonArchive& ar, YjdqReplyRow& record) {
  ar.Int("StockID", record.StockID).Int("No", record.No).Vector("ListDataVector", record.ListDataVector);
}

// pMarket is not part of the JSON form; ConvertDdxRow fills it in. A list longer than its fixed
// array is read up to the array's size and the rest is ignored.
void Serialize(CJsonArchive& ar, DdxReplyRow& record) {
  ar.Int("StockID", record.StockID).Int("No", record.No).Text("StockCode", record.StockCode);
  ar.Float("m_fNewPrice", record.m_fNewPrice).Array("m_fHistoryZhangDieFu", record.m_fHistoryZhangDieFu);
  ar.Float("m_fHuanShouLv", record.m_fHuanShouLv).Float("m_fLiangBi", record.m_fLiangBi);
  ar.Array("m_fDDXval", record.m_fDDXval).Array("m_fDDYval", record.m_fDDYval).Float("m_fDDZval", record.m_fDDZval);
  ar.Int("m_RaiseTimeIn5Days", record.m_RaiseTimeIn5Days).Int("m_RaiseTimeIn10Days", record.m_RaiseTimeIn10Days);
  ar.Int("m_KeepRaiseTime", record.m_KeepRaiseTime).Int("m_KeepIncreseTime", record.m_KeepIncreseTime);
  ar.Float("m_fValume", record.m_fValume).Float("m_fBBDVal", record.m_fBBDVal).Float("m_DanShuBi", record.m_DanShuBi);
  ar.Array("m_BuySellVal", record.m_BuySellVal).Array("m_DanChaData", record.m_DanChaData);
  ar.Array("m_fTeDaDanBuySellRatio", record.m_fTeDaDanBuySellRatio);
  ar.Array("m_fDaDanBuySellRatio", record.m_fDaDanBuySellRatio);
  ar.Array("m_fXiaoDanBuySellRatio", record.m_fXiaoDanBuySellRatio);
  ar.Array("m_fTongChiLv", record.m_fTongChiLv).Array("m_fZhuDongLv", record.m_fZhuDongLv);
  ar.Float("m_fLiuTongPan", record.m_fLiuTongPan);
}

tag_THS_ZG_STOCKINFO_STRUCT NewDiagnosis() {
  tag_THS_ZG_STOCKINFO_STRUCT record;
  record.StockID = -1;
  // The Serialize of ZdClassItem does not name m_dwReserved, so no reply can supply these two
  // values and they have to be set here. The cast stores -1 as 0xFFFFFFFF.
  for (ZdClassItem& item : record.m_ZDClassArray) {
    item.m_dwReserved[0] = static_cast<uint32_t>(-1);
    item.m_dwReserved[1] = 5;
  }
  return record;
}

namespace {

// A date as the earnings tables show it; one that was not sent stays empty rather than
// showing the first day of 1970.
CXStringT DateText(int64_t time) { return time == 0 ? CXStringT() : CAdvDateTime(time).FormatDate(); }

}  // namespace

// Appends to target.ItemVector without clearing it, so the target must come in with an empty list;
// otherwise old periods would mix with the new ones. The id is set before the lookup so that a
// refused row still tells which stock it was for.
bool ConvertYjdqRow(tag_YJDQ_STRUCT& target, const YjdqReplyRow& row) {
  target.StockID = row.StockID;
  const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(row.StockID);
  if (market == nullptr) return false;
  target.No = row.No;
  target.pMarket = market;
  for (const YjdqReplyItem& source : row.ListDataVector) {
    tag_YJDQ_ITEM_STRUCT item;
    item.Jzrq = DateText(source.Jzrq);
    item.fMgsy = source.fMgsy;
    item.fMgsykc = source.fMgsykc;
    item.f_YYSR_Yysr = source.f_YYSR_Yysr;
    item.f_YYSR_Tbzz = source.f_YYSR_Tbzz;
    item.f_YYSR_Jdhbzz = source.f_YYSR_Jdhbzz;
    item.f_JLR_Jlr = source.f_JLR_Jlr;
    item.f_JLR_Tbzz = source.f_JLR_Tbzz;
    item.f_JLR_Jdhbzz = source.f_JLR_Jdhbzz;
    item.fMgjzc = source.fMgjzc;
    item.fJzcsyl = source.fJzcsyl;
    item.fMgxjll = source.fMgxjll;
    item.fXsmll = source.fXsmll;
    item.Lrfp = source.Lrfp;
    item.fGxl = source.fGxl;
    item.Ggrq = DateText(source.Ggrq);
    target.ItemVector.push_back(std::move(item));
  }
  // A known stock without periods also gives false, though No and pMarket are already set by then.
  return !target.ItemVector.empty();
}

bool ConvertDdxRow(tag_DDX_INFO& target, const DdxReplyRow& row) {
  target.StockID = row.StockID;
  const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(row.StockID);
  if (market == nullptr) return false;
  // Copies the whole base record, pMarket included, and the row's pMarket was not read from the
  // reply. The looked-up market must therefore be assigned after this line, or the copy would
  // overwrite it.
  target = row;
  target.pMarket = market;
  return true;
}

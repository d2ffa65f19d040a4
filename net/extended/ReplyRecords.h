// The JSON forms of the extended-data requests and replies: one Serialize per record type
// (CJsonArchive.h), the reply rows that are converted before they are stored (earnings
// and DDX), and their conversions into the stores' records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/extended/JsonArchive.h"
#include "net/extended/PlusfeedRecords.h"
#include "store/extended/ExtendedRecords.h"

// One report period of a stock's earnings, as sent.
struct YjdqReplyItem {
  int64_t Jzrq = CAdvDateTime().GetTime();  // end of the period
  float fMgsy = 0;
  float fMgsykc = 0;
  float f_YYSR_Yysr = 0;
  float f_YYSR_Tbzz = 0;
  float f_YYSR_Jdhbzz = 0;
  float f_JLR_Jlr = 0;
  float f_JLR_Tbzz = 0;
  float f_JLR_Jdhbzz = 0;
  float fMgjzc = 0;
  float fJzcsyl = 0;
  float fMgxjll = 0;
  float fXsmll = 0;
  CXStringT Lrfp;
  float fGxl = 0;
  int64_t Ggrq = CAdvDateTime().GetTime();  // announcement date
};

// One stock's earnings table, as sent.
struct YjdqReplyRow {
  int32_t StockID = -1;
  int32_t No = -1;
  std::vector<YjdqReplyItem> ListDataVector;
};

// One stock's DDX money-flow figures, as sent: the store's record without its market link,
// 54 values after the code; a row that does not say names no stock and no rank.
struct DdxReplyRow : tag_DDX_INFO {
  DdxReplyRow() {
    StockID = -1;
    No = -1;
  }
};

// The names the replies give their records.
using SdfxInduceItem = tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT;
using ZdClassItem = tag_THS_ZDCLASS_ITEM_STRUCT;

// Request records ("AskInfo"): written only.
void Serialize(CJsonArchive& ar, tag_ASK_THS_NXZG_SORT& record);
void Serialize(CJsonArchive& ar, tag_ASK_UPCHINA_SDFX& record);
void Serialize(CJsonArchive& ar, tag_ASK_DFCF_YJDQ_SORT& record);
void Serialize(CJsonArchive& ar, tag_ASK_DNGW_DDX_SORT& record);

// Reply records.
void Serialize(CJsonArchive& ar, tag_THS_YBZX_REPORT_STRUCT& record);
void Serialize(CJsonArchive& ar, SdfxReportRow& record);
void Serialize(CJsonArchive& ar, tag_UPCHINA_SDFX_REPORT_STRUCT& record);
void Serialize(CJsonArchive& ar, SdfxInduceItem& record);
void Serialize(CJsonArchive& ar, tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT& record);
void Serialize(CJsonArchive& ar, ZdClassItem& record);
void Serialize(CJsonArchive& ar, tag_THS_ZG_STOCKINFO_STRUCT& record);
void Serialize(CJsonArchive& ar, tag_THS_NXZG_SORT_STRUCT& record);
void Serialize(CJsonArchive& ar, YjdqReplyItem& record);
void Serialize(CJsonArchive& ar, YjdqReplyRow& record);
void Serialize(CJsonArchive& ar, DdxReplyRow& record);

// The request body's text: {"AskInfo": record} in the styled form.
template <class T>
std::string AskInfoText(const T& ask) {
  T copy = ask;
  CJsonArchive ar;
  ar.Record("AskInfo", copy);
  return ar.StyledText();
}

// A diagnosis as the reply reader starts it: stock -1, each class's two uncarried values
// -1 and 5.
tag_THS_ZG_STOCKINFO_STRUCT NewDiagnosis();

// The store's earnings record of a row: false (the target then holds the stock id only)
// when the stock list does not know the stock or the row has no period. Dates become
// "%Y-%m-%d" texts of the local day; a date that was not sent (0) stays empty.
bool ConvertYjdqRow(tag_YJDQ_STRUCT& target, const YjdqReplyRow& row);
// The store's DDX record of a row: false when the stock list does not know the stock.
bool ConvertDdxRow(tag_DDX_INFO& target, const DdxReplyRow& row);

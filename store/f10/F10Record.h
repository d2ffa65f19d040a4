// The company information (F10 pages) of one stock: TAG_F10_STRUCT as the quote driver
// delivers it and F10.dat stores it, and tag_F10_DETAIL_STRUCT, its unpacked form.
//
// Image of TAG_F10_STRUCT (n + 21 bytes for a body of n bytes): stock id (4), the five
// LZMA property bytes, the body with its u32 count after it, the unpacked length (4),
// the update stamp (4). The unpacked body is itself an image, read from its end: the
// stock id (4) written first, then the sixteen texts, text 0 first.
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

struct DATAVAULT_EXPORT TAG_F10_STRUCT {
  int32_t StockID = 0;
  uint8_t LzmaProps[5] = {};  // lc/lp/pb byte, then the dictionary size, as LZMA has them
  CByteArchive Body;          // the raw LZMA stream, no header
  int32_t UnpackedLength = 0;
  uint32_t UpdateStamp = 0;  // the data source's version, compared for equality only

  void Serialize(CByteArchive& ar);
};

// The pages of the company-information window, one text per page button: "最新提示",
// "公司概况", "财务分析", "股东研究", "股本股改", "风险因素", "公司报道", "行业分析",
// "公司大事", "港澳分析", "经营分析", "主力追踪", "分红扩股", "高层治理", "业内点评", "关联个股".
inline constexpr int kF10TextCount = 16;

struct DATAVAULT_EXPORT tag_F10_DETAIL_STRUCT {
  int32_t StockID = 0;
  CXStringT Texts[kF10TextCount];
};

// The largest unpacked body accepted: the cap of every LZMA body.
inline constexpr int32_t kMaxF10UnpackedSize = static_cast<int32_t>(kMaxLzmaUnpackedSize);

// Unpacks the record's body (in place: the body is used up) into `detail`. False, and
// `detail` untouched, for an empty body, an unpacked length outside 1 to
// kMaxF10UnpackedSize, or a body that does not unpack or read back whole; an LZMA failure
// is written to the log.
DATAVAULT_EXPORT bool UnpackF10Detail(TAG_F10_STRUCT& record, tag_F10_DETAIL_STRUCT& detail);

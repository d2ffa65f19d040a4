// The finance field table: caption and display format of each of the 45 values of a
// stock's finance record, in record order. Stand-in: the table belongs to the shared GUI
// globals (Panecommon) and moves there when that library is built; the compiler reads only
// the captions, for the help text of FINANCE.
#pragma once

struct tag_DUV_FINANCE_FIELD_INFO {
  const char16_t* lpszCaption;
  const char16_t* lpszFormat;  // printf format of the value (a double), unit included
};

constexpr int kFinanceFieldCount = 45;

extern const tag_DUV_FINANCE_FIELD_INFO DUV_Finance_Field_Info[kFinanceFieldCount];

// CDateTimeCtrl: the date and time picker over QDateTimeEdit, with a drop-down calendar
// (DTS_UPDOWN: arrows instead). The shown format follows the style (DTS_SHORTDATEFORMAT
// "yyyy-MM-dd", DTS_LONGDATEFORMAT "yyyy年M月d日", DTS_TIMEFORMAT "HH:mm:ss") until SetFormat
// gives a Windows picture string ("yyyy'-'MM", "HH:mm tt" ...). Times are local calendar
// parts. When the user changes the value (keys, the arrows, the calendar), the parent gets
// DTN_DATETIMECHANGE with the new value; SetTime by the code is not reported.
#pragma once

#include <QString>

#include "common/AdvDateTime.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;  // 0 is Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
inline constexpr UINT DTM_GETSYSTEMTIME = 0x1001;
inline constexpr UINT DTM_SETSYSTEMTIME = 0x1002;
inline constexpr UINT DTM_SETFORMAT = 0x1032;
inline constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
inline constexpr DWORD GDT_VALID = 0;
inline constexpr DWORD GDT_NONE = 1;
inline constexpr UINT DTN_DATETIMECHANGE = 0u - 759u;
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = GDT_VALID;
  SYSTEMTIME st;
};

class PLATFORM_QT_EXPORT CDateTimeCtrl : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // GDT_VALID, or GDT_ERROR when the value is not a time of CAdvDateTime.
  DWORD GetTime(SYSTEMTIME* time) const;
  DWORD GetTime(CAdvDateTime& time) const;
  // FALSE for a time the picker cannot show; the picker has no "none" state.
  BOOL SetTime(const SYSTEMTIME* time);
  BOOL SetTime(const CAdvDateTime& time);
  // Null goes back to the style's format.
  BOOL SetFormat(const char16_t* format);

 protected:
  void MakeNative() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowFormat(const char16_t* format);
};

// The picker's time <-> a CAdvDateTime member.
PLATFORM_QT_EXPORT void DDX_DateTimeCtrl(CDataExchange* dx, int id, CAdvDateTime& value);

namespace qtlayer {
// A Windows date-time picture string as a QDateTimeEdit display format.
PLATFORM_QT_EXPORT QString DisplayFormatOf(const char16_t* windowsFormat);
}  // namespace qtlayer

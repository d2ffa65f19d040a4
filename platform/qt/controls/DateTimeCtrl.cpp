/*
 * Runs a date and time picker on a QDateTimeEdit. The class's getters and setters send DTM_
 * messages to the control itself, and WindowProc answers them from the widget, so code that holds
 * just the window handle gets the same results. Changes made by message go through the bridge's
 * Quietly, and the change handler stays silent while Quiet() holds, so the parent hears of the
 * user's edits alone. A format given by a caller passes through DisplayFormatOf, which rewrites a
 * Windows picture in Qt's syntax, before ShowFormat hands it to the widget.
 */
#include "platform/qt/controls/DateTimeCtrl.h"

#include <QDateTimeEdit>

#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

// Null until MakeNative has set the bridge, or if its widget is no QDateTimeEdit; callers have to
// test for that.
QDateTimeEdit* EditOf(const std::unique_ptr<qtlayer::NativeBridge>& bridge) {
  return bridge != nullptr ? qobject_cast<QDateTimeEdit*>(bridge->Widget()) : nullptr;
}

SYSTEMTIME ToSystemTime(const QDateTime& value) {
  const QDate date = value.date();
  const QTime time = value.time();
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(date.year());
  st.wMonth = static_cast<WORD>(date.month());
  // Qt counts Monday as 1 up to Sunday as 7; the remainder turns Sunday into 0 and leaves the
  // rest, so Wednesday stays 3.
  st.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
  st.wDay = static_cast<WORD>(date.day());
  st.wHour = static_cast<WORD>(time.hour());
  st.wMinute = static_cast<WORD>(time.minute());
  st.wSecond = static_cast<WORD>(time.second());
  st.wMilliseconds = static_cast<WORD>(time.msec());
  return st;
}

}  // namespace

namespace qtlayer {

// Walks the picture once, copying fields and quoting literals: "yyyy'-'MM" becomes "yyyy-MM" and
// "HH:mm tt" becomes "HH:mm AP".
QString DisplayFormatOf(const char16_t* windowsFormat) {
  const QString in = QString::fromUtf16(windowsFormat);
  QString out;
  const auto literal = [&out](QChar c) {
    if (c == u'\'') {
      out += QStringLiteral("''");
    } else if (c.isLetter()) {
      out += u'\'' + QString(c) + u'\'';  // a letter Qt would read as a field
    } else {
      out += c;
    }
  };
  // No step in the loop header, because a quoted part and a run of letters use up different
  // lengths and move i themselves.
  for (qsizetype i = 0; i < in.size();) {
    const QChar c = in.at(i);
    if (c == u'\'') {
      // A quoted literal; '' inside it is a quote.
      qsizetype j = i + 1;
      while (j < in.size()) {
        if (in.at(j) == u'\'' && j + 1 < in.size() && in.at(j + 1) == u'\'') {
          literal(u'\'');
          j += 2;
          continue;
        }
        if (in.at(j) == u'\'') break;
        literal(in.at(j));
        ++j;
      }
      // j is on the closing quote, or at the end of the string if the quote is left open; then i
      // passes the size and the loop ends.
      i = j + 1;
      continue;
    }
    // A field's length is part of its meaning, so equal characters are taken together: "MMMM" is
    // one run of 4.
    qsizetype run = 1;
    while (i + run < in.size() && in.at(i + run) == c) ++run;
    const char16_t f = c.unicode();
    if (f == u'd' || f == u'M' || f == u'h' || f == u'H' || f == u'm' || f == u's') {
      out += QString(run, c);
    } else if (f == u'y') {
      // Other lengths are fitted to the two year forms: "y" gives "yy" and "yyyyy" gives "yyyy".
      out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    } else if (f == u't') {
      out += run == 1 ? QStringLiteral("A") : QStringLiteral("AP");
    } else if (f == u'g') {
      // The era: none to show in the Gregorian calendar.
    } else {
      for (qsizetype k = 0; k < run; ++k) literal(c);
    }
    i += run;
  }
  return out;
}

}  // namespace qtlayer

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateNative(0, u"", style, rect, parent, id);
}

void CDateTimeCtrl::MakeNative() {
  auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), qtlayer::WidgetOf(m_hWnd));
  const DWORD style = GetStyle();
  // DTS_TIMEFORMAT (0x0009) contains the DTS_UPDOWN bit (0x0001), so a time picker gets arrows
  // instead of a calendar, as does a date picker with DTS_UPDOWN.
  edit->setCalendarPopup((style & DTS_UPDOWN) == 0 && (style & DTS_TIMEFORMAT) != DTS_TIMEFORMAT);
  edit->setFrame(true);
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, edit);
  m_bridge->WatchMouse(edit);
  // Has to follow the creation of m_bridge, since ShowFormat finds the widget through it.
  ShowFormat(nullptr);
  // The handler tests this copy of the handle before it touches m_bridge or another member.
  const HWND self = m_hWnd;
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this, self](const QDateTime& value) {
    if (!::IsWindow(self) || m_bridge->Quiet()) return;
    NMDATETIMECHANGE change;
    change.st = ToSystemTime(value);
    NotifyParent(change.nmhdr, DTN_DATETIMECHANGE);
  });
}

void CDateTimeCtrl::ShowFormat(const char16_t* format) {
  QDateTimeEdit* edit = EditOf(m_bridge);
  if (edit == nullptr) return;
  // The time style is two bits and is compared whole: DTS_UPDOWN alone masks to 1, not 9, and so
  // keeps a date format.
  const DWORD style = GetStyle();
  QString display;
  if (format != nullptr) {
    display = qtlayer::DisplayFormatOf(format);
  } else if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
    display = QStringLiteral("HH:mm:ss");
  } else if ((style & DTS_LONGDATEFORMAT) != 0) {
    display = QString::fromUtf16(u"yyyy年M月d日");
  } else {
    display = QStringLiteral("yyyy-MM-dd");
  }
  m_bridge->Quietly([&] { edit->setDisplayFormat(display); });
}

LRESULT CDateTimeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  QDateTimeEdit* edit = EditOf(m_bridge);
  if (edit == nullptr) return CNativeCtrl::WindowProc(message, wParam, lParam);
  switch (message) {
    // Asks a dialog to leave the arrow keys and typed characters to the picker, which needs them
    // to step and edit its fields.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (out == nullptr) return static_cast<LRESULT>(GDT_ERROR);
      *out = ToSystemTime(edit->dateTime());
      return static_cast<LRESULT>(GDT_VALID);
    }
    case DTM_SETSYSTEMTIME: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || in == nullptr) return FALSE;  // no "none" state to show
      const QDate date(in->wYear, in->wMonth, in->wDay);
      const QTime time(in->wHour, in->wMinute, in->wSecond, in->wMilliseconds);
      const QDateTime value(date, time);
      // A date such as 30 February, or an hour of 24, gives an invalid QDate or QTime; the shown
      // value then stays as it was. wDayOfWeek is ignored.
      if (!date.isValid() || !time.isValid() || value < edit->minimumDateTime() || value > edit->maximumDateTime()) {
        return FALSE;
      }
      m_bridge->Quietly([&] { edit->setDateTime(value); });
      return TRUE;
    }
    case DTM_SETFORMAT: ShowFormat(reinterpret_cast<const char16_t*>(lParam)); return TRUE;
    default: return CNativeCtrl::WindowProc(message, wParam, lParam);
  }
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const {
  return static_cast<DWORD>(
      const_cast<CDateTimeCtrl*>(this)->SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
}

DWORD CDateTimeCtrl::GetTime(CAdvDateTime& time) const {
  SYSTEMTIME st;
  // On failure the caller's time is left untouched.
  if (GetTime(&st) != GDT_VALID) return GDT_ERROR;
  time = CAdvDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return GDT_VALID;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  // A null pointer goes out as GDT_NONE, which WindowProc answers with FALSE.
  return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, time != nullptr ? GDT_VALID : GDT_NONE,
                                       reinterpret_cast<LPARAM>(time)));
}

BOOL CDateTimeCtrl::SetTime(const CAdvDateTime& time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!time.GetParts(year, month, day, hour, minute, second)) return FALSE;
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  // The weekday and milliseconds keep their default 0, so the picker is set to a whole second.
  st.wSecond = static_cast<WORD>(second);
  return SetTime(&st);
}

BOOL CDateTimeCtrl::SetFormat(const char16_t* format) {
  return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format)));
}

// Saving needs just the handle, as it asks by message, and leaves value alone on an error. Loading
// needs the CDateTimeCtrl object behind the handle and does nothing if the window is of another
// class.
void DDX_DateTimeCtrl(CDataExchange* dx, int id, CAdvDateTime& value) {
  const HWND hwnd = dx->PrepareCtrl(id);
  if (hwnd == 0) return;
  if (dx->m_bSaveAndValidate) {
    SYSTEMTIME st;
    if (::SendMessage(hwnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == static_cast<LRESULT>(GDT_VALID)) {
      value = CAdvDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    }
  } else if (auto* picker = dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandle(hwnd))) {
    picker->SetTime(value);
  }
}

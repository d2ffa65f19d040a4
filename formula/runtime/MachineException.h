// CMachineException: the one error a formula run can end with. Its text is what the run
// entries store in the result and what the charts show in place of the formula.
#pragma once

#include "common/Visibility.h"
#include "common/XString.h"

class VT_SHARED_TYPE CMachineException {
 public:
  // "错误: " and the text.
  explicit CMachineException(const CXStringT& text) { m_text.Format(u"错误: %s", text); }
  // "错误(Line n): " and the text.
  CMachineException(int line, const CXStringT& text) { m_text.Format(u"错误(Line %d): %s", line, text); }
  // "错误(a,b): " and the text.
  CMachineException(int a, int b, const CXStringT& text) { m_text.Format(u"错误(%d,%d): %s", a, b, text); }

  // The formatted text alone. Formats are the runtime's own texts, never data.
  template <class... Args>
  static CMachineException Plain(const char16_t* format, const Args&... args) {
    CMachineException error;
    error.m_text.Format(format, args...);
    return error;
  }
  // "错误(Line n): " and the formatted text.
  template <class... Args>
  static CMachineException AtLine(int line, const char16_t* format, const Args&... args) {
    CMachineException error;
    error.m_text.Format(u"错误(Line %d): ", line);
    error.m_text += CXStringT().Format(format, args...);
    return error;
  }
  // "错误(a,b): " and the formatted text.
  template <class... Args>
  static CMachineException AtPair(int a, int b, const char16_t* format, const Args&... args) {
    CMachineException error;
    error.m_text.Format(u"错误(%d,%d): ", a, b);
    error.m_text += CXStringT().Format(format, args...);
    return error;
  }

  const CXStringT& GetText() const { return m_text; }

 private:
  CMachineException() = default;

  CXStringT m_text;
};

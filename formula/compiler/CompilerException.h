// CCompilerException: every compile error travels to the compiler's entry points in one of
// these; its text is what the formula editor shows. The compiler never catches it inside.
#pragma once

#include "common/Visibility.h"
#include "common/XString.h"

class VT_SHARED_TYPE CCompilerException {
 public:
  // "错误: " and the text.
  static CCompilerException FromText(const CXStringT& text);

  // The formatted message alone. Formats are the compiler's own texts, never data.
  template <class... Args>
  static CCompilerException Plain(const char16_t* format, const Args&... args) {
    CCompilerException error;
    error.m_text.Format(format, args...);
    return error;
  }

  // "错误(Line n): " and the formatted message.
  template <class... Args>
  static CCompilerException AtLine(int line, const char16_t* format, const Args&... args) {
    CCompilerException error;
    error.m_text.Format(u"错误(Line %d): ", line);
    error.AppendMessage(CXStringT().Format(format, args...));
    return error;
  }

  // "错误(a,b): " and the formatted message.
  template <class... Args>
  static CCompilerException AtPair(int a, int b, const char16_t* format, const Args&... args) {
    CCompilerException error;
    error.m_text.Format(u"错误(%d,%d): ", a, b);
    error.AppendMessage(CXStringT().Format(format, args...));
    return error;
  }

  const CXStringT& GetText() const { return m_text; }

 private:
  CCompilerException() = default;
  void AppendMessage(const CXStringT& message) { m_text += message; }

  CXStringT m_text;
};

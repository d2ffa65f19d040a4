// The exceptions of the screening engines: CPolicyEngineException of the strategy engine
// and CHxtjEngineException of the statistics engine. Each holds one message text, built
// the way the formula machine builds CMachineException's; the engines raise only the
// plain formatted form. The run that drives an engine catches it, shows the text and ends.
#pragma once

#include "common/Visibility.h"
#include "common/XString.h"

template <class Derived>
class CEngineExceptionBase {
 public:
  // "错误: " and the text.
  explicit CEngineExceptionBase(const CXStringT& text) { m_text.Format(u"错误: %s", text); }
  // "错误(Line n): " and the text.
  CEngineExceptionBase(int line, const CXStringT& text) { m_text.Format(u"错误(Line %d): %s", line, text); }
  // "错误(a,b): " and the text.
  CEngineExceptionBase(int a, int b, const CXStringT& text) { m_text.Format(u"错误(%d,%d): %s", a, b, text); }

  // The formatted text alone. Formats are the engines' own texts, never data.
  template <class... Args>
  static Derived Plain(const char16_t* format, const Args&... args) {
    Derived error;
    error.m_text.Format(format, args...);
    return error;
  }
  // "错误(Line n): " and the formatted text.
  template <class... Args>
  static Derived AtLine(int line, const char16_t* format, const Args&... args) {
    Derived error;
    error.m_text.Format(u"错误(Line %d): ", line);
    error.m_text += CXStringT().Format(format, args...);
    return error;
  }
  // "错误(a,b): " and the formatted text.
  template <class... Args>
  static Derived AtPair(int a, int b, const char16_t* format, const Args&... args) {
    Derived error;
    error.m_text.Format(u"错误(%d,%d): ", a, b);
    error.m_text += CXStringT().Format(format, args...);
    return error;
  }

  const CXStringT& GetText() const { return m_text; }

 protected:
  CEngineExceptionBase() = default;

  CXStringT m_text;
};

class VT_SHARED_TYPE CPolicyEngineException : public CEngineExceptionBase<CPolicyEngineException> {
 public:
  using CEngineExceptionBase::CEngineExceptionBase;

 private:
  friend class CEngineExceptionBase<CPolicyEngineException>;
  CPolicyEngineException() = default;
};

class VT_SHARED_TYPE CHxtjEngineException : public CEngineExceptionBase<CHxtjEngineException> {
 public:
  using CEngineExceptionBase::CEngineExceptionBase;

 private:
  friend class CEngineExceptionBase<CHxtjEngineException>;
  CHxtjEngineException() = default;
};

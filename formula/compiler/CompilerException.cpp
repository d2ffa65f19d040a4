/*
 * Prefixes a finished message, passed as an argument, never as format.
 */
#include "formula/compiler/CompilerException.h"

CCompilerException CCompilerException::FromText(const CXStringT& text) {
  CCompilerException error;
  error.m_text.Format(u"错误: %s", text);
  return error;
}

#include "common/AppLog.h"

#include "common/AdvDateTime.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"

namespace {

CXStringT DefaultLogPath() { return GetModuleDirectory() + u"/AppLog.txt"; }

}  // namespace

CAppLog::CAppLog(const CXStringT& path) : m_path(path) {}

CXStringT CAppLog::PathLocked() const { return m_path.empty() ? DefaultLogPath() : m_path; }

void CAppLog::PrintfV(const char16_t* format, FormatArgList args, bool withTime) {
  if (format == nullptr) return;
  // The lock spans formatting and writing, so that another thread cannot replace the
  // buffer in between; WriteLine takes it again.
  CShareSectionGuard guard(&m_lock);
  try {
    m_line.clear();
    m_line.FormatV(format, args);
  } catch (...) {
    return;  // the log never raises an error to its caller
  }
  WriteLine(PathLocked(), withTime);
}

void CAppLog::WriteLine(const CXStringT& path, bool withTime) {
  CShareSectionGuard guard(&m_lock);
  if (m_line.empty()) return;
  try {
    if (withTime) m_line = u"[" + CAdvDateTime::Now().Format(u"%Y-%m-%d %H:%M:%S") + u"]" + m_line;
    // One append: the byte-order mark when the file is new, then the line. A file that
    // cannot be opened loses the line without a word.
    AppendUtf16Text(ToFsPath(path), m_line.View());
  } catch (...) {
  }
}

CXStringT CAppLog::GetPath() {
  CShareSectionGuard guard(&m_lock);
  return PathLocked();
}

void CAppLog::SetPath(const CXStringT& path) {
  CShareSectionGuard guard(&m_lock);
  m_path = path;
}

void InitAppLog() { GetAppLog().SetPath(CXStringT()); }

CAppLog& GetAppLog() {
  // No path of its own: every line goes to the program folder of the moment, so a test
  // that gives each case a folder of its own finds each case's lines there. Never
  // destroyed: threads that outlive main (the K-line write queue drains in its own
  // static destructor) still log after the statics built before them are gone.
  static CAppLog* const log = new CAppLog(CXStringT());
  return *log;
}

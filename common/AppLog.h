// The log writer: appends lines to AppLog.txt in the program folder, opening, appending
// and closing the file for every line; UTF-16LE with a byte-order mark written when the
// file is created. Every deliverable has its own global instance and its own lock; lines
// of one deliverable are serialised by that lock, and each line goes out in one append.
// Any thread may write. Nothing is ever reported to the caller.
#pragma once

#include "common/ShareSection.h"
#include "common/XString.h"

class CAppLog {
 public:
  // An empty path means GetModuleDirectory() + "/AppLog.txt", looked up at each line.
  explicit CAppLog(const CXStringT& path);
  CAppLog(const CAppLog&) = delete;
  CAppLog& operator=(const CAppLog&) = delete;

  // One line with the prefix "[" + local "%Y-%m-%d %H:%M:%S" + "]" and no blank after
  // it; nothing is appended (callers end their texts with "\r\n"). A null format, or a
  // format that gives an empty text, writes nothing.
  template <class... Args>
  void Printf(const char16_t* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    PrintfV(format, FormatArgList(list, sizeof...(Args)), true);
  }
  // The same without the time prefix.
  template <class... Args>
  void PrintfRaw(const char16_t* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    PrintfV(format, FormatArgList(list, sizeof...(Args)), false);
  }
  void PrintfV(const char16_t* format, FormatArgList args, bool withTime);

  // Appends the line buffer to the file at `path` (callers pass the object's own path),
  // prefixed with the time when `withTime`. Does nothing for an empty buffer; a file that
  // cannot be opened loses the line silently.
  void WriteLine(const CXStringT& path, bool withTime);

  CXStringT GetPath();
  void SetPath(const CXStringT& path);

 private:
  CXStringT PathLocked() const;

  CXStringT m_line;
  CShareSection m_lock;
  CXStringT m_path;
};

// Points this deliverable's log at GetModuleDirectory() + "/AppLog.txt" (again), wherever
// the program folder is when a line is written.
void InitAppLog();
// This deliverable's log; the first call sets it up.
CAppLog& GetAppLog();

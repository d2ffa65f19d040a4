// One running copy per program folder. The named mutex of the start-up is a lock file
// (QLockFile: a copy that died leaves no stale name behind), and finding the running copy's
// marked main window is a local socket: the running copy listens once its main window is
// attached, and a second copy sends it the mark's name over that socket.
//
// Both live in the user's private runtime folder, so no other user can take the name or
// answer for the socket, and are named per program folder, so that copies installed in
// different folders (and tests with their own program folders) do not meet.
//
// Threading: the UI thread.
#pragma once

#include <memory>
#include <string>

#include "common/XString.h"
#include "platform/core/WinTypes.h"

class QLocalServer;
class QLockFile;

// The key that the lock file and the socket of `mutexName` are named by.
std::string SingleInstanceKey(const CXStringT& mutexName);

class CSingleInstanceGuard {
 public:
  CSingleInstanceGuard();
  ~CSingleInstanceGuard();
  CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
  CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

  // Takes the name for this copy; false when a running copy holds it.
  bool Acquire(const CXStringT& mutexName);
  bool OwnsName() const;
  // Keeps the window and the mark's name, and starts answering later copies.
  void Attach(HWND window, const CXStringT& name);
  // Asks the running copy to bring forward its main window when that carries the mark
  // `name`: restored when minimised, else its modal pop-up or itself to the front. True
  // when the running copy answered that it did (waits at most `timeoutMs`).
  static bool ActivateRunning(const CXStringT& mutexName, const CXStringT& name, int timeoutMs = 3000);
  // Gives up the name and the mark; the window is no longer answered for.
  void Release();

  HWND m_hMainWnd = 0;
  CXStringT m_strPropName;

 private:
  void OnConnection();
  // What the running copy does for a later copy: true when it brought the window forward.
  bool ActivateAttached(const CXStringT& name) const;

  CXStringT m_strMutexName;
  std::unique_ptr<QLockFile> m_mutex;
  std::unique_ptr<QLocalServer> m_server;
};

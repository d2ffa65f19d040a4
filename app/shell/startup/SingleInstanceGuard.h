// One running copy per program folder. The named mutex of the start-up is a lock file
// (QLockFile: a copy that died leaves no stale name behind), and finding the running copy's
// marked main window is a local socket: the running copy listens once its main window is
// attached, and a second copy sends it the mark's name over that socket.
//
// Both live in a folder only this user may write to, so no other user can take the name or
// answer for the socket: the session's runtime folder (XDG_RUNTIME_DIR) when it is private,
// else ".instance" in the program folder, made with mode 0700; never a shared temporary
// folder. They are named per program folder, so that copies installed in different
// folders (and tests with their own program folders) do not meet. A connection that sends
// nothing is closed after a few seconds.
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
// The folder of the lock file and the socket; empty (and logged) when no private folder
// can be had, and then the name cannot be taken.
std::string SingleInstanceFolder();

class CSingleInstanceGuard {
 public:
  CSingleInstanceGuard();
  ~CSingleInstanceGuard();
  CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
  CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

  // Takes the name for this copy; false only when a running copy holds it. When the name
  // cannot be kept for another reason (its folder cannot be made or written: a read-only
  // program folder, a full disk), the answer is true without the name, and
  // GetUnwritableFolder() names the folder: no copy is known to run.
  bool Acquire(const CXStringT& mutexName);
  bool OwnsName() const;
  // The folder the last Acquire could not keep the name in; empty when it could.
  const CXStringT& GetUnwritableFolder() const { return m_strUnwritableFolder; }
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
  // How long a later copy's connection may stay silent before it is closed.
  int m_nIdleTimeoutMs = 3000;

 private:
  void OnConnection();
  // What the running copy does for a later copy: true when it brought the window forward.
  bool ActivateAttached(const CXStringT& name) const;

  CXStringT m_strMutexName;
  CXStringT m_strUnwritableFolder;
  std::unique_ptr<QLockFile> m_mutex;
  std::unique_ptr<QLocalServer> m_server;
};

// Placeholder until the message system lands.
#include "platform/core/WinThread.h"

CWinThread::~CWinThread() = default;
bool CWinThread::CreateThread() { return false; }
void CWinThread::Quit(int) {}
int CWinThread::Join() { return -1; }
bool CWinThread::PostThreadMessage(UINT, WPARAM, LPARAM) { return false; }
int CWinThread::Run() { return RunMessageLoop(); }
void CWinThread::ThreadMain() {}

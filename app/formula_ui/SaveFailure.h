// What the user sees when a change to a library did not reach its file: "保存失败" with
// the reason the table store gave. The change itself has been taken back by then, so the
// library in memory still matches its file. The log keeps the same line.
#pragma once

#include "common/AppLog.h"
#include "common/XString.h"
#include "platform/core/MessageBox.h"
#include "store/profile/VersionControler.h"

inline void ShowSaveFailure(HWND owner, const CXStringT& why) {
  const CXStringT text = u"保存失败：" + why;
  GetAppLog().Printf(u"%s\r\n", text.c_str());
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), MB_OK | MB_ICONERROR);
}

// The drag context of the program's page managers: a drag may begin while another window
// (a list whose button is still down) holds the capture, and its outline is a yellow frame.
// The loop keeps delivering posted messages, timers and data messages while it runs, so
// quotes, page switches and a search stop (0x4D7) are not lost to a drag.
#pragma once

#include "platform/qt/docking/Docking.h"

class CStockDockingPaneContext : public CXTPDockingPaneContext {
 public:
  // Inverts a frame of `rect` with a solid yellow brush; a second call takes it away.
  void DrawFocusRect(CWnd* surface, const CRect& rect) override;
  bool StartsUnderForeignCapture() const override { return true; }
};

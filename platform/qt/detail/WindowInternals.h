// Inside the layer only: what device contexts, dialogs and test support need of a window
// beyond the public CWnd interface. UI thread only. The exported ones are for the test
// support library; no other code outside the layer uses them.
#pragma once

#include <QRegion>
#include <memory>

#include "platform/qt/gdi/DrawRecord.h"
#include "platform/qt/detail/GdiState.h"
#include "platform_qt_export.h"

class CWnd;
class QWidget;

namespace qtlayer {

// Null for a window that is not one of this layer's.
PLATFORM_QT_EXPORT std::shared_ptr<WindowSurface> SurfaceOf(HWND hwnd);
// What BeginPaint does with the update region: hands it over (client coordinates) with
// its erase flag, and leaves the window valid.
void TakeUpdateRegion(HWND hwnd, QRegion& region, bool& erase);
CDrawRecordList* DrawRecorderOf(HWND hwnd);
// Whether the window's recorder also takes what memory DCs made from its DCs draw.
bool DrawRecorderThroughBuffers(HWND hwnd);
PLATFORM_QT_EXPORT QWidget* WidgetOf(HWND hwnd);
PLATFORM_QT_EXPORT CWnd* WndOfWidget(const QWidget* widget);

// Gives the keyboard focus to `wnd` when it is a live, shown window; false otherwise (a
// frame then keeps the focus itself).
bool PassFocusTo(CWnd* wnd);

// What Win32's modal boxes (message box, common dialogs) do with their owner: the
// top-level window over `owner` is disabled while the box runs and enabled again after,
// unless it was disabled already. An owner that goes meanwhile is left alone.
class ModalOwnerScope {
 public:
  explicit ModalOwnerScope(HWND owner);
  ~ModalOwnerScope();
  ModalOwnerScope(const ModalOwnerScope&) = delete;
  ModalOwnerScope& operator=(const ModalOwnerScope&) = delete;

 private:
  HWND m_disabled = 0;
  HWND m_focus = 0;
};

}  // namespace qtlayer

// The splash window of the start-up: the program's picture and, while the account-server
// path of the start-up loader runs, the list of its steps (StartupStep).
//
// Threading: the UI thread. The loader blocks that thread, so the steps are drawn at once
// through a client DC after each change, not through WM_PAINT.
#pragma once

#include <memory>

#include "guicommon/dialogkit/ImageHelper.h"
#include "app/drawing/StockDC.h"
#include "platform/qt/window/Wnd.h"

// One row of the step list: 0 not started (not drawn), 1 running, 2 done.
struct tag_STARTUP_STEP_STRUCT {
  const char16_t* m_pText;
  int m_nState;
};
inline constexpr int kStartupStepCount = 5;
// "正在连接资讯服务器", "正在下载扩展资料", "正在下载市场代码表", "正在下载权息资料", "正在下载财务资料".
extern tag_STARTUP_STEP_STRUCT StartupStep[kStartupStepCount];

class CSplashWnd : public CWnd {
 public:
  CSplashWnd() = default;

  // The picture, resource "JPG" 261; false when it cannot be found or decoded.
  bool LoadImage();
  // The window at the picture's size, centred on the screen and shown.
  bool CreateSplash();
  int ImageWidth() const { return m_image.Width(); }
  int ImageHeight() const { return m_image.Height(); }
  void DrawImage(CDC* dc, const CRect& rect) { m_image.DrawStretched(dc, rect); }

 protected:
  void OnPaint() override;
  int OnCreate(LPCREATESTRUCT createStruct) override;

 private:
  CImageHelper m_image;
};

// The splash of this process, null when there is none.
std::shared_ptr<CSplashWnd>& SplashWnd();

// Makes the splash once; without a picture there is no window and the calls below do
// nothing.
void ShowSplash();
void CloseSplash();
void RepaintSplashSteps();
// The picture stretched over the client area, then the started steps from the bottom up.
void DrawSplashSteps(CDC* dc);
// Moves a step to a state and repaints the splash.
void SetStartupStep(int step, int state);

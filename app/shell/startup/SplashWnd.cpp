/*
 * Shows the program's picture during start-up and draws the list of loading steps over it.
 * ShowSplash puts one window object in the shared pointer behind SplashWnd(), and the drawing
 * functions reach it through that pointer. SetStartupStep records a state in StartupStep and
 * redraws at once; WM_PAINT ends in the same DrawSplashSteps, so both ways give the same picture.
 */
#include "app/shell/startup/SplashWnd.h"

#include "guicommon/Panecommon.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/window/WinUser.h"

tag_STARTUP_STEP_STRUCT StartupStep[kStartupStepCount] = {
    {u"正在连接资讯服务器", 0}, {u"正在下载扩展资料", 0}, {u"正在下载市场代码表", 0},
    {u"正在下载权息资料", 0},   {u"正在下载财务资料", 0},
};

std::shared_ptr<CSplashWnd>& SplashWnd() {
  static std::shared_ptr<CSplashWnd> splash;
  return splash;
}

bool CSplashWnd::LoadImage() { return m_image.LoadJpgResource(); }

bool CSplashWnd::CreateSplash() {
  const char16_t* windowClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr);
  // The size comes from the picture, so LoadImage has to succeed first.
  const CRect rect(0, 0, m_image.Width(), m_image.Height());
  return CreateEx(0, windowClass, nullptr, WS_POPUP | WS_VISIBLE, rect, nullptr, 0) != FALSE;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CWnd::OnCreate(createStruct) == -1) return -1;
  CenterWindow();
  return 0;
}

void CSplashWnd::OnPaint() {
  CPaintDC dc(this);
  DrawSplashSteps(&dc);
}

void ShowSplash() {
  std::shared_ptr<CSplashWnd>& splash = SplashWnd();
  if (splash != nullptr) return;
  // Stored before the window is created, because a paint looks the splash up through SplashWnd()
  // and draws nothing when that is null.
  splash = std::make_shared<CSplashWnd>();
  if (!splash->LoadImage() || !splash->CreateSplash()) return;
  splash->UpdateWindow();
}

void CloseSplash() {
  std::shared_ptr<CSplashWnd>& splash = SplashWnd();
  if (splash == nullptr || splash->GetSafeHwnd() == 0) return;
  splash->DestroyWindow();
  splash.reset();
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->GetSafeHwnd() != 0) {
    app->m_pMainWnd->UpdateWindow();
  }
}

void RepaintSplashSteps() {
  const std::shared_ptr<CSplashWnd>& splash = SplashWnd();
  if (splash == nullptr || splash->GetSafeHwnd() == 0) return;
  CClientDC dc(splash.get());
  DrawSplashSteps(&dc);
}

void DrawSplashSteps(CDC* dc) {
  const std::shared_ptr<CSplashWnd>& splash = SplashWnd();
  if (dc == nullptr || splash == nullptr || splash->GetSafeHwnd() == 0) return;
  CRect client;
  splash->GetClientRect(&client);
  splash->DrawImage(dc, client);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&KaiTi_14_7_Font_Bold);
  dc->SetTextColor(RGB(0, 0, 0));
  const int x = client.left + 40;
  int y = client.bottom - 50;
  // Rows are placed from the last step to the first, and a step not started takes no row. With
  // step 0 done, step 1 running and a client bottom of 300, step 1 is drawn at y 250 and step 0 at
  // 220.
  for (int step = kStartupStepCount - 1; step >= 0; --step) {
    const int state = StartupStep[step].m_nState;
    if (state != 1 && state != 2) continue;
    CXStringT text(StartupStep[step].m_pText);
    text += state == 1 ? u" ... ..." : u" √";
    dc->TextOut(x, y, text.View());
    y -= 30;
  }
  dc->SelectObject(oldFont);
}

void SetStartupStep(int step, int state) {
  if (step < 0 || step >= kStartupStepCount) return;
  StartupStep[step].m_nState = state;
  RepaintSplashSteps();
}

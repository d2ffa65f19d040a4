// The program's drag context: a drag re-docks a pane while quotes, page switches, a search
// stop and timers keep arriving (none is dropped or held back), its outline is yellow, and a
// drag starts although a list holds the pressed mouse.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <memory>
#include <thread>
#include <vector>

#include "app/shell/base/DockingContext.h"
#include "app/shell/base/DockingLook.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

using vt::test::SendMouse;

constexpr UINT kStopSearch = 0x4D7;
constexpr UINT_PTR kDragTimer = 7;

// A page-like window that records what reaches it.
class CDragRecorderWnd : public CWnd {
 public:
  std::vector<UINT> seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER || message == kStopSearch || message >= kStockMessageBase) seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class CContextManager : public CXTPDockingPaneManager {
 public:
  CContextManager() {
    SetPaintManager(new CStockDockingPanePaintManager());
    SetDockingContext(new CStockDockingPaneContext());
  }
};

class DockingContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(m_site.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(m_manager.InstallDockingPanes(&m_site));
    m_manager.HideClient(true);
    m_a = m_manager.CreatePane(1, CRect(0, 0, 200, 300), xtpPaneDockLeft);
    m_b = m_manager.CreatePane(2, CRect(0, 0, 200, 300), xtpPaneDockRight, m_a);
  }
  void TearDown() override {
    m_site.DestroyWindow();
    vt::test::PumpPending();
  }
  // Where a drag of `pane` begins: on its caption.
  static CPoint Grip(CXTPDockingPane* pane) {
    const CRect caption = pane->GetTabbedContainer()->GetCaptionRect();
    return CPoint(caption.left + 30, caption.top + 8);
  }

  CWnd m_site;
  CContextManager m_manager;
  CXTPDockingPane* m_a = nullptr;
  CXTPDockingPane* m_b = nullptr;
};

TEST_F(DockingContextTest, DragRedocksWhileQuotesPageSwitchesAndTimersKeepArriving) {
  CDragRecorderWnd page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), &m_site, 50));
  CRelayhub::RegisterMsg(page.m_hWnd, SMT_SwitchToKLinePage);
  CWnd& surface = *m_manager.GetSurface();
  const CPoint from = Grip(m_a);
  const CPoint to(m_b->GetPaneWindowRect().CenterPoint().x, m_b->GetPaneWindowRect().bottom - 5);
  const std::vector<UINT> wanted = {StockMessage(SMT_UpdateRealTime), StockMessage(SMT_SwitchToKLinePage), kStopSearch,
                                    WM_TIMER};
  std::vector<UINT> seenDuringDrag;
  // The outline is drawn by inverting with yellow (XOR): its pixels are what lay there
  // before, changed by exactly yellow's bits; three pixels wide, the place inside it keeps
  // what it showed.
  QRgb outlineChange = 0;
  bool insideKept = false;
  const QImage before = vt::test::BackingImage(surface).copy();
  int step = 0;
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    switch (step++) {
      case 0:
        SendMouse(surface, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        // A quote from the driver's thread, a page switch, a search stop and a timer.
        std::thread([hwnd = page.m_hWnd] { ::PostMessage(hwnd, StockMessage(SMT_UpdateRealTime), 600000, 0); }).join();
        CRelayhub::SwitchToKLinePage();
        ::PostMessage(page.m_hWnd, kStopSearch, 0, 0);
        page.SetTimer(kDragTimer, 1);
        break;
      default: {
        const bool all = page.seen.size() >= wanted.size() || step > 200;
        if (!all) break;
        seenDuringDrag = page.seen;
        page.KillTimer(kDragTimer);
        const CRect outline = m_manager.GetDragOutline();
        const QImage image = vt::test::BackingImage(surface);
        outlineChange = (image.pixel(outline.left + 1, outline.top + 1) ^ before.pixel(outline.left + 1, outline.top + 1)) &
                        0xFFFFFFu;
        insideKept = image.pixel(outline.left + 5, outline.top + 5) == before.pixel(outline.left + 5, outline.top + 5);
        SendMouse(surface, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        script.stop();
      }
    }
  });
  script.start(5);
  vt::test::SendMouse(surface, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  script.stop();
  CRelayhub::UnRegisterMsg(page.m_hWnd, SMT_SwitchToKLinePage);

  ASSERT_GE(seenDuringDrag.size(), wanted.size());
  EXPECT_EQ(std::vector<UINT>(seenDuringDrag.begin(), seenDuringDrag.begin() + 3),
            std::vector<UINT>(wanted.begin(), wanted.begin() + 3));
  EXPECT_NE(std::find(seenDuringDrag.begin(), seenDuringDrag.end(), WM_TIMER), seenDuringDrag.end());
  EXPECT_EQ(outlineChange, 0xFFFF00u) << std::hex << outlineChange;
  EXPECT_TRUE(insideKept);
  // Dropped on the lower part of b: a now lies under b in one column.
  EXPECT_NE(m_a->GetTabbedContainer(), m_b->GetTabbedContainer());
  EXPECT_GT(m_a->GetPaneWindowRect().top, m_b->GetPaneWindowRect().top);
  EXPECT_EQ(m_a->GetPaneWindowRect().left, m_b->GetPaneWindowRect().left);
  EXPECT_EQ(::GetCapture(), 0u);
}

TEST_F(DockingContextTest, DragStartsWhileAListHoldsThePressedMouse) {
  CWnd list;
  ASSERT_TRUE(list.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &m_site, 60));
  list.SetCapture();
  CWnd& surface = *m_manager.GetSurface();
  const CPoint to(m_b->GetPaneWindowRect().CenterPoint().x, m_b->GetPaneWindowRect().top + 5);
  int step = 0;
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    switch (step++) {
      case 0: vt::test::SendMouse(surface, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); break;
      case 1: vt::test::SendMouse(surface, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); break;
      default: script.stop();
    }
  });
  script.start(5);
  EXPECT_TRUE(m_manager.DragPane(m_a, Grip(m_a)));
  script.stop();
  // Dropped on the upper part of b: a now lies above b.
  EXPECT_LT(m_a->GetPaneWindowRect().top, m_b->GetPaneWindowRect().top);
  EXPECT_EQ(::GetCapture(), 0u);
}

}  // namespace

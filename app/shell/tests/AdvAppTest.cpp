// The application base, the page templates and the page frames: registration checks,
// opening a page once and then only retitling it, pages that refuse to close and pass
// their system commands to the main window.
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/startup/AdvApp.h"

#include "app/shell/frame/MainFrame.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/core/MessageBox.h"

namespace {

using shelltest::App;
using shelltest::CRecorderWnd;
using shelltest::PageTemplates;

// The application object is shared by the tests, so the view history is emptied before each one
// and the main window pointer is cleared after it.
class AdvAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    GetViewHistory().Clear();
  }
  void TearDown() override {
    // The tests' frames are locals and already destroyed here, so the pointer must not outlive
    // them, least of all while pending events are run.
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }
};

// Documents are counted by walking positions: GetNextDoc moves p on and makes it null after the
// last one.
int DocumentCount(CDocTemplate* docTemplate) {
  int count = 0;
  POSITION p = docTemplate->GetFirstDocPosition();
  while (p != nullptr) {
    docTemplate->GetNextDoc(p);
    ++count;
  }
  return count;
}

TEST_F(AdvAppTest, ATemplateIsMadeOnlyOfAProgramResourceAndClassesOfTheRightKinds) {
  struct Case {
    const char* what;
    UINT resource;
    const CRuntimeClass* doc;
    const CRuntimeClass* frame;
    const CRuntimeClass* view;
    bool made;
  };
  const CRuntimeClass* doc = RUNTIME_CLASS(CStockHomePageDoc);
  const CRuntimeClass* frame = RUNTIME_CLASS(CStockHomePageFrame);
  const CRuntimeClass* view = RUNTIME_CLASS(CStockHomePageView);
  // The first row is the valid baseline, and each refused row changes one thing in it. The
  // resource ids mark the upper limit, 0x8000 accepted and 0x8001 refused; the last three rows
  // pass classes that exist but are of the wrong kind.
  const Case cases[] = {
      {"the program's page", 129, doc, frame, view, true},
      {"highest resource id", 0x8000, doc, frame, view, true},
      {"resource id out of range", 0x8001, doc, frame, view, false},
      {"no document class", 129, nullptr, frame, view, false},
      {"no frame class", 129, doc, nullptr, view, false},
      {"no view class", 129, doc, frame, nullptr, false},
      {"a view as the document", 129, view, frame, view, false},
      {"a document as the frame", 129, doc, doc, view, false},
      {"a frame as the view", 129, doc, frame, frame, false},
  };
  for (const Case& c : cases) {
    CAdvMultiDocTemplate* made = App().AddAdvDocTemplate(c.resource, c.doc, c.frame, c.view);
    EXPECT_EQ(made != nullptr, c.made) << c.what;
    if (made == nullptr) continue;
    CXStringT field;
    made->GetDocString(field, CDocTemplate::docName);
    // Both accepted rows must give the same strings although their resource ids differ.
    EXPECT_EQ(field, u"Vantora");
    made->GetDocString(field, CDocTemplate::regFileTypeId);
    EXPECT_EQ(field, u"Vantora.Document");
    made->GetDocString(field, CDocTemplate::windowTitle);
    EXPECT_EQ(field, u"");
  }
  POSITION p = App().GetFirstDocTemplatePosition();
  int count = 0;
  while (p != nullptr) {
    App().GetNextDocTemplate(p);
    ++count;
  }
  // Only the two accepted rows may be registered, so a refused template must leave nothing behind.
  // The count also relies on the application having no templates when the test starts.
  EXPECT_EQ(count, 2);
  // Takes the two templates off the shared application again, so they do not reach the tests that
  // follow.
  App().RemoveAllDocTemplates();
}

TEST_F(AdvAppTest, OpeningAPageTwiceRetitlesAndActivatesTheOneDocument) {
  // Declared before the frame and therefore destroyed after it, so the templates and their menu
  // are still there while the frame and its pages go. The tests below keep the same order.
  PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;

  // The qualified name calls CAdvApp's own OpenView, passing by any override in the application's
  // class.
  ASSERT_TRUE(App().CAdvApp::OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
  ASSERT_TRUE(App().CAdvApp::OpenView(RUNTIME_CLASS(CStockKLineChildView), u"浦发银行(600000)", TRUE));
  CView* home = App().FindView(RUNTIME_CLASS(CStockHomePageView));
  ASSERT_NE(home, nullptr);
  // The second page must have taken the front; otherwise the activation checked below would prove
  // nothing.
  EXPECT_NE(frame.MDIGetActive(), home->GetParentFrame());

  // The view class is already open, so this call must keep the one document and the same view
  // object, change only the title and bring the page to the front.
  ASSERT_TRUE(App().CAdvApp::OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页二", FALSE));
  EXPECT_EQ(DocumentCount(templates.home), 1);
  EXPECT_EQ(App().FindView(RUNTIME_CLASS(CStockHomePageView)), home);
  EXPECT_EQ(home->GetDocument()->GetTitle(), u"首页二");
  EXPECT_EQ(frame.MDIGetActive(), home->GetParentFrame());
  EXPECT_EQ(frame.MDIGetActive()->GetActiveView(), home);
  EXPECT_TRUE(home->GetParentFrame()->IsWindowVisible());
  // The pages' menu replaces the frame's own while a page is active.
  EXPECT_EQ(frame.GetCommandBars()->GetMenuBar()->GetMenu(), templates.menu);
}

TEST_F(AdvAppTest, OpeningAViewClassWithoutATemplateSaysSoAndOpensNothing) {
  PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;
  CMessageBoxRecorder boxes;
  EXPECT_FALSE(App().OpenView(RUNTIME_CLASS(CStockView), u"", TRUE));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"试图打开一个没有初始化的视图！"}));
  // Titled with the profile's application name, not the framework's.
  EXPECT_EQ(CXStringT(boxes.Requests()[0].caption), CVersionControler::GetAppName());
  // If the two names were equal, the caption check above could not tell them apart.
  EXPECT_NE(CVersionControler::GetAppName(), u"Vantora");
  // The box has no owner window, although the application has a main window at this point.
  EXPECT_EQ(boxes.Requests()[0].owner, 0u);
  EXPECT_EQ(frame.MDIGetActive(), nullptr);
}

TEST_F(AdvAppTest, APageStaysOpenWhenAskedToCloseAndPassesSystemCommandsToTheMainWindow) {
  PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockListView), u"", TRUE));
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
  CMDIChildWnd* page = frame.MDIGetActive();
  ASSERT_NE(page, nullptr);

  // SendMessage returns only after the page has handled the close, so the checks can follow at
  // once.
  page->SendMessage(WM_CLOSE);
  ASSERT_TRUE(::IsWindow(page->m_hWnd));
  EXPECT_EQ(frame.MDIGetActive(), page);

  // The pages stand for the main window: its recorder sees what they pass on.
  CRecorderWnd main;
  ASSERT_TRUE(main.Make());
  main.recorded = {WM_SYSCOMMAND};
  // The pages pass commands to whatever window the application names as its main one, so the
  // recorder takes the frame's place here.
  App().m_pMainWnd = &main;
  page->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  page->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  page->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
  page->SendMessage(WM_SYSCOMMAND, SC_MOVE);
  // Four commands were sent and three arrive: SC_MOVE is the page's own and is not passed on.
  EXPECT_EQ(main.Of(WM_SYSCOMMAND), (std::vector<WPARAM>{SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
  EXPECT_TRUE(::IsWindow(page->m_hWnd));

  // Maximise and restore toggle the main window, whichever the page asked for.
  main.log.clear();
  // From here the recorder lets the commands take effect, so its zoomed state can be checked.
  main.swallowSysCommands = false;
  page->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_TRUE(main.IsZoomed());
  page->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_FALSE(main.IsZoomed());
  // The log shows the opposite of what the page was sent: SC_RESTORE reached a main window that
  // was not zoomed and became SC_MAXIMIZE, then SC_MAXIMIZE reached a zoomed one and became
  // SC_RESTORE.
  EXPECT_EQ(main.Of(WM_SYSCOMMAND), (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE}));
  // The recorder is the last local declared and so the first destroyed; the application must not
  // point at it while the frame and its pages are taken down.
  App().m_pMainWnd = &frame;
}

TEST_F(AdvAppTest, TheTopmostPageAlwaysShowsMaximisedOverTheClient) {
  PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  App().m_pMainWnd = &frame;
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
  auto* first = dynamic_cast<CMDIChildWnd*>(App().FindView(RUNTIME_CLASS(CStockHomePageView))->GetParentFrame());
  ASSERT_NE(first, nullptr);
  // Asked to hide, the only page (the topmost) shows maximised instead.
  first->ActivateFrame(SW_HIDE);
  EXPECT_EQ(frame.MDIGetActive(), first);
  EXPECT_TRUE(first->IsWindowVisible());
  CRect client;
  frame.GetMDIClient()->GetClientRect(&client);
  CRect rect;
  first->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, so the rectangle is moved into the client
  // window's own before the two are compared.
  frame.GetMDIClient()->ScreenToClient(&rect);
  EXPECT_EQ(rect, client);
  // WS_CAPTION is made of two style bits, so the masked value is compared with the whole mask: a
  // page that keeps just a border still counts as having no caption.
  EXPECT_NE(first->GetStyle() & WS_CAPTION, WS_CAPTION);

  // A page behind the topmost one does hide.
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockListView), u"", TRUE));
  auto* second = dynamic_cast<CMDIChildWnd*>(App().FindView(RUNTIME_CLASS(CStockListView))->GetParentFrame());
  ASSERT_NE(second, nullptr);
  // The list page was opened last and is the topmost now, so the same request that is refused here
  // hides the first page below.
  second->ActivateFrame(SW_HIDE);
  EXPECT_TRUE(second->IsWindowVisible());
  first->ActivateFrame(SW_HIDE);
  EXPECT_FALSE(first->IsWindowVisible());
  // Hiding a page that lies behind must not change which page is active.
  EXPECT_EQ(frame.MDIGetActive(), second);
}

}  // namespace

// Docking panes: the container tree and its notifications, the layout text (round trips,
// damaged texts), panes whose windows are made when first shown, a drag that docks a pane
// elsewhere, and a render of a page of four panes.
#include <QTimer>

#include <map>
#include <memory>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::SendMouse;

constexpr const char16_t* kRoot = u"STOCK_LAYOUT_SAVE_START";
constexpr const char16_t* kSection = u"STOCK_LAYOUT_SETTING";

// A colour block with its pane's name, the window an owner makes for a pane.
class CPaneBlockWnd : public CWnd {
 public:
  CPaneBlockWnd(COLORREF colour, const CXTPDockingPane* pane) : m_colour(colour), m_pane(pane) {}

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, m_colour);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_pane->GetTitle(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  COLORREF m_colour;
  const CXTPDockingPane* m_pane;
};

// An owner page: it records every docking notification and makes a pane's window when the
// pane asks for one, as the program's pages do.
struct DockOwner {
  struct Note {
    WPARAM code;
    int id;
    int action;
  };
  CTestWnd wnd;
  CXTPDockingPaneManager manager;
  std::vector<Note> notes;
  std::vector<std::unique_ptr<CPaneBlockWnd>> made;
  std::map<int, int> cancel;  // action -> how the owner answers it (1: bCancel, 2: returns 1)
  bool destroyOnClose = false;

  explicit DockOwner(CRect rect = CRect(0, 0, 400, 300)) {
    wnd.hook = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
      if (message != XTPWM_DOCKINGPANE_NOTIFY) return std::nullopt;
      if (wParam == XTP_DPN_SHOWWINDOW) {
        auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
        notes.push_back({wParam, pane->GetID(), -1});
        static const COLORREF colours[] = {RGB(0, 64, 128), RGB(96, 32, 32), RGB(32, 96, 32), RGB(96, 96, 0)};
        auto block = std::make_unique<CPaneBlockWnd>(colours[made.size() % 4], pane);
        block->CreateEx(0, nullptr, u"", WS_CHILD, CRect(), &wnd, static_cast<UINT>(pane->GetID()));
        pane->Attach(block.get());
        made.push_back(std::move(block));
        return 1;
      }
      auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
      notes.push_back({wParam, action->pPane->GetID(), action->action});
      if (action->action == xtpPaneActionClosed && destroyOnClose) manager.DestroyPane(action->pPane);
      const int how = cancel.count(action->action) ? cancel[action->action] : 0;
      if (how == 1) action->bCancel = TRUE;
      return how == 2 ? 1 : 0;
    };
    EXPECT_TRUE(wnd.Make(nullptr, rect));
    EXPECT_TRUE(manager.InstallDockingPanes(&wnd));
  }
  std::vector<int> Actions() const {
    std::vector<int> codes;
    for (const Note& n : notes) {
      if (n.code == XTP_DPN_ACTION) codes.push_back(n.action);
    }
    return codes;
  }
  std::vector<int> Shown() const {
    std::vector<int> ids;
    for (const Note& n : notes) {
      if (n.code == XTP_DPN_SHOWWINDOW) ids.push_back(n.id);
    }
    return ids;
  }
  CXStringT Save() const { return manager.SaveLayoutToXml(kRoot, kSection); }
};

class DockingTest : public QtTest {};

CPoint Moved(CPoint point, int dx, int dy) { return CPoint(point.x + dx, point.y + dy); }

std::string Narrow(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString(); }

TEST_F(DockingTest, PanesDockAttachCloseFloatAndDestroyInTheTree) {
  DockOwner owner;
  CXTPDockingPaneManager& m = owner.manager;
  m.HideClient(true);
  CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 120, 100), xtpPaneDockLeft);
  CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 200, 100), xtpPaneDockRight, a);
  CXTPDockingPane* c = m.CreatePane(3, CRect(0, 0, 200, 80), xtpPaneDockBottom, b);
  ASSERT_TRUE(a && b && c);
  // Left-right at the top, b and c stacked on the right.
  ASSERT_EQ(m.GetTopContainer()->GetChildren().size(), 3u);  // a's group, b|c splitter, the client
  EXPECT_TRUE(m.GetTopContainer()->IsHoriz());
  auto* right = static_cast<CXTPDockingPaneSplitterContainer*>(m.GetTopContainer()->GetChildren()[1]);
  ASSERT_EQ(right->GetType(), xtpPaneTypeSplitterContainer);
  EXPECT_FALSE(right->IsHoriz());
  EXPECT_EQ(right->GetChildren()[0], b->GetContainer());
  EXPECT_EQ(right->GetChildren()[1], c->GetContainer());
  // With the client hidden the panes share the whole site, splitters between them.
  EXPECT_EQ(a->GetPaneWindowRect().left, 0);
  EXPECT_EQ(b->GetPaneWindowRect().right, 400);
  EXPECT_EQ(c->GetPaneWindowRect().bottom, 300);
  EXPECT_EQ(b->GetPaneWindowRect().left - a->GetPaneWindowRect().right, 4);

  // Track limits hold against the share.
  a->SetMaxTrackSize(CSize(60, 0));
  m.RecalcLayout();
  EXPECT_LE(a->GetPaneWindowRect().Width(), 60 + 1);

  // Attach: c joins b's tab group, the emptied splitter folds away.
  m.AttachPane(c, b);
  EXPECT_EQ(c->GetTabbedContainer(), b->GetTabbedContainer());
  EXPECT_EQ(b->GetTabbedContainer()->GetPanes().size(), 2u);
  EXPECT_EQ(b->GetTabbedContainer()->GetContainer(), m.GetTopContainer());

  // Close keeps the place; showing again goes back to it.
  auto* group = b->GetTabbedContainer();
  m.ClosePane(c);
  EXPECT_TRUE(c->IsClosed());
  m.ShowPane(c);
  EXPECT_EQ(c->GetTabbedContainer(), group);
  EXPECT_TRUE(c->IsSelected());

  // Float: a frame of its own, the docked tree keeps the rest.
  CXTPDockingPaneMiniWnd* frame = m.FloatPane(a, CRect(500, 50, 700, 250));
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(m.GetFloatingFrames().size(), 1u);
  m.DockPane(a, xtpPaneDockTop, nullptr);
  EXPECT_FALSE(a->IsFloating());
  EXPECT_TRUE(m.GetFloatingFrames().empty());

  // Destroy: gone from the manager.
  m.DestroyPane(c);
  EXPECT_EQ(m.FindPane(3), nullptr);
  EXPECT_EQ(b->GetTabbedContainer()->GetPanes().size(), 1u);
  EXPECT_EQ(m.GetPaneList().size(), 2u);
}

// A pane docked along the site's edge beside panes stacked one over the other takes its own
// share of the width: the stack keeps what its panes asked for. A column held to a width
// by one of its panes keeps it.
TEST_F(DockingTest, APaneDockedAlongTheEdgeBesideAStackTakesItsShare) {
  DockOwner owner;
  CXTPDockingPaneManager& m = owner.manager;
  m.HideClient(true);
  CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 300, 200), xtpPaneDockTop);
  CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 300, 100), xtpPaneDockBottom, a);
  CXTPDockingPane* c = m.CreatePane(3, CRect(0, 0, 100, 300), xtpPaneDockRight);
  ASSERT_TRUE(a && b && c);
  m.RecalcLayout();
  EXPECT_NEAR(c->GetPaneWindowRect().Width(), 99, 2);
  EXPECT_EQ(c->GetPaneWindowRect().right, 400);
  EXPECT_EQ(a->GetPaneWindowRect().Width(), b->GetPaneWindowRect().Width());
  EXPECT_EQ(c->GetPaneWindowRect().left - a->GetPaneWindowRect().right, 4);
  EXPECT_EQ(c->GetPaneWindowRect().top, a->GetPaneWindowRect().top);

  // A column of two panes, one of them held to a width, keeps that width whatever the
  // shares would give it: the limits of its panes are the column's.
  CXTPDockingPane* d = m.CreatePane(4, CRect(0, 0, 100, 100), xtpPaneDockBottom, c);
  ASSERT_NE(d, nullptr);
  c->SetMinTrackSize(CSize(150, 0));
  c->SetMaxTrackSize(CSize(150, 0));
  m.RecalcLayout();
  EXPECT_EQ(c->GetPaneWindowRect().Width(), 150);
  EXPECT_EQ(d->GetPaneWindowRect().Width(), 150);
  EXPECT_EQ(a->GetPaneWindowRect().Width(), 400 - 150 - 4);
}

TEST_F(DockingTest, OwnerIsToldOfActivationTabClicksAndClosesInOrderAndMayCancel) {
  DockOwner owner;
  CXTPDockingPaneManager& m = owner.manager;
  m.HideClient(true);
  CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 200, 100), xtpPaneDockLeft);
  CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 200, 100), xtpPaneDockLeft, a);
  m.AttachPane(b, a);
  m.ShowPane(a);
  m.ShowPane(b);
  EXPECT_EQ(owner.Actions(), (std::vector<int>{xtpPaneActionActivated, xtpPaneActionDeactivated, xtpPaneActionActivated}));
  EXPECT_EQ(m.GetActivePane(), b);

  // A click on a's tab: leaving b (22), activation, then 17 for a; the owner stops the drag.
  owner.notes.clear();
  owner.cancel[xtpPaneActionDragging] = 2;
  auto* group = a->GetTabbedContainer();
  SendMouse(*m.GetSurface(), QEvent::MouseButtonPress, group->GetTabRect(0).CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(owner.Actions(), (std::vector<int>{xtpPaneActionTabLeaving, xtpPaneActionDeactivated, xtpPaneActionActivated,
                                               xtpPaneActionDragging}));
  EXPECT_TRUE(a->IsSelected());
  SendMouse(*m.GetSurface(), QEvent::MouseButtonRelease, group->GetTabRect(0).CenterPoint(), Qt::LeftButton, Qt::NoButton);

  // Cancelling 22 keeps the selection.
  owner.notes.clear();
  owner.cancel[xtpPaneActionTabLeaving] = 1;
  SendMouse(*m.GetSurface(), QEvent::MouseButtonPress, group->GetTabRect(1).CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(owner.Actions(), std::vector<int>{xtpPaneActionTabLeaving});
  EXPECT_TRUE(a->IsSelected());
  SendMouse(*m.GetSurface(), QEvent::MouseButtonRelease, group->GetTabRect(1).CenterPoint(), Qt::LeftButton, Qt::NoButton);

  // Tabs on the left edge stack downwards beside the content.
  m.GetPaintManager()->m_nTabPosition = 1;
  m.RecalcLayout();
  const CRect strip = group->GetTabsRect();
  EXPECT_EQ(strip.Width(), 20);
  EXPECT_EQ(a->GetPaneWindowRect().left, strip.right);
  EXPECT_EQ(group->GetTabRect(1).top, group->GetTabRect(0).bottom);
  m.GetPaintManager()->m_nTabPosition = 2;
  m.RecalcLayout();

  // The close button: 2 (cancelled: nothing), then 2 and 3, and the owner destroys the pane.
  const CPoint close = group->GetCloseButtonRect().CenterPoint();
  ASSERT_FALSE(group->GetCloseButtonRect().IsRectEmpty());
  owner.notes.clear();
  owner.cancel[xtpPaneActionClosing] = 1;
  SendMouse(*m.GetSurface(), QEvent::MouseButtonPress, close, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*m.GetSurface(), QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(a->IsClosed());
  owner.cancel.erase(xtpPaneActionClosing);
  owner.destroyOnClose = true;
  SendMouse(*m.GetSurface(), QEvent::MouseButtonPress, close, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*m.GetSurface(), QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(owner.Actions(), (std::vector<int>{xtpPaneActionClosing, xtpPaneActionClosing, xtpPaneActionClosed}));
  EXPECT_EQ(m.FindPane(1), nullptr);

  // A pane that cannot be closed shows no close button.
  m.SetDefaultPaneOptions(xtpPaneNoCloseable);
  m.RecalcLayout();
  EXPECT_TRUE(b->GetTabbedContainer()->GetCloseButtonRect().IsRectEmpty());
}

TEST_F(DockingTest, PaneWindowIsMadeWhenThePaneIsFirstShown) {
  // A page's layout of two tabs and a pane beside them, loaded into a page without windows.
  DockOwner source;
  CXTPDockingPane* a = source.manager.CreatePane(1, CRect(0, 0, 200, 100), xtpPaneDockLeft);
  CXTPDockingPane* b = source.manager.CreatePane(2, CRect(0, 0, 200, 100), xtpPaneDockLeft);
  source.manager.CreatePane(3, CRect(0, 0, 200, 100), xtpPaneDockBottom);
  source.manager.AttachPane(b, a);
  source.manager.ShowPane(a);
  DockOwner page;
  CXTPDockingPaneManager& m = page.manager;
  ASSERT_TRUE(m.LoadLayoutFromXml(source.Save(), kRoot, kSection));
  EXPECT_EQ(page.Shown(), (std::vector<int>{1, 3}));  // the tab behind asks for nothing yet
  ASSERT_NE(m.FindPane(1)->GetChild(), nullptr);
  EXPECT_EQ(m.FindPane(2)->GetChild(), nullptr);
  EXPECT_TRUE(m.FindPane(1)->GetChild()->IsWindowVisible());
  CRect placed;
  m.FindPane(1)->GetChild()->GetWindowRect(&placed);
  EXPECT_EQ(placed.Width(), m.FindPane(1)->GetPaneWindowRect().Width());
  EXPECT_EQ(placed.Height(), m.FindPane(1)->GetPaneWindowRect().Height());

  // Laid out again: no new requests. Selected: the tab behind asks once, the other hides.
  page.notes.clear();
  m.RecalcLayout();
  EXPECT_TRUE(page.Shown().empty());
  m.ShowPane(2);
  m.ShowPane(1);
  m.ShowPane(2);
  EXPECT_EQ(page.Shown(), std::vector<int>{2});
  EXPECT_FALSE(m.FindPane(1)->GetChild()->IsWindowVisible());
  EXPECT_TRUE(m.FindPane(2)->GetChild()->IsWindowVisible());

  // An owner that makes no window leaves the pane empty and the program going.
  DockOwner lazy;
  lazy.wnd.hook = [](UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
  CXTPDockingPane* empty = lazy.manager.CreatePane(9, CRect(0, 0, 50, 50), xtpPaneDockTop);
  EXPECT_EQ(empty->GetChild(), nullptr);
}

// Layouts built in code, each saved, loaded into a fresh manager and saved again.
TEST_F(DockingTest, SameLayoutSavesToTheSameBytes) {
  struct Case {
    const char* name;
    std::function<void(CXTPDockingPaneManager&)> build;
  };
  const Case cases[] = {
      {"one pane, client hidden",
       [](CXTPDockingPaneManager& m) {
         m.HideClient(true);
         m.CreatePane(10001, CRect(0, 0, 800, 560), xtpPaneDockTop)->SetTitle(u"无标题");
       }},
      {"four panes with a tab group",
       [](CXTPDockingPaneManager& m) {
         auto* list = m.CreatePane(1, CRect(0, 0, 120, 300), xtpPaneDockLeft);
         auto* chart = m.CreatePane(2, CRect(0, 0, 280, 200), xtpPaneDockRight, list);
         auto* volume = m.CreatePane(3, CRect(0, 0, 280, 100), xtpPaneDockBottom, chart);
         auto* f10 = m.CreatePane(4, CRect(0, 0, 280, 100), xtpPaneDockBottom, chart);
         m.AttachPane(f10, volume);
         list->SetTitle(u"报价列表\n列,热列,板块列表\n提示");
         chart->SetMinTrackSize(CSize(100, 80));
         chart->SetMaxTrackSize(CSize(900, 700));
         volume->SetOptions(xtpPaneNoCloseable | xtpPaneNoCaption);
       }},
      {"a closed pane keeps its place",
       [](CXTPDockingPaneManager& m) {
         auto* a = m.CreatePane(5, CRect(0, 0, 100, 100), xtpPaneDockLeft);
         auto* b = m.CreatePane(6, CRect(0, 0, 100, 100), xtpPaneDockLeft);
         m.AttachPane(b, a);
         m.ClosePane(a);
       }},
      {"a floating pane and markup in titles",
       [](CXTPDockingPaneManager& m) {
         m.CreatePane(7, CRect(0, 0, 100, 100), xtpPaneDockTop)->SetTitle(u"<a & \"b\">");
         auto* f = m.CreatePane(8, CRect(0, 0, 100, 100), xtpPaneDockBottom);
         m.FloatPane(f, CRect(-20, 30, 180, 230));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockOwner first;
    c.build(first.manager);
    const CXStringT saved = first.Save();
    EXPECT_EQ(saved, first.Save());
    DockOwner second;
    ASSERT_TRUE(second.manager.LoadLayoutFromXml(saved, kRoot, kSection)) << Narrow(saved);
    EXPECT_EQ(second.Save(), saved);
    // Loading onto the same manager changes nothing either.
    ASSERT_TRUE(first.manager.LoadLayoutFromXml(saved, kRoot, kSection));
    EXPECT_EQ(first.Save(), saved);
  }
  // The document's frame, as stored.
  DockOwner one;
  one.manager.CreatePane(1, CRect(0, 0, 10, 10), xtpPaneDockTop);
  const std::string text = Narrow(one.Save());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<STOCK_LAYOUT_SAVE_START>\n<STOCK_LAYOUT_SETTING>\n"
                       "<Summary Panes=\"4\" TopContainer=\"2\" Client=\"4\"/>\n<Pane-1 Type=\"0\" ID=\"1\"",
                       0),
            0u)
      << text;
}

TEST_F(DockingTest, DamagedLayoutIsRefusedAndChangesNothing) {
  DockOwner source;
  auto* a = source.manager.CreatePane(1, CRect(0, 0, 100, 100), xtpPaneDockLeft);
  source.manager.CreatePane(2, CRect(0, 0, 100, 100), xtpPaneDockRight, a);
  const std::string good = Narrow(source.Save());
  auto edit = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // good: panes 1, 2; top splitter 3 holding group 4, group 5, client 6.
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"not XML", "<STOCK_LAYOUT_SAVE_START><STOCK_LAYOUT_SETTING>"},
      {"other root", edit("<STOCK_LAYOUT_SAVE_START>", "<OTHER>").replace(good.size() - 26, 26, "</OTHER>\n")},
      {"one node", edit("Panes=\"6\" TopContainer", "Panes=\"1\" TopContainer")},
      {"node missing", edit("<Pane-6 ", "<Pane-9 ")},
      {"type it cannot make", edit("<Pane-6 Type=\"4\"", "<Pane-6 Type=\"5\"")},
      {"client is no client", edit("Client=\"6\"", "Client=\"4\"")},
      {"child twice", edit("Pane-2=\"5\"", "Pane-2=\"4\"")},
      {"splitter in itself", edit("Pane-3 Type=\"2\" Horiz=\"1\" Panes=\"3\" Pane-1=\"4\"", "Pane-3 Type=\"2\" Horiz=\"1\" Panes=\"3\" Pane-1=\"3\"")},
      {"negative size", edit("DockingCX=\"100\"", "DockingCX=\"-100\"")},
      {"size not a number", edit("DockingCY=\"100\"", "DockingCY=\"1e2\"")},
      {"same id twice", edit("ID=\"2\"", "ID=\"1\"")},
      {"holder disagrees", edit("DockingHolder=\"4\"", "DockingHolder=\"5\"")},
      {"selected outside", edit("Selected=\"0\"", "Selected=\"3\"")},
  };
  DockOwner page;
  auto* kept = page.manager.CreatePane(30, CRect(0, 0, 80, 80), xtpPaneDockTop);
  kept->SetTitle(u"个股资料");
  const CXStringT before = page.Save();
  // The check alone takes the sound text and builds nothing.
  EXPECT_TRUE(CXTPDockingPaneManager::IsLayoutXml(QString::fromStdString(good).toStdU16String().c_str(), kRoot, kSection));
  EXPECT_EQ(page.Save(), before);
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    const CXStringT stored = QString::fromStdString(text).toStdU16String().c_str();
    const CXStringT copy = stored;
    EXPECT_FALSE(CXTPDockingPaneManager::IsLayoutXml(stored, kRoot, kSection));
    EXPECT_FALSE(page.manager.LoadLayoutFromXml(stored, kRoot, kSection));
    EXPECT_EQ(stored, copy);
    EXPECT_EQ(page.Save(), before);
    EXPECT_FALSE(kept->IsClosed());
  }
}

TEST_F(DockingTest, LayoutThatNamesOtherPanesMakesThemAndClosesTheRest) {
  DockOwner source;
  source.manager.CreatePane(1, CRect(0, 0, 100, 100), xtpPaneDockLeft)->SetTitle(u"分时走势");
  const CXStringT text = source.Save();
  DockOwner page;
  CXTPDockingPane* old = page.manager.CreatePane(5, CRect(0, 0, 100, 100), xtpPaneDockLeft);
  page.notes.clear();
  ASSERT_TRUE(page.manager.LoadLayoutFromXml(text, kRoot, kSection));
  CXTPDockingPane* made = page.manager.FindPane(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTitle(), u"分时走势");
  EXPECT_EQ(page.Shown(), std::vector<int>{1});  // its window is asked for as it shows
  EXPECT_TRUE(old->IsClosed());
  EXPECT_EQ(page.manager.GetPaneList().back(), old);
}

// A drag context that counts its outline drawings and may start under another's capture.
class CCountingDragContext : public CXTPDockingPaneContext {
 public:
  int draws = 0;
  bool foreign = false;
  void DrawFocusRect(CWnd* surface, const CRect& rect) override {
    if (!rect.IsRectEmpty()) ++draws;
    InvertFrame(surface, rect, RGB(255, 255, 0));
  }
  bool StartsUnderForeignCapture() const override { return foreign; }
};

TEST_F(DockingTest, DragOfACaptionDocksThePaneBelowAnother) {
  DockOwner owner;
  CXTPDockingPaneManager& m = owner.manager;
  auto* context = new CCountingDragContext;
  m.SetDockingContext(context);
  m.HideClient(true);
  CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 200, 300), xtpPaneDockLeft);
  CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 200, 300), xtpPaneDockRight, a);
  const CPoint grip = Moved(a->GetTabbedContainer()->GetCaptionRect().TopLeft(), 30, 8);
  const CRect target = b->GetTabbedContainer()->GetPaneWindowRect();
  const CPoint drop(target.CenterPoint().x, target.bottom - 10);
  CWnd& surface = *m.GetSurface();
  int step = 0;
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    switch (step++) {
      case 0: SendMouse(surface, QEvent::MouseMove, Moved(grip, 2, 2), Qt::NoButton, Qt::LeftButton); break;  // not yet a drag
      case 1: SendMouse(surface, QEvent::MouseMove, CPoint(drop.x, drop.y - 30), Qt::NoButton, Qt::LeftButton); break;
      case 2: SendMouse(surface, QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton); break;
      case 3: SendMouse(surface, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton); break;
      default: script.stop();
    }
  });
  script.start(5);
  QTimer::singleShot(5000, [] { ReleaseCapture(); });
  owner.notes.clear();
  SendMouse(surface, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  script.stop();

  // The outline showed the lower half of b; a now lies under b, on the whole width.
  CRect half = target;
  half.top = target.bottom - target.Height() / 2;
  const CRect outline = m.GetDragOutline();
  EXPECT_TRUE(outline == half) << outline.left << "," << outline.top << "," << outline.right << "," << outline.bottom << " vs "
                               << half.left << "," << half.top << "," << half.right << "," << half.bottom;
  auto* column = static_cast<const CXTPDockingPaneSplitterContainer*>(b->GetTabbedContainer()->GetContainer());
  ASSERT_EQ(column->GetType(), xtpPaneTypeSplitterContainer);
  EXPECT_FALSE(column->IsHoriz());
  ASSERT_EQ(column->GetChildren().size(), 2u);
  EXPECT_EQ(column->GetChildren()[0], b->GetContainer());
  EXPECT_EQ(column->GetChildren()[1], a->GetContainer());
  EXPECT_EQ(a->GetPaneWindowRect().left, 0);
  EXPECT_EQ(a->GetPaneWindowRect().right, 400);
  EXPECT_GT(a->GetPaneWindowRect().top, b->GetPaneWindowRect().bottom - 1);
  const std::vector<int> actions = owner.Actions();
  EXPECT_EQ(std::vector<int>(actions.end() - 2, actions.end()), (std::vector<int>{xtpPaneActionDocking, xtpPaneActionDocked}));

  EXPECT_GE(context->draws, 2);
  EXPECT_EQ(context->draws % 2, 0);  // every outline shown was taken away again

  // Escape in the middle of a drag leaves everything where it was.
  const CXStringT docked = owner.Save();
  const CPoint from = Moved(b->GetTabbedContainer()->GetCaptionRect().TopLeft(), 30, 8);
  step = 0;
  QTimer keys;
  QObject::connect(&keys, &QTimer::timeout, [&] {
    if (step++ == 0) {
      SendMouse(surface, QEvent::MouseMove, Moved(from, 0, 200), Qt::NoButton, Qt::LeftButton);
    } else {
      vt::test::SendKey(surface, QEvent::KeyPress, Qt::Key_Escape);
      keys.stop();
    }
  });
  keys.start(5);
  SendMouse(surface, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  keys.stop();
  EXPECT_EQ(owner.Save(), docked);
  EXPECT_EQ(GetCapture(), 0u);

  // Another window holding the capture stops a drag, unless the context allows it.
  CTestWnd list;
  ASSERT_TRUE(list.Make(nullptr, CRect(0, 0, 50, 50)));
  list.SetCapture();
  EXPECT_FALSE(m.DragPane(b, from));
  EXPECT_EQ(GetCapture(), list.m_hWnd);
  context->foreign = true;
  QTimer::singleShot(10, [&] { SendMouse(surface, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton); });
  EXPECT_FALSE(m.DragPane(b, from));  // it ran (taking the capture) and ended without a move
  EXPECT_EQ(GetCapture(), 0u);

  // A pane that cannot be docked does not start a drag.
  m.SetDefaultPaneOptions(xtpPaneNoDockable);
  const CXStringT before = owner.Save();
  const CPoint again = Moved(b->GetTabbedContainer()->GetCaptionRect().TopLeft(), 30, 8);
  SendMouse(surface, QEvent::MouseButtonPress, again, Qt::LeftButton, Qt::LeftButton);
  SendMouse(surface, QEvent::MouseButtonRelease, again, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(owner.Save(), before);
}

// Presses at `from`, moves past the threshold to `to` and lets go there, inside the drag loop.
void DragFromTo(CWnd& surface, CPoint from, CPoint to) {
  int step = 0;
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    switch (step++) {
      case 0: SendMouse(surface, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); break;
      case 1: SendMouse(surface, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); break;
      default: script.stop();
    }
  });
  script.start(5);
  SendMouse(surface, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  script.stop();
}

TEST_F(DockingTest, RepaintDuringADragLeavesNoOutlineBehind) {
  DockOwner owner;
  CXTPDockingPaneManager& m = owner.manager;
  m.SetDockingContext(new CCountingDragContext);
  m.HideClient(true);
  CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 200, 300), xtpPaneDockLeft);
  CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 200, 300), xtpPaneDockRight, a);
  vt::test::PumpPending();
  CWnd& surface = *m.GetSurface();
  const CPoint grip = Moved(a->GetTabbedContainer()->GetCaptionRect().TopLeft(), 30, 8);
  const CPoint over(b->GetPaneWindowRect().CenterPoint().x, b->GetPaneWindowRect().bottom - 10);
  const CXStringT before = owner.Save();
  const QImage picture = vt::test::BackingImage(surface);
  int step = 0;
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    switch (step++) {
      case 0: SendMouse(surface, QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton); break;
      case 1: m.RedrawPanes(); break;  // the surface repaints under the outline
      case 2: break;
      case 3: vt::test::SendKey(surface, QEvent::KeyPress, Qt::Key_Escape); break;
      default: script.stop();
    }
  });
  script.start(5);
  SendMouse(surface, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  script.stop();
  EXPECT_EQ(owner.Save(), before);
  EXPECT_GE(step, 3);
  EXPECT_TRUE(vt::test::BackingImage(surface) == picture);  // the outline went with the drag
}

TEST_F(DockingTest, DropInTheMiddleJoinsTheGroupAndOutsideFloats) {
  struct Case {
    const char* name;
    DWORD options;
    bool outside;
    int attached;  // 1: joined b's group
    bool floating;
  };
  const Case cases[] = {
      {"middle of b", 0, false, 1, false},
      {"outside the page", 0, true, 0, true},
      {"outside, not floatable", xtpPaneNoFloatable, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockOwner owner;
    CXTPDockingPaneManager& m = owner.manager;
    m.HideClient(true);
    CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 200, 300), xtpPaneDockLeft);
    CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 200, 300), xtpPaneDockRight, a);
    a->SetOptions(c.options);
    const CPoint from = Moved(a->GetTabbedContainer()->GetCaptionRect().TopLeft(), 30, 8);
    const CPoint to = c.outside ? CPoint(450, 320) : b->GetPaneWindowRect().CenterPoint();
    DragFromTo(*m.GetSurface(), from, to);
    EXPECT_EQ(a->GetTabbedContainer() == b->GetTabbedContainer(), c.attached == 1);
    EXPECT_EQ(a->IsFloating(), c.floating);
    if (c.floating) {
      ASSERT_EQ(m.GetFloatingFrames().size(), 1u);
      CWnd* frame = m.GetFloatingFrames()[0]->GetFrameWnd();
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(a->GetChild()->GetParent(), frame);
      // Saved and loaded, the frame comes back where it was.
      const CXStringT saved = owner.Save();
      DockOwner again;
      ASSERT_TRUE(again.manager.LoadLayoutFromXml(saved, kRoot, kSection));
      EXPECT_TRUE(again.manager.FindPane(1)->IsFloating());
      EXPECT_EQ(again.Save(), saved);
    }
  }
}

TEST_F(DockingTest, FourPanePageRenders) {
  DockOwner owner(CRect(0, 0, 640, 400));
  CXTPDockingPaneManager& m = owner.manager;
  m.HideClient(true);
  m.GetPaintManager()->m_bShowCaption = false;
  auto* list = m.CreatePane(1, CRect(0, 0, 180, 400), xtpPaneDockLeft);
  auto* chart = m.CreatePane(2, CRect(0, 0, 460, 250), xtpPaneDockRight, list);
  auto* volume = m.CreatePane(3, CRect(0, 0, 460, 150), xtpPaneDockBottom, chart);
  auto* f10 = m.CreatePane(4, CRect(0, 0, 460, 150), xtpPaneDockBottom, chart);
  list->SetTitle(u"报价列表");
  chart->SetTitle(u"分时走势");
  volume->SetTitle(u"成交量");
  f10->SetTitle(u"个股资料");
  m.AttachPane(f10, volume);
  m.ShowPane(volume);
  m.ShowPane(list);
  m.ShowPane(chart);
  for (const auto& block : owner.made) block->Invalidate();
  vt::test::PumpPending();
  ASSERT_EQ(owner.made.size(), 4u);
  const std::string path = vt::test::RenderToPng(owner.wnd, "docking_four_panes");
  EXPECT_FALSE(path.empty());
  const QImage image = vt::test::ScreenImage(owner.wnd);
  const CRect splitter(list->GetPaneWindowRect().right, 0, chart->GetPaneWindowRect().left, 400);
  EXPECT_EQ(image.pixelColor(splitter.left + 1, 200), QColor(33, 33, 33));
  const CRect tab = volume->GetTabbedContainer()->GetTabRect(0);
  EXPECT_EQ(image.pixelColor(tab.left + 3, tab.top + 2), QColor(63, 63, 63));
}

}  // namespace

TEST_F(DockingTest, DraggingASplitterResizesItsTwoNeighboursWithinTheirLimits) {
  DockOwner owner;
  CXTPDockingPaneManager& m = owner.manager;
  m.HideClient(true);
  CXTPDockingPane* a = m.CreatePane(1, CRect(0, 0, 200, 300), xtpPaneDockLeft);
  CXTPDockingPane* b = m.CreatePane(2, CRect(0, 0, 200, 300), xtpPaneDockRight, a);
  b->SetMinTrackSize(CSize(150, 0));
  m.RecalcLayout();
  CWnd& surface = *m.GetSurface();
  const int widthA = a->GetTabbedContainer()->GetPaneWindowRect().Width();
  const int widthB = b->GetTabbedContainer()->GetPaneWindowRect().Width();
  const CPoint bar(a->GetTabbedContainer()->GetPaneWindowRect().right + 1, 100);

  auto drag = [&](std::vector<CPoint> path) {
    size_t step = 0;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (step < path.size()) {
        SendMouse(surface, QEvent::MouseMove, path[step++], Qt::NoButton, Qt::LeftButton);
      } else {
        SendMouse(surface, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
        script.stop();
      }
    });
    script.start(5);
    QTimer::singleShot(5000, [] { ReleaseCapture(); });
    SendMouse(surface, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
    script.stop();
  };

  drag({bar, Moved(bar, -10, 0), Moved(bar, -30, 5)});
  EXPECT_EQ(a->GetTabbedContainer()->GetPaneWindowRect().Width(), widthA - 30);
  EXPECT_EQ(b->GetTabbedContainer()->GetPaneWindowRect().Width(), widthB + 30);
  EXPECT_EQ(GetCapture(), 0u);

  // The split is kept in the layout text: it reads back the same.
  const CXStringT saved = owner.Save();
  const std::string text(saved.begin(), saved.end());  // ASCII markup
  EXPECT_NE(text.find("DockingCX=\"" + std::to_string(widthA - 30) + "\""), std::string::npos) << text;

  // b cannot shrink below its minimum track size, however far the bar goes.
  const CPoint moved(a->GetTabbedContainer()->GetPaneWindowRect().right + 1, 100);
  drag({moved, Moved(moved, 300, 0)});
  EXPECT_EQ(b->GetTabbedContainer()->GetPaneWindowRect().Width(), 150);
  EXPECT_EQ(a->GetTabbedContainer()->GetPaneWindowRect().Width(), widthA + widthB - 150);
}

// The layout designer opened from the template manager on the current page: its list of
// window kinds, the page in design mode, a kind pressed in the list becoming a hidden pane
// under the lowest free id, the release anywhere ending the drag, and the close that shows
// the new pane, stores the layout and leaves design mode.
#include "app/shell/pages/LayoutDesigner.h"

#include <QTimer>

#include "app/quotes/panels/RealTimeIndexTextWnd.h"
#include "app/quotes/panels/StockPanelWndTypes.h"
#include "app/shell/pages/TemplateManagerDialog.h"
#include "app/shell/tests/TemplateToolsFixture.h"
#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportRecord.h"
#include "platform/qt/report/ReportRow.h"

namespace layout_designer_test {

using template_tools_test::MakeLayout;
using template_tools_test::TemplateToolsTest;

// A point of the list over the row of the kind.
CPoint RowPoint(CCtrlNameListCtrl& list, const CXStringT& kind) {
  for (int y = 1; y < 400; y += 2) {
    CXTPReportRow* row = list.HitTest(CPoint(20, y));
    if (row == nullptr || row->GetRecord() == nullptr) continue;
    auto* item = dynamic_cast<CXTPReportRecordItemText*>(row->GetRecord()->GetItem(0));
    if (item != nullptr && item->GetValue() == kind) return CPoint(20, y);
  }
  ADD_FAILURE() << "row not shown";
  return CPoint(0, 0);
}

class LayoutDesignerTest : public TemplateToolsTest {
 protected:
  // The designer opened by the page item's command on the first page of the template.
  CLayoutEditDialog* OpenDesigner(int templateId) {
    CUITemplateManagerDialog* manager = OpenManager();
    if (manager == nullptr) return nullptr;
    m_manager = manager;
    CUITemplateManagerTree& tree = manager->m_tree;
    HTREEITEM templateItem = FindItem(tree, tree.GetRootItem(), CStockTemplateMemoryDb::GetName(templateId));
    tree.Expand(templateItem, TVE_EXPAND);
    tree.SelectItem(tree.GetChildItem(templateItem));
    boxes.QueueAnswer(IDYES);
    tree.RunCommand(kTreeCmdDesignPage);
    return tree.m_designer.m_hWnd != 0 ? &tree.m_designer : nullptr;
  }
  // The designer over the first page of a new template, whose layout holds one pane (1).
  CLayoutEditDialog* OpenDesignerOverOnePane() {
    const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
    CStockTemplateMemoryDb::SetLayoutString(templateId + 1, false, MakeLayout({{1, u"实时动态行情"}}));
    CLayoutEditDialog* designer = OpenDesigner(templateId);
    return designer != nullptr && designer->m_pTargetPage != nullptr ? designer : nullptr;
  }
  CUITemplateManagerDialog* m_manager = nullptr;
};

TEST_F(LayoutDesignerTest, AKindPressedInTheListBecomesAHiddenPaneUnderTheLowestFreeIdAndStaysOnClose) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int pageId = templateId + 1;
  CStockTemplateMemoryDb::SetLayoutString(pageId, false, MakeLayout({{1, u"实时动态行情"}, {2, u"指标分析窗口"}, {4, u"分时走势图"}}));
  CLayoutEditDialog* designer = OpenDesigner(templateId);
  ASSERT_NE(designer, nullptr);
  CTemplatePageManagerFrame* page = CTemplateManagerFrame::GetLiveFrame()->FindPageWindow(pageId);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(designer->m_pTargetPage, page);
  CXStringT title;
  designer->GetWindowText(title);
  EXPECT_EQ(title, u"设计窗口布局");
  EXPECT_FALSE(m_manager->IsWindowVisible());
  // Design mode: captions to drag panes by, panes dockable by dragging.
  EXPECT_TRUE(page->m_manager.GetPaintManager()->m_bShowCaption);
  EXPECT_EQ(page->m_manager.GetDefaultPaneOptions(), 0x4C6u);

  ASSERT_TRUE(designer->m_pList);
  CCtrlNameListCtrl& list = *designer->m_pList;
  EXPECT_EQ(list.GetDlgCtrlID(), 100);
  ASSERT_EQ(list.GetColumns()->GetCount(), 1);
  EXPECT_EQ(list.GetColumns()->GetAt(0)->GetCaption(), u"功能窗口列表");
  std::vector<CXStringT> kinds;
  GetWndTypeDescriptions(kinds);
  EXPECT_EQ(list.GetRows()->GetCount(), static_cast<int>(kinds.size()));

  // Pressed and released inside the list: a hidden pane with id 3, the lowest one free.
  const CPoint point = RowPoint(list, u"指标分析窗口");
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  EXPECT_TRUE(list.m_bDragging);
  EXPECT_EQ(list.m_strDragKind, u"指标分析窗口");
  CXTPDockingPane* pane = page->m_manager.FindPane(3);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(list.m_pDragPane, pane);
  EXPECT_TRUE(pane->IsClosed());
  EXPECT_EQ(pane->GetTitle(), u"指标分析窗口");
  EXPECT_EQ(pane->GetTabCaption(), u"标,指标,指标分析");
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  EXPECT_FALSE(list.m_bDragging);

  // A second press takes the next free id, and a release anywhere (the dispatch centre's
  // message) ends that drag.
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  EXPECT_NE(page->m_manager.FindPane(5), nullptr);
  EXPECT_EQ(list.SendMessage(StockMessage(SMT_MouseLButtonUp)), 0);
  EXPECT_FALSE(list.m_bDragging);

  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(*designer, "layout_designer").empty());
  EXPECT_FALSE(vt::test::RenderToPng(frame, "layout_designer_page").empty());

  // Closed: the new panes are shown with their windows, the layout stored, design mode left.
  designer->SendMessage(WM_CLOSE);
  EXPECT_EQ(designer->m_hWnd, 0u);
  EXPECT_FALSE(designer->m_pList);
  ASSERT_NE(page->m_manager.FindPane(3), nullptr);
  EXPECT_FALSE(page->m_manager.FindPane(3)->IsClosed());
  EXPECT_NE(page->FindPaneWindow(3), nullptr);
  EXPECT_NE(page->FindPaneWindow(5), nullptr);
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(pageId, false), page->GetLayoutXml());
  EXPECT_NE(CStockTemplateMemoryDb::GetLayoutString(pageId, false).find(u"ID=\"3\""), CXStringT::npos);
  EXPECT_FALSE(page->m_manager.GetPaintManager()->m_bShowCaption);
  EXPECT_EQ(page->m_manager.GetDefaultPaneOptions(), CPageDynamicDockingManager::kPagePaneOptions);
  EXPECT_TRUE(m_manager->IsWindowVisible());
}

TEST_F(LayoutDesignerTest, DraggedOutOfTheListTheNewPaneFloatsOverThePageAndTheDockingDragPlacesIt) {
  CLayoutEditDialog* designer = OpenDesignerOverOnePane();
  ASSERT_NE(designer, nullptr);
  CTemplatePageManagerFrame* page = designer->m_pTargetPage;
  CCtrlNameListCtrl& list = *designer->m_pList;
  const CPoint row = RowPoint(list, u"分时走势图");
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, row.y));
  ASSERT_TRUE(list.m_bDragging);

  // Inside the list the tip follows the mouse, one character under the other.
  list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(row.x + 5, row.y + 5));
  ASSERT_NE(list.m_tip.m_hWnd, 0u);
  EXPECT_TRUE(list.m_tip.IsWindowVisible());
  CRect tip;
  list.m_tip.GetWindowRect(&tip);
  EXPECT_GT(tip.Height(), tip.Width() / 2);

  // Out over the page: the pane floats there and the docking drag runs until the release,
  // which drops it at the page's centre.
  CRect pageRect;
  page->GetWindowRect(&pageRect);
  CPoint outside(pageRect.left + 60, pageRect.top + 60);
  list.ScreenToClient(&outside);
  CWnd* surface = page->m_manager.GetSurface();
  ASSERT_NE(surface, nullptr);
  CPoint drop = pageRect.CenterPoint();
  surface->ScreenToClient(&drop);
  QTimer::singleShot(50, [surface, drop] {
    vt::test::SendMouse(*surface, QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton);
    vt::test::SendMouse(*surface, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
  });
  list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(outside.x), static_cast<WORD>(outside.y)));
  EXPECT_FALSE(list.m_bDragging);
  EXPECT_FALSE(list.m_tip.IsWindowVisible());
  CXTPDockingPane* pane = page->m_manager.FindPane(2);
  ASSERT_NE(pane, nullptr);
  EXPECT_FALSE(pane->IsClosed());
  EXPECT_FALSE(pane->IsFloating());
  EXPECT_FALSE(page->m_manager.GetDragOutline().IsRectEmpty());

  designer->SendMessage(WM_CLOSE);
  EXPECT_NE(page->FindPaneWindow(2), nullptr);
}

TEST_F(LayoutDesignerTest, AnIndexTextPaneDraggedIntoAPageShowsItsIndexLinesAndStaysOnClose) {
  RegisterStockPanelWndTypes();  // the index text panes among the side panels
  CLayoutEditDialog* designer = OpenDesignerOverOnePane();
  ASSERT_NE(designer, nullptr);
  CTemplatePageManagerFrame* page = designer->m_pTargetPage;
  const int pageId = page->GetPageId();
  CCtrlNameListCtrl& list = *designer->m_pList;
  for (const char16_t* kind : {u"(指数)实时动态行情", u"(指数)实时动态行情2"}) {
    const CPoint row = RowPoint(list, kind);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, row.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(row.x, row.y));
  }
  ASSERT_NE(page->m_manager.FindPane(2), nullptr);
  ASSERT_NE(page->m_manager.FindPane(3), nullptr);

  designer->SendMessage(WM_CLOSE);
  // Both are kept with their own windows, not grey stand-ins.
  EXPECT_NE(dynamic_cast<CRealTimeIndexTextWnd*>(page->FindPaneWindow(2)), nullptr);
  EXPECT_NE(dynamic_cast<CRealTimeIndexTextWnd2*>(page->FindPaneWindow(3)), nullptr);
  const CXStringT layout = CStockTemplateMemoryDb::GetLayoutString(pageId, false);
  EXPECT_NE(layout.find(u"\"(指数)实时动态行情&#10;"), CXStringT::npos);
  EXPECT_NE(layout.find(u"\"(指数)实时动态行情2&#10;"), CXStringT::npos);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(frame, "layout_designer_index_panes").empty());
}

TEST_F(LayoutDesignerTest, NoFreeIdBelow10000MeansNoDrag) {
  CTestWnd site;
  ASSERT_TRUE(site.Make(nullptr, CRect(0, 0, 400, 300)));
  CPageDynamicDockingManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  for (int id : {1, 2, 4}) manager.CreatePane(id, CRect(0, 0, 50, 50), xtpPaneDockLeft);
  EXPECT_EQ(CCtrlNameListCtrl::LowestFreePaneId(manager), 3);
  // Panes 1 to 9999 all taken: no id, so no pane and no drag.
  EXPECT_EQ(CCtrlNameListCtrl::LowestFreePaneId([](int id) { return id <= kMaxDesignedPaneId; }), -1);
  EXPECT_EQ(CCtrlNameListCtrl::LowestFreePaneId([](int id) { return id < kMaxDesignedPaneId; }), kMaxDesignedPaneId);
}

TEST_F(LayoutDesignerTest, TheDesignerDoesNotOpenWithoutAPageWindow) {
  CLayoutEditDialog designer;
  EXPECT_FALSE(designer.CreatePopup(u"设计窗口布局", CRect(100, 100, 600, 500), &frame));
  EXPECT_EQ(designer.m_hWnd, 0u);
}

}  // namespace layout_designer_test

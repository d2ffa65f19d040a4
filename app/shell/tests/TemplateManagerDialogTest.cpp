// The template manager window of command 381: its tree of templates, pages and layout
// scripts, its context menus, the confirmed switches (which end after a No and reach ids
// past 999), the export of every page's layout texts into a chosen folder under safe file
// names, and the script editor opened by a double-click.
#include "app/shell/pages/TemplateManagerDialog.h"

#include <chrono>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "app/shell/tests/TemplateToolsFixture.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/frame/Menu.h"
#include "testsupport/TestSupport.h"

namespace template_manager_test {

using template_tools_test::kIndexStock;
using template_tools_test::TemplateToolsTest;

std::vector<uint8_t> Ansi(const char16_t* text) {
  std::string out;
  Utf16ToGbk(text, out);
  return {out.begin(), out.end()};
}

// A template with one page, both under ids the caller picks (past 999 when asked).
void AddTemplateWithPage(int templateId, const char16_t* name, int pageId, const char16_t* pageName) {
  tag_STOCK_TEMPLATE_STRUCT record;
  record._Id = templateId;
  record._IsTemplate = true;
  record._Name = name;
  CStockTemplateMemoryDb::AddRecord(record);
  tag_STOCK_TEMPLATE_STRUCT page;
  page._Id = pageId;
  page._IsTemplate = false;
  page._ParentTemplateId = templateId;
  page._Name = pageName;
  page._IsKLinePage = true;
  page._KLineMode = KLINE_MODE_KLINE;
  CStockTemplateMemoryDb::AddRecord(page);
}

// A point of the tree's client area over the item: searched row by row.
CPoint PointOf(CTreeCtrl& tree, HTREEITEM item) {
  for (int y = 1; y < 600; y += 2) {
    for (int x = 10; x < 200; x += 10) {
      if (tree.HitTest(CPoint(x, y)) == item) return CPoint(x, y);
    }
  }
  ADD_FAILURE() << "item not shown";
  return CPoint(0, 0);
}

TEST_F(TemplateToolsTest, Command381OpensTheManagerWithTheTreeOfTemplatesPagesAndScripts) {
  const int first = CStockTemplateMemoryDb::NewTemplate(u"经典");
  CStockTemplateMemoryDb::NewTemplate(u"风控");
  CUITemplateManagerDialog* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  CXStringT title;
  manager->GetWindowText(title);
  EXPECT_EQ(title, u"UI模板管理");
  CUITemplateManagerTree& tree = manager->m_tree;
  CRect client, treeRect;
  manager->GetClientRect(&client);
  tree.GetWindowRect(&treeRect);
  manager->ScreenToClient(&treeRect);
  EXPECT_EQ(treeRect, client);
  EXPECT_EQ(tree.GetDlgCtrlID(), 99);
  EXPECT_NE(tree.GetImageList(TVSIL_NORMAL), nullptr);

  HTREEITEM root = tree.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree.GetItemText(root), u"UI模板库");
  EXPECT_EQ(tree.NodeOf(root)->kind, TTNK_Root);
  HTREEITEM classic = FindItem(tree, root, u"经典");
  ASSERT_NE(classic, nullptr);
  EXPECT_NE(FindItem(tree, root, u"风控"), nullptr);
  EXPECT_EQ(tree.NodeOf(classic)->id, first);
  std::vector<CXStringT> pages;
  for (HTREEITEM page = tree.GetChildItem(classic); page != nullptr; page = tree.GetNextSiblingItem(page)) {
    pages.push_back(tree.GetItemText(page));
    const tag_TEMPLATE_TREE_NODE* node = tree.NodeOf(page);
    EXPECT_EQ(node->kind, TTNK_Page);
    HTREEITEM indexScript = tree.GetChildItem(page);
    ASSERT_NE(indexScript, nullptr);
    EXPECT_EQ(tree.GetItemText(indexScript), u"指数类型界面布局脚本");
    EXPECT_EQ(tree.NodeOf(indexScript)->kind, TTNK_IndexScript);
    EXPECT_EQ(tree.NodeOf(indexScript)->id, node->id);
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(indexScript)), u"个股类型界面布局脚本");
  }
  EXPECT_EQ(pages, (std::vector<CXStringT>{u" 分时走势 ", u" 技术分析 ", u" 基本资料 "}));

  // A second 381 brings the same window forward.
  const HWND window = manager->m_hWnd;
  frame.SendMessage(WM_COMMAND, 381);
  EXPECT_EQ(manager->m_hWnd, window);
  tree.Expand(classic, TVE_EXPAND);
  EXPECT_FALSE(vt::test::RenderToPng(*manager, "template_manager").empty());
}

TEST_F(TemplateToolsTest, TheContextMenusOfEachKindAndTheirCommands) {
  CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int other = CStockTemplateMemoryDb::NewTemplate(u"风控");
  CUITemplateManagerDialog* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  CUITemplateManagerTree& tree = manager->m_tree;
  HTREEITEM root = tree.GetRootItem();
  HTREEITEM templateItem = FindItem(tree, root, u"风控");
  ASSERT_NE(templateItem, nullptr);

  CMenuChooserRecorder menus;
  menus.QueueChoice(0);
  menus.QueueChoice(kTreeCmdSwitchTemplate);
  const CPoint rootPoint = PointOf(tree, root);
  tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(rootPoint.x, rootPoint.y));
  const CPoint point = PointOf(tree, templateItem);
  tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
  vt::test::PumpPending();
  ASSERT_EQ(menus.Tracks().size(), 2u);
  auto texts = [&](size_t track) {
    std::vector<CXStringT> out;
    for (const auto& item : menus.Tracks()[track].items) out.push_back(item.text);
    return out;
  };
  EXPECT_EQ(texts(0), (std::vector<CXStringT>{u"导出全部模板的页面布局脚本", u"创建新模板"}));
  EXPECT_EQ(texts(1), (std::vector<CXStringT>{u"删除当前模板", u"作为新模板", u"创建新页面", u"切换到当前模板"}));
  EXPECT_EQ(menus.Tracks()[1].request.flags, static_cast<UINT>(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON));
  EXPECT_EQ(tree.GetSelectedItem(), templateItem);
  // 1030 switched to the clicked template.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), other);
}

// Types the name into the one-line input dialog once it shows with the focus in its edit
// box (on a busy machine that may take long); a dialog that never gets there is closed, so
// that the test fails rather than waits for ever.
void TypeNameWhenAsked(const QString& name) {
  const auto deadline = std::chrono::steady_clock::now() + vt::test::kWaitDeadline;
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, name, deadline] {
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit == nullptr && std::chrono::steady_clock::now() < deadline) return;
    poll->stop();
    poll->deleteLater();
    if (edit == nullptr) {
      ADD_FAILURE() << "no input dialog with the focus in its edit box";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    edit->setText(name);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &release);
  });
  poll->start();
}

TEST_F(TemplateToolsTest, ANewPageGoesIntoTheCurrentTemplateWhicheverTemplateWasClicked) {
  const int current = CStockTemplateMemoryDb::NewTemplate(u"经典");
  CStockTemplateMemoryDb::NewTemplate(u"风控");
  CUITemplateManagerDialog* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  CUITemplateManagerTree& tree = manager->m_tree;
  tree.SelectItem(FindItem(tree, tree.GetRootItem(), u"风控"));
  TypeNameWhenAsked(QStringLiteral("资金"));
  tree.RunCommand(kTreeCmdNewPage);
  std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
  CStockTemplateMemoryDb::GetPage(current, pages);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages.back()._Name, u" 资金 ");
  // The tree shows it under the current template.
  HTREEITEM classic = FindItem(tree, tree.GetRootItem(), u"经典");
  EXPECT_NE(FindItem(tree, classic, u" 资金 "), nullptr);
}

TEST_F(TemplateToolsTest, ConfirmedSwitchesGoOnAfterYesOrForTheCurrentItemAndEndAfterNo) {
  const int current = CStockTemplateMemoryDb::NewTemplate(u"经典");
  // Ids past 999 have no 30000 + id command of their own: the switch still reaches them.
  AddTemplateWithPage(1500, u"远方", 1501, u" 远方页 ");
  CUITemplateManagerDialog* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  CUITemplateManagerTree& tree = manager->m_tree;
  HTREEITEM root = tree.GetRootItem();
  HTREEITEM far = FindItem(tree, root, u"远方");
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), current);

  // No on a template that is not current: the command ends at once, nothing is deleted. A
  // wait for the switch would handle the thread's messages meanwhile: a posted one shows it.
  tree.SelectItem(far);
  boxes.QueueAnswer(IDNO);
  int handledMeanwhile = 0;
  const HWND probe = CreateCoreWindow([&handledMeanwhile](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER) ++handledMeanwhile;
    return 0;
  });
  ::PostMessage(probe, WM_USER, 0, 0);
  tree.RunCommand(kTreeCmdDeleteTemplate);
  EXPECT_EQ(handledMeanwhile, 0) << "the command waited for a switch that No refused";
  ::DestroyWindow(probe);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"切换到[模板:远方]?"}));
  EXPECT_NE(CStockTemplateMemoryDb::GetTemplateFromID(1500), nullptr);

  // No on the current template leads to the deletion question all the same; it is cancelled.
  boxes.Clear();
  tree.SelectItem(FindItem(tree, tree.GetRootItem(), u"经典"));
  boxes.QueueAnswer(IDNO);
  boxes.QueueAnswer(IDCANCEL);
  tree.RunCommand(kTreeCmdDeleteTemplate);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"切换到[模板:经典]?", u"真的要删除当前模板<经典>吗?"}));

  // Yes on the page past 999: its template and the page become current.
  boxes.Clear();
  HTREEITEM farPage = tree.GetChildItem(FindItem(tree, tree.GetRootItem(), u"远方"));
  ASSERT_NE(farPage, nullptr);
  tree.SelectItem(farPage);
  boxes.QueueAnswer(IDYES);
  tree.RunCommand(kTreeCmdSwitchPage);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"切换到[模板:远方] : <页面: 远方页 >?"}));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), 1500);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), 1501);

  // Yes, then OK: the template past 999 is deleted and the tree follows.
  boxes.Clear();
  tree.SelectItem(FindItem(tree, tree.GetRootItem(), u"远方"));
  boxes.QueueAnswer(IDYES);
  boxes.QueueAnswer(IDOK);
  tree.RunCommand(kTreeCmdDeleteTemplate);
  EXPECT_EQ(CStockTemplateMemoryDb::GetTemplateFromID(1500), nullptr);
  EXPECT_EQ(FindItem(tree, tree.GetRootItem(), u"远方"), nullptr);
}

TEST_F(TemplateToolsTest, ExportWritesEveryPagesTwoScriptsUnderSafeNamesIntoTheChosenFolder) {
  const int classic = CStockTemplateMemoryDb::NewTemplate(u"T");
  CStockTemplateMemoryDb::SetLayoutString(classic + 1, true, u"<指数/>");
  // A character outside the code page becomes its replacement character.
  CStockTemplateMemoryDb::SetLayoutString(classic + 1, false, u"<个股 \u0E01/>");
  // Separators and control characters in names would reach other folders or break names.
  AddTemplateWithPage(1200, u"../a\\b\x01", 1201, u" P/Q ");
  tag_STOCK_TEMPLATE_STRUCT empty;
  empty._Id = 1300;
  empty._Name = u"空";
  CStockTemplateMemoryDb::AddRecord(empty);

  CUITemplateManagerDialog* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  CUITemplateManagerTree& tree = manager->m_tree;
  const std::string folder = vt::test::HomeDir() + "/export";
  ASSERT_TRUE(CreateDirectories(folder));
  CBoxRecorder folders;

  // No to the question, or no folder chosen: nothing is written.
  boxes.QueueAnswer(IDNO);
  tree.RunCommand(kTreeCmdExportScripts);
  EXPECT_TRUE(folders.Requests().empty());
  boxes.QueueAnswer(IDYES);
  tree.RunCommand(kTreeCmdExportScripts);
  ASSERT_EQ(folders.Requests().size(), 1u);
  EXPECT_EQ(folders.Requests()[0].kind, BoxRequest::kFolder);
  EXPECT_EQ(folders.Requests()[0].initialDirectory, GetModuleDirectory());
  EXPECT_FALSE(FileExists(folder + "/[T]( 分时走势 )指数布局脚本.txt"));
  EXPECT_FALSE(FileExists(vt::test::HomeDir() + "/[T]( 分时走势 )指数布局脚本.txt"));

  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  folders.QueueAnswer(FromUtf8(folder));
  tree.RunCommand(kTreeCmdExportScripts);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"导出所有模板的页面布局脚本 ?"}));
  EXPECT_EQ(vt::test::ReadBytes(folder + "/[T]( 分时走势 )指数布局脚本.txt"), Ansi(u"<指数/>"));
  EXPECT_EQ(vt::test::ReadBytes(folder + "/[T]( 分时走势 )个股布局脚本.txt"), Ansi(u"<个股 ?/>"));
  EXPECT_TRUE(FileExists(folder + "/[T]( 基本资料 )个股布局脚本.txt"));
  EXPECT_TRUE(FileExists(folder + "/[..ab]( PQ )指数布局脚本.txt"));
  // Nothing for the template without pages, nothing outside the folder: 3 pages x 2 + 2.
  size_t files = 0;
  for (const char* name : {"[T]( 分时走势 )", "[T]( 技术分析 )", "[T]( 基本资料 )", "[..ab]( PQ )"}) {
    for (const char* kind : {"指数布局脚本.txt", "个股布局脚本.txt"}) files += FileExists(folder + "/" + name + kind);
  }
  EXPECT_EQ(files, 8u);
  EXPECT_FALSE(FileExists(vt::test::HomeDir() + "/a"));

  // A file that cannot be written is reported and the export goes on.
  ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/[T]( 分时走势 )指数布局脚本.txt"));
  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  folders.QueueAnswer(GetModuleDirectory());
  tree.RunCommand(kTreeCmdExportScripts);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"导出所有模板的页面布局脚本 ?",
                                                        u"打开布局脚本文件<[T]( 分时走势 )指数布局脚本.txt>失败！"}));
  EXPECT_TRUE(FileExists(vt::test::HomeDir() + "/[T]( 分时走势 )个股布局脚本.txt"));
}

TEST_F(TemplateToolsTest, ADoubleClickOnAScriptOpensTheEditorOnlyForTheSelectedStocksKind) {
  const int classic = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const CXStringT layout = template_tools_test::MakeLayout({{1, u"实时动态行情"}});
  CStockTemplateMemoryDb::SetLayoutString(classic + 1, false, layout);
  CUITemplateManagerDialog* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  CUITemplateManagerTree& tree = manager->m_tree;
  HTREEITEM classicItem = FindItem(tree, tree.GetRootItem(), u"经典");
  tree.Expand(classicItem, TVE_EXPAND);  // templates show folded
  HTREEITEM page = tree.GetChildItem(classicItem);
  HTREEITEM indexScript = tree.GetChildItem(page);
  HTREEITEM stockScript = tree.GetNextSiblingItem(indexScript);

  // A plain stock is selected: the index script is refused.
  CPoint point = PointOf(tree, indexScript);
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"当前的股票为个股类型，只能编辑个股类型的界面布局脚本!"}));
  EXPECT_EQ(tree.m_scriptEditor.m_hWnd, 0u);

  point = PointOf(tree, stockScript);
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  ASSERT_NE(tree.m_scriptEditor.m_hWnd, 0u);
  CLayoutScriptEditDialog& editor = tree.m_scriptEditor;
  CXStringT title;
  editor.GetWindowText(title);
  EXPECT_EQ(title, u"布局脚本编辑");
  CRect client, editRect;
  editor.GetClientRect(&client);
  editor.m_edit.GetWindowRect(&editRect);
  editor.ScreenToClient(&editRect);
  EXPECT_EQ(editRect, client);
  EXPECT_GE(client.Width(), 590);
  EXPECT_FALSE(manager->IsWindowVisible());
  CXStringT text;
  editor.m_edit.GetWindowText(text);
  EXPECT_EQ(text.find(u"STOCK_LAYOUT_SAVE_START") != CXStringT::npos, true);
  EXPECT_FALSE(vt::test::RenderToPng(editor, "layout_script_editor").empty());

  // Closed unchanged: no question, nothing stored, the manager back.
  boxes.Clear();
  editor.SendMessage(WM_CLOSE);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(classic + 1, false), layout);
  EXPECT_TRUE(manager->IsWindowVisible());

  // A text that is no layout: the error, the editor stays open with it, nothing stored;
  // No goes on editing, Yes drops the change.
  const std::u16string badScript =
      u"布局脚本格式错误，不是有效的页面布局，不能保存。\r\n是否放弃修改并关闭脚本编辑窗口?";
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  ASSERT_NE(editor.m_hWnd, 0u);
  for (const CXStringT& bad : {CXStringT(u"<bad/>"), CXStringT(layout.substr(0, layout.size() / 2))}) {
    editor.m_edit.SetWindowText(bad.c_str());
    boxes.Clear();
    boxes.QueueAnswer(IDNO);
    editor.SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{badScript});
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2));
    EXPECT_TRUE(::IsWindow(editor.m_hWnd));
    EXPECT_FALSE(manager->IsWindowVisible());
    CXStringT kept;
    editor.m_edit.GetWindowText(kept);
    EXPECT_EQ(kept, bad);
    EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(classic + 1, false), layout);
  }
  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  editor.SendMessage(WM_CLOSE);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{badScript});
  EXPECT_EQ(editor.m_hWnd, 0u);
  EXPECT_TRUE(manager->IsWindowVisible());
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(classic + 1, false), layout);

  // A layout, changed and confirmed: stored for the individual-stock kind.
  const CXStringT other = template_tools_test::MakeLayout({{1, u"实时动态行情"}, {2, u"指标分析窗口"}});
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  ASSERT_NE(editor.m_hWnd, 0u);
  editor.m_edit.SetWindowText(other.c_str());
  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  editor.SendMessage(WM_CLOSE);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{
                               u"布局脚本已经被改变，是否切换到[模板:经典] : <页面: 分时走势 >，保存并立即执行新的脚本?"}));
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(classic + 1, false), other);
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(classic + 1, true), u"");
}

}  // namespace template_manager_test

/*
 * Shows the UI templates, their pages and two script items per page as a tree, and turns
 * right-clicks and double-clicks into operations on the live frame. Each item's data points to a
 * node that holds a kind and a record id. A right-click selects the item and opens a menu for its
 * kind; the chosen command returns as WM_COMMAND and runs on that selection. Commands bound to the
 * current template or page first ask to switch, then wait until the settings store reports the
 * wanted id. After commands that may change the store the tree is rebuilt from it, which
 * invalidates item handles and node pointers.
 */
#include "app/shell/pages/TemplateManagerDialog.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "app/shell/startup/AdvApp.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "common/ModuleDirectory.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/frame/Menu.h"
#include "store/market/MarketMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

constexpr UINT kTreeId = 99;
constexpr UINT kTreeImagesBitmap = 130;
// Positions in the image strip; InsertNode uses the same one for an item's normal and selected
// state.
constexpr int kImageRoot = 0;
constexpr int kImageTemplate = 1;
constexpr int kImagePage = 2;
constexpr int kImageScript = 7;
// With the default of 40 checks the pauses of one wait add up to 40 x 50 ms = 2 seconds.
constexpr auto kSwitchCheckPause = std::chrono::milliseconds(50);
// Left, top, right, bottom: the designer opens 500 wide and 400 high.
constexpr RECT kDesignerRect = {100, 100, 600, 500};

bool SelectedStockIsIndex() { return CMarketMemoryDb::IsBelongZS(CDataCacheEngine::GetSelectedStockID()); }

// The UI thread's pending messages handled; a WM_QUIT met on the way is posted again.
void PumpPendingMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  MSG msg;
  // A null window takes the messages of every window of this thread, not just the tree's.
  while (::PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    // Taking WM_QUIT out of the queue would hide it from the main loop, so it goes back with its
    // exit code. The loop must stop here, or the next peek would take it out again.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ::DispatchMessage(&msg);
  }
}

// Writes one layout text in the system code page; false when the file cannot be written.
bool WriteLayoutScript(const CXStringT& path, const CXStringT& layout) {
  // The layout text is UTF-16; the file receives the converted bytes by explicit length, without a
  // terminator.
  std::string ansi;
  Utf16ToGbk(layout, ansi);
  return ReplaceFileAtomically(ToFsPath(path), ansi.data(), ansi.size());
}

}  // namespace

// ---------------------------------------------------------------- the tree

BOOL CUITemplateManagerTree::CreateTree(CWnd* parent) {
  // The empty rectangle is enough, because the parent's OnSize gives the tree its real size.
  if (!Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 0, 0), parent,
              kTreeId)) {
    return FALSE;
  }
  // The bitmap is cut into 16-pixel images with pure green as the transparent colour. The list is
  // a member because the control only refers to it and does not free it. If loading fails, the
  // tree still works, without icons.
  if (GetImageList(TVSIL_NORMAL) == nullptr && m_images.Create(kTreeImagesBitmap, 16, 16, RGB(0, 255, 0))) {
    SetImageList(&m_images, TVSIL_NORMAL);
  }
  Refresh();
  return TRUE;
}

// Adds one item and its node. m_nodes owns the node and the item keeps a raw pointer to it; since
// each node is allocated separately, that pointer survives growth of the vector.
HTREEITEM CUITemplateManagerTree::InsertNode(const CXStringT& text, int image, HTREEITEM parent, int kind, int id) {
  HTREEITEM item = InsertItem(text.c_str(), image, image, parent, TVI_LAST);
  if (item == nullptr) return nullptr;
  auto node = std::make_unique<tag_TEMPLATE_TREE_NODE>();
  node->kind = kind;
  node->id = id;
  // Must come before the move below, which leaves the local pointer empty.
  SetItemData(item, reinterpret_cast<DWORD_PTR>(node.get()));
  m_nodes.push_back(std::move(node));
  return item;
}

// Rebuilds everything from the store. Pointers from NodeOf and item handles taken earlier are
// invalid afterwards, so callers copy the kind and id first.
void CUITemplateManagerTree::Refresh() {
  SendMessage(WM_SETREDRAW, FALSE);
  // Items go before their nodes, so that no item is left pointing at a freed node.
  DeleteAllItems();
  m_nodes.clear();
  HTREEITEM root = InsertNode(u"UI模板库", kImageRoot, TVI_ROOT, TTNK_Root, -1);
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  CStockTemplateMemoryDb::GetTemplate(templates);
  // Template items are all inserted first and remembered with their ids; the second loop then
  // hangs the pages under them.
  std::vector<std::pair<HTREEITEM, int>> templateItems;
  for (const auto& record : templates) {
    templateItems.emplace_back(InsertNode(record._Name, kImageTemplate, root, TTNK_Template, record._Id), record._Id);
  }
  for (const auto& [templateItem, templateId] : templateItems) {
    std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
    CStockTemplateMemoryDb::GetPage(templateId, pages);
    for (const auto& page : pages) {
      HTREEITEM pageItem = InsertNode(page._Name, kImagePage, templateItem, TTNK_Page, page._Id);
      // Both script items carry the page's id; only the kind tells the index layout from the stock
      // layout.
      InsertNode(u"指数类型界面布局脚本", kImageScript, pageItem, TTNK_IndexScript, page._Id);
      InsertNode(u"个股类型界面布局脚本", kImageScript, pageItem, TTNK_StockScript, page._Id);
      // Expanding works only once the children exist. Template items stay collapsed, but opening
      // one shows its pages with their scripts already unfolded.
      Expand(pageItem, TVE_EXPAND);
    }
  }
  Expand(root, TVE_EXPAND);
  SendMessage(WM_SETREDRAW, TRUE);
  UpdateWindow();
}

// Null for a null item, which is what a hit test on empty space or a missing selection gives. The
// pointer is good until the next Refresh.
const tag_TEMPLATE_TREE_NODE* CUITemplateManagerTree::NodeOf(HTREEITEM item) const {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<const tag_TEMPLATE_TREE_NODE*>(GetItemData(item));
}

LRESULT CUITemplateManagerTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A menu command has zero in both places; a control's notification carries its window handle
      // in lParam and goes to the base class.
      if (HIWORD(wParam) == 0 && lParam == 0) {
        RunCommand(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_RBUTTONDOWN:
      // The casts through short keep coordinates negative when the mouse is left of or above the
      // client area.
      ShowContextMenu(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      break;
    case WM_LBUTTONDBLCLK: {
      // The base class handles the double-click first, so its own expanding and selecting are
      // finished before an editor window may take the focus.
      const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
      ::ReleaseCapture();
      OpenScriptEditor(HitTest(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))));
      return result;
    }
    default: break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

void CUITemplateManagerTree::ShowContextMenu(CPoint point) {
  HTREEITEM item = HitTest(point);
  const tag_TEMPLATE_TREE_NODE* node = NodeOf(item);
  if (node == nullptr) return;
  // RunCommand looks at the selection and not at the click point, so the clicked item has to be
  // selected before the menu opens.
  SelectItem(item);
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  switch (node->kind) {
    case TTNK_Root:
      menu.AppendMenu(MF_STRING, kTreeCmdExportScripts, u"导出全部模板的页面布局脚本");
      menu.AppendMenu(MF_STRING, kTreeCmdNewTemplate, u"创建新模板");
      break;
    case TTNK_Template:
      menu.AppendMenu(MF_STRING, kTreeCmdDeleteTemplate, u"删除当前模板");
      menu.AppendMenu(MF_STRING, kTreeCmdCopyTemplate, u"作为新模板");
      menu.AppendMenu(MF_STRING, kTreeCmdNewPage, u"创建新页面");
      menu.AppendMenu(MF_STRING, kTreeCmdSwitchTemplate, u"切换到当前模板");
      break;
    case TTNK_Page:
      menu.AppendMenu(MF_STRING, kTreeCmdDesignPage, u"编辑此页面的界面布局");
      menu.AppendMenu(MF_STRING, kTreeCmdDeletePage, u"删除此页面");
      menu.AppendMenu(MF_STRING, kTreeCmdSwitchPage, u"切换到当前页面");
      break;
    case TTNK_IndexScript: menu.AppendMenu(MF_STRING, kTreeCmdEditScript, u"编辑指数类型的页面布局配置脚本"); break;
    case TTNK_StockScript: menu.AppendMenu(MF_STRING, kTreeCmdEditScript, u"编辑个股类型的页面布局配置脚本"); break;
    default: return;
  }
  // The menu needs screen coordinates, while `point` is relative to the tree.
  CPoint cursor;
  ::GetCursorPos(&cursor);
  // The tree is the menu's owner, so the chosen command arrives in its own WindowProc.
  menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

// Cases that may change the store break out to the refresh at the end; cases that only switch,
// export or open a window return directly and keep the tree as it is.
void CUITemplateManagerTree::RunCommand(UINT id) {
  CTemplateManagerFrame* frame = CTemplateManagerFrame::GetLiveFrame();
  const tag_TEMPLATE_TREE_NODE* node = NodeOf(GetSelectedItem());
  // Copied out of the node, with -1 for no selection, so the cases need not touch the node again.
  const int kind = node != nullptr ? node->kind : -1;
  const int recordId = node != nullptr ? node->id : -1;
  switch (id) {
    case kTreeCmdExportScripts: ExportAllLayoutScripts(); return;
    case kTreeCmdNewTemplate:
      if (frame != nullptr) frame->CreateTemplateWithName();
      break;
    case kTreeCmdDeleteTemplate:
      // The frame can only delete its current template, so the selected one must have become
      // current first; otherwise a different template would be deleted.
      if (frame != nullptr && ConfirmSwitchToTemplate()) frame->DeleteCurrentTemplate();
      break;
    case kTreeCmdCopyTemplate:
      // Copying takes the source id directly, so no switch is needed beforehand.
      if (frame != nullptr && kind == TTNK_Template) frame->CopyTemplate(recordId);
      break;
    case kTreeCmdNewPage:
      // Into the current template, whichever template item was clicked.
      if (frame != nullptr && kind == TTNK_Template) frame->CreatePageWithName();
      break;
    case kTreeCmdSwitchTemplate:
      // Switches without a question; the frame expects a command number, not a bare record id.
      if (frame != nullptr && kind == TTNK_Template) frame->OnTemplatePageCommand(TemplateCommandOf(recordId));
      return;
    case kTreeCmdDesignPage:
      if (frame != nullptr && ConfirmSwitchToPage()) OpenLayoutDesigner();
      return;
    case kTreeCmdDeletePage:
      if (frame != nullptr && ConfirmSwitchToPage()) frame->DeleteCurrentPage();
      break;
    case kTreeCmdSwitchPage:
      if (frame != nullptr) ConfirmSwitchToPage();
      return;
    default: return;
  }
  // The operation may have been refused or cancelled: the tree shows the store as it is.
  if (::IsWindow(m_hWnd)) Refresh();
}

// Checks before the first pause, so a switch that is already done costs no time. Messages are
// pumped between checks so that the switch can proceed while this call blocks.
bool CUITemplateManagerTree::WaitForSwitch(const std::function<bool()>& isCurrent) const {
  for (int check = 0; check < m_nSwitchWaitChecks; ++check) {
    if (isCurrent()) return true;
    PumpPendingMessages();
    std::this_thread::sleep_for(kSwitchCheckPause);
  }
  // One last look after the final pause; with a check count of 0 this is the only one.
  return isCurrent();
}

bool CUITemplateManagerTree::ConfirmSwitchToTemplate() {
  const tag_TEMPLATE_TREE_NODE* node = NodeOf(GetSelectedItem());
  if (node == nullptr || node->kind != TTNK_Template) return false;
  // The message box and the waiting both let other messages run, so the id is copied and the
  // lambda holds it by value instead of relying on the node.
  const int templateId = node->id;
  const tag_STOCK_TEMPLATE_STRUCT* record = CStockTemplateMemoryDb::GetTemplateFromID(templateId);
  CTemplateManagerFrame* frame = CTemplateManagerFrame::GetLiveFrame();
  if (record == nullptr || frame == nullptr) return false;
  CXStringT question;
  question.Format(u"切换到[模板:%s]?", record->_Name.c_str());
  auto isCurrent = [templateId] { return CStockSystemSettingMemoryDb::GetCurTemplateID() == templateId; };
  if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // No: the command goes on only with the template that is current already.
    return isCurrent();
  }
  // Page command -1 asks for no particular page; the frame then picks one by the current chart
  // mode.
  frame->SwitchTemplateAndPage(TemplateCommandOf(templateId), -1);
  return WaitForSwitch(isCurrent);
}

bool CUITemplateManagerTree::ConfirmSwitchToPage() {
  const tag_TEMPLATE_TREE_NODE* node = NodeOf(GetSelectedItem());
  if (node == nullptr || node->kind != TTNK_Page) return false;
  const int pageId = node->id;
  const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(pageId);
  if (page == nullptr) return false;
  // A page node knows only its own id, so the template to switch to comes from the page's record.
  const int templateId = page->_ParentTemplateId;
  const tag_STOCK_TEMPLATE_STRUCT* owner = CStockTemplateMemoryDb::GetTemplateFromID(templateId);
  CTemplateManagerFrame* frame = CTemplateManagerFrame::GetLiveFrame();
  if (owner == nullptr || frame == nullptr) return false;
  CXStringT question;
  question.Format(u"切换到[模板:%s] : <页面:%s>?", owner->_Name.c_str(), page->_Name.c_str());
  auto isCurrent = [pageId] { return CStockSystemSettingMemoryDb::GetCurPageID() == pageId; };
  if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return isCurrent();
  // Both commands go in one call: the frame changes the template if it differs and then selects
  // the page within it.
  frame->SwitchTemplateAndPage(TemplateCommandOf(templateId), PageCommandOf(pageId));
  return WaitForSwitch(isCurrent);
}

void CUITemplateManagerTree::OpenLayoutDesigner() {
  // There is one designer window; while it is open, the command only moves the focus to it.
  if (m_designer.m_hWnd != 0 && ::IsWindow(m_designer.m_hWnd)) {
    m_designer.SetFocus();
    return;
  }
  m_designer.CreatePopup(u"设计窗口布局", kDesignerRect, GetParent());
}

void CUITemplateManagerTree::OpenScriptEditor(HTREEITEM item) {
  const tag_TEMPLATE_TREE_NODE* node = NodeOf(item);
  if (node == nullptr || (node->kind != TTNK_IndexScript && node->kind != TTNK_StockScript)) return;
  // The selected stock decides which script may be edited: with an index selected the index script
  // opens and the stock script is refused with a message, and the other way round.
  const bool index = SelectedStockIsIndex();
  if (node->kind == TTNK_IndexScript && !index) {
    AfxMessageBox(u"当前的股票为个股类型，只能编辑个股类型的界面布局脚本!");
    return;
  }
  if (node->kind == TTNK_StockScript && index) {
    AfxMessageBox(u"当前的股票为指数类型，只能编辑指数类型的界面布局脚本!");
    return;
  }
  const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(node->id);
  if (page == nullptr) return;
  const tag_STOCK_TEMPLATE_STRUCT* owner = CStockTemplateMemoryDb::GetTemplateFromID(page->_ParentTemplateId);
  if (owner == nullptr) return;
  // An editor that is already open keeps the page it was opened for; the double-clicked page does
  // not replace it.
  if (m_scriptEditor.m_hWnd != 0 && ::IsWindow(m_scriptEditor.m_hWnd)) {
    m_scriptEditor.SetFocus();
    return;
  }
  // The records are handed over before the window is created, so they are in place during its
  // creation.
  m_scriptEditor.m_template = *owner;
  m_scriptEditor.m_page = *page;
  m_scriptEditor.CreatePopup(u"布局脚本编辑", CRect(0, 0, 0, 0), GetParent());
}

CXStringT CUITemplateManagerTree::FileNamePart(const CXStringT& name) {
  CXStringT part;
  for (char16_t c : name) {
    // The blank (0x20) is just above the cut-off and stays: `a/b c` becomes `ab c`.
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) continue;
    part.push_back(c);
  }
  return part;
}

void CUITemplateManagerTree::ExportAllLayoutScripts() {
  if (AfxMessageBox(u"导出所有模板的页面布局脚本 ?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The files go where the user says, starting from the program folder; never wherever
  // the process happens to run.
  const CXStringT folder = BrowseForFolder(m_hWnd, u"导出页面布局脚本到文件夹", GetModuleDirectory());
  if (folder.empty()) return;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  CStockTemplateMemoryDb::GetTemplate(templates);
  for (const auto& record : templates) {
    std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
    CStockTemplateMemoryDb::GetPage(record._Id, pages);
    const CXStringT templatePart = FileNamePart(record._Name);
    for (const auto& page : pages) {
      // Template `A` and page ` B ` give `[A]( B )`, to which the script kind and extension are
      // added.
      const CXStringT stem = u"[" + templatePart + u"](" + FileNamePart(page._Name) + u")";
      for (const bool index : {true, false}) {
        const CXStringT name = stem + (index ? u"指数布局脚本.txt" : u"个股布局脚本.txt");
        // A file that cannot be written is reported by name and the export goes on with the next
        // one.
        if (WriteLayoutScript(folder + u"/" + name, CStockTemplateMemoryDb::GetLayoutString(page._Id, index))) continue;
        CXStringT text;
        text.Format(u"打开布局脚本文件<%s>失败！", name.c_str());
        AfxMessageBox(text.c_str());
      }
    }
  }
}

// ---------------------------------------------------------------- the window

CUITemplateManagerDialog::CUITemplateManagerDialog() = default;

BOOL CUITemplateManagerDialog::Open(CWnd* owner) {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) {
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
  }
  // Created without WS_VISIBLE, then centred and shown, so the window does not jump on screen.
  if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_STATICEDGE, StockWndClass(), u"UI模板管理",
                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CRect(0, 0, 300, 600), owner, 0)) {
    return FALSE;
  }
  CenterWindow(owner);
  ShowWindow(SW_SHOW);
  return TRUE;
}

int CUITemplateManagerDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // Returning -1 cancels the window's creation, so CreateEx fails and Open returns FALSE when the
  // tree cannot be made.
  if (!m_tree.CreateTree(this)) return -1;
  SetWindowPos(nullptr, 0, 0, 300, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

void CUITemplateManagerDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // Size messages may arrive before the tree has a window.
  if (m_tree.m_hWnd != 0) m_tree.MoveWindow(0, 0, cx, cy, TRUE);
}

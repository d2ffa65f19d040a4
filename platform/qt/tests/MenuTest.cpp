// Menus: the item model, tracking through the chooser and with the real pop-ups, command
// updates before showing, and the column pop-up.
#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "platform/qt/frame/Menu.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;

class MenuTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(owner.Make(nullptr, CRect(10, 10, 210, 110)));
    // A pop-up the test fails to close is closed, so that the test fails instead of hanging.
    QTimer::singleShot(5000, &guard, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
  }
  QObject guard;
  CTestWnd owner;
};

CXStringT Text(HMENU menu, UINT position, UINT flags) {
  char16_t buffer[64];
  GetMenuString(menu, position, buffer, 64, flags);
  return buffer;
}

TEST_F(MenuTest, ItemsAreAppendedInsertedFoundAndDeletedByPositionOrCommand) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 101, u"日线");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING | MF_CHECKED | MF_GRAYED, 103, u"周线");
  CMenu sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 201, u"行业");
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.m_hMenu), u"板块"));
  ASSERT_TRUE(menu.InsertMenu(103, MF_BYCOMMAND, 102, u"分时"));
  ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION, 100, u"首项"));

  EXPECT_EQ(menu.GetMenuItemCount(), 6u);
  EXPECT_EQ(menu.GetMenuItemID(0), 100u);
  EXPECT_EQ(menu.GetMenuItemID(2), 0u);  // separator
  EXPECT_EQ(menu.GetMenuItemID(3), 102u);
  EXPECT_EQ(menu.GetMenuItemID(5), 0xFFFFFFFFu);  // pop-up
  EXPECT_EQ(menu.GetMenuState(103, MF_BYCOMMAND), MF_CHECKED | MF_GRAYED);
  EXPECT_EQ(menu.GetMenuState(5, MF_BYPOSITION), (1u << 8) | MF_POPUP);
  // By command the pop-ups are searched too.
  EXPECT_EQ(Text(menu, 201, MF_BYCOMMAND), u"行业");
  EXPECT_EQ(menu.CheckMenuItem(201, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(menu.EnableMenuItem(103, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(menu.GetMenuState(103, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_TRUE(menu.SetMenuItemData(102, MF_BYCOMMAND, 0x1234));
  EXPECT_EQ(menu.GetMenuItemData(102, MF_BYCOMMAND), 0x1234u);
  EXPECT_EQ(menu.GetSubMenu(5)->m_hMenu, sub.m_hMenu);

  // Missing items answer the failure values.
  EXPECT_EQ(menu.GetMenuState(999, MF_BYCOMMAND), kNoMenuItem);
  EXPECT_EQ(menu.CheckMenuItem(999, MF_BYCOMMAND), kNoMenuItem);
  EXPECT_FALSE(menu.DeleteMenu(6, MF_BYPOSITION));
  char16_t small[3];
  EXPECT_EQ(GetMenuString(menu, 0, small, 3, MF_BYPOSITION), 2);
  EXPECT_EQ(CXStringT(small), u"首项");

  // RemoveMenu lets the pop-up go; DeleteMenu destroys it.
  HMENU subHandle = sub.Detach();
  ASSERT_TRUE(menu.RemoveMenu(5, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(subHandle));
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(subHandle), u"板块"));
  ASSERT_TRUE(menu.DeleteMenu(5, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(subHandle));
  ASSERT_TRUE(menu.DeleteMenu(100, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetMenuItemCount(), 4u);
}

TEST_F(MenuTest, APopupSitsInOneMenuOnlyAndBelongsToItOnceAppended) {
  HMENU top = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  {
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 1, u"a");
    ASSERT_TRUE(AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub.m_hMenu), u"sub"));
    // Not twice, and never inside itself.
    EXPECT_FALSE(AppendMenu(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(sub.m_hMenu), u"again"));
    EXPECT_FALSE(AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(top), u"self"));
  }  // the CMenu forgot to Detach: the menu that holds it keeps it alive
  HMENU kept = GetSubMenu(top, 0);
  ASSERT_TRUE(IsMenu(kept));
  EXPECT_EQ(Text(kept, 0, MF_BYPOSITION), u"a");
  // Destroying a held pop-up takes its item out of the parent.
  EXPECT_TRUE(DestroyMenu(kept));
  EXPECT_EQ(GetMenuItemCount(top), 0);
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(DestroyMenu(top));
  EXPECT_FALSE(AppendMenu(top, MF_STRING, 1, u"x"));
  EXPECT_EQ(GetMenuItemCount(top), -1);
  DestroyMenu(inner);
}

TEST_F(MenuTest, ReturnCmdAnswersTheChosenCommandAfterTheUpdatesRan) {
  owner.MapUpdateCommandUI(11, [](CCmdUI* ui) { ui->Enable(FALSE); });
  owner.MapUpdateCommandUI(12, [](CCmdUI* ui) {
    ui->SetCheck(1);
    ui->SetText(u"已更新");
  });
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 11, u"十一");
  menu.AppendMenu(MF_STRING, 12, u"十二");
  menu.AppendMenu(MF_STRING | MF_GRAYED, 13, u"十三");  // no handler: keeps its state

  CMenuChooserRecorder chooser;
  chooser.QueueChoice(12);
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 50, 60, &owner), 12);
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  const auto& track = chooser.Tracks()[0];
  EXPECT_EQ(track.request.point.x, 50);
  EXPECT_EQ(track.request.owner, owner.m_hWnd);
  EXPECT_EQ(track.items[0].state, MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(track.items[1].state, MF_CHECKED);
  EXPECT_EQ(track.items[1].text, u"已更新");
  EXPECT_EQ(track.items[2].state, MF_GRAYED);
  EXPECT_EQ(owner.Of(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(owner.Of(WM_INITMENUPOPUP)[0].wParam, reinterpret_cast<WPARAM>(menu.m_hMenu));

  // A disabled item, an unknown command and dismissal all answer 0; no WM_COMMAND.
  for (UINT choice : {11u, 13u, 99u, 0u}) {
    chooser.QueueChoice(choice);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, &owner), 0) << choice;
  }
  vt::test::PumpPending();
  EXPECT_TRUE(owner.Of(WM_COMMAND).empty());
  EXPECT_EQ(owner.Of(WM_INITMENUPOPUP).size(), 1u);  // TPM_NONOTIFY
}

TEST_F(MenuTest, AFramesMenuShowsTheCommandsNothingHandlesDisabled) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  frame.MapCommand(31, [] {});
  frame.MapUpdateCommandUI(32, [](CCmdUI* ui) { ui->SetCheck(1); });
  frame.MapCommand(35, [] {});
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 31, u"有命令");
  menu.AppendMenu(MF_STRING, 32, u"有更新");
  menu.AppendMenu(MF_STRING, 33, u"无处理");
  menu.AppendMenu(MF_STRING, SC_CLOSE, u"关闭");
  CMenu sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 34, u"子项无处理");
  sub.AppendMenu(MF_STRING | MF_GRAYED, 35, u"子项有命令");
  const HMENU subMenu = sub.Detach();
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(subMenu), u"子菜单");

  struct Case {
    BOOL autoEnable;
    UINT flags;
    std::vector<UINT> states;  // 31, 32, 33, SC_CLOSE
    UINT sub34, sub35;
  };
  const Case cases[] = {
      {TRUE, TPM_RETURNCMD, {0, MF_CHECKED, MF_GRAYED | MF_DISABLED, 0}, MF_GRAYED | MF_DISABLED, 0},
      // Without automatic enabling, or without the notification, only update handlers act.
      {FALSE, TPM_RETURNCMD, {0, MF_CHECKED, 0, 0}, 0, MF_GRAYED},
      {TRUE, TPM_RETURNCMD | TPM_NONOTIFY, {0, MF_CHECKED, 0, 0}, 0, MF_GRAYED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    for (UINT id : {33u, 34u}) menu.EnableMenuItem(id, MF_BYCOMMAND | MF_ENABLED);
    menu.EnableMenuItem(35, MF_BYCOMMAND | MF_GRAYED);
    frame.m_bAutoMenuEnable = c.autoEnable;
    CMenuChooserRecorder chooser;
    chooser.QueueChoice(33);
    const BOOL chosen = menu.TrackPopupMenu(c.flags, 0, 0, &frame);
    ASSERT_EQ(chooser.Tracks().size(), 1u);
    std::vector<UINT> states;
    for (size_t i = 0; i < 4; ++i) states.push_back(chooser.Tracks()[0].items[i].state);
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(GetMenuState(subMenu, 34, MF_BYCOMMAND), c.sub34);
    EXPECT_EQ(GetMenuState(subMenu, 35, MF_BYCOMMAND), c.sub35);
    // A disabled item cannot be chosen.
    EXPECT_EQ(chosen, c.states[2] == 0 ? 33 : 0);
  }
  frame.DestroyWindow();
}

TEST_F(MenuTest, WithoutReturnCmdTheCommandIsPostedToTheOwner) {
  CMenu menu;
  menu.CreatePopupMenu();
  CMenu sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 21, u"子项");
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"子菜单");
  CMenuChooserRecorder chooser;
  chooser.QueueChoice(21);
  EXPECT_EQ(menu.TrackPopupMenu(TPM_LEFTALIGN, 0, 0, &owner), TRUE);
  EXPECT_TRUE(owner.Of(WM_COMMAND).empty());  // posted, not sent
  ASSERT_TRUE(PumpUntil([&] { return !owner.Of(WM_COMMAND).empty(); }));
  EXPECT_EQ(owner.Of(WM_COMMAND)[0].wParam, 21u);
  EXPECT_EQ(owner.Of(WM_COMMAND)[0].lParam, 0);
  // Dismissed: still success, nothing posted. A dead owner fails.
  EXPECT_EQ(menu.TrackPopupMenu(0, 0, 0, &owner), TRUE);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, 0, nullptr), FALSE);
}

TEST_F(MenuTest, AlignmentFlagsPlaceThePopupAroundThePoint) {
  const CSize size(100, 40);
  struct Case {
    UINT flags;
    int x, y;
  } cases[] = {
      {TPM_LEFTALIGN | TPM_TOPALIGN, 300, 200},     {TPM_RIGHTALIGN, 200, 200},
      {TPM_CENTERALIGN | TPM_VCENTERALIGN, 250, 180}, {TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, 300, 160},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 200, 160},
  };
  for (const Case& c : cases) {
    const CPoint origin = PopupMenuOrigin(c.flags, 300, 200, size);
    EXPECT_EQ(origin.x, c.x) << c.flags;
    EXPECT_EQ(origin.y, c.y) << c.flags;
  }
}

// The real pop-up: a QMenu shown at the point; a click on an item answers its command.
TEST_F(MenuTest, TheRealPopupIsAQMenuAndAClickAnswersTheItem) {
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 31, u"买入");
  menu.AppendMenu(MF_STRING, 32, u"卖出");
  QPoint shownAt;
  QTimer::singleShot(0, [&] {
    QMenu* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    shownAt = shown->pos();
    ASSERT_EQ(shown->actions().size(), 2);
    // The right button picks nothing without TPM_RIGHTBUTTON.
    const QRect first = shown->actionGeometry(shown->actions()[0]);
    shown->setActiveAction(shown->actions()[0]);  // as hovering does
    QMouseEvent rightDown(QEvent::MouseButtonPress, first.center(), shown->mapToGlobal(first.center()),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &rightDown);
    QMouseEvent right(QEvent::MouseButtonRelease, first.center(), shown->mapToGlobal(first.center()),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &right);
    const QRect item = shown->actionGeometry(shown->actions()[1]);
    shown->setActiveAction(shown->actions()[1]);
    QMouseEvent leftDown(QEvent::MouseButtonPress, item.center(), shown->mapToGlobal(item.center()), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &leftDown);
    QMouseEvent left(QEvent::MouseButtonRelease, item.center(), shown->mapToGlobal(item.center()), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &left);
  });
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 120, 90, &owner), 32);
  // At the point, give or take the style's frame.
  EXPECT_NEAR(shownAt.x(), 120, 4);
  EXPECT_NEAR(shownAt.y(), 90, 4);
}

// A long menu is as tall as its items, also beyond two thirds of the screen: its last item
// lies inside the window.
TEST_F(MenuTest, ALongMenuShowsItsLastItemWhole) {
  CMenu menu;
  menu.CreatePopupMenu();
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QMenu* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    const QRect last = shown->actionGeometry(shown->actions().back());
    ASSERT_GT(shown->height(), shown->screen()->availableGeometry().height() * 2 / 3);
    EXPECT_LE(last.bottom(), shown->rect().bottom());
    checked = true;
    shown->close();
  });
  // Enough rows for more than two thirds of the screen, fewer than fill it.
  const int rowHeight = QFontMetrics(QApplication::font()).height();
  const int rows = QGuiApplication::primaryScreen()->availableGeometry().height() * 4 / 5 / (rowHeight + 8);
  for (int i = 0; i < rows; ++i) menu.AppendMenu(MF_STRING, 100 + i, u"机构持股一览表");
  menu.TrackPopupMenu(TPM_RETURNCMD, 10, 0, &owner);
  EXPECT_TRUE(checked);
}

// A menu with a column break every 5 items shows its columns side by side.
TEST_F(MenuTest, ColumnBreaksLayTheItemsOutInColumns) {
  CMenu menu;
  menu.CreatePopupMenu();
  for (UINT i = 1; i <= 12; ++i) {
    const UINT flags = i > 1 && (i - 1) % 5 == 0 ? MF_MENUBARBREAK : MF_STRING;
    const CXStringT text = u"板块" + CXStringT(1, static_cast<char16_t>(u'0' + i / 10)) +
                           CXStringT(1, static_cast<char16_t>(u'0' + i % 10));
    menu.AppendMenu(flags | (i == 3 ? MF_CHECKED : 0) | (i == 8 ? MF_GRAYED : 0), 400 + i, text.c_str());
  }
  UINT chosen = 0;
  std::unique_ptr<QWidget> popup(CreateMenuWidget(menu, 0, [&](UINT id) { chosen = id; }));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(qobject_cast<QMenu*>(popup.get()), nullptr);
  popup->resize(popup->sizeHint());
  // Three columns of five, five and two rows: wider than tall.
  EXPECT_GT(popup->width(), popup->height());
  const std::string png = vt::test::RenderToPng(*popup, "menu_columns");
  ASSERT_FALSE(png.empty());

  // Clicking the first row of the second column picks item 6.
  popup->show();
  const QPoint secondColumn(popup->width() / 2, 12);
  QMouseEvent click(QEvent::MouseButtonRelease, secondColumn, popup->mapToGlobal(secondColumn), Qt::LeftButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(popup.get(), &click);
  EXPECT_EQ(chosen, 406u);

  // Keys: down the column skipping the grayed item, across to the next column, Enter.
  chosen = 0;
  popup->show();
  auto press = [&](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(popup.get(), &event);
  };
  for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) press(key);
  EXPECT_EQ(chosen, 409u);  // 406, then 407, then past the grayed 408
  chosen = 0;
  popup->show();
  for (int key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Return}) press(key);
  EXPECT_EQ(chosen, 407u);  // from the last item (412) to the nearest row of the middle column
}

// Tracking the column menu for real answers through the same pop-up.
TEST_F(MenuTest, TrackingAColumnMenuAnswersTheClickedItem) {
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 1, u"甲");
  menu.AppendMenu(MF_STRING | MF_MENUBREAK, 2, u"乙");
  QTimer::singleShot(0, [&] {
    QWidget* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = QApplication::activePopupWidget()) != nullptr; }));
    const QPoint right(shown->width() * 3 / 4, shown->height() / 2);
    QMouseEvent click(QEvent::MouseButtonRelease, right, shown->mapToGlobal(right), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(shown, &click);
  });
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 40, 40, &owner), 2);
}

}  // namespace

// Pop-ups shown while a theme's look is in scope take its colours, both kinds of pop-up;
// once the scope ends they are the platform's again.
TEST_F(MenuTest, APopupMenuLookColoursThePopupsShownInItsScope) {
  tag_MENU_LOOK_STRUCT look;
  look.backTop = look.backBottom = RGB(40, 0, 0);
  look.border = RGB(68, 68, 68);
  look.highlightTop = look.highlightBottom = RGB(140, 39, 19);
  look.separator = RGB(112, 112, 112);
  look.text = RGB(255, 254, 249);
  look.textSelected = RGB(255, 223, 127);
  look.textDisabled = RGB(177, 177, 177);

  CMenu plain;
  plain.CreatePopupMenu();
  plain.AppendMenu(MF_STRING, 401, u"连接行情服务器");
  plain.AppendMenu(MF_SEPARATOR, 0, nullptr);
  plain.AppendMenu(MF_STRING, 402, u"退出系统");
  CMenu columns;
  columns.CreatePopupMenu();
  for (UINT i = 1; i <= 4; ++i) columns.AppendMenu(i == 3 ? MF_MENUBARBREAK : MF_STRING, 500 + i, u"板块");

  const auto backgroundOf = [](QWidget& popup) {
    popup.resize(popup.sizeHint());
    const QImage image = popup.grab().toImage();
    return QColor(image.pixel(image.width() / 2, image.height() - 3));
  };
  {
    const CPopupMenuLookScope scope(&look);
    for (CMenu* menu : {&plain, &columns}) {
      std::unique_ptr<QWidget> popup(CreateMenuWidget(*menu, 0, [](UINT) {}));
      ASSERT_NE(popup, nullptr);
      EXPECT_EQ(backgroundOf(*popup), QColor(40, 0, 0)) << ::GetMenuItemCount(*menu);
    }
    std::unique_ptr<QWidget> shown(CreateMenuWidget(plain, 0, [](UINT) {}));
    ASSERT_FALSE(vt::test::RenderToPng(*shown, "menu_popup_look").empty());
  }
  std::unique_ptr<QWidget> after(CreateMenuWidget(plain, 0, [](UINT) {}));
  EXPECT_NE(backgroundOf(*after), QColor(40, 0, 0));
}

// Menus: the item model behind menu handles, CMenu, and tracking with QMenu or the column
// pop-up.
#include "platform/qt/frame/Menu.h"

#include <QAction>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/QtText.h"

namespace {

// The flags an item keeps; the rest (MF_BYPOSITION ...) only say how a call finds it.
constexpr UINT kItemFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR;
// Stands where a pop-up item or a missing position has no command number. Zero is not free for
// this, as GetMenuItemID gives 0 for a separator.
constexpr UINT kNoCommand = 0xFFFFFFFFu;

// One row of a menu. `popup` is set only when the flags hold MF_POPUP, and `id` is then
// kNoCommand. `data` is a value kept for the caller; nothing here interprets it, and ModifyMenu
// carries it over to the new item.
struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  HMENU popup = nullptr;
  CXStringT text;
  UINT_PTR data = 0;
};

}  // namespace

// A menu handle is a pointer to this record. Items refer to their pop-ups by handle and `parent`
// is the link back, so the two must change together: Adopt sets the link, Remove clears it, and
// DestroyMenu takes the item out of the parent.
struct HMENU__ {
  std::vector<MenuItem> items;
  HMENU parent = nullptr;  // the menu whose pop-up item holds this one
};

namespace {

// Every menu between NewMenu and Destroy. There is no lock here, so menu calls belong on one
// thread.
std::set<HMENU>& LiveMenus() {
  static std::set<HMENU> menus;
  return menus;
}

// Looks the pointer up without following it, so a handle that was already destroyed can be tested.
// Functions taking a handle from a caller go through this before they read the items.
bool Live(HMENU menu) { return menu != nullptr && LiveMenus().count(menu) != 0; }

// The CMenu wrappers CMenu::FromHandle hands out, at most one for each handle. The map owns them,
// and Destroy drops the entry together with the menu.
std::map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus() {
  static std::map<HMENU, std::unique_ptr<CMenu>> menus;
  return menus;
}

HMENU NewMenu() {
  auto* menu = new HMENU__;
  LiveMenus().insert(menu);
  return menu;
}

// Frees a menu and, depth first, the pop-ups in it. It leaves the parent's item list alone: the
// recursion runs inside a loop over that list, and erasing there would upset the loop. A menu that
// may still sit in a live parent must therefore go through DestroyMenu or Remove, which take the
// item out first.
void Destroy(HMENU menu) {
  for (MenuItem& item : menu->items) {
    if (item.popup != nullptr && Live(item.popup)) Destroy(item.popup);
  }
  // The handle stops being live before its wrapper is deleted, so the wrapper's destructor cannot
  // start a second Destroy of the same menu.
  LiveMenus().erase(menu);
  auto temporary = TemporaryMenus().find(menu);
  if (temporary != TemporaryMenus().end()) {
    temporary->second->m_hMenu = nullptr;
    TemporaryMenus().erase(temporary);
  }
  delete menu;
}

// The menu and index of the item `position` names: by index in `menu`, or by command in
// `menu` and then, depth first, in its pop-ups (a pop-up item answers to its handle's
// value as a command too, as on Win32).
bool FindItem(HMENU menu, UINT position, UINT flags, HMENU& owner, size_t& index) {
  if (!Live(menu)) return false;
  // By position the search stays in this menu: with three items, positions 0 to 2 are found and 3
  // fails.
  if ((flags & MF_BYPOSITION) != 0) {
    if (position >= menu->items.size()) return false;
    owner = menu;
    index = position;
    return true;
  }
  // By command the first match in reading order wins, and a pop-up is searched where it stands. If
  // a pop-up at index 0 and a plain item at index 1 both hold command 100, the one inside the
  // pop-up is returned, with `owner` set to that pop-up. Callers must use `owner`, not the menu
  // they passed in.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if ((item.flags & MF_POPUP) != 0) {
      if (FindItem(item.popup, position, flags, owner, index)) return true;
    } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == position) {
      owner = menu;
      index = i;
      return true;
    }
  }
  return false;
}

// Climbs the parent links. If A holds B, then A is an ancestor of B, so putting A into B is
// refused; otherwise Destroy and the searches would recurse without end.
bool IsAncestorOrSelf(HMENU candidate, HMENU menu) {
  for (HMENU m = menu; m != nullptr; m = m->parent) {
    if (m == candidate) return true;
  }
  return false;
}

// Fills an item from the call's arguments; false when a pop-up cannot be taken.
bool MakeItem(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char16_t* text, MenuItem& item) {
  // Only lasting flags are stored. The pop-up is not linked to its new parent here; callers call
  // Adopt once the item is accepted, so a refused call leaves the pop-up free for another menu.
  item.flags = flags & kItemFlags;
  if ((flags & MF_POPUP) != 0) {
    auto popup = reinterpret_cast<HMENU>(idOrPopup);
    // A menu can sit in one place only, and never inside itself.
    if (!Live(popup) || popup->parent != nullptr || IsAncestorOrSelf(popup, menu)) return false;
    item.popup = popup;
    item.id = kNoCommand;
  } else {
    item.id = static_cast<UINT>(idOrPopup);
  }
  // A separator never keeps text, and an item made with null text has an empty one.
  if ((flags & MF_SEPARATOR) == 0 && text != nullptr) item.text = text;
  return true;
}

void Adopt(HMENU menu, const MenuItem& item) {
  if (item.popup != nullptr) item.popup->parent = menu;
}

// Common part of DeleteMenu and RemoveMenu. A removed pop-up loses its parent link either way;
// when it is not destroyed it is a free menu again, which can be put elsewhere or must be
// destroyed by whoever holds its handle.
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!FindItem(menu, position, flags, owner, index)) return FALSE;
  // Read before the erase, which invalidates the item.
  HMENU popup = owner->items[index].popup;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (popup != nullptr && Live(popup)) {
    popup->parent = nullptr;
    if (destroyPopup) Destroy(popup);
  }
  return TRUE;
}

// The pointer goes into the owner's vector, so it holds only until that menu gains or loses an
// item. Callers here use it at once.
MenuItem* Item(HMENU menu, UINT position, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!FindItem(menu, position, flags, owner, index)) return nullptr;
  return &owner->items[index];
}

// The function that answers in place of a shown menu; while it is empty, TrackPopupMenu runs the
// real pop-up.
MenuChooser& Chooser() {
  static MenuChooser chooser;
  return chooser;
}

// Either flag disables an item here; grayed and disabled are not told apart.
bool Enabled(const MenuItem& item) { return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0; }

bool IsCommand(const MenuItem& item) { return (item.flags & (MF_POPUP | MF_SEPARATOR)) == 0; }

// True when `id` is an enabled command item of the menu or of an enabled pop-up in it.
bool Choosable(HMENU menu, UINT id) {
  // A disabled pop-up hides everything below it, even items that are enabled themselves. When a
  // command occurs twice, one reachable enabled copy is enough. Command 0 never matches, because 0
  // means that nothing was chosen.
  for (const MenuItem& item : menu->items) {
    if (!Enabled(item)) continue;
    if ((item.flags & MF_POPUP) != 0) {
      if (Live(item.popup) && Choosable(item.popup, id)) return true;
    } else if (IsCommand(item) && item.id == id && id != 0) {
      return true;
    }
  }
  return false;
}

// The owner's update handlers decide the state of each command item. Without automatic
// enabling only handlers that exist change an item: a menu tracked for its answer often
// holds commands that nothing handles, and those keep the state they were built with.
// With it (a frame's own menus), an item is usable exactly when something handles it.
void UpdateCommandUI(HMENU menu, CWnd* owner, bool autoEnable) {
  constexpr UINT kFirstSystemCommand = 0xF000;
  for (MenuItem& item : menu->items) {
    if ((item.flags & MF_POPUP) != 0) {
      // A pop-up's contents are brought up to date now, together with the top menu, since no
      // further notification is sent when a submenu opens.
      if (Live(item.popup)) UpdateCommandUI(item.popup, owner, autoEnable);
      continue;
    }
    if (!IsCommand(item) || item.id == 0) continue;
    CCmdUI ui;
    ui.m_nID = item.id;
    // Commands from 0xF000 up are left out of automatic enabling, so the lack of a handler does
    // not gray them; a handler that does exist can still change them through the other branch.
    if (autoEnable && item.id < kFirstSystemCommand) {
      ui.DoUpdate(owner, TRUE);
    } else if (!owner->OnCmdMsg(item.id, CN_UPDATE_COMMAND_UI, &ui)) {
      continue;
    }
    // Each state is optional, and only what a handler set is written back. A handler that sets
    // just the check mark leaves the enabled flags and the text as they were.
    if (ui.m_enabled.has_value()) {
      item.flags &= ~(MF_GRAYED | MF_DISABLED);
      if (!*ui.m_enabled) item.flags |= MF_GRAYED | MF_DISABLED;
    }
    if (ui.m_checked.has_value()) {
      item.flags &= ~MF_CHECKED;
      if (*ui.m_checked != 0) item.flags |= MF_CHECKED;
    }
    if (ui.m_text.has_value()) item.text = *ui.m_text;
  }
}

using qtlayer::ToQ;

bool StartsColumn(const MenuItem& item) { return (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) != 0; }

// Counts from the second item, because a break on the first one starts no further column. A menu
// without a real break is shown by a QMenu, any other by the column pop-up.
bool HasColumns(HMENU menu) {
  for (size_t i = 1; i < menu->items.size(); ++i) {
    if (StartsColumn(menu->items[i])) return true;
  }
  return false;
}

// Without TPM_RIGHTBUTTON the right button does not pick an item.
class CRightButtonFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Both press and release are swallowed, so the QMenu never sees the right button at all.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// The look for menu widgets built on this thread, or null for the platform's own. It is a borrowed
// pointer set by CPopupMenuLookScope, so the structure must outlive the scope.
thread_local const tag_MENU_LOOK_STRUCT* t_menuLook = nullptr;

// COLORREF keeps red in the low byte: 0x000000FF becomes "rgb(255,0,0)".
QString CssColor(COLORREF c) {
  return QStringLiteral("rgb(%1,%2,%3)").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c));
}

// The look as a style sheet: a vertical gradient behind the items, a one-pixel border, a
// gradient behind the selected item.
QString MenuStyleSheet(const tag_MENU_LOOK_STRUCT& look) {
  // The call passes nine strings at once, so the order of the arguments must match %1 to %9: %5
  // and %6 are the highlight gradient, %7 the selected text, %8 the disabled text and %9 the
  // separator.
  return QStringLiteral(
             "QMenu { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
             " border: 1px solid %3; color: %4; }"
             "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %5, stop:1 %6);"
             " color: %7; }"
             "QMenu::item:disabled { color: %8; }"
             "QMenu::separator { height: 1px; background: %9; margin: 1px 14px 1px 16px; }")
      .arg(CssColor(look.backTop), CssColor(look.backBottom), CssColor(look.border), CssColor(look.text),
           CssColor(look.highlightTop), CssColor(look.highlightBottom), CssColor(look.textSelected),
           CssColor(look.textDisabled), CssColor(look.separator));
}

// The same colours for the column pop-up, which paints from its palette.
QPalette MenuPalette(const tag_MENU_LOOK_STRUCT& look, QPalette palette) {
  const auto q = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  // The palette has one colour per role, so the column pop-up gets flat fills: the top colour of
  // the background gradient and the bottom colour of the highlight gradient.
  palette.setColor(QPalette::Window, q(look.backTop));
  palette.setColor(QPalette::Mid, q(look.border));
  palette.setColor(QPalette::Highlight, q(look.highlightBottom));
  palette.setColor(QPalette::HighlightedText, q(look.textSelected));
  palette.setColor(QPalette::WindowText, q(look.text));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, q(look.textDisabled));
  // A disabled item is drawn flat in its colour, without the style's etched shadow.
  palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
  return palette;
}

// Builds the whole tree of QMenus in advance, each submenu a child of the one above, so deleting
// the root frees them all. Item states are copied into the actions, so UpdateCommandUI has to run
// before this.
QMenu* BuildQMenu(HMENU menu, UINT trackFlags, const std::function<void(UINT)>& done, QWidget* parent) {
  auto* qmenu = new QMenu(parent);
  // Only the root is given the look; a style sheet also applies to child widgets, so the submenus
  // follow it.
  if (t_menuLook != nullptr && parent == nullptr) {
    qmenu->setPalette(MenuPalette(*t_menuLook, qmenu->palette()));
    qmenu->setStyleSheet(MenuStyleSheet(*t_menuLook));
  }
  if ((trackFlags & TPM_RIGHTBUTTON) == 0) qmenu->installEventFilter(new CRightButtonFilter(qmenu));
  for (const MenuItem& item : menu->items) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      qmenu->addSeparator();
      continue;
    }
    if ((item.flags & MF_POPUP) != 0) {
      // An item whose pop-up was destroyed is left out rather than shown as an entry that opens
      // nothing.
      if (!Live(item.popup)) continue;
      QMenu* sub = BuildQMenu(item.popup, trackFlags, done, qmenu);
      sub->setTitle(ToQ(item.text));
      sub->setEnabled(Enabled(item));
      qmenu->addMenu(sub);
      continue;
    }
    QAction* action = qmenu->addAction(ToQ(item.text));
    action->setEnabled(Enabled(item));
    if ((item.flags & MF_CHECKED) != 0) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    const UINT id = item.id;
    // The callback and the id are captured by value: `done` is a reference that may end when the
    // building call returns, long before an action fires.
    QObject::connect(action, &QAction::triggered, qmenu, [done, id] { done(id); });
  }
  return qmenu;
}

// A pop-up that lays its items out in columns: each item with a column-break flag starts
// a new column, and MF_MENUBARBREAK draws a bar before it. Pop-up items open a QMenu
// beside them.
class CColumnMenuPopup : public QWidget {
 public:
  // Cells are measured once, here, and matched to the menu's items by index afterwards. The menu
  // must therefore keep the same items for as long as the pop-up exists.
  CColumnMenuPopup(HMENU menu, UINT trackFlags, std::function<void(UINT)> done)
      : QWidget(nullptr, Qt::Popup), m_menu(menu), m_trackFlags(trackFlags), m_done(std::move(done)) {
    setMouseTracking(true);
    // RunMenu owns its pop-up through a unique_ptr, so closing must not delete it. OpenSubMenu
    // turns the attribute on for the widgets it makes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Layout();
  }

  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));
    painter.setPen(pal.color(QPalette::Mid));
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, hence the
    // adjustment to keep the right and bottom edges inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int bar : m_bars) {
      painter.setPen(pal.color(QPalette::Mid));
      painter.drawLine(bar, kFrame + 2, bar, height() - kFrame - 3);
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
      const MenuItem& item = m_menu->items[i];
      const QRect cell = m_cells[i];
      if ((item.flags & MF_SEPARATOR) != 0) {
        painter.setPen(pal.color(QPalette::Mid));
        const int y = cell.center().y();
        painter.drawLine(cell.left() + 4, y, cell.right() - 4, y);
        continue;
      }
      const bool enabled = Enabled(item);
      // HitTest can make a disabled item the hot one, so it is checked again here and no highlight
      // appears under it.
      const bool hot = static_cast<int>(i) == m_hot && enabled;
      if (hot) painter.fillRect(cell, pal.color(QPalette::Highlight));
      painter.setPen(!enabled ? pal.color(QPalette::Disabled, QPalette::WindowText)
                              : hot ? pal.color(QPalette::HighlightedText)
                                    : pal.color(QPalette::WindowText));
      if ((item.flags & MF_CHECKED) != 0) {
        painter.drawText(QRect(cell.left(), cell.top(), kCheck, cell.height()), Qt::AlignCenter, QString(QChar(0x2713)));
      }
      const QString text = ToQ(item.text);
      // A tab splits the label from the shortcut text: "Copy\tCtrl+C" draws "Copy" at the left and
      // "Ctrl+C" at the right. Without a tab the index is -1, and left(-1) gives the whole text.
      const qsizetype tab = text.indexOf(u'\t');
      const QRect textRect = cell.adjusted(kCheck, 0, -kArrow, 0);
      painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text.left(tab));
      if (tab >= 0) painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, text.mid(tab + 1));
      if ((item.flags & MF_POPUP) != 0) {
        painter.drawText(QRect(cell.right() - kArrow, cell.top(), kArrow, cell.height()), Qt::AlignCenter,
                         QString(QChar(0x25B8)));
      }
    }
  }

  void showEvent(QShowEvent* event) override {
    m_hot = -1;  // each showing starts with nothing selected
    QWidget::showEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const int hot = HitTest(event->position().toPoint());
    if (hot != m_hot) {
      m_hot = hot;
      update();
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // Ignored before the outside test too, so a right-button release does not close the pop-up
    // either.
    if (event->button() == Qt::RightButton && (m_trackFlags & TPM_RIGHTBUTTON) == 0) return;
    const int index = HitTest(event->position().toPoint());
    // A release outside dismisses the menu without calling m_done, so the answer stays 0. A
    // release inside but on no cell, such as the frame or the gap between columns, leaves it open.
    if (!rect().contains(event->position().toPoint())) {
      close();
      return;
    }
    if (index >= 0) Choose(static_cast<size_t>(index));
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Escape:
        close();
        return;
      case Qt::Key_Down:
      case Qt::Key_Up:
        Step(event->key() == Qt::Key_Down ? 1 : -1);
        return;
      case Qt::Key_Left:
      case Qt::Key_Right:
        StepColumn(event->key() == Qt::Key_Right ? 1 : -1);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // The hot item may be one the mouse rests on and that cannot be picked; Choose tests that.
        if (m_hot >= 0) Choose(static_cast<size_t>(m_hot));
        return;
      default:
        QWidget::keyPressEvent(event);
    }
  }

 private:
  static constexpr int kFrame = 2;
  // The strips kept free at the left of a cell for the check mark and at the right for the submenu
  // arrow. Layout adds both to the text width and painting takes both off again, so they must stay
  // the same in both places.
  static constexpr int kCheck = 22;
  static constexpr int kArrow = 18;
  static constexpr int kBarGap = 7;

  // Places the items column by column and sets m_cells, m_bars and m_size. With a font height of
  // 15 a row is 23 high, so two rows with a separator between them run from y = 2 to 55, and the
  // pop-up is 57 high. All cells of a column share its left edge and width, which StepColumn
  // relies on.
  void Layout() {
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height() + 8;
    const int separatorHeight = 7;
    m_cells.assign(m_menu->items.size(), QRect());
    int x = kFrame;
    int height = 0;
    size_t first = 0;
    while (first < m_menu->items.size()) {
      // The first item always belongs to the column, whatever its own break flag says, so each
      // round moves on by at least one item.
      size_t last = first + 1;
      while (last < m_menu->items.size() && !StartsColumn(m_menu->items[last])) ++last;
      int width = 60;
      for (size_t i = first; i < last; ++i) {
        const QString text = ToQ(m_menu->items[i].text);
        const qsizetype tab = text.indexOf(u'\t');
        // The ampersand that marks a mnemonic is not drawn, so it is not measured.
        int w = metrics.horizontalAdvance(QString(text.left(tab)).remove(u'&'));
        if (tab >= 0) w += 24 + metrics.horizontalAdvance(text.mid(tab + 1));
        width = std::max(width, w + kCheck + kArrow);
      }
      int y = kFrame;
      for (size_t i = first; i < last; ++i) {
        const int h = (m_menu->items[i].flags & MF_SEPARATOR) != 0 ? separatorHeight : rowHeight;
        m_cells[i] = QRect(x, y, width, h);
        y += h;
      }
      height = std::max(height, y);
      x += width;
      first = last;
      if (first < m_menu->items.size()) {
        // The flag of the item that opens the next column decides the gap. If the column ends at x
        // = 102, a bar is drawn at 105 and the next column starts at 109; a plain break starts it
        // at 104.
        if ((m_menu->items[first].flags & MF_MENUBARBREAK) != 0) {
          m_bars.push_back(x + kBarGap / 2);
          x += kBarGap;
        } else {
          x += 2;
        }
      }
    }
    m_size = QSize(x + kFrame, height + kFrame);
  }

  // Pop-up items count as selectable, since choosing one opens it.
  bool Selectable(size_t index) const {
    const MenuItem& item = m_menu->items[index];
    return Enabled(item) && (item.flags & MF_SEPARATOR) == 0;
  }

  void Choose(size_t index) {
    if (!Selectable(index)) return;
    const MenuItem& item = m_menu->items[index];
    if ((item.flags & MF_POPUP) != 0) {
      OpenSubMenu(index);
      return;
    }
    const UINT id = item.id;
    // Closing hides the pop-up, which tells RunMenu's loop to quit. The loop returns only after
    // this event has been handled, so the id given to m_done next still arrives in time. It is
    // copied first so that nothing is read from the menu after closing.
    close();
    m_done(id);
  }

  // The next selectable item in reading order (down the columns), wrapping around.
  void Step(int direction) {
    const int count = static_cast<int>(m_cells.size());
    for (int n = 1; n <= count; ++n) {
      // With nothing hot, the start lies just before the first or just after the last item. Of 5
      // items, Down gives (-1 + 1 + 10) % 5 = 0 and Up gives (5 - 1 + 10) % 5 = 4; Down from item
      // 4 gives 15 % 5 = 0. Adding count * 2 keeps the sum from going negative. When nothing is
      // selectable, the loop ends and m_hot stays.
      const int index = ((m_hot < 0 ? (direction > 0 ? -1 : count) : m_hot) + direction * n + count * 2) % count;
      if (Selectable(static_cast<size_t>(index))) {
        m_hot = index;
        update();
        return;
      }
    }
  }

  // The selectable item of the next column whose row is nearest the current one.
  void StepColumn(int direction) {
    if (m_hot < 0) {
      Step(1);
      return;
    }
    // Columns are compared by left edge first, rows only within the same column. From a cell at x
    // = 2, with columns at 104 and 209, the items at 104 win (102 against 207) however far their
    // rows are. A column with nothing selectable is skipped, and there is no wrapping at the ends.
    const QRect from = m_cells[static_cast<size_t>(m_hot)];
    int best = -1;
    int bestColumn = 0;
    int bestDistance = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
      const QRect& cell = m_cells[i];
      if (!Selectable(i) || (direction > 0 ? cell.left() <= from.left() : cell.left() >= from.left())) continue;
      const int column = std::abs(cell.left() - from.left());
      const int distance = std::abs(cell.center().y() - from.center().y());
      if (best < 0 || column < bestColumn || (column == bestColumn && distance < bestDistance)) {
        best = static_cast<int>(i);
        bestColumn = column;
        bestDistance = distance;
      }
    }
    if (best >= 0) {
      m_hot = best;
      update();
    }
  }

  int HitTest(QPoint point) const {
    for (size_t i = 0; i < m_cells.size(); ++i) {
      if (m_cells[i].contains(point)) return static_cast<int>(i);
    }
    return -1;
  }

  void OpenSubMenu(size_t index) {
    HMENU popup = m_menu->items[index].popup;
    if (!Live(popup)) return;
    // The column pop-up may be gone when the submenu reports a choice, so it is held by a guarded
    // pointer and the callback is copied instead of being read through `this`.
    QPointer<CColumnMenuPopup> self(this);
    auto done = m_done;
    // The submenu is built only now and reads the current look as it is built, so a
    // CPopupMenuLookScope has to stay open for the whole time the menu is tracked, not just until
    // it appears.
    QWidget* sub = CreateMenuWidget(popup, m_trackFlags, [self, done](UINT id) {
      if (self) self->close();
      done(id);
    });
    // No one keeps a pointer to the submenu, so it deletes itself on closing.
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    sub->adjustSize();
    sub->move(mapToGlobal(m_cells[index].topRight()));
    sub->show();
  }

  HMENU m_menu;
  // Handed on to submenus, so the right-button rule holds at every level.
  UINT m_trackFlags;
  std::function<void(UINT)> m_done;
  std::vector<QRect> m_cells;
  std::vector<int> m_bars;
  QSize m_size;
  int m_hot = -1;
};

// Ends a local loop when the pop-up hides.
class CHideWatcher : public QObject {
 public:
  CHideWatcher(QEventLoop& loop, QObject* parent) : QObject(parent), m_loop(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) m_loop.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& m_loop;
};

// Shows the menu and blocks in a local event loop until it hides. The result is the picked
// command, or 0 when the menu was dismissed. Other events are handled meanwhile, so the caller
// must check afterwards that the menu still exists.
UINT RunMenu(HMENU menu, UINT flags, int x, int y) {
  UINT chosen = 0;
  // The loop outlives the pop-up: when the loop ends without the pop-up hiding (the
  // application quits while it is open), the pop-up hides as it is deleted, and its watcher
  // then still finds the loop.
  QEventLoop loop;
  std::unique_ptr<QWidget> widget(CreateMenuWidget(menu, flags, [&chosen](UINT id) { chosen = id; }));
  // Its own size: adjustSize() would keep a window within two thirds of the screen, cutting
  // a long menu's last items off.
  widget->resize(widget->sizeHint());
  CPoint origin = PopupMenuOrigin(flags, x, y, CSize(widget->sizeHint().width(), widget->sizeHint().height()));
  QPoint topLeft(origin.x, origin.y);
  // Kept on the screen that holds the point, as Win32 does.
  if (QScreen* screen = QGuiApplication::screenAt(QPoint(x, y)); screen != nullptr) {
    // On a screen area from 0 to 1919, a menu 300 wide may start at 1620 at most (right() is the
    // last pixel, hence the + 1). For one 2000 wide the limit would be -80; the inner max raises
    // it to 0, which keeps clamp's bounds in order and shows the menu's left edge. The vertical
    // direction works the same way.
    const QRect area = screen->availableGeometry();
    const QSize size = widget->sizeHint();
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  }
  // The watcher is in place before show(), so no hide can slip past it, and it goes with the
  // widget that is its parent.
  widget->installEventFilter(new CHideWatcher(loop, widget.get()));
  widget->move(topLeft);
  widget->show();
  loop.exec();
  return chosen;
}

}  // namespace

// ---------------------------------------------------------------- Win32 calls

HMENU CreateMenu() { return NewMenu(); }
// The same as CreateMenu: the model does not tell a menu bar from a pop-up.
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  if (!Live(menu)) return FALSE;
  if (menu->parent != nullptr && Live(menu->parent)) {
    // Destroying a pop-up that still sits in a menu takes its item out too, so that the
    // parent never holds a dead handle.
    auto& items = menu->parent->items;
    items.erase(std::remove_if(items.begin(), items.end(), [menu](const MenuItem& item) { return item.popup == menu; }),
                items.end());
  }
  Destroy(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return Live(menu) ? TRUE : FALSE; }

// The pop-up handle is taken over on success: it is destroyed with this menu unless RemoveMenu
// takes it out first.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char16_t* text) {
  if (!Live(menu)) return FALSE;
  MenuItem item;
  if (!MakeItem(menu, flags, idOrPopup, text, item)) return FALSE;
  Adopt(menu, item);
  menu->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char16_t* text) {
  if (!Live(menu)) return FALSE;
  HMENU owner = menu;
  size_t index = menu->items.size();
  if ((flags & MF_BYPOSITION) != 0) {
    // A position past the end appends: 10 in a menu of three items becomes index 3.
    index = std::min<size_t>(position, menu->items.size());
  } else if (!FindItem(menu, position, flags, owner, index)) {
    // When the command is not found, the item goes to the end of the menu itself, and the call
    // still succeeds.
    owner = menu;
    index = menu->items.size();
  }
  MenuItem item;
  // Checked against `owner`, the menu that will really hold the item, because a search by command
  // may have ended in a nested pop-up.
  if (!MakeItem(owner, flags, idOrPopup, text, item)) return FALSE;
  Adopt(owner, item);
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char16_t* text) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!FindItem(menu, position, flags, owner, index)) return FALSE;
  MenuItem& old = owner->items[index];
  MenuItem item;
  // Passing the pop-up the item already holds has its own path: MakeItem would refuse it because
  // it has a parent, and the replacing path would destroy it. Only the flags and the text change
  // then.
  const bool samePopup = (flags & MF_POPUP) != 0 && reinterpret_cast<HMENU>(idOrPopup) == old.popup;
  if (samePopup) {
    item = old;
    item.flags = flags & kItemFlags;
    item.text = (flags & MF_SEPARATOR) == 0 && text != nullptr ? CXStringT(text) : CXStringT();
  } else {
    // Done before the old pop-up is destroyed, so a refused change leaves the item as it was.
    if (!MakeItem(owner, flags, idOrPopup, text, item)) return FALSE;
    item.data = old.data;
    // The pop-up the item held goes with it.
    if (old.popup != nullptr && Live(old.popup)) Destroy(old.popup);
    Adopt(owner, item);
  }
  owner->items[index] = std::move(item);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu) { return Live(menu) ? static_cast<int>(menu->items.size()) : -1; }

// A pop-up item and a position out of range both give kNoCommand; a separator gives 0 whatever id
// it was added with.
UINT GetMenuItemID(HMENU menu, int position) {
  if (!Live(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return kNoCommand;
  const MenuItem& item = menu->items[static_cast<size_t>(position)];
  if ((item.flags & MF_POPUP) != 0) return kNoCommand;
  return (item.flags & MF_SEPARATOR) != 0 ? 0 : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!Live(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
  const MenuItem& item = menu->items[static_cast<size_t>(position)];
  return Live(item.popup) ? item.popup : nullptr;
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
  const MenuItem* item = Item(menu, position, flags);
  if (item == nullptr) return kNoMenuItem;
  if ((item->flags & MF_POPUP) != 0 && Live(item->popup)) {
    // For a pop-up the number of its items goes in the high byte and its flags in the low one:
    // three items give 0x300 plus the flags. The count stops at 255 so that it fits the byte.
    return (static_cast<UINT>(std::min<size_t>(item->popup->items.size(), 0xFF)) << 8) | (item->flags & 0xFF);
  }
  return item->flags;
}

int GetMenuString(HMENU menu, UINT position, char16_t* text, int maxCount, UINT flags) {
  const MenuItem* item = Item(menu, position, flags);
  if (item == nullptr) {
    if (text != nullptr && maxCount > 0) text[0] = 0;
    return 0;
  }
  const int length = static_cast<int>(item->text.size());
  // Without a buffer the full length is returned, which tells the caller how much room is needed,
  // not counting the terminator.
  if (text == nullptr || maxCount <= 0) return length;
  // One place is kept for the terminator: "Copy" with maxCount 3 yields "Co" and returns 2.
  const int copied = std::min(length, maxCount - 1);
  std::copy_n(item->text.data(), copied, text);
  text[copied] = 0;
  return copied;
}

DWORD CheckMenuItem(HMENU menu, UINT position, UINT flags) {
  MenuItem* item = Item(menu, position, flags);
  if (item == nullptr) return kNoMenuItem;
  const DWORD previous = item->flags & MF_CHECKED;
  // Only the check bit is taken from `flags`, so a call without MF_CHECKED clears the mark. The
  // result is the state before the call, or kNoMenuItem when there is no such item.
  item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

UINT EnableMenuItem(HMENU menu, UINT position, UINT flags) {
  MenuItem* item = Item(menu, position, flags);
  if (item == nullptr) return kNoMenuItem;
  const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so a call with neither of them enables the item.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

BOOL SetMenuItemData(HMENU menu, UINT position, UINT flags, UINT_PTR data) {
  MenuItem* item = Item(menu, position, flags);
  if (item == nullptr) return FALSE;
  item->data = data;
  return TRUE;
}

UINT_PTR GetMenuItemData(HMENU menu, UINT position, UINT flags) {
  const MenuItem* item = Item(menu, position, flags);
  return item != nullptr ? item->data : 0;
}

// Works out the top left corner from the point and the alignment. With x = 100 and a width of 80,
// right alignment gives 20 and centring gives 60; without a flag the point itself is the corner.
// Keeping the menu on the screen is left to RunMenu.
CPoint PopupMenuOrigin(UINT flags, int x, int y, CSize size) {
  CPoint origin(x, y);
  if ((flags & TPM_RIGHTALIGN) != 0) {
    origin.x = x - size.cx;
  } else if ((flags & TPM_CENTERALIGN) != 0) {
    origin.x = x - size.cx / 2;
  }
  if ((flags & TPM_BOTTOMALIGN) != 0) {
    origin.y = y - size.cy;
  } else if ((flags & TPM_VCENTERALIGN) != 0) {
    origin.y = y - size.cy / 2;
  }
  return origin;
}

// Returns the chooser that was set before, so a caller can put it back when it is done.
MenuChooser SetMenuChooser(MenuChooser chooser) { return std::exchange(Chooser(), std::move(chooser)); }

// The caller owns the widget, which is neither placed nor shown yet. `done` gets the id of a
// picked command and is not called when the menu is dismissed. A dead handle gives null.
QWidget* CreateMenuWidget(HMENU menu, UINT trackFlags, std::function<void(UINT)> done) {
  if (!Live(menu)) return nullptr;
  if (HasColumns(menu)) {
    auto* popup = new CColumnMenuPopup(menu, trackFlags, std::move(done));
    // Set after the constructor has measured the cells, which is fine because colours do not
    // affect the layout.
    if (t_menuLook != nullptr) popup->setPalette(MenuPalette(*t_menuLook, popup->palette()));
    return popup;
  }
  return BuildQMenu(menu, trackFlags, done, nullptr);
}

// Scopes nest: each one remembers the look it replaces and puts it back, so they must end in
// reverse order.
CPopupMenuLookScope::CPopupMenuLookScope(const tag_MENU_LOOK_STRUCT* look) : m_previous(t_menuLook) {
  t_menuLook = look;
}

CPopupMenuLookScope::~CPopupMenuLookScope() { t_menuLook = m_previous; }

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!Live(menu) || !::IsWindow(owner)) return FALSE;
  if ((flags & TPM_NONOTIFY) == 0) {
    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    // The owner may rebuild or destroy the menu while it handles the message, so the handle is
    // checked again before its items are read.
    if (!Live(menu)) return FALSE;
  }
  if (CWnd* wnd = CWnd::FromHandle(owner); wnd != nullptr) {
    // As MFC does it, on the frame's WM_INITMENUPOPUP: not without the notification.
    const auto* frame = dynamic_cast<const CFrameWnd*>(wnd);
    const bool autoEnable = frame != nullptr && frame->m_bAutoMenuEnable && (flags & TPM_NONOTIFY) == 0;
    UpdateCommandUI(menu, wnd, autoEnable);
  }

  UINT chosen = 0;
  // The chooser is copied, so it stays valid if it is replaced while it runs. It is asked after
  // the update handlers ran and therefore sees the same item states a user would.
  if (const MenuChooser chooser = Chooser(); chooser) {
    chosen = chooser(MenuTrackRequest{menu, flags, CPoint(x, y), owner});
  } else {
    chosen = RunMenu(menu, flags, x, y);
  }
  // Only what a user could have picked counts.
  if (!Live(menu) || !Choosable(menu, chosen)) chosen = 0;

  // With TPM_RETURNCMD the result is the command itself and no message is sent. A result of 0 then
  // means either that nothing was picked or that the call failed.
  if ((flags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(chosen);
  // Posted rather than sent, so the command runs after this call has returned and the pop-up is
  // gone.
  if (chosen != 0) ::PostMessage(owner, WM_COMMAND, chosen, 0);
  return TRUE;
}

// ---------------------------------------------------------------- recorder

CMenuChooserRecorder::CMenuChooserRecorder() {
  // Answers each tracked menu from a queue and keeps a copy of what it offered. The items are
  // copied because the menu may be destroyed soon after. The chooser captures `this`, so recorders
  // that overlap must be destroyed in reverse order for the right one to be restored.
  m_previous = SetMenuChooser([this](const MenuTrackRequest& request) {
    Track track{request, {}};
    const int count = ::GetMenuItemCount(request.menu);
    for (int i = 0; i < count; ++i) {
      Item item;
      item.id = ::GetMenuItemID(request.menu, i);
      // Holds 255 characters and the terminator; longer item texts are cut in the record.
      char16_t buffer[256];
      ::GetMenuString(request.menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
      item.text = buffer;
      item.state = ::GetMenuState(request.menu, static_cast<UINT>(i), MF_BYPOSITION);
      track.items.push_back(std::move(item));
    }
    m_tracks.push_back(std::move(track));
    // With no choices left, the menu counts as dismissed. A queued choice that is disabled or not
    // in the menu also ends as 0, because TrackPopupMenu tests the answer.
    if (m_choices.empty()) return UINT{0};
    const UINT choice = m_choices.front();
    m_choices.pop_front();
    return choice;
  });
}

CMenuChooserRecorder::~CMenuChooserRecorder() { SetMenuChooser(std::move(m_previous)); }

// ---------------------------------------------------------------- CMenu

CMenu::~CMenu() {
  // A menu that now sits in another menu belongs to that one.
  if (!m_temporary && Live(m_hMenu) && m_hMenu->parent == nullptr) Destroy(m_hMenu);
}

// Returns the same wrapper for a handle each time. It does not own the menu and is deleted when
// the menu is destroyed, so callers must neither delete it nor keep it longer than that.
CMenu* CMenu::FromHandle(HMENU menu) {
  if (!Live(menu)) return nullptr;
  auto& temporary = TemporaryMenus()[menu];
  if (!temporary) {
    temporary = std::make_unique<CMenu>();
    temporary->m_hMenu = menu;
    temporary->m_temporary = true;
  }
  return temporary.get();
}

BOOL CMenu::CreateMenu() {
  // An object that already holds a handle refuses another, since replacing it would lose the first
  // menu.
  if (m_hMenu != nullptr) return FALSE;
  m_hMenu = ::CreateMenu();
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu != nullptr) return FALSE;
  m_hMenu = ::CreatePopupMenu();
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  const BOOL done = ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  return done;
}

BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu != nullptr || !Live(menu)) return FALSE;
  // From here on the destructor destroys the menu, unless it sits in another menu by then or
  // Detach is called first.
  m_hMenu = menu;
  return TRUE;
}

// Gives the handle up without destroying it; the caller now has to do that or put the menu into
// another one.
HMENU CMenu::Detach() { return std::exchange(m_hMenu, nullptr); }

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const char16_t* text) {
  return ::AppendMenu(m_hMenu, flags, idOrPopup, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char16_t* text) {
  return ::InsertMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char16_t* text) {
  return ::ModifyMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
// A missing menu gives -1, which reads as 0xFFFFFFFF in this unsigned result, so compare before
// using it as a loop limit.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT position, UINT flags) const { return ::GetMenuState(m_hMenu, position, flags); }

int CMenu::GetMenuString(UINT position, CXStringT& text, UINT flags) const {
  // The text is emptied first, so it is empty when no item is found. It is copied straight from
  // the item, without a buffer that could cut it short.
  text.clear();
  const MenuItem* item = Item(m_hMenu, position, flags);
  if (item == nullptr) return 0;
  text = item->text;
  return static_cast<int>(text.size());
}

// Gives a wrapper owned by the map in FromHandle, or null when the item is not a pop-up.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
UINT CMenu::CheckMenuItem(UINT position, UINT flags) { return ::CheckMenuItem(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT position, UINT flags) { return ::EnableMenuItem(m_hMenu, position, flags); }
BOOL CMenu::SetMenuItemData(UINT position, UINT flags, UINT_PTR data) {
  return ::SetMenuItemData(m_hMenu, position, flags, data);
}
UINT_PTR CMenu::GetMenuItemData(UINT position, UINT flags) const {
  return ::GetMenuItemData(m_hMenu, position, flags);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  // Without an owner window the handle passed is 0, which the IsWindow test refuses, so nothing is
  // shown and the result is FALSE.
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : 0, rect);
}

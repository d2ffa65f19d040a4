// The combo box and the list box over Qt's item widgets, with the owner draw of their items.
#include "platform/qt/controls/Controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/qt/controls/ControlsInternals.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

namespace {

using qtlayer::ctrldetail::FromQ;
using qtlayer::ctrldetail::kDataRole;
using qtlayer::ctrldetail::ToQ;

// Copies an item's text into a caller's buffer (with its terminator); the length.
LRESULT CopyOut(const QString& text, LPARAM buffer) {
  // A buffer of 0 asks for the length alone. Otherwise it must have room for the length plus 1,
  // counted in UTF-16 units, so a character outside the basic plane takes two.
  if (buffer != 0) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out);
    out[text.size()] = u'\0';
  }
  return text.size();
}

// Paints the items of an owner-drawn list through WM_DRAWITEM.
// Items are `height` high (the parent's WM_MEASUREITEM answer; 0 keeps the widget's own).
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  // The arguments of `draw` are the painter, the item's rectangle, its row, and whether it is
  // selected and focused. The parent owns the delegate, so it lives as long as the widget whose
  // items it paints.
  OwnerDrawDelegate(QObject* parent, int height, std::function<void(QPainter*, const QRect&, int, bool, bool)> draw)
      : QStyledItemDelegate(parent), m_height(height), m_draw(std::move(draw)) {}
  // The base class's painting is not called, so background, text and selection mark are left to
  // `draw`.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_draw(painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0,
           (option.state & QStyle::State_HasFocus) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base hint still supplies the width; just the height is replaced.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_height > 0) size.setHeight(m_height);
    return size;
  }

 private:
  int m_height;
  std::function<void(QPainter*, const QRect&, int, bool, bool)> m_draw;
};

// A drop-down list combo box whose selection field its owner draws: the frame and arrow are
// the style's, the field is painted by `draw` (item, focused).
class OwnerDrawComboBox : public QComboBox {
 public:
  OwnerDrawComboBox(QWidget* parent, std::function<void(QPainter*, const QRect&, int, bool)> draw)
      : QComboBox(parent), m_draw(std::move(draw)) {}

 protected:
  // Paints in two steps, the style's frame and arrow first and the owner's field on top, so the
  // owner's drawing is not covered.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are emptied so that the style has nothing of its own to put in the field the
    // owner draws.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Taken from the same option as the frame, so the rectangle fits what was just drawn and
    // leaves out the arrow.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The item is -1 when nothing is selected, and `draw` must cope with that.
    m_draw(&painter, field, currentIndex(), hasFocus());
  }

 private:
  std::function<void(QPainter*, const QRect&, int, bool)> m_draw;
};

// Offers the clicks on the items of a combo box's dropped-down list (and Space on its
// current item) before the list takes them; `take` answers true to swallow one. Installed
// after the list's own filter, so it is asked first.
class DropListFilter : public QObject {
 public:
  // Being a child of the view, the filter goes away with it, which keeps m_view valid for the
  // filter's lifetime. It is installed twice because mouse events arrive at the viewport and key
  // presses at the view itself.
  DropListFilter(QAbstractItemView* view, std::function<bool(int)> take)
      : QObject(view), m_view(view), m_take(std::move(take)) {
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The release is the event to catch, since that is when a combo box takes the item and closes
    // its list; swallowing it leaves the list open with the selection unchanged.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The position is relative to the viewport, the same coordinates indexAt expects, so it
      // needs no mapping.
      const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
      // A click beside the items, or with another button, falls through and reaches the list as
      // usual.
      if (mouse->button() == Qt::LeftButton && index.isValid()) return m_take(index.row());
    }
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_view->currentIndex().isValid()) {
      return m_take(m_view->currentIndex().row());
    }
    return false;
  }

 private:
  QAbstractItemView* m_view;
  std::function<bool(int)> m_take;
};

}  // namespace

// ---------------------------------------------------------------- CComboBox

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // MakeNative has to have run by the time this returns, because the next step measures the widget
  // through m_bridge.
  if (!CreateNative(0, u"", style, rect, parent, id)) return FALSE;
  // The rectangle's height includes the drop-down list; the window is the field alone.
  const int field = m_bridge->Widget()->sizeHint().height();
  CRect placed(rect);
  // With a field hint of 24, a rectangle 200 high gives a window 24 high, while one 15 high stays
  // at 15.
  MoveWindow(placed.left, placed.top, placed.Width(), std::min(field, placed.Height()));
  return TRUE;
}

void CComboBox::MakeNative() {
  // The kind is a number in the style's low two bits, not a set of flags, so it is masked out and
  // compared whole.
  const DWORD kind = GetStyle() & 0x3;
  const bool ownerDraw = (GetStyle() & CBS_OWNERDRAWFIXED) != 0;
  QComboBox* combo = nullptr;
  // The other kinds have a line edit for a field, so with owner draw they get the item delegate
  // below but keep a plain combo box.
  if (ownerDraw && kind == CBS_DROPDOWNLIST) {
    combo = new OwnerDrawComboBox(qtlayer::WidgetOf(m_hWnd), [this](QPainter* p, const QRect& r, int item, bool focus) {
      // Without a selection the owner is still asked to draw, with item -1 and data 0. A focused
      // field is passed as selected too, which is why focus appears twice.
      DWORD_PTR data = item >= 0 ? GetItemData(item) : 0;
      OwnerDraw(p, r, item, focus, focus, data, ODS_COMBOBOXEDIT);
    });
  } else {
    combo = new QComboBox(qtlayer::WidgetOf(m_hWnd));
  }
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, combo);
  const HWND self = m_hWnd;
  // The view owns the filter. Should the combo box be given a different view later, that view
  // would need a filter of its own. The handle is tested before the virtual call, so the handler
  // does not reach into a destroyed window.
  new DropListFilter(combo->view(), [this, self](int item) { return ::IsWindow(self) && OnDropListItemClick(item); });
  if (ownerDraw) {
    const int height = MeasureItemHeight(ODT_COMBOBOX, combo->fontMetrics().height() + 2);
    combo->setItemDelegate(new OwnerDrawDelegate(combo, height, [this, combo](QPainter* p, const QRect& r, int row, bool sel, bool focus) {
      // Reads the data straight from the widget under the role CB_SETITEMDATA writes; an item
      // whose data was not set gives 0.
      OwnerDraw(p, r, row, sel, focus, combo->itemData(row, kDataRole).toULongLong());
    }));
  }
  if (kind == CBS_DROPDOWN || kind == CBS_SIMPLE) {
    // This creates the line edit, so the completer and the connection to lineEdit() have to come
    // after it.
    combo->setEditable(true);
    // Otherwise pressing Enter would add the typed text to the list as a new item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer would fill in the rest of an item while the user types.
    combo->setCompleter(nullptr);
    // textEdited reports the user's typing and not text set by code, so picking an item does not
    // send CBN_EDITCHANGE.
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this, self](const QString&) {
      if (::IsWindow(self) && !m_bridge->Quiet()) NotifyCommand(CBN_EDITCHANGE);
    });
  }
  // Keeps the window's stored text equal to what the combo box shows. Unlike the notifications it
  // does not test Quiet(), because a selection made by code has to update the text as well.
  QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this, self](const QString& text) {
    if (::IsWindow(self)) qtlayer::WndAccess::Of(*this).text = FromQ(text);
  });
  // Qt reports a change of index, so choosing the item that is already current sends no
  // CBN_SELCHANGE.
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, self](int) {
    if (::IsWindow(self) && !m_bridge->Quiet()) NotifyCommand(CBN_SELCHANGE);
  });
}

LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* combo = m_bridge != nullptr ? qobject_cast<QComboBox*>(m_bridge->Widget()) : nullptr;
  // Relies on the handled CB_ numbers lying between these two. A message added outside that range
  // would go to the base class unless the test is widened; one inside it without a case answers
  // CB_ERR.
  if (combo == nullptr || message < CB_ADDSTRING || message > CB_FINDSTRINGEXACT) {
    return CNativeCtrl::WindowProc(message, wParam, lParam);
  }
  const int count = combo->count();
  // The wrappers cast an int index to WPARAM; this cast brings a -1 back as -1.
  const int index = static_cast<int>(wParam);
  const bool valid = index >= 0 && index < count;
  // The answer for a bad index: the cases below simply break out and leave it.
  LRESULT result = static_cast<LRESULT>(CB_ERR);
  // The whole switch runs quietly, so changes made by message do not send CBN_SELCHANGE or
  // CBN_EDITCHANGE to the parent.
  m_bridge->Quietly([&] {
    // Read before the change, since adding or removing items can move Qt's current index.
    const int selected = combo->currentIndex();
    switch (message) {
      case CB_ADDSTRING:
      case CB_INSERTSTRING: {
        // With 3 items, an index of -1 or 3 appends at 3, while 5 is refused by the next line and
        // nothing is inserted.
        const int at = message == CB_ADDSTRING || index < 0 || index > count ? count : index;
        if (message == CB_INSERTSTRING && index > count) break;
        // Qt makes the first item put into an empty combo box current, so a combo box that had no
        // selection is set back to none afterwards.
        combo->insertItem(at, ToQ(reinterpret_cast<const char16_t*>(lParam)));
        // A new item is not selected by itself.
        if (selected < 0) combo->setCurrentIndex(-1);
        result = at;
        break;
      }
      case CB_DELETESTRING:
        if (!valid) break;
        combo->removeItem(index);
        // Qt would move on to a neighbouring item; here deleting the selected item leaves none. If
        // an earlier item goes, the selection stays with its item: selected 3, delete 1, now 2.
        if (selected == index) combo->setCurrentIndex(-1);
        result = combo->count();
        break;
      case CB_RESETCONTENT:
        combo->clear();
        result = 0;
        break;
      case CB_GETCOUNT: result = count; break;
      case CB_GETCURSEL: result = selected; break;
      case CB_SETCURSEL:
        // An index out of range clears the selection. The answer is then CB_ERR, also for -1,
        // where clearing is what the caller wanted.
        combo->setCurrentIndex(valid ? index : -1);
        result = valid ? index : static_cast<LRESULT>(CB_ERR);
        break;
      case CB_GETLBTEXT:
        if (valid) result = CopyOut(combo->itemText(index), lParam);
        break;
      case CB_GETLBTEXTLEN:
        if (valid) result = combo->itemText(index).size();
        break;
      case CB_FINDSTRINGEXACT: {
        // From the item after `start` round to it, ignoring case.
        const QString wanted = ToQ(reinterpret_cast<const char16_t*>(lParam));
        // With 5 items and index 3 the search runs 4, 0, 1, 2, 3, so the given item comes last. An
        // index of -1 starts at 0. In an empty list the loop does not run, so there is no division
        // by zero.
        const int start = index >= 0 && index < count ? index + 1 : 0;
        for (int i = 0; i < count; ++i) {
          const int at = (start + i) % count;
          if (combo->itemText(at).compare(wanted, Qt::CaseInsensitive) == 0) {
            result = at;
            break;
          }
        }
        break;
      }
      case CB_GETITEMDATA:
        if (valid) result = static_cast<LRESULT>(combo->itemData(index, kDataRole).toULongLong());
        break;
      case CB_SHOWDROPDOWN:
        // The popup is touched just when its state differs from the one asked for, so repeating
        // the message changes nothing.
        if (wParam != 0 && !combo->view()->isVisible()) combo->showPopup();
        if (wParam == 0 && combo->view()->isVisible()) combo->hidePopup();
        result = TRUE;
        break;
      case CB_GETDROPPEDSTATE: result = combo->view()->isVisible() ? TRUE : FALSE; break;
      case CB_SETITEMDATA:
        if (valid) {
          // Kept as a 64-bit number so that a pointer stored by the owner comes back whole.
          combo->setItemData(index, QVariant::fromValue(static_cast<qulonglong>(lParam)), kDataRole);
          // An owner-drawn field may show any item's data.
          if ((GetStyle() & CBS_OWNERDRAWFIXED) != 0) combo->update();
          result = TRUE;
        }
        break;
      default: break;
    }
  });
  return result;
}

// This method and the wrappers that follow pack their arguments into a message for WindowProc, so
// calls on the class and messages sent to the handle share one implementation. The const ones cast
// constness away because SendMessage is not const.
int CComboBox::AddString(const char16_t* text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::InsertString(int index, const char16_t* text) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const {
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL));
}
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
int CComboBox::GetLBTextLen(int index) const {
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}
int CComboBox::GetLBText(int index, CXStringT& text) const {
  const int length = GetLBTextLen(index);
  // A bad index gives a negative length; the text is emptied so the caller does not keep an old
  // one.
  if (length < 0) {
    text.clear();
    return length;
  }
  // One unit more than the length, for the terminator CopyOut writes; an empty item still gets a
  // buffer of 1.
  std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1);
  const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index),
                                            reinterpret_cast<LPARAM>(buffer.data()));
  text = CXStringT(buffer.data(), static_cast<std::size_t>(length));
  return length;
}
// The search begins after `start`, so pass -1 to begin with the first item, or the last match to
// find the next one.
int CComboBox::FindStringExact(int start, const char16_t* text) const {
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start),
                                                                    reinterpret_cast<LPARAM>(text)));
}
// A bad index comes back as CB_ERR cast to DWORD_PTR, so data of that same value cannot be told
// from an error.
DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
BOOL CComboBox::GetDroppedState() const {
  return static_cast<BOOL>(const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDSTATE));
}
// The default lets the list take the click, which selects the item and closes the list. An
// override that returns TRUE handles the item itself, for instance to toggle a mark, and the list
// stays open.
BOOL CComboBox::OnDropListItemClick(int) { return FALSE; }

// ---------------------------------------------------------------- CListBox

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CreateEx(0, style, rect, parent, id); }

BOOL CListBox::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateNative(exStyle, u"", style, rect, parent, id);
}

void CListBox::MakeNative() {
  auto* list = new QListWidget(qtlayer::WidgetOf(m_hWnd));
  list->setFrameShape(QFrame::NoFrame);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  if ((GetStyle() & LBS_SORT) != 0) list->setSortingEnabled(true);
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, list);
  // In a Qt item view the mouse events arrive at the viewport, not at the list widget.
  m_bridge->WatchMouse(list->viewport());
  if ((GetStyle() & LBS_OWNERDRAWFIXED) != 0) {
    const int height = MeasureItemHeight(ODT_LISTBOX, list->fontMetrics().height() + 2);
    list->setItemDelegate(new OwnerDrawDelegate(list, height, [this, list](QPainter* p, const QRect& r, int row, bool sel, bool focus) {
      const QListWidgetItem* item = list->item(row);
      OwnerDraw(p, r, row, sel, focus, item != nullptr ? item->data(kDataRole).toULongLong() : 0);
    }));
  }
  const HWND self = m_hWnd;
  // The handle is tested first, as the other two conditions use members. LBS_NOTIFY is read at the
  // time of the event, so a later change of style takes effect.
  const auto notifies = [this, self] {
    return ::IsWindow(self) && !m_bridge->Quiet() && (GetStyle() & LBS_NOTIFY) != 0;
  };
  // Reports a new current row, whether reached by mouse or by keys; clicking the current row again
  // sends nothing.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this, notifies](int) {
    if (notifies()) NotifyCommand(LBN_SELCHANGE);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this, notifies](QListWidgetItem*) {
    if (notifies()) NotifyCommand(LBN_DBLCLK);
  });
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* list = m_bridge != nullptr ? qobject_cast<QListWidget*>(m_bridge->Widget()) : nullptr;
  // As in the combo box, the handled LB_ numbers must lie between these two, and one without a
  // case answers LB_ERR.
  if (list == nullptr || message < LB_ADDSTRING || message > LB_SETITEMDATA) {
    return CNativeCtrl::WindowProc(message, wParam, lParam);
  }
  const int count = list->count();
  const int index = static_cast<int>(wParam);
  const bool valid = index >= 0 && index < count;
  LRESULT result = static_cast<LRESULT>(LB_ERR);
  m_bridge->Quietly([&] {
    switch (message) {
      case LB_ADDSTRING:
      case LB_INSERTSTRING: {
        // With 3 items, index 3 still appends and 4 is refused; a negative index appends too.
        if (message == LB_INSERTSTRING && index > count) break;
        const int at = message == LB_ADDSTRING || index < 0 ? count : index;
        auto* item = new QListWidgetItem(ToQ(reinterpret_cast<const char16_t*>(lParam)));
        list->insertItem(at, item);  // a sorted list puts it in its place
        // Asked of the list because sorting may have moved the item: "Apple" added to a sorted
        // "Banana", "Cherry" is inserted at 2 but answers 0.
        result = list->row(item);
        break;
      }
      case LB_DELETESTRING:
        if (!valid) break;
        // takeItem hands ownership to the caller, so the item has to be deleted here.
        delete list->takeItem(index);
        result = list->count();
        break;
      case LB_RESETCONTENT:
        list->clear();
        result = 0;
        break;
      case LB_GETCOUNT: result = count; break;
      case LB_GETCURSEL: {
        // Goes by the selection and not by the current row, since a row can be current without
        // being selected. Single selection mode means at most one entry.
        const QList<QListWidgetItem*> selected = list->selectedItems();
        result = selected.isEmpty() ? static_cast<LRESULT>(LB_ERR) : list->row(selected.front());
        break;
      }
      case LB_SETCURSEL:
        if (valid) {
          // In single selection mode making a row current also selects it, which is what
          // LB_GETCURSEL reads back.
          list->setCurrentRow(index);
          list->scrollToItem(list->item(index));
          result = index;
        } else {
          list->clearSelection();
          list->setCurrentRow(-1);
          // An index out of range clears the selection as well; -1 is the accepted way to ask for
          // that and answers 0, the others LB_ERR.
          result = index == -1 ? 0 : static_cast<LRESULT>(LB_ERR);
        }
        break;
      case LB_GETTEXT:
        if (valid) result = CopyOut(list->item(index)->text(), lParam);
        break;
      case LB_GETTEXTLEN:
        if (valid) result = list->item(index)->text().size();
        break;
      case LB_GETITEMDATA:
        if (valid) result = static_cast<LRESULT>(list->item(index)->data(kDataRole).toULongLong());
        break;
      case LB_SETITEMDATA:
        if (valid) {
          // Same role as the owner draw callback reads. Setting it makes the view refresh the row,
          // so no update call is needed.
          list->item(index)->setData(kDataRole, QVariant::fromValue(static_cast<qulonglong>(lParam)));
          result = TRUE;
        }
        break;
      default: break;
    }
  });
  return result;
}

int CListBox::AddString(const char16_t* text) {
  return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CListBox::InsertString(int index, const char16_t* text) {
  return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
int CListBox::GetTextLen(int index) const {
  return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}
// Works in two messages, first the length and then the text, into a buffer one unit longer for the
// terminator. A bad index empties the text and returns the negative length.
int CListBox::GetText(int index, CXStringT& text) const {
  const int length = GetTextLen(index);
  if (length < 0) {
    text.clear();
    return length;
  }
  std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1);
  const_cast<CListBox*>(this)->SendMessage(LB_GETTEXT, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(buffer.data()));
  text = CXStringT(buffer.data(), static_cast<std::size_t>(length));
  return length;
}
// As with the combo box, a bad index gives the error value cast to DWORD_PTR, and an item without
// data gives 0.
DWORD_PTR CListBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

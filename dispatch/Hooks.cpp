// The input hooks: one Qt application event filter on the UI thread stands for the
// keyboard and get-message hooks, another for the mouse hook. Nothing is swallowed:
// every event goes on to its receiver. Failures are logged, never shown in a box.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "common/AppLog.h"
#include "dispatch/HookSection.h"
#include "dispatch/Relayhub.h"

namespace {

HOOK_SHARED_DATA g_section;

std::vector<HWND> g_noHookList;
std::shared_mutex g_noHookLock;

// The last typed text; the type-2 message carries its address.
CXStringT g_typedText;

bool NoHookListEmpty() {
  std::shared_lock<std::shared_mutex> lock(g_noHookLock);
  return g_noHookList.empty();
}

// Keyboard codes of the keys the hook handles; 0 for the rest.
UINT VirtualKey(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_F: return 70;
    case Qt::Key_P: return 80;
    case Qt::Key_F1: return 112;
    case Qt::Key_F5: return 116;
    case Qt::Key_6: return (event.modifiers() & Qt::KeypadModifier) ? 102 : 0;
    default: return 0;
  }
}

// The key message's flags: repeat count 1, scan code, previous state down, and the
// transition bit for a release.
long KeyFlags(const QKeyEvent& event, bool release) {
  uint32_t flags = 1 | ((event.nativeScanCode() & 0xFF) << 16) | (1u << 30);
  if (release) flags |= 1u << 31;
  return static_cast<long>(static_cast<int32_t>(flags));
}

void Shortcut(int command) { CRelayhub::ShortCut(command, -1, false); }

// The keyboard hook: acts on every auto-repeat and on the release.
void KeyboardHook(const QKeyEvent& event) {
  const bool release = event.type() == QEvent::KeyRelease;
  HOOK_SHARED_DATA& s = g_section;
  // A dialog closed by Escape or Enter locks that key for the release of its press, which
  // comes here after the press. A new press finds that release passed, or lost with the
  // dialog's window (a busy machine delivers both only once the window is gone): a lock
  // still set would eat this key's own release.
  if (!release && !event.isAutoRepeat()) {
    if (event.key() == Qt::Key_Escape) s.bLockDialogEscape = 0;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) s.bLockDialogEnter = 0;
  }
  if (release == event.isAutoRepeat()) return;  // a first press, or a repeat's release
  if (!NoHookListEmpty()) return;
  const UINT vk = VirtualKey(event);
  const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  const long flags = KeyFlags(event, release);
  switch (vk) {
    case 13:
      if (!s.bHookEnterKey) break;
      if (s.bLockDialogEnter) {
        s.bLockDialogEnter = 0;
      } else {
        Shortcut(kShortcutEnter);
      }
      break;
    case 27:
      if (s.bLockDialogEscape) {
        s.bLockDialogEscape = 0;
      } else {
        Shortcut(kShortcutEscape);
      }
      break;
    case 33:
      if (s.bHookPageKey) Shortcut(kShortcutPageUp);
      break;
    case 34:
      if (s.bHookPageKey) Shortcut(kShortcutPageDown);
      break;
    case 37:
      if (s.bHookOtherKey) ctrl ? CRelayhub::Key_Ctrl_Left(vk, flags) : CRelayhub::Key_Left(vk, flags);
      break;
    case 38:
      if (s.bHookOtherKey) CRelayhub::Key_Up(vk, flags);
      break;
    case 39:
      if (s.bHookOtherKey) ctrl ? CRelayhub::Key_Ctrl_Right(vk, flags) : CRelayhub::Key_Right(vk, flags);
      break;
    case 40:
      if (s.bHookOtherKey) CRelayhub::Key_Down(vk, flags);
      break;
    case 70:
    case 102:
      if (ctrl) Shortcut(kShortcutCtrlF);
      break;
    case 80:
    case 112:
      if (ctrl) {
        Shortcut(kShortcutCtrlP);
      } else if (s.bHookOtherKey) {
        Shortcut(kShortcutP);
      }
      break;
    case 116:
      if (s.bHookOtherKey) Shortcut(kShortcutF5);
      break;
    default: break;
  }
}

// Typed text goes to the keyboard search only from windows that take part: not from
// controls that take their own text (edit boxes, spin boxes, editable combo boxes), and
// never from a password or otherwise hidden field.
bool TakesPart(const QWidget* widget) {
  if (widget == nullptr) return false;
  if (widget->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData)) return false;
  if (qobject_cast<const QLineEdit*>(widget) != nullptr) return false;
  if (qobject_cast<const QTextEdit*>(widget) != nullptr) return false;
  if (qobject_cast<const QPlainTextEdit*>(widget) != nullptr) return false;
  if (qobject_cast<const QAbstractSpinBox*>(widget) != nullptr) return false;
  const auto* combo = qobject_cast<const QComboBox*>(widget);
  return combo == nullptr || !combo->isEditable();
}

bool KeyInputOn() { return g_section.bHookKeyInput && NoHookListEmpty(); }

void DeliverTypedText() { CRelayhub::Key_Ime_Composition(reinterpret_cast<WPARAM>(&g_typedText), 0); }

// The get-message hook's part: one typed letter or digit. A key held with Alt or Meta types
// no character (Alt+3 is the window-group accelerator, not a 3 for the search).
void TypedCharacter(const QKeyEvent& event, const QWidget* receiver) {
  if (event.type() != QEvent::KeyPress || !KeyInputOn() || !TakesPart(receiver)) return;
  if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return;
  const QString text = event.text();
  if (text.size() != 1) return;
  const char16_t c = text.at(0).unicode();
  const bool wanted = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  if (!wanted) return;
  g_typedText = CXStringT(std::u16string_view(&c, 1));
  DeliverTypedText();
}

// The get-message hook's part: a committed input-method result, trimmed of spaces.
void InputMethodResult(const QInputMethodEvent& event, const QWidget* receiver) {
  if (event.commitString().isEmpty() || !KeyInputOn()) return;
  if (receiver == nullptr) {
    GetAppLog().Printf(u"Relayhub: an input-method result without a window that takes input\r\n");
    return;
  }
  if (!TakesPart(receiver)) return;
  const std::u16string text(reinterpret_cast<const char16_t*>(event.commitString().utf16()),
                            static_cast<size_t>(event.commitString().size()));
  const size_t first = text.find_first_not_of(u' ');
  const size_t last = text.find_last_not_of(u' ');
  g_typedText = first == std::u16string::npos ? CXStringT() : CXStringT(std::u16string_view(text).substr(first, last - first + 1));
  DeliverTypedText();
}

class KeyboardFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod) return false;
    // Each event once: where it is first delivered, the focus widget (or, with none, the
    // window it was given to); the deliveries to its parents are left alone.
    if (!object->isWidgetType()) return false;
    // The keys of an open pop-up menu are the menu's, their releases too: the menu takes the
    // press and closes, and the release must not reach the windows (Return would be Enter).
    // So are those of a modal box (a message, a file dialog): the box's Enter or Escape
    // closes it on the press, and its release must not act on the page behind.
    const bool boxed = QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr;
    if (type != QEvent::InputMethod) {
      const auto& key = *static_cast<QKeyEvent*>(event);
      if (type == QEvent::KeyPress && boxed) {
        m_popupKeys.insert(key.key());
        return false;
      }
      if (type == QEvent::KeyRelease && !key.isAutoRepeat() && m_popupKeys.erase(key.key()) != 0) return false;
    } else if (boxed) {
      return false;
    }
    auto* widget = static_cast<QWidget*>(object);
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr ? widget != focus : !widget->isWindow()) return false;
    if (type == QEvent::InputMethod) {
      InputMethodResult(*static_cast<QInputMethodEvent*>(event), widget);
    } else {
      const auto& key = *static_cast<QKeyEvent*>(event);
      KeyboardHook(key);
      TypedCharacter(key, widget);
    }
    return false;
  }

 private:
  std::set<int> m_popupKeys;  // keys pressed while a pop-up or modal box was open, not yet released
};

class MouseFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease || !object->isWidgetType()) return false;
    const auto& mouse = *static_cast<QMouseEvent*>(event);
    if (mouse.button() != Qt::LeftButton) return false;
    // A release that a widget ignores goes on to its parent as a new event: act only where
    // it lands first, the widget with no child under the point.
    if (static_cast<QWidget*>(object)->childAt(mouse.position().toPoint()) != nullptr) return false;
    if (!g_section.bHookMouseLButtonUp) return false;
    MOUSEHOOKSTRUCT record;
    record.pt.x = static_cast<LONG>(mouse.globalPosition().x());
    record.pt.y = static_cast<LONG>(mouse.globalPosition().y());
    CRelayhub::MouseLButtonUp(kWmLButtonUp, reinterpret_cast<LPARAM>(&record));
    return false;
  }
};

KeyboardFilter* g_keyboardFilter = nullptr;
MouseFilter* g_mouseFilter = nullptr;

// The stand-ins for hook handles kept in the section.
constexpr uint32_t kKeyboardHookHandle = 1;
constexpr uint32_t kGetMessageHookHandle = 2;
constexpr uint32_t kMouseHookHandle = 3;

}  // namespace

HOOK_SHARED_DATA& HookSection() { return g_section; }

void CRelayhub::InstallHook() {
  if (g_section.hModule == 0 || g_keyboardFilter != nullptr) return;
  if (QCoreApplication::instance() == nullptr) {
    GetAppLog().Printf(u"Relayhub: no application to watch the keyboard in\r\n");
    return;
  }
  g_keyboardFilter = new KeyboardFilter;
  QCoreApplication::instance()->installEventFilter(g_keyboardFilter);
  g_section.hKeyboardHook = kKeyboardHookHandle;
  g_section.hGetMessageHook = kGetMessageHookHandle;
}

void CRelayhub::UnInstallHook() {
  // The mouse hook goes too: it must not outlive the frame that asked for it.
  UnInstallMouseHook();
  if (g_keyboardFilter != nullptr) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(g_keyboardFilter);
    delete g_keyboardFilter;
    g_keyboardFilter = nullptr;
  }
  g_section.hKeyboardHook = 0;
  g_section.hGetMessageHook = 0;
  g_section.hMouseHook = 0;
}

void CRelayhub::InstallMouseHook() {
  if (g_mouseFilter != nullptr) return;
  if (QCoreApplication::instance() == nullptr) {
    GetAppLog().Printf(u"Relayhub: no application to watch the mouse in\r\n");
    return;
  }
  g_mouseFilter = new MouseFilter;
  QCoreApplication::instance()->installEventFilter(g_mouseFilter);
  g_section.hMouseHook = kMouseHookHandle;
}

void CRelayhub::UnInstallMouseHook() {
  if (g_mouseFilter == nullptr) return;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(g_mouseFilter);
  delete g_mouseFilter;
  g_mouseFilter = nullptr;
  g_section.hMouseHook = 0;
}

void CRelayhub::EnableHookOtherKey(bool on) { g_section.bHookOtherKey = on; }
bool CRelayhub::GetHookOtherKeyEnable() { return g_section.bHookOtherKey != 0; }
void CRelayhub::EnableHookKeyInput(bool on) { g_section.bHookKeyInput = on; }
bool CRelayhub::GetHookKeyInputEnable() { return g_section.bHookKeyInput != 0; }
void CRelayhub::EnableHookEnterKey(bool on) { g_section.bHookEnterKey = on; }
bool CRelayhub::GetHookEnterKeyEnable() { return g_section.bHookEnterKey != 0; }
void CRelayhub::EnableHook_CtrlF_Key(bool on) { g_section.bHookCtrlFKey = on; }
bool CRelayhub::GetHook_CtrlF_KeyEnable() { return g_section.bHookCtrlFKey != 0; }
void CRelayhub::EnableHookPagekey(bool on) { g_section.bHookPageKey = on; }
bool CRelayhub::GetHookPageKeyEnable() { return g_section.bHookPageKey != 0; }
void CRelayhub::EnableHookMouseLButtonUp(bool on) { g_section.bHookMouseLButtonUp = on; }
void CRelayhub::SetIsLockDialogEscape(bool on) { g_section.bLockDialogEscape = on; }
void CRelayhub::SetIsLockDialogEnter(bool on) { g_section.bLockDialogEnter = on; }

void CRelayhub::SetHookEnable(bool otherKey, bool pageKey, bool ctrlF, bool keyInput) {
  g_section.bHookOtherKey = otherKey;
  g_section.bHookPageKey = pageKey;
  g_section.bHookCtrlFKey = ctrlF;
  g_section.bHookKeyInput = keyInput;
}

void CRelayhub::EnterDonHookArea(HWND wnd) {
  LeaveDonHookArea(wnd);
  std::unique_lock<std::shared_mutex> lock(g_noHookLock);
  g_noHookList.push_back(wnd);
}

void CRelayhub::LeaveDonHookArea(HWND wnd) {
  std::unique_lock<std::shared_mutex> lock(g_noHookLock);
  g_noHookList.erase(std::remove(g_noHookList.begin(), g_noHookList.end(), wnd), g_noHookList.end());
}

bool CRelayhub::IsInDonHookArea(HWND wnd) {
  std::shared_lock<std::shared_mutex> lock(g_noHookLock);
  return std::find(g_noHookList.begin(), g_noHookList.end(), wnd) != g_noHookList.end();
}

namespace {
uint8_t* LockerFlag(int index) {
  switch (index) {
    case 0: return &g_section.bHookOtherKey;
    case 1: return &g_section.bHookCtrlFKey;
    case 2: return &g_section.bHookPageKey;
    case 3: return &g_section.bHookEnterKey;
    default: return &g_section.bHookKeyInput;
  }
}
}  // namespace

CControlLocker::CControlLocker(bool lockNow) {
  if (lockNow) Lock();
}

CControlLocker::~CControlLocker() { UnLock(); }

void CControlLocker::Lock() {
  for (int i = 0; i < 5; ++i) {
    uint8_t* flag = LockerFlag(i);
    if (*flag != 0) {
      *flag = 0;
      m_cleared[i] = 1;
    }
  }
}

void CControlLocker::UnLock() {
  for (int i = 0; i < 5; ++i) {
    if (m_cleared[i] != 0) *LockerFlag(i) = 1;
  }
}

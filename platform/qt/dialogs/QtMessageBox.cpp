#include "platform/qt/dialogs/QtMessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "platform/core/Messages.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/QtText.h"

namespace {

struct Choice {
  int answer;
  const char* text;
};

std::vector<Choice> ChoicesOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "中止"}, {IDRETRY, "重试"}, {IDIGNORE, "忽略"}};
    case MB_YESNOCANCEL: return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是"}, {IDNO, "否"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "重试"}, {IDCANCEL, "取消"}};
    default: return {{IDOK, "确定"}};
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A box that, like a Windows one, cannot be escaped or closed when it has no button
// that means so.
class Box : public QMessageBox {
 public:
  explicit Box(bool escapable, QWidget* parent) : QMessageBox(parent), m_escapable(escapable) {}

 protected:
  // The keyboard starts on the default button, so that Enter answers it (a box whose default
  // is its second button would otherwise answer the first).
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (QPushButton* button = defaultButton()) button->setFocus(Qt::ActiveWindowFocusReason);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && !m_escapable) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!m_escapable) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  bool m_escapable;
};

using qtlayer::ToQ;

// Builds the box; `answers` maps its buttons to the answers.
Box* MakeBox(const MessageBoxRequest& request, QWidget* parent, std::vector<std::pair<QAbstractButton*, int>>& answers) {
  const std::vector<Choice> choices = ChoicesOf(request.type);
  const auto escape = std::find_if(choices.begin(), choices.end(), [&](const Choice& c) {
    return c.answer == IDCANCEL || (choices.size() == 1 && c.answer == IDOK);
  });
  auto* box = new Box(escape != choices.end(), parent);
  box->setWindowTitle(ToQ(request.caption));
  box->setText(ToQ(request.text));
  box->setIcon(IconOf(request.type));
  const int defaultAnswer = DefaultMessageBoxAnswer(request.type);
  for (const Choice& choice : choices) {
    const QMessageBox::ButtonRole role = choice.answer == IDCANCEL ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    QPushButton* button = box->addButton(QString::fromUtf8(choice.text), role);
    answers.emplace_back(button, choice.answer);
    if (choice.answer == defaultAnswer) box->setDefaultButton(button);
    if (escape != choices.end() && choice.answer == escape->answer) box->setEscapeButton(button);
  }
  return box;
}

}  // namespace

MessageBoxPresenter MakeQtMessageBoxPresenter(DWORD uiThreadId) {
  return [uiThreadId](const MessageBoxRequest& request) -> int {
    // Whenever nobody clicks, the box answers its escape choice: no answer is not a yes.
    const int unanswered = EscapeMessageBoxAnswer(request.type);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return unanswered;
    if (GetCurrentThreadId() != uiThreadId) {
      // Never block a data thread on a dialog: show it on the UI thread and answer now, as
      // the user would by closing it; what the user clicks there changes nothing.
      QMetaObject::invokeMethod(app, [request] {
        std::vector<std::pair<QAbstractButton*, int>> answers;
        Box* box = MakeBox(request, nullptr, answers);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
      }, Qt::QueuedConnection);
      return unanswered;
    }
    QWidget* owner = GetWindowThreadId(request.owner) == uiThreadId ? qtlayer::WidgetOf(request.owner) : nullptr;
    std::vector<std::pair<QAbstractButton*, int>> answers;
    // The owner may go while the box is up (the session ends under it) and take the box, its
    // child, with it: the box is deleted here only while it still lives.
    QPointer<Box> box(MakeBox(request, owner != nullptr ? owner->window() : nullptr, answers));
    const auto release = qScopeGuard([&box] { delete box.data(); });
    box->setWindowModality(Qt::ApplicationModal);
    // A modal run: the owner disabled meanwhile (which also takes the capture back).
    qtlayer::ModalOwnerScope disabled(owner != nullptr ? request.owner : 0);
    ::ReleaseCapture();
    box->exec();  // a nested loop: the queue keeps draining meanwhile
    // The session may have ended inside the loop (the loop quits with the program, or the
    // box went with its owner): what the question guards must not run then.
    if (box.isNull() || IsSessionEnding()) return unanswered;
    QAbstractButton* clicked = box->clickedButton();
    for (const auto& [button, answer] : answers) {
      if (button == clicked) return answer;
    }
    return unanswered;
  };
}

/*
 * Answers message box calls. While the session is ending, a request is logged and gets its escape
 * answer; otherwise the installed presenter answers, and with none the request is logged and gets
 * its default button. The presenter sits in one process-wide slot under a mutex, while the session
 * flag is a separate atomic tested first, so it overrides even an installed presenter. The
 * recorder occupies that slot for its lifetime.
 */
#include "platform/core/MessageBox.h"

#include <atomic>
#include <ctime>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/ProgramFolder.h"

namespace {

std::mutex g_presenterMutex;
MessageBoxPresenter g_presenter;
std::atomic<bool> g_sessionEnding{false};

// A box nobody is shown goes to the log, as the log writer would write it.
void LogUnpresentedBox(const MessageBoxRequest& request) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof(stamp), "[%Y-%m-%d %H:%M:%S]", &local);
  std::u16string line = Utf8ToUtf16(stamp);
  line += request.caption;
  line += u" ";
  line += request.text;
  line += u"\r\n";
  AppendUtf16Text(GetModuleDirectoryPath() + "/AppLog.txt", line);
}

}  // namespace

int DefaultMessageBoxAnswer(UINT type) {
  // Rows follow the MB_ button set values 0 to 5, so their order matters. Shorter sets repeat
  // their last button, so a default index past the end still names a real one.
  static constexpr int kButtons[][3] = {
      {IDOK, IDOK, IDOK},             {IDOK, IDCANCEL, IDCANCEL},   {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},        {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL},
  };
  const UINT set = type & MB_TYPEMASK;
  if (set >= std::size(kButtons)) return IDOK;
  // MB_YESNO | MB_DEFBUTTON2 is 0x104: row 4, column 1, hence IDNO.
  const UINT def = (type & MB_DEFMASK) >> 8;
  return kButtons[set][def < 3 ? def : 0];
}

int EscapeMessageBoxAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

void SetSessionEnding(bool ending) { g_sessionEnding = ending; }

bool IsSessionEnding() { return g_sessionEnding; }

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard lock(g_presenterMutex);
  std::swap(g_presenter, presenter);
  return presenter;
}

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  MessageBoxRequest request{owner, text != nullptr ? text : u"", caption != nullptr ? caption : u"", type,
                            GetCurrentThreadId()};
  if (IsSessionEnding()) {
    LogUnpresentedBox(request);
    return EscapeMessageBoxAnswer(type);
  }
  MessageBoxPresenter presenter;
  {
    // Copied so that the call runs unlocked: a presenter may itself open a box or replace the
    // presenter.
    std::lock_guard lock(g_presenterMutex);
    presenter = g_presenter;
  }
  if (presenter) return presenter(request);
  // Without a presenter (a program without windows) the box takes its default button.
  LogUnpresentedBox(request);
  return DefaultMessageBoxAnswer(type);
}

CMessageBoxRecorder::CMessageBoxRecorder() {
  m_previous = SetMessageBoxPresenter([this](const MessageBoxRequest& request) { return Present(request); });
}

// Nested recorders must end in reverse order of creation, or a restored presenter could point at a
// destroyed recorder.
CMessageBoxRecorder::~CMessageBoxRecorder() { SetMessageBoxPresenter(std::move(m_previous)); }

void CMessageBoxRecorder::QueueAnswer(int answer) {
  std::lock_guard lock(m_mutex);
  m_answers.push_back(answer);
}

std::vector<MessageBoxRequest> CMessageBoxRecorder::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<std::u16string> CMessageBoxRecorder::Texts() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::u16string> texts;
  for (const auto& request : m_requests) texts.push_back(request.text);
  return texts;
}

void CMessageBoxRecorder::Clear() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
  m_answers.clear();
}

int CMessageBoxRecorder::Present(const MessageBoxRequest& request) {
  // One lock spans recording and answering, so simultaneous boxes take queued answers in the order
  // they are recorded.
  std::lock_guard lock(m_mutex);
  m_requests.push_back(request);
  if (m_answers.empty()) return DefaultMessageBoxAnswer(request.type);
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

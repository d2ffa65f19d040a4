// Input box and file dialogs over Qt, with the presenter seam.
#include "platform/qt/dialogs/Boxes.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QDateTime>
#include <QTreeView>
#include <algorithm>

#include "platform/core/MessageBox.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/QtText.h"

namespace {

// Function-local, so the presenter exists from its first use, whichever caller comes first. An
// empty function means that Present runs the real Qt boxes.
BoxPresenter& Presenter() {
  static BoxPresenter presenter;
  return presenter;
}

using qtlayer::FromQ;
using qtlayer::ToQ;

// Climbs from the owner's widget to its top-level window, so a box asked for by a control is
// parented to the whole window. No owner, or one without a widget, gives a parentless dialog.
QWidget* OwnerWidget(HWND owner) {
  QWidget* widget = owner != 0 ? qtlayer::WidgetOf(owner) : nullptr;
  return widget != nullptr ? widget->window() : nullptr;
}

// Overwrites what the line edit holds before it goes, as far as Qt lets us reach it.
void WipeLineEdit(QLineEdit* edit) {
  // RunInputBox passes on the result of its child search unchecked, so null has to be accepted
  // here.
  if (edit == nullptr) return;
  edit->setText(QString(edit->text().size(), QChar(u'\0')));
  edit->clear();
}

// `answer` is written only on OK. A password field is overwritten after Cancel too, since the user
// may have typed into it before giving up.
bool RunInputBox(const BoxRequest& request, CXStringT& answer) {
  QInputDialog dialog(OwnerWidget(request.owner));
  dialog.setWindowTitle(ToQ(request.caption));
  dialog.setLabelText(QString());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
  const bool ok = dialog.exec() == QDialog::Accepted;
  // The edit is a child of the dialog and lives until this function returns, so it can still be
  // read and wiped after the run has ended.
  QLineEdit* edit = dialog.findChild<QLineEdit*>();
  if (ok && edit != nullptr) answer = FromQ(edit->text());
  if (request.password) WipeLineEdit(edit);
  return ok;
}

// Turns the parsed pairs into Qt's filter string. Description "Text" with patterns "*.txt;*.csv"
// becomes "Text (*.txt *.csv)". A description that already shows its patterns keeps them, and Qt
// still reads the parentheses added last.
QString QtFilter(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const FileFilter& filter : filters) {
    // Qt reads the patterns from the last parentheses, separated by blanks.
    QString patterns = ToQ(filter.patterns);
    patterns.replace(u';', u' ');
    list << ToQ(filter.description) + " (" + patterns.simplified() + ")";
  }
  // Qt separates one filter from the next with two semicolons.
  return list.join(";;");
}

// The columns of Qt's file list.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The size and date columns of Qt's file list, written again by Qt's default locale.
class CLocaleFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    // Null when the source is no file system model. Every column then shows what the base class
    // gives.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files != nullptr && (index.column() == kSizeColumn || index.column() == kDateColumn)) {
      // The index belongs to this proxy, while the file system model understands only its own
      // indexes, so it is mapped before any question about the file.
      const QModelIndex source = mapToSource(index);
      if (index.column() == kDateColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      // A folder has no size to format and falls through to the source model's own text.
      if (!files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Serves both opening and saving; the request's kind and flags choose the Qt modes. `answer` is
// left untouched when false is returned.
bool RunFileDialog(const BoxRequest& request, CXStringT& answer) {
  QFileDialog dialog(OwnerWidget(request.owner), ToQ(request.caption), ToQ(request.initialDirectory));
  ShowFilesInProgramLocale(dialog);
  const bool open = request.kind == BoxRequest::kOpenFile;
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Only an open dialog with OFN_FILEMUSTEXIST insists on an existing file. Saving has to accept
  // new names, and so does opening without the flag.
  dialog.setFileMode(open && (request.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                                       : QFileDialog::AnyFile);
  // The senses are opposite: Windows' flag asks for the overwrite question, Qt's option suppresses
  // it. The option is therefore set when the flag is missing.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.flags & OFN_OVERWRITEPROMPT) == 0);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (!request.filters.empty()) dialog.setNameFilter(QtFilter(request.filters));
  if (!request.fileName.empty()) dialog.selectFile(ToQ(request.fileName));
  // The emptiness check protects the front() below, which needs at least one selected file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  answer = FromQ(dialog.selectedFiles().front());
  return true;
}

bool RunFolderDialog(const BoxRequest& request, CXStringT& answer) {
  QFileDialog dialog(OwnerWidget(request.owner), ToQ(request.caption), ToQ(request.initialDirectory));
  ShowFilesInProgramLocale(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString folder = dialog.selectedFiles().front();
  if (folder.isEmpty()) return false;
  answer = FromQ(folder);
  return true;
}

}  // namespace

void ShowFilesInProgramLocale(QFileDialog& dialog) {
  // The dialog is the proxy's parent and deletes it, so no caller has to keep it.
  dialog.setProxyModel(new CLocaleFileColumns(&dialog));
  // The new model leaves the detail view's columns at the header's default width, where a
  // date and time read "2026/1… 00:06": the size, type and date columns are made as wide as
  // what they show, with the room a cell keeps at its sides, and the name column leaves
  // them room in the dialog's width.
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  QHeaderView* header = view->header();
  const QFontMetrics metrics(view->font());
  // One average character's width for each side of the cell.
  const int sides = 2 * metrics.averageCharWidth();
  const QLocale locale;
  // Day, month, hour and minute all have two digits here, so a format that drops leading zeros is
  // still measured at full length.
  const QString date = locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
  // The name takes what is left of the dialog's width beside the other three.
  header->resizeSection(kNameColumn, metrics.horizontalAdvance(QString(16, u'w')));
  // In Qt's default 1024-based units with two decimals this comes to about 953.58 MiB, so the
  // sample has three digits before the decimal point.
  header->resizeSection(kSizeColumn, metrics.horizontalAdvance(locale.formattedDataSize(999'900'000)) + sides);
  header->resizeSection(kTypeColumn, metrics.horizontalAdvance(QStringLiteral("txt 文件夹")) + sides);
  header->resizeSection(kDateColumn, metrics.horizontalAdvance(date) + sides);
}

namespace {

bool Present(const BoxRequest& request, CXStringT& answer) {
  // A box is a modal run: it starts with no capture held, its owner disabled meanwhile.
  ::ReleaseCapture();
  // The presenter is copied before the call, so it stays alive even if the call installs another
  // one. With a presenter no Qt dialog opens and the owner is not disabled.
  if (const BoxPresenter presenter = Presenter(); presenter) return presenter(request, answer);
  // The scope object lasts until the return below has its result, so the owner stays disabled for
  // the dialog's whole run.
  qtlayer::ModalOwnerScope disabled(request.owner);
  if (request.kind == BoxRequest::kFolder) return RunFolderDialog(request, answer);
  return request.kind == BoxRequest::kInput ? RunInputBox(request, answer) : RunFileDialog(request, answer);
}

}  // namespace

// The caller gets the old presenter back and can reinstall it later, as CBoxRecorder does in its
// destructor.
BoxPresenter SetBoxPresenter(BoxPresenter presenter) { return std::exchange(Presenter(), std::move(presenter)); }

// Splits at each '|' first and pairs the parts afterwards. "Text|*.txt||" gives the parts "Text",
// "*.txt" and "", hence one pair; the lone empty part has no partner. Null gives an empty list.
std::vector<FileFilter> ParseFileFilter(const char16_t* filter) {
  std::vector<FileFilter> filters;
  if (filter == nullptr) return filters;
  std::vector<CXStringT> parts;
  CXStringT part;
  for (const char16_t* p = filter; *p != 0; ++p) {
    if (*p == u'|') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(*p);
    }
  }
  // Text after the last '|' counts as a part, so "Text|*.txt" without the closing bars still gives
  // its pair.
  if (!part.empty()) parts.push_back(part);
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
    filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

// Accepts the extension with or without leading dots: "txt" and ".txt" have the same effect.
CXStringT WithDefaultExtension(const CXStringT& path, const CXStringT& extension) {
  CXStringT ext = extension;
  while (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
  if (ext.empty() || path.empty()) return path;
  const size_t slash = path.find_last_of(u"/\\");
  const size_t name = slash == CXStringT::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(u'.');
  // The dot must come after the first character of the file name. In "C:/v1.2/notes" the last dot
  // is at 5 and the name starts at 8, so ".txt" is appended. ".profile" also counts as having no
  // extension, while "notes." is left as it is.
  if (dot != CXStringT::npos && dot > name) return path;
  return path + u"." + ext;
}

void WipeText(CXStringT& text) {
  // The whole buffer: units past the end may still hold what a shorter text left there.
  text.resize(text.capacity());
  // Volatile makes the stores count as visible effects. Otherwise the compiler could drop them as
  // dead, because the text is emptied right afterwards.
  volatile char16_t* units = text.data();
  for (size_t i = 0; i < text.size(); ++i) units[i] = 0;
  text.resize(0);
}

// Cancel and an empty choice look the same to the caller: an empty string. A null caption becomes
// an empty one.
CXStringT BrowseForFolder(HWND owner, const char16_t* caption, const CXStringT& initialFolder) {
  BoxRequest request;
  request.kind = BoxRequest::kFolder;
  request.owner = owner;
  request.caption = caption != nullptr ? caption : u"";
  request.initialDirectory = initialFolder;
  CXStringT answer;
  if (!Present(request, answer)) return CXStringT();
  return answer;
}

// ---------------------------------------------------------------- recorder

CBoxRecorder::CBoxRecorder() {
  // The lambda holds `this`, which is why the class can't be copied. Nested recorders must go in
  // reverse order of creation, since each one puts back the presenter it found.
  m_previous = SetBoxPresenter([this](const BoxRequest& request, CXStringT& answer) {
    // Recorded before the queue is looked at, so a request that finds no answer left is still
    // listed.
    m_requests.push_back(request);
    if (m_answers.empty()) return false;
    auto [ok, text] = std::move(m_answers.front());
    m_answers.pop_front();
    // The text is handed over for a queued Cancel as well, which lets a test check that the caller
    // discards it.
    answer = text;
    WipeText(text);
    return ok;
  });
}

CBoxRecorder::~CBoxRecorder() { SetBoxPresenter(std::move(m_previous)); }

// ---------------------------------------------------------------- input box

CInputBox::CInputBox(const char16_t* caption, bool password)
    : m_caption(caption != nullptr ? caption : u""), m_password(password) {}

CInputBox::~CInputBox() { WipeText(m_text); }

// An earlier answer is wiped before the run, so after Cancel m_text is empty and does not hold the
// previous text.
int CInputBox::DoModal(HWND owner) {
  WipeText(m_text);
  BoxRequest request;
  request.kind = BoxRequest::kInput;
  request.owner = owner;
  request.caption = m_caption;
  request.password = m_password;
  CXStringT answer;
  const bool ok = Present(request, answer);
  if (ok) m_text = answer;
  WipeText(answer);  // also what was typed before Cancel
  return ok ? IDOK : IDCANCEL;
}

// In password mode this works once per run: a second call returns an empty text. The returned copy
// belongs to the caller, who has to wipe it.
CXStringT CInputBox::TakeText() {
  CXStringT text = m_text;
  if (m_password) WipeText(m_text);
  return text;
}

CXStringT InputBox(HWND owner, const char16_t* caption, bool password) {
  CInputBox box(caption, password);
  if (box.DoModal(owner) != IDOK) return CXStringT();
  return box.TakeText();
}

// ---------------------------------------------------------------- file dialog

CFileDialog::CFileDialog(BOOL openFileDialog, const char16_t* defaultExtension, const char16_t* fileName,
                         DWORD flags, const char16_t* filter, CWnd* parent)
    : m_open(openFileDialog != FALSE),
      m_defaultExtension(defaultExtension != nullptr ? defaultExtension : u""),
      m_fileName(fileName != nullptr ? fileName : u""),
      m_filters(ParseFileFilter(filter)),
      m_parent(parent) {
  // m_ofn is public, so callers may still change the flags, folder and title. DoModal reads them
  // only when it runs.
  m_ofn.Flags = flags | OFN_EXPLORER;
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal() {
  BoxRequest request;
  request.kind = m_open ? BoxRequest::kOpenFile : BoxRequest::kSaveFile;
  request.owner = m_parent != nullptr ? m_parent->GetSafeHwnd() : 0;
  request.caption = m_ofn.lpstrTitle;
  request.defaultExtension = m_defaultExtension;
  request.fileName = m_fileName;
  request.initialDirectory = m_ofn.lpstrInitialDir;
  request.flags = m_ofn.Flags;
  request.filters = m_filters;
  CXStringT answer;
  // Cleared before the run, so after Cancel the path and the name getters give empty texts, not
  // the previous choice.
  m_path.clear();
  if (!Present(request, answer) || answer.empty()) return IDCANCEL;
  m_path = WithDefaultExtension(answer, m_defaultExtension);
  return IDOK;
}

CXStringT CFileDialog::GetFileName() const {
  const size_t slash = m_path.find_last_of(u"/\\");
  return slash == CXStringT::npos ? m_path : CXStringT(m_path.substr(slash + 1));
}

// Splits at the last dot of the name only: "archive.tar.gz" has the extension "gz" and the title
// "archive.tar". Dots in folder names don't count, because GetFileName has already cut the folders
// off.
CXStringT CFileDialog::GetFileExt() const {
  const CXStringT name = GetFileName();
  const size_t dot = name.rfind(u'.');
  return dot == CXStringT::npos ? CXStringT() : CXStringT(name.substr(dot + 1));
}

// Without a dot the whole name is the title. A name such as ".profile" has an empty title, its dot
// being the first character.
CXStringT CFileDialog::GetFileTitle() const {
  const CXStringT name = GetFileName();
  const size_t dot = name.rfind(u'.');
  return dot == CXStringT::npos ? name : CXStringT(name.substr(0, dot));
}

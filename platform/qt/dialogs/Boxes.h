// Boxes: the one-line input box (also for passwords) and CFileDialog over QFileDialog,
// with a presenter seam that tests use to answer them (CBoxRecorder), as message boxes
// have theirs.
//
// The input box answers the typed text, or empty when cancelled. A password box shows '*'
// for every character and wipes its own copies of the text once the answer is handed
// over. The file dialog takes Windows filters ("文本文件(*.txt)|*.txt||": pairs of a
// description and patterns separated by ';') and appends the default extension to a name
// that has none.
// UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

class CWnd;
class QFileDialog;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct FileFilter {
  CXStringT description;
  CXStringT patterns;  // "*.txt;*.csv"
};

// What a presenter is asked.
struct BoxRequest {
  enum Kind { kInput, kOpenFile, kSaveFile, kFolder };
  Kind kind = kInput;
  HWND owner = 0;
  CXStringT caption;
  bool password = false;           // input boxes
  CXStringT defaultExtension;      // file dialogs, without the dot
  CXStringT fileName;              // the initial name
  CXStringT initialDirectory;
  DWORD flags = 0;                 // OFN_*
  std::vector<FileFilter> filters;
};

// Writes the typed text or the chosen path into `answer`; true for OK, false for Cancel.
using BoxPresenter = std::function<bool(const BoxRequest&, CXStringT& answer)>;
// Installs the presenter (empty: the real Qt boxes) and returns the previous one.
PLATFORM_QT_EXPORT BoxPresenter SetBoxPresenter(BoxPresenter presenter);

// "desc|patterns|desc|patterns||": the pairs in order; a trailing description without
// patterns is dropped.
PLATFORM_QT_EXPORT std::vector<FileFilter> ParseFileFilter(const char16_t* filter);
// The path with ".ext" appended when its file name has no extension and `extension` is
// not empty.
PLATFORM_QT_EXPORT CXStringT WithDefaultExtension(const CXStringT& path, const CXStringT& extension);

// Qt's file list writes sizes and dates by the system locale (the C locale here, English);
// this has a file dialog write them by Qt's default locale, the program's language. The
// file and folder dialogs of this layer are set up with it.
PLATFORM_QT_EXPORT void ShowFilesInProgramLocale(QFileDialog& dialog);

// Test presenter: records each request and answers the queued answers in order, then
// Cancel. Installs itself for its lifetime.
class PLATFORM_QT_EXPORT CBoxRecorder {
 public:
  CBoxRecorder();
  ~CBoxRecorder();
  CBoxRecorder(const CBoxRecorder&) = delete;
  CBoxRecorder& operator=(const CBoxRecorder&) = delete;

  void QueueAnswer(const CXStringT& text) { m_answers.push_back({true, text}); }
  // Cancel, after the text was typed.
  void QueueCancel(const CXStringT& typed = CXStringT()) { m_answers.push_back({false, typed}); }
  const std::vector<BoxRequest>& Requests() const { return m_requests; }

 private:
  std::deque<std::pair<bool, CXStringT>> m_answers;
  std::vector<BoxRequest> m_requests;
  BoxPresenter m_previous;
};

// The one-line input box. DoModal answers IDOK or IDCANCEL.
class PLATFORM_QT_EXPORT CInputBox {
 public:
  CInputBox(const char16_t* caption, bool password);
  ~CInputBox();
  CInputBox(const CInputBox&) = delete;
  CInputBox& operator=(const CInputBox&) = delete;

  int DoModal(HWND owner);
  // The typed text (empty after Cancel); in password mode the box's own copy is wiped.
  CXStringT TakeText();
  const CXStringT& Text() const { return m_text; }

 private:
  CXStringT m_caption;
  bool m_password;
  CXStringT m_text;
};

// Runs an input box: the typed text, empty when cancelled.
PLATFORM_QT_EXPORT CXStringT InputBox(HWND owner, const char16_t* caption, bool password);

// Overwrites the text's whole buffer in place before emptying it.
PLATFORM_QT_EXPORT void WipeText(CXStringT& text);

// A folder dialog starting at `initialFolder`: the chosen folder, empty when cancelled.
PLATFORM_QT_EXPORT CXStringT BrowseForFolder(HWND owner, const char16_t* caption, const CXStringT& initialFolder);

// MFC's open/save dialog.
class PLATFORM_QT_EXPORT CFileDialog {
 public:
  explicit CFileDialog(BOOL openFileDialog, const char16_t* defaultExtension = nullptr,
                       const char16_t* fileName = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       const char16_t* filter = nullptr, CWnd* parent = nullptr);
  virtual ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // The parts of OPENFILENAME that callers set before DoModal.
  struct OpenFileName {
    DWORD Flags = 0;
    CXStringT lpstrInitialDir;
    CXStringT lpstrTitle;
  } m_ofn;

  virtual int DoModal();
  CXStringT GetPathName() const { return m_path; }
  CXStringT GetFileName() const;   // with extension
  CXStringT GetFileExt() const;    // without the dot
  CXStringT GetFileTitle() const;  // without extension

 private:
  bool m_open;
  CXStringT m_defaultExtension;
  CXStringT m_fileName;
  std::vector<FileFilter> m_filters;
  CWnd* m_parent;
  CXStringT m_path;
};

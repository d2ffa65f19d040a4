// The text files of watch lists and result sets, as users import and export them: the
// folder text of the stores (FolderText.h) in the system code page (GBK), no byte-order
// mark, no terminator. Shared by the watch-list and result lists and the home page's
// watch-list pane. UI thread only.
#pragma once

#include <cstddef>

#include "common/XString.h"
#include "platform/core/WinTypes.h"

// Larger files are not read: a folder text of every listed stock is far smaller.
inline constexpr size_t kMaxFolderTextFileBytes = 16 * 1024 * 1024;

// The file's text up to its first zero byte, trimmed of blanks; false when it cannot be
// read (or is over the limit).
bool ReadFolderTextFile(const CXStringT& path, CXStringT& text);
// Replaces the file (atomically) with the text; false when it could not be written.
bool WriteFolderTextFile(const CXStringT& path, const CXStringT& text);

// Imports the file into a folder store: `import` is the store's Import (which throws its
// error text on a malformed text), `snapshot` its Export. Nothing for an unreadable or
// empty file; an error text is shown in a box owned by `owner`. True when the store
// changed, also when an error stopped the import after its first folders.
bool ImportFolderTextFile(HWND owner, const CXStringT& path, void (*import)(const CXStringT&), CXStringT (*snapshot)());
// Writes the text to the file; a failure is shown in a box owned by `owner`.
void ExportFolderTextFile(HWND owner, const CXStringT& path, const CXStringT& text);

/*
 * Moves a store's folder text between memory and a text file. Reading decodes the bytes of a file
 * within the size limit and trims the result; writing encodes the text and replaces the file in
 * one step. The import and export functions build on these two and add the store callbacks and the
 * message boxes.
 */
#include "app/quotes/lists/FolderTextFile.h"

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/profile/VersionControler.h"

namespace {

void Tell(HWND owner, const CXStringT& text, UINT type) {
  ::MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

}  // namespace

bool ReadFolderTextFile(const CXStringT& path, CXStringT& text) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(ToUtf8(path), bytes, kMaxFolderTextFileBytes)) return false;
  const std::string narrow(bytes.begin(), bytes.end());
  // The conversion ends at the first zero byte, as a C string would.
  text.FromMultiByte(narrow.c_str());
  text.Trim();
  return true;
}

bool WriteFolderTextFile(const CXStringT& path, const CXStringT& text) {
  CXStringA narrow;
  narrow.AssignWide(text.c_str());
  return ReplaceFileAtomically(ToUtf8(path), narrow.data(), narrow.size());
}

bool ImportFolderTextFile(HWND owner, const CXStringT& path, void (*import)(const CXStringT&), CXStringT (*snapshot)()) {
  CXStringT text;
  if (path.empty() || !ReadFolderTextFile(path, text) || text.empty()) return false;
  // Taken before the import: a throw can leave some folders already stored, and only a comparison
  // with this text tells whether anything changed.
  const CXStringT before = snapshot();
  try {
    import(text);
  } catch (const CXStringT& error) {
    Tell(owner, error, MB_OK);
    return snapshot() != before;
  }
  return true;
}

void ExportFolderTextFile(HWND owner, const CXStringT& path, const CXStringT& text) {
  if (!WriteFolderTextFile(path, text)) Tell(owner, u"文件写入失败！", MB_OK | MB_ICONERROR);
}

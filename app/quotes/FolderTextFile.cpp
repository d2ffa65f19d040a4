#include "app/quotes/FolderTextFile.h"

#include <string>
#include <vector>

#include "platform/core/Files.h"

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

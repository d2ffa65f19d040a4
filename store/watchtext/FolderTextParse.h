// The parser's side of the folder-text reader: the arena that holds the token texts and
// code lists of one import, and the hand-over of each completed folder. Internal to the
// reader (FolderText.cpp and the generated parser).
#pragma once

#include <cstdint>

#include "common/HeapArena.h"
#include "store/watchtext/FolderText.h"
#include "store/watchtext/FolderTextGrammar.hpp"

namespace watchtext_detail {

// One code of a folder's list, in text order.
struct CodeNode {
  const char16_t* Text;
  size_t Length;
  CodeNode* Next;
};

class CFolderTextParse {
 public:
  CFolderTextParse(CHeapArena& arena, const FolderTextHandler& onFolder) : m_arena(arena), m_onFolder(onFolder) {}

  FOLDERTEXT_VALUE EmptyList() const { return FOLDERTEXT_VALUE{nullptr, 0, nullptr, nullptr}; }
  // The list with the code token appended; the node lives in the arena.
  FOLDERTEXT_VALUE Append(FOLDERTEXT_VALUE list, const FOLDERTEXT_VALUE& code);
  void OnFolder(const FOLDERTEXT_VALUE& header, const FOLDERTEXT_VALUE& codes);

 private:
  CHeapArena& m_arena;
  const FolderTextHandler& m_onFolder;
};

}  // namespace watchtext_detail

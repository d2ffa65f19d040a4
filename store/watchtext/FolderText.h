// The folder text in which the watch lists and the selection results are exchanged with
// the user: per folder a header line "[name]", then the folder's codes separated by
// commas on the next line, every line ended by "\r\n":
//
//   [<我的自选*>]
//   600000SH,000001SZ
//
// The reader accepts blanks (space, tab, vertical tab, form feed) and "\r\n" anywhere
// between tokens, an optional comma before a folder's first code, and nothing else: a
// lone "\r" or "\n", a trailing comma, two codes without a comma, an empty header "[]", a
// byte-order mark or a code that is not six digits and S/s with H/h/Z/z stops it. The
// text ends at its first zero unit.
//
// REQUIRES: one thread at a time per call; no state is kept between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "common/XString.h"

// Folder name -> stock ids: the shape of the watch lists and of the selection results.
// Names are ordered by their UTF-16 units, ids ascending.
using StockFolderMap = std::map<CXStringT, std::set<int32_t>>;

// What both imports throw, as a CXStringT, when the text is malformed.
inline constexpr char16_t kFolderTextError[] = u"脚本格式错误，导入被终止";

// The text of every folder in map order. Only ids that the market store knows are
// written, as their code text; a folder without any gives its header and an empty line.
CXStringT WriteFolderText(const StockFolderMap& folders);

// Called once per folder, when the token after its last code (or after its header) has
// been read: the header's text untrimmed and the codes in text order. The views live
// until the handler returns.
using FolderTextHandler = std::function<void(const CXStringT& name, const std::vector<std::u16string_view>& codes)>;

// Reads the text and hands each folder to `onFolder` as it completes. On a lexical or
// syntax error it throws CXStringT(kFolderTextError); the folders handed over before stay
// handed over. That includes the folder in which a code follows a code without a comma,
// with its codes before the offending one. Whatever `onFolder` throws passes through.
void ReadFolderText(const CXStringT& text, const FolderTextHandler& onFolder);

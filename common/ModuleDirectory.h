// The program folder as every deliverable sees it: the main program's folder (or
// VANTORA_HOME), without a trailing separator. Paths are joined with '/'.
#pragma once

#include <string>

#include "common/XString.h"

CXStringT GetModuleDirectory();

// A path text of the system as the file system takes it (UTF-8).
inline std::string ToFsPath(const CXStringT& path) { return ToUtf8(path); }

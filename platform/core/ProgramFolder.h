// The program folder: where the program, its libraries, driver/ and Data/ live.
#pragma once

#include <string>

#include "platform_core_export.h"

// The folder of the running program (/proc/self/exe), or the folder named by the
// environment variable VANTORA_HOME when it is set and not empty (tests, portable
// installs; a relative one is taken from the working folder). Absolute and normalised,
// UTF-8, without a trailing slash; empty when it cannot be made. Read anew on every call.
PLATFORM_CORE_EXPORT std::string GetModuleDirectoryPath();

// The folder part of a program path: the text before its last '/'; empty when there is
// no '/' after the first character.
PLATFORM_CORE_EXPORT std::string DirectoryOfProgramPath(const std::string& programPath);

/*
 * Converts the platform layer's folder path from UTF-8 to CXStringT on each call.
 */
#include "common/ModuleDirectory.h"

#include "platform/core/ProgramFolder.h"

CXStringT GetModuleDirectory() { return FromUtf8(GetModuleDirectoryPath()); }

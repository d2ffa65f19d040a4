// Run-time loading of libraries (LoadLibrary/GetProcAddress/FreeLibrary over dlopen).
// Only absolute paths are accepted, so a library is never looked up in a search path.
// Entry points that are looked up by name are extern "C".
#pragma once

#include <string>

#include "platform/core/WinTypes.h"
#include "platform_core_export.h"

// `path` is UTF-8. Null when the path is not absolute or the library does not load;
// GetModuleError() then tells why.
PLATFORM_CORE_EXPORT HMODULE LoadLibrary(const std::string& path);
// Null when the module has no such exported symbol.
PLATFORM_CORE_EXPORT void* GetProcAddress(HMODULE module, const char* name);
PLATFORM_CORE_EXPORT bool FreeLibrary(HMODULE module);
// The reason the calling thread's last LoadLibrary failed (empty after a success).
PLATFORM_CORE_EXPORT std::string GetModuleError();

// Looks up a typed entry point: GetProc<bool (*)()>(module, "OpenReceive").
template <class Fn>
Fn GetProc(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

/*
 * Wraps dlopen, dlsym and dlclose; the reason for a failed load is kept per thread, and neither
 * symbol lookup nor unloading changes it.
 */
#include "platform/core/Module.h"

#include <dlfcn.h>

namespace {
thread_local std::string g_lastError;
}

HMODULE LoadLibrary(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    g_lastError = "not an absolute path: " + path;
    return nullptr;
  }
  HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    g_lastError = why != nullptr ? why : "cannot load " + path;
    return nullptr;
  }
  g_lastError.clear();
  return module;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

bool FreeLibrary(HMODULE module) { return module != nullptr && dlclose(module) == 0; }

std::string GetModuleError() { return g_lastError; }

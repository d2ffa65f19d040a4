#include "platform/core/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string DirectoryOfProgramPath(const std::string& programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  return programPath.substr(0, slash);
}

std::string GetModuleDirectoryPath() {
  if (const char* home = std::getenv("VANTORA_HOME"); home != nullptr && *home != '\0') {
    std::string folder(home);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  return DirectoryOfProgramPath(std::string(buffer.data(), static_cast<size_t>(n)));
}

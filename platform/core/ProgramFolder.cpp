#include "platform/core/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

std::string DirectoryOfProgramPath(const std::string& programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  return programPath.substr(0, slash);
}

std::string GetModuleDirectoryPath() {
  if (const char* home = std::getenv("VANTORA_HOME"); home != nullptr && *home != '\0') {
    std::filesystem::path folder(home);
    // Libraries are loaded and files written by paths made from this folder: a relative
    // one would make them relative to whatever the working folder is then.
    if (folder.is_relative()) {
      std::error_code error;
      const std::filesystem::path working = std::filesystem::current_path(error);
      if (error) return {};
      folder = working / folder;
    }
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  }
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  return DirectoryOfProgramPath(std::string(buffer.data(), static_cast<size_t>(n)));
}

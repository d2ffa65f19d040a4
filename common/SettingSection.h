// The key-value lines of one bracketed section of a narrow settings text: "[section]"
// opens it (names compared without case), "key = value" lines follow, ";" starts a comment,
// spaces, tabs and carriage returns around names and values are dropped. Keys come lower
// case; lines outside the section or without "=" are passed over.
#pragma once

#include <string>
#include <string_view>

namespace setting_section {

inline std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace setting_section

// Calls visit(key, value) for each line of `section` (given in lower case), in order.
template <typename Visit>
void ForEachSectionValue(std::string_view text, std::string_view section, Visit&& visit) {
  using setting_section::Lower;
  using setting_section::Trim;
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line.front() == '[') {
      inSection = line.back() == ']' && Lower(Trim(line.substr(1, line.size() - 2))) == section;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    visit(key, Trim(line.substr(equals + 1)));
  }
}

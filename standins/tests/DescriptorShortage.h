// A shortage of descriptors in the test's process, while the object lives: the soft limit
// is lowered to a little above the highest descriptor open and the rest are taken, so the
// next descriptor anyone asks for (a server's accept among them) fails with EMFILE. The
// limit and the descriptors are given back when it goes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace standins_test {

class CDescriptorShortage {
 public:
  CDescriptorShortage() {
    getrlimit(RLIMIT_NOFILE, &m_saved);
    int highest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
      highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    }
    rlimit lowered = m_saved;
    lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, static_cast<rlim_t>(highest) + 32);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (;;) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      m_taken.push_back(fd);
    }
  }
  ~CDescriptorShortage() {
    for (const int fd : m_taken) close(fd);
    setrlimit(RLIMIT_NOFILE, &m_saved);
  }
  CDescriptorShortage(const CDescriptorShortage&) = delete;
  CDescriptorShortage& operator=(const CDescriptorShortage&) = delete;

  // Gives one descriptor back, for the test's own socket.
  void FreeOne() {
    if (m_taken.empty()) return;
    close(m_taken.back());
    m_taken.pop_back();
  }

 private:
  rlimit m_saved{};
  std::vector<int> m_taken;
};

}  // namespace standins_test

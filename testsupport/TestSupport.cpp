#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/core/Files.h"

namespace vt::test {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::u16string ReadUtf16(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool COncePerTest::operator()() {
  // Each start of a test has a program folder of its own; the test's info would be the same
  // object again when --gtest_repeat runs it once more.
  if (HomeDir() == m_test) return false;
  m_test = HomeDir();
  return true;
}

bool KillForkedChildAtItsMark(const std::function<void(const std::function<void()>& mark)>& work) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ready[0]);
    const int report = ready[1];
    try {
      work([report] {
        const char byte = 'm';
        if (::write(report, &byte, 1) != 1) _exit(3);
        for (;;) pause();
      });
    } catch (...) {
    }
    _exit(2);
  }
  close(ready[1]);
  char byte = 0;
  const ssize_t got = ::read(ready[0], &byte, 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return got == 1;
}

}  // namespace vt::test

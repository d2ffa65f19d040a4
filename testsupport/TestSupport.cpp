/*
 * Gives tests their file access, polling, once-per-test checks and child processes. Both process
 * helpers follow one pattern: a pipe is opened, the process forks, the child reports through the
 * pipe, and the parent reads it before reaping the child with waitpid. The children leave through
 * _exit, so exit handlers and stdio buffers inherited from the test program are not run or flushed
 * a second time.
 */
#include "testsupport/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
  // The low byte comes first: the bytes 60 4F become the unit 0x4F60. A byte-order mark is kept as
  // an ordinary unit.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Asks once more after the deadline, so a condition that came true during the last sleep still
    // counts.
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
        // Holds the child at the mark, so that nothing of `work` after it runs before SIGKILL
        // arrives.
        for (;;) pause();
      });
    } catch (...) {
    }
    _exit(2);
  }
  // The parent must drop its own write end, or the read below would never see end of file when the
  // child exits without reaching its mark.
  close(ready[1]);
  char byte = 0;
  const ssize_t got = ::read(ready[0], &byte, 1);
  close(ready[0]);
  // A child that has already exited stays a zombie until waitpid, so its pid cannot yet belong to
  // another process here.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return got == 1;
}

namespace {

uint64_t ThreadReadBytes() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

}  // namespace

uint64_t BytesReadBy(const std::function<void()>& work) {
  const uint64_t before = ThreadReadBytes();
  work();
  return ThreadReadBytes() - before;
}

std::optional<std::vector<uint8_t>> ExchangeAsOtherUser(uint16_t port, const std::vector<uint8_t>& request,
                                                        std::chrono::milliseconds wait) {
  if (geteuid() != 0) return std::nullopt;
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Only system calls here: the parent's other threads are not in this process.
    close(out[0]);
    // The group goes first: once the user id is no longer root, setgid would be refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(4);
    // Splits milliseconds into seconds and microseconds: 1500 ms gives 1 s and 500000 µs.
    const timeval limit{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    if (!request.empty()) [[maybe_unused]] const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (;;) {
      const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      if (::write(out[1], buffer, static_cast<size_t>(got)) != got) break;
    }
    _exit(0);
  }
  close(out[1]);
  std::vector<uint8_t> received;
  char buffer[4096];
  // Drains the pipe before waitpid; in the other order a child with more output than the pipe
  // holds would block in write while the parent waited for it.
  for (;;) {
    const ssize_t got = ::read(out[0], buffer, sizeof(buffer));
    if (got <= 0) break;
    received.insert(received.end(), buffer, buffer + got);
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Status 3 or 4 gives nullopt, while a connection that returned nothing gives an empty vector.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return received;
}

}  // namespace vt::test

// Helpers for tests. Every test runs with TZ=Asia/Shanghai and its own program folder
// (VANTORA_HOME), made by the test main before the test and removed after it; the user's
// configuration folder (XDG_CONFIG_HOME) is its subfolder "config".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::test {

// The program folder of the running test (UTF-8, no trailing slash).
const std::string& HomeDir();

// The whole file, empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A file's bytes read as UTF-16LE code units (an odd last byte is ignored).
std::u16string ReadUtf16(const std::string& path);

// Polls `condition` until it holds or `timeout` passes; returns its last answer. For
// waiting on another thread without sleeping a fixed time.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A process killed at a point of its work: `work` runs in a forked child and calls the
// function it is given once it stands where it is to be killed; the child then waits there
// and the parent kills it with SIGKILL and reaps it. True when the child got there (it is
// reaped either way; a child whose work returns ends with status 2).
bool KillForkedChildAtItsMark(const std::function<void(const std::function<void()>& mark)>& work);

// What a process of another user (nobody, 65534) gets back from a loopback port: it
// connects, sends `request` and reads for up to `wait` until the server closes. The bytes
// read, or nullopt when the process cannot take another user (the tests do not run as
// root) or cannot connect.
std::optional<std::vector<uint8_t>> ExchangeAsOtherUser(uint16_t port, const std::vector<uint8_t>& request,
                                                        std::chrono::milliseconds wait = std::chrono::seconds(5));

// The bytes the calling thread read from files while `work` ran (the kernel's count of
// what its read calls returned): how a test sees that a reader stopped at its bound.
uint64_t BytesReadBy(const std::function<void()>& work);

// True at the first call during each test, false at the others: for set-up that every
// test needs once and that the helpers reach from many places.
class COncePerTest {
 public:
  bool operator()();

 private:
  std::string m_test;  // the program folder of the test that made the set-up
};

}  // namespace vt::test

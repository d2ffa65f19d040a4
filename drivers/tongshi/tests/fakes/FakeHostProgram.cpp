// A FoxTrader host program for the tests, written from what the driver expects of it: it
// opens the shared memory it is named, writes its window (its process id here) into the
// announcement, and then plays its script over the channel on descriptor 3.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Coding.h"
#include "drivers/tongshi/tests/fakes/FakeHost.h"

namespace {

// Already open when the program starts; nothing here opens it.
constexpr int kChannel = 3;

// Loops because one read may return less than asked: an 8-byte head can come as 3 bytes and then
// 5. False on an error or when the channel ends early; a size of 0 succeeds without reading, as an
// empty message needs.
bool ReadFull(int fd, uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Continues after a short write, so true means that all `size` bytes were handed over.
bool WriteFull(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Set by main before anything else runs; the script, log and info paths are all built on it.
std::string g_home;

// Opens and closes the file on each call, so nothing is left in a buffer when the program ends
// through _exit. Existing content is kept, and a file that cannot be opened is skipped silently.
void Append(const char* file, const uint8_t* data, size_t size) {
  const int fd = open((g_home + file).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  WriteFull(fd, data, size);
  close(fd);
}

// Reads one message of the driver and logs it; false when the channel has closed.
bool ReadMessage(std::vector<uint8_t>& body) {
  uint8_t head[8];
  if (!ReadFull(kChannel, head, sizeof(head))) return false;
  // The head is dwData followed by the body length, so the length is at offset 4. A body that
  // breaks off is not logged.
  body.resize(DecodeFixed32(head + 4));
  if (!ReadFull(kChannel, body.data(), body.size())) return false;
  std::vector<uint8_t> entry(head, head + sizeof(head));
  entry.insert(entry.end(), body.begin(), body.end());
  Append(kFakeHostLog, entry.data(), entry.size());
  return true;
}

// A message shorter than 4 bytes counts as -1.
int32_t FirstInt(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 ? static_cast<int32_t>(DecodeFixed32(bytes.data())) : -1;
}

// Fields that could not be read keep their -1, or 0 for the mode, and the line is written all the
// same, so a test can see that the memory was not usable.
void Announce(int argc, char** argv) {
  const char* shmName = argc >= 3 ? argv[2] : "";
  long blockPid = -1;
  long window = -1;
  long time = -1;
  unsigned mode = 0;
  long size = -1;
  const int fd = shm_open(shmName, O_RDWR, 0);
  struct stat info {};
  // 32 bytes are needed because the last field used, the window written below, occupies offsets 28
  // to 31.
  if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size >= 32) {
    mode = info.st_mode & 0777;
    size = info.st_size;
    void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) {
      auto* block = static_cast<uint8_t*>(mapped);
      time = static_cast<int32_t>(DecodeFixed32(block + 8));
      blockPid = static_cast<int32_t>(DecodeFixed32(block + 12));
      window = DecodeFixed32(block + 16);
      // The mapping is shared, so the driver sees this value in its own view of the memory.
      EncodeFixed32(block + 28, static_cast<uint32_t>(getpid()));
      munmap(mapped, static_cast<size_t>(info.st_size));
    }
  }
  if (fd >= 0) close(fd);
  char line[1024];
  const int length = snprintf(
      line, sizeof(line), "args=%d pid=%s shm=%s ppid=%ld self=%ld blockpid=%ld window=%ld time=%ld mode=%o size=%ld\n",
      argc - 1, argc >= 2 ? argv[1] : "", shmName, static_cast<long>(getppid()), static_cast<long>(getpid()), blockPid,
      window, time, mode, size);
  if (length > 0) Append(kFakeHostInfo, reinterpret_cast<const uint8_t*>(line), static_cast<size_t>(length));
}

// A missing script gives an empty one; main then goes straight to reading until the quit message.
std::vector<uint8_t> ReadScript() {
  std::vector<uint8_t> script;
  const int fd = open((g_home + kFakeHostScript).c_str(), O_RDONLY);
  if (fd < 0) return script;
  uint8_t buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) script.insert(script.end(), buffer, buffer + n);
  close(fd);
  return script;
}

}  // namespace

// Exit codes: 2 without a home folder, 3 for a script entry longer than the rest of the script, 0
// once the channel closes or the quit message comes, otherwise the value of a kHostExit entry.
int main(int argc, char** argv) {
  const char* home = getenv("VANTORA_HOME");
  if (home == nullptr) return 2;
  g_home = home;
  Announce(argc, argv);

  const std::vector<uint8_t> script = ReadScript();
  std::vector<uint8_t> body;
  for (size_t at = 0; at + 8 <= script.size();) {
    const uint32_t op = DecodeFixed32(script.data() + at);
    const uint32_t length = DecodeFixed32(script.data() + at + 4);
    at += 8;
    // `at` is at most the script size here, so the subtraction cannot wrap, whereas at + length
    // could exceed the range of a narrower type.
    if (length > script.size() - at) return 3;
    const uint8_t* bytes = script.data() + at;
    at += length;
    const int32_t value = length >= 4 ? static_cast<int32_t>(DecodeFixed32(bytes)) : 0;
    if (op == kHostSend) {
      // The frame starts as 8 zero bytes, so dwData stays 0 and only the length is filled in: 5
      // bytes of script make a frame of 13.
      std::vector<uint8_t> frame(8);
      EncodeFixed32(frame.data() + 4, length);
      frame.insert(frame.end(), bytes, bytes + length);
      if (!WriteFull(kChannel, frame.data(), frame.size())) return 0;
    } else if (op == kHostWaitFor) {
      // Messages passed over while waiting are consumed but still logged by ReadMessage.
      do {
        if (!ReadMessage(body)) return 0;
      } while (FirstInt(body) != value);
    } else if (op == kHostExit) {
      _exit(value);
    }
  }
  // The driver's quit message is 3.
  while (ReadMessage(body)) {
    if (FirstInt(body) == 3) break;
  }
  return 0;
}

/*
 * Makes and removes a named memory block; the members are set together only once every step of
 * creation has succeeded, so a non-null m_data tells Close that there is a mapping and a name to
 * undo.
 */
#include "drivers/tongshi/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// 128 random bits as hex digits; empty when the system has no randomness to give.
std::string RandomDigits() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof(bytes)) {
    const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  for (const uint8_t byte : bytes) {
    // High half first: 0xA7 gives "a7".
    digits += kHex[byte >> 4];
    digits += kHex[byte & 15];
  }
  return digits;
}

}  // namespace

bool CSharedMemory::Create(const std::string& prefix, size_t size) {
  // An earlier block goes first, even if the new one then fails.
  Close();
  const std::string digits = RandomDigits();
  if (digits.empty() || size == 0) return false;
  const std::string name = prefix + std::to_string(getpid()) + "-" + digits;
  // O_EXCL: a name somebody made first is never taken over.
  const int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  void* data = MAP_FAILED;
  // A new object has length zero, and touching pages beyond its end would raise SIGBUS.
  if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  // The mapping outlives the descriptor.
  close(fd);
  if (data == MAP_FAILED) {
    // Close could not remove this name, as m_data is still null.
    shm_unlink(name.c_str());
    return false;
  }
  m_name = name;
  m_data = static_cast<uint8_t*>(data);
  m_size = size;
  return true;
}

void CSharedMemory::Close() {
  if (m_data == nullptr) return;
  munmap(m_data, m_size);
  shm_unlink(m_name.c_str());
  m_data = nullptr;
  m_size = 0;
  m_name.clear();
}

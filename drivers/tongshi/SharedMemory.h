// A block of POSIX shared memory for a program this process starts: created under a name
// nobody can guess (a prefix, the process id and 128 random bits), open to this user
// only (0600), and removed from the system again by Close. Another process that has the
// name opens it with shm_open.
//
// Threads: one owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CSharedMemory {
 public:
  CSharedMemory() = default;
  ~CSharedMemory() { Close(); }
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // Creates `size` zeroed bytes under a new name beginning with `prefix` (which starts
  // with '/') and maps them. False when any step fails; nothing is left behind then.
  bool Create(const std::string& prefix, size_t size);
  // Unmaps the block and removes its name. Nothing when there is none.
  void Close();

  bool IsOpen() const { return m_data != nullptr; }
  uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// Locks of the stores and the log writer. Both are re-entrant for the thread that holds
// them (the log writer takes its lock again while it already holds it).
#pragma once

#include <mutex>

class CShareSection {
 public:
  CShareSection() = default;
  virtual ~CShareSection() = default;
  CShareSection(const CShareSection&) = delete;
  CShareSection& operator=(const CShareSection&) = delete;

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  // For std::lock_guard and friends.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Enters the section when constructed and leaves it when destroyed; a null section is
// no lock.
class CShareSectionGuard {
 public:
  explicit CShareSectionGuard(CShareSection* section) : m_section(section) {
    if (m_section != nullptr) m_section->Lock();
  }
  ~CShareSectionGuard() {
    if (m_section != nullptr) m_section->Unlock();
  }
  CShareSectionGuard(const CShareSectionGuard&) = delete;
  CShareSectionGuard& operator=(const CShareSectionGuard&) = delete;

 private:
  CShareSection* m_section;
};

// A lock that can be switched off when it is built: disabled, locking and unlocking do
// nothing; enabled, it behaves as CShareSection.
class CConditionShareSection {
 public:
  explicit CConditionShareSection(bool enabled) : m_enabled(enabled) {}
  virtual ~CConditionShareSection() = default;
  CConditionShareSection(const CConditionShareSection&) = delete;
  CConditionShareSection& operator=(const CConditionShareSection&) = delete;

  void Lock() {
    if (m_enabled) m_mutex.lock();
  }
  void Unlock() {
    if (m_enabled) m_mutex.unlock();
  }
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool IsEnabled() const { return m_enabled; }

 private:
  std::recursive_mutex m_mutex;
  bool m_enabled;
};

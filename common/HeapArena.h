// A block arena for the many small, short-lived pieces of one text import (its scanner's
// tokens and its parser's nodes): one heap call per block, one release pass at the end.
// Belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

class CHeapArena {
 public:
  explicit CHeapArena(size_t blockSize = 1024);
  ~CHeapArena();
  CHeapArena(const CHeapArena&) = delete;
  CHeapArena& operator=(const CHeapArena&) = delete;

  // Room for n wide characters (2n bytes rounded up to 8), aligned to 8.
  char16_t* AllocChars(size_t n);
  // Room for `bytes` bytes rounded up to 8, aligned to 8. Throws std::bad_alloc when the
  // heap has no room.
  void* Alloc(size_t bytes);

  // n default-constructed objects that live in the arena; Clear destroys them.
  template <class T>
  T* NewArray(size_t n) {
    static_assert(alignof(T) <= 8, "the arena aligns to 8");
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* items = static_cast<T*>(Alloc(n * sizeof(T)));
    // Room for the record first, so that no constructed array goes unrecorded; a
    // constructor that throws leaves no half-built array behind.
    if constexpr (!std::is_trivially_destructible_v<T>) {
      if (m_destructors.size() == m_destructors.capacity()) m_destructors.reserve(2 * m_destructors.size() + 8);
    }
    size_t built = 0;
    try {
      for (; built < n; ++built) new (items + built) T();
    } catch (...) {
      while (built > 0) items[--built].~T();
      throw;
    }
    if constexpr (!std::is_trivially_destructible_v<T>) {
      m_destructors.push_back({items, n, sizeof(T), [](void* item) { static_cast<T*>(item)->~T(); }});
    }
    return items;
  }

  // Destroys the arrays that live in the arena and frees every block.
  void Clear();
  // Destroys the arrays that live in the arena and makes the room of every block free
  // again, keeping the blocks: a user that fills the arena over and over (one compile
  // after another) then makes no heap call once its blocks suffice.
  void Recycle();

  size_t BlockCount() const;

 private:
  void DestroyArrays();

  struct BlockHeader {
    BlockHeader* next;
    uint8_t* end;
    uint8_t* cursor;
    uint8_t* pad;  // keeps the header 32 bytes on 64-bit, so data stays 8-aligned
  };
  struct DestructorRecord {
    void* start;
    size_t count;
    size_t elementSize;
    void (*destroy)(void*);
  };

  size_t m_blockSize;
  BlockHeader m_sentinel{};
  BlockHeader* m_current = &m_sentinel;
  std::vector<DestructorRecord> m_destructors;
};

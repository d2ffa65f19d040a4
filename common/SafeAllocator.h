// The allocator of every container and string: zero-filled blocks from the process heap.
// All deliverables use the one C heap, so a container built in one may grow, shrink or be
// freed in another.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#include "common/Visibility.h"

template <class T>
struct VT_SHARED_TYPE SafeAllocator {
  using value_type = T;

  SafeAllocator() noexcept = default;
  template <class U>
  SafeAllocator(const SafeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    // No container may end up with a null buffer: a heap that has no room throws.
    void* block = std::calloc(n == 0 ? 1 : n, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { std::free(block); }

  template <class U>
  bool operator==(const SafeAllocator<U>&) const noexcept {
    return true;
  }
};

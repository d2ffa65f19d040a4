// SafePtrVector: an owning vector of object pointers on SafeAllocator. An element it drops
// (by erase, resize, clear or replacement) and every element it still holds when it is
// destroyed is deleted. Copies are not allowed: owners that copy clone element by element.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "common/SafeAllocator.h"

template <class T>
class SafePtrVector {
 public:
  SafePtrVector() = default;
  SafePtrVector(const SafePtrVector&) = delete;
  SafePtrVector& operator=(const SafePtrVector&) = delete;
  SafePtrVector(SafePtrVector&& other) noexcept : m_items(std::move(other.m_items)) {}
  SafePtrVector& operator=(SafePtrVector&& other) noexcept {
    if (this != &other) {
      clear();
      m_items = std::move(other.m_items);
    }
    return *this;
  }
  ~SafePtrVector() { clear(); }

  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  void reserve(size_t n) { m_items.reserve(n); }
  T* operator[](size_t i) const { return m_items[i]; }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

  // Takes ownership; a null pointer is kept as an empty place.
  void push_back(T* item) {
    try {
      m_items.push_back(item);
    } catch (...) {
      delete item;
      throw;
    }
  }
  // Deletes what the place held and takes the new element.
  void Replace(size_t i, T* item) {
    T* old = m_items[i];
    m_items[i] = item;
    delete old;
  }
  void resize(size_t n) {
    while (m_items.size() > n) {
      delete m_items.back();
      m_items.pop_back();
    }
    m_items.resize(n, nullptr);
  }
  void clear() { resize(0); }

 private:
  std::vector<T*, SafeAllocator<T*>> m_items;
};

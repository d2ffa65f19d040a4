#include "common/HeapArena.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kAlign = 8;

// `bytes` rounded up to the alignment; throws when that does not fit a size_t.
size_t RoundUp(size_t bytes) {
  if (bytes > SIZE_MAX - (kAlign - 1)) throw std::bad_alloc();
  return (bytes + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

CHeapArena::CHeapArena(size_t blockSize) : m_blockSize(blockSize) {}

CHeapArena::~CHeapArena() { Clear(); }

char16_t* CHeapArena::AllocChars(size_t n) {
  if (n > SIZE_MAX / sizeof(char16_t)) throw std::bad_alloc();
  return static_cast<char16_t*>(Alloc(n * sizeof(char16_t)));
}

void* CHeapArena::Alloc(size_t bytes) {
  static_assert(sizeof(BlockHeader) % kAlign == 0, "data after the header stays aligned");
  const size_t size = RoundUp(bytes);
  // A request bigger than the block size gets a block of its own size plus a normal
  // block's room; the room left in the block given up is not used again. Even an empty
  // request gets a block, so that the answer is never null.
  auto fits = [size](const BlockHeader* block) { return static_cast<size_t>(block->end - block->cursor) >= size; };
  // Blocks kept by Recycle come next in the chain; one too small for this request is
  // passed over for this round.
  while ((m_current == &m_sentinel || !fits(m_current)) && m_current->next != nullptr) m_current = m_current->next;
  if (m_current == &m_sentinel || !fits(m_current)) {
    const size_t room = RoundUp(m_blockSize);
    if (size > SIZE_MAX - sizeof(BlockHeader) - room) throw std::bad_alloc();
    const size_t total = sizeof(BlockHeader) + room + size;
    auto* block = static_cast<BlockHeader*>(std::malloc(total));
    if (block == nullptr) throw std::bad_alloc();
    auto* data = reinterpret_cast<uint8_t*>(block + 1);
    block->next = nullptr;
    block->end = data + room + size;
    block->cursor = data;
    block->pad = nullptr;
    m_current->next = block;  // the chain's end: every kept block after m_current was passed over
    m_current = block;
  }
  uint8_t* result = m_current->cursor;
  m_current->cursor += size;
  return result;
}

void CHeapArena::DestroyArrays() {
  for (const DestructorRecord& record : m_destructors) {
    auto* element = static_cast<uint8_t*>(record.start);
    for (size_t i = 0; i < record.count; ++i, element += record.elementSize) record.destroy(element);
  }
  m_destructors.clear();
}

void CHeapArena::Recycle() {
  DestroyArrays();
  for (BlockHeader* block = m_sentinel.next; block != nullptr; block = block->next) {
    block->cursor = reinterpret_cast<uint8_t*>(block + 1);
  }
  m_current = &m_sentinel;
}

void CHeapArena::Clear() {
  DestroyArrays();
  BlockHeader* block = m_sentinel.next;
  while (block != nullptr) {
    BlockHeader* next = block->next;
    std::free(block);
    block = next;
  }
  m_sentinel = BlockHeader{};
  m_current = &m_sentinel;
}

size_t CHeapArena::BlockCount() const {
  size_t count = 0;
  for (const BlockHeader* block = m_sentinel.next; block != nullptr; block = block->next) ++count;
  return count;
}

/*
 * Makes the runners of a formula line and manages their storage. Output values are held as numbers
 * with a state per place; asking for a runner builds it in a slot of a 256-place chunk and caches
 * it there. The presence of any chunk sends later writes through the slow path, which drops a
 * cached runner before its number changes. A slot's runner lies either in the slot's own bytes or
 * on the heap, and comparing addresses tells which must be deleted.
 */
#include "formula/runtime/Runners.h"

#include <algorithm>

// Every value-line runner must fit its place in a line, or making one would allocate.
static_assert(sizeof(CDirectLineRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectLineStickRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectCrossDotRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectCycleDotRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectPointDotRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectColorStickRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectVolStickRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectColor3DRunner) <= CRunnerSlots::kInlineBytes);
static_assert(sizeof(CDirectStick3DRunner) <= CRunnerSlots::kInlineBytes);

// As the only virtual function of its class that is neither inline nor pure, each destructor here
// anchors that class's vtable to this object file under the Itanium C++ ABI.
CRunnerVisitor::~CRunnerVisitor() = default;
CRunnerBase::~CRunnerBase() = default;
CExplainRunnerBase::~CExplainRunnerBase() = default;

CDrawBandRunner::CDrawBandRunner(float previous1, float previous2, bool hasPrevious, float value1, COLORREF color1,
                                 float value2, COLORREF color2)
    : m_previous1(previous1),
      m_previous2(previous2),
      m_value1(value1),
      m_value2(value2),
      m_color1(color1),
      m_color2(color2),
      m_hasPrevious(hasPrevious) {
  m_low = std::min(value1, value2);
  m_high = std::max(value1, value2);
  // The previous pair widens the range only when it exists: values 10 and 11 after 9 and 12 give 9
  // to 12, but 10 to 11 without a previous period. The casts give the braced list a single type,
  // double.
  if (hasPrevious) {
    m_low = std::min({m_low, static_cast<double>(previous1), static_cast<double>(previous2)});
    m_high = std::max({m_high, static_cast<double>(previous1), static_cast<double>(previous2)});
  }
}

// Derives its scale range as the band runner does; the previous values are stored even when
// hasPrevious is false, but then do not count.
CFillRgnRunner::CFillRgnRunner(float previous1, float previous2, bool hasPrevious, float value1, float value2,
                               COLORREF color)
    : m_previous1(previous1),
      m_previous2(previous2),
      m_value1(value1),
      m_value2(value2),
      m_color(color),
      m_hasPrevious(hasPrevious) {
  m_low = std::min(value1, value2);
  m_high = std::max(value1, value2);
  if (hasPrevious) {
    m_low = std::min({m_low, static_cast<double>(previous1), static_cast<double>(previous2)});
    m_high = std::max({m_high, static_cast<double>(previous1), static_cast<double>(previous2)});
  }
}

CExplainTextRunner::CExplainTextRunner(CXStringT& text, const CXStringT& fontName, const CSize& fontSize, bool bold,
                                       bool underline, COLORREF textColor, COLORREF backColor)
    : m_fontName(fontName),
      m_fontSize(fontSize),
      m_bold(bold),
      m_underline(underline),
      m_textColor(textColor),
      m_backColor(backColor) {
  m_text.swap(text);
}

// ---- CRunnerSlots

namespace {

// The value-line runner of a style, built in `storage` (every one fits, see above).
CRunnerBase* BuildValueRunner(void* storage, const int32_t style[6], double value) {
  // Shift and precision, words 3 and 4, do not reach the runner; they matter only when styles are
  // compared.
  const auto color = static_cast<COLORREF>(style[0]);
  const int width = style[2];
  CRunnerBase* runner;
  // Placement new does not check the size, so a class added here needs its own static_assert
  // above.
  switch (style[1]) {
    case 0: runner = new (storage) CDirectLineRunner(value, color, width, false); break;
    case 2: runner = new (storage) CDirectCrossDotRunner(value, color, width); break;
    case 3: runner = new (storage) CDirectCycleDotRunner(value, color, width); break;
    case 4: runner = new (storage) CDirectPointDotRunner(value, color, width); break;
    case 5:
    case 7: runner = new (storage) CDirectColorStickRunner(value, width); break;
    case 6: runner = new (storage) CDirectLineStickRunner(value, color, width); break;
    case 8: runner = new (storage) CDirectVolStickRunner(value); break;
    case 9: runner = new (storage) CDirectColor3DRunner(value); break;
    case 10: runner = new (storage) CDirectStick3DRunner(value, color); break;
    default:
      // 1, and any style word that names no runner: a plain line.
      runner = new (storage) CDirectLineRunner(value, color, width, true);
      break;
  }
  if (style[5] == 1) runner->SetNoTitle(true);
  return runner;
}

}  // namespace

void CRunnerSlots::Destroy(Slot& slot) {
  CRunnerBase* runner = slot.runner;
  if (runner == nullptr) return;
  // The slot is marked vacant first, so destroying it again does nothing.
  slot.runner = nullptr;
  // A runner built in its place is a value-line runner, which owns nothing.
  if (static_cast<void*>(runner) != static_cast<void*>(slot.storage)) delete runner;
}

// Const because get calls it; m_chunks is mutable. Place 600 is slot 88 of chunk 2, and chunks 0
// and 1 may stay null. The vector holds pointers to chunks, so its growth does not move runners
// already built.
CRunnerSlots::Slot& CRunnerSlots::Place(size_t i) const {
  const size_t chunk = i / kChunkSize;
  if (chunk >= m_chunks.size()) m_chunks.resize(chunk + 1, nullptr);
  if (m_chunks[chunk] == nullptr) m_chunks[chunk] = new Slot[kChunkSize];
  return m_chunks[chunk][i % kChunkSize];
}

void CRunnerSlots::Grow(size_t n) {
  if (n <= m_capacity) return;
  // Growing by at least half keeps repeated small extensions cheap: from capacity 100, a request
  // for 101 gives 150.
  const size_t capacity = std::max(n, m_capacity + m_capacity / 2);
  std::unique_ptr<double[]> values(new double[capacity]);  // read only where a value was set
  if (m_size > 0) std::copy(m_values.get(), m_values.get() + m_size, values.get());
  m_values = std::move(values);
  m_capacity = capacity;
  m_states.reserve(capacity);
}

void CRunnerSlots::reserve(size_t n) { Grow(n); }

void CRunnerSlots::resize(size_t n) {
  if (n < m_size) {
    // Only chunks that were ever made can hold runners.
    for (size_t chunk = n / kChunkSize; chunk < m_chunks.size() && chunk * kChunkSize < m_size; ++chunk) {
      Slot* slots = m_chunks[chunk];
      if (slots == nullptr) continue;
      // Shrinking from 600 to 300 destroys slots 44 to 255 of chunk 1 and 0 to 87 of chunk 2.
      const size_t from = std::max(n, chunk * kChunkSize) - chunk * kChunkSize;
      const size_t to = std::min(m_size - chunk * kChunkSize, kChunkSize);
      for (size_t k = from; k < to; ++k) Destroy(slots[k]);
    }
  }
  // Must run before m_size changes, since Grow copies m_size old values.
  Grow(n);
  m_states.resize(n, kEmpty);
  m_size = n;
  if (n == 0) m_hasStyle = false;
}

CRunnerBase* CRunnerSlots::get(size_t i) const {
  if (i >= m_size) return nullptr;
  switch (m_states[i]) {
    case kEmpty: return nullptr;
    case kPlain: {
      Slot& slot = Place(i);
      // The state stays kPlain, so getValue still reads the number. The pointer is good until the
      // place is rewritten, emptied or dropped.
      if (slot.runner == nullptr) slot.runner = BuildValueRunner(slot.storage, m_style, m_values[i]);
      return slot.runner;
    }
    default: return Place(i).runner;
  }
}

void CRunnerSlots::SetValueSlow(size_t i, double value, const int32_t style[6]) {
  // A runner cached by get still carries the old value and has to go first.
  DropRunner(i);
  if (!m_hasStyle) {
    std::copy(style, style + 6, m_style);
    m_hasStyle = true;
  }
  m_values[i] = value;
  // All six words count: a style differing only in precision still gets its own runner.
  if (std::equal(style, style + 6, m_style)) {
    m_states[i] = kPlain;
    return;
  }
  // A place drawn in another style than the line's keeps a runner of its own.
  Slot& slot = Place(i);
  slot.runner = BuildValueRunner(slot.storage, style, value);
  m_states[i] = kRunner;
}

// The runner must come from the heap and not already sit in place i, because Destroy deletes
// whatever lies outside the slot's storage. A null runner leaves the place empty.
void CRunnerSlots::adopt(size_t i, CRunnerBase* runner) {
  DropRunner(i);
  Place(i).runner = runner;
  m_states[i] = runner != nullptr ? kRunner : kEmpty;
}

CRunnerSlots::CRunnerSlots(const CRunnerSlots& other) { *this = other; }

CRunnerSlots& CRunnerSlots::operator=(const CRunnerSlots& other) {
  // Without this check, clear would empty the source too.
  if (this == &other) return *this;
  clear();
  resize(other.m_size);
  if (m_size > 0) std::copy(other.m_values.get(), other.m_values.get() + m_size, m_values.get());
  std::copy(other.m_states.begin(), other.m_states.end(), m_states.begin());
  std::copy(other.m_style, other.m_style + 6, m_style);
  m_hasStyle = other.m_hasStyle;
  // Runners made so far are copied too: line runners carry the point of their last draw.
  for (size_t chunk = 0; chunk < other.m_chunks.size(); ++chunk) {
    const Slot* slots = other.m_chunks[chunk];
    if (slots == nullptr) continue;
    for (size_t k = 0; k < kChunkSize && chunk * kChunkSize + k < m_size; ++k) {
      if (slots[k].runner == nullptr) continue;
      Slot& slot = Place(chunk * kChunkSize + k);
      // Value-line runners land in this slot's own storage and the others on the heap, so the copy
      // shares no runner with its source.
      slot.runner = slots[k].runner->CloneInto(slot.storage, kInlineBytes);
    }
  }
  return *this;
}

CRunnerSlots::CRunnerSlots(CRunnerSlots&& other) noexcept { *this = std::move(other); }

CRunnerSlots& CRunnerSlots::operator=(CRunnerSlots&& other) noexcept {
  if (this != &other) {
    // Runners go before their chunks: deleting a chunk does not delete heap runners its slots
    // point to.
    clear();
    for (Slot* chunk : m_chunks) delete[] chunk;
    m_values = std::move(other.m_values);
    m_states = std::move(other.m_states);
    // Whole chunks change hands, so inline runners keep their addresses and Destroy still
    // recognises them.
    m_chunks = std::move(other.m_chunks);
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    std::copy(other.m_style, other.m_style + 6, m_style);
    m_hasStyle = other.m_hasStyle;
    other.m_states.clear();
    other.m_chunks.clear();
    other.m_size = 0;
    // With its values gone, a zero capacity makes the source allocate afresh if it is used again.
    other.m_capacity = 0;
    other.m_hasStyle = false;
  }
  return *this;
}

CRunnerSlots::~CRunnerSlots() {
  clear();
  for (Slot* chunk : m_chunks) delete[] chunk;
}

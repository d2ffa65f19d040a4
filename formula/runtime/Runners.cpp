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
  if (hasPrevious) {
    m_low = std::min({m_low, static_cast<double>(previous1), static_cast<double>(previous2)});
    m_high = std::max({m_high, static_cast<double>(previous1), static_cast<double>(previous2)});
  }
}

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

void CRunnerSlots::Destroy(Slot& slot) {
  CRunnerBase* runner = slot.runner;
  if (runner == nullptr) return;
  slot.runner = nullptr;
  // A runner built in its place is a value-line runner, which owns nothing.
  if (static_cast<void*>(runner) != static_cast<void*>(slot.storage)) delete runner;
}

void CRunnerSlots::resize(size_t n) {
  // Dropped places chunk by chunk: most hold runners built in place, which need no work.
  while (m_size > n) {
    const size_t chunk = (m_size - 1) / kChunkSize;
    const size_t from = std::max(n, chunk * kChunkSize);
    Slot* slots = m_chunks[chunk];
    for (size_t i = from - chunk * kChunkSize; i < m_size - chunk * kChunkSize; ++i) Destroy(slots[i]);
    m_size = from;
  }
  const size_t chunks = (n + kChunkSize - 1) / kChunkSize;
  while (m_chunks.size() > chunks) {
    delete[] m_chunks.back();
    m_chunks.pop_back();
  }
  while (m_chunks.size() < chunks) {
    m_chunks.reserve(chunks);
    m_chunks.push_back(new Slot[kChunkSize]);
  }
  m_size = n;
}

void CRunnerSlots::adopt(size_t i, CRunnerBase* runner) {
  Slot& slot = Place(i);
  Destroy(slot);
  slot.runner = runner;
}

CRunnerSlots::CRunnerSlots(const CRunnerSlots& other) { *this = other; }

CRunnerSlots& CRunnerSlots::operator=(const CRunnerSlots& other) {
  if (this == &other) return *this;
  clear();
  resize(other.m_size);
  for (size_t i = 0; i < m_size; ++i) {
    const CRunnerBase* source = other.get(i);
    if (source == nullptr) continue;
    Slot& slot = Place(i);
    slot.runner = source->CloneInto(slot.storage, kInlineBytes);
  }
  return *this;
}

CRunnerSlots::CRunnerSlots(CRunnerSlots&& other) noexcept : m_chunks(std::move(other.m_chunks)), m_size(other.m_size) {
  other.m_chunks.clear();
  other.m_size = 0;
}

CRunnerSlots& CRunnerSlots::operator=(CRunnerSlots&& other) noexcept {
  if (this != &other) {
    clear();
    m_chunks = std::move(other.m_chunks);
    m_size = other.m_size;
    other.m_chunks.clear();
    other.m_size = 0;
  }
  return *this;
}

CRunnerSlots::~CRunnerSlots() { clear(); }

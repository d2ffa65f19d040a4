/*
 * Keeps the drawing calls of a DC or a window in a list and checks drawn text for layout faults.
 * Each recorder hands the address of its own list to the drawing layer, so the list must outlive
 * that link, and the destructors cut it first. TextCollisions reads such a list and looks at
 * DrawText records alone.
 */
#include "platform/qt/testing/RecordingDC.h"

#include <QString>
#include <algorithm>

#include "platform/qt/detail/GdiState.h"

namespace {
std::vector<CDrawRecord> Matching(const CDrawRecordList& records, std::string_view op) {
  std::vector<CDrawRecord> found;
  for (const CDrawRecord& record : records) {
    if (record.op == op) found.push_back(record);
  }
  return found;
}
}  // namespace

CRecordingDC::CRecordingDC(int width, int height) {
  CreateCompatibleDC(nullptr);
  m_bitmap.CreateCompatibleBitmap(this, width, height);
  SelectObject(&m_bitmap);
  FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  SetBkColor(RGB(255, 255, 255));
  // Attached last, so the constructor's own white fill leaves no record.
  reinterpret_cast<DcState*>(m_hDC)->records = &m_records;
}

// The DC goes before the members do, since its state points at m_records and has m_bitmap
// selected.
CRecordingDC::~CRecordingDC() { DeleteDC(); }

std::vector<CDrawRecord> CRecordingDC::Find(std::string_view op) const { return Matching(m_records, op); }

void CRecordingDC::RecordCompatibleDCs() { reinterpret_cast<DcState*>(m_hDC)->recordCompatible = true; }

CWindowDrawRecorder::CWindowDrawRecorder(CWnd& wnd, bool throughBuffers) : m_hwnd(wnd.GetSafeHwnd()) {
  SetWindowDrawRecorder(m_hwnd, &m_records, throughBuffers);
}

// Passing null ends the recording before m_records is destroyed.
CWindowDrawRecorder::~CWindowDrawRecorder() { SetWindowDrawRecorder(m_hwnd, nullptr); }

std::vector<CDrawRecord> CWindowDrawRecorder::Find(std::string_view op) const { return Matching(m_records, op); }

namespace {
std::string Utf8(const CXStringT& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

std::string Describe(const CDrawRecord& record) {
  return "\"" + Utf8(record.shown) + "\" at " + std::to_string(record.extent.left) + ".." +
         std::to_string(record.extent.right) + " (box " + std::to_string(record.rect.left) + ".." +
         std::to_string(record.rect.right) + ", y " + std::to_string(record.extent.top) + ")";
}

// Empty text counts as blank too, because all_of holds for an empty range.
bool Blank(const CXStringT& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\n'; });
}
}  // namespace

std::vector<std::string> TextCollisions(const CDrawRecordList& records, int gap) {
  std::vector<const CDrawRecord*> texts;
  for (const CDrawRecord& record : records) {
    if (record.op != "DrawText" || Blank(record.shown) || record.extent.IsRectEmpty()) continue;
    // The same text drawn twice in one place (once per colour of a split) is one text.
    const bool again = std::any_of(texts.begin(), texts.end(), [&](const CDrawRecord* seen) {
      return seen->extent == record.extent && seen->shown == record.shown && seen->windowOrg == record.windowOrg;
    });
    if (!again) texts.push_back(&record);
  }
  std::vector<std::string> faults;
  for (const CDrawRecord* text : texts) {
    // With DT_NOCLIP a text may run past its box, so only clipped texts can be cut.
    const bool clipped = (text->format & DT_NOCLIP) == 0;
    if (clipped && (text->extent.left < text->rect.left || text->extent.right > text->rect.right)) {
      faults.push_back("cut: " + Describe(*text));
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const CDrawRecord& a = *texts[i];
      const CDrawRecord& b = *texts[j];
      // Extents are compared only under the same window origin.
      if (a.windowOrg != b.windowOrg) continue;
      // Lines need a real vertical overlap: 0..14 and 14..28 give 14 < 14, so they are separate
      // lines.
      const bool sameLine = std::max(a.extent.top, b.extent.top) < std::min(a.extent.bottom, b.extent.bottom);
      if (!sameLine) continue;
      // With a gap of 2, a text ending at 50 passes if the next starts at 52 and is a fault at 51.
      if (a.extent.right + gap <= b.extent.left || b.extent.right + gap <= a.extent.left) continue;
      faults.push_back("run together: " + Describe(a) + " and " + Describe(b));
    }
  }
  return faults;
}

#include "platform/qt/testing/RecordingDC.h"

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
  reinterpret_cast<DcState*>(m_hDC)->records = &m_records;
}

CRecordingDC::~CRecordingDC() { DeleteDC(); }

std::vector<CDrawRecord> CRecordingDC::Find(std::string_view op) const { return Matching(m_records, op); }

void CRecordingDC::RecordCompatibleDCs() { reinterpret_cast<DcState*>(m_hDC)->recordCompatible = true; }

CWindowDrawRecorder::CWindowDrawRecorder(CWnd& wnd, bool throughBuffers) : m_hwnd(wnd.GetSafeHwnd()) {
  SetWindowDrawRecorder(m_hwnd, &m_records, throughBuffers);
}

CWindowDrawRecorder::~CWindowDrawRecorder() { SetWindowDrawRecorder(m_hwnd, nullptr); }

std::vector<CDrawRecord> CWindowDrawRecorder::Find(std::string_view op) const { return Matching(m_records, op); }

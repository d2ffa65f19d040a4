// Recording device contexts for tests: every drawing call made through them is kept as a
// CDrawRecord (the call, its points, rectangle, text, colours and the DC state it drew
// with), and they still draw, so measuring and pixels behave as in any DC.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/DrawRecord.h"
#include "platform/qt/window/Wnd.h"

// A memory DC over a white bitmap of the given size.
class CRecordingDC : public CDC {
 public:
  explicit CRecordingDC(int width = 200, int height = 200);
  ~CRecordingDC() override;

  const CDrawRecordList& Records() const { return m_records; }
  // The records of one call, in order.
  std::vector<CDrawRecord> Find(std::string_view op) const;
  void Clear() { m_records.clear(); }
  // From now on, memory DCs made compatible with this one (and with those) record here too,
  // so that what is drawn through off-screen buffers can be read.
  void RecordCompatibleDCs();

 private:
  CBitmap m_bitmap;
  CDrawRecordList m_records;
};

// Records what a window's own DCs (WM_PAINT, client DCs) draw while it lives; with
// `throughBuffers`, also what the memory DCs made from them draw.
class CWindowDrawRecorder {
 public:
  explicit CWindowDrawRecorder(CWnd& wnd, bool throughBuffers = false);
  ~CWindowDrawRecorder();
  CWindowDrawRecorder(const CWindowDrawRecorder&) = delete;
  CWindowDrawRecorder& operator=(const CWindowDrawRecorder&) = delete;

  const CDrawRecordList& Records() const { return m_records; }
  std::vector<CDrawRecord> Find(std::string_view op) const;
  void Clear() { m_records.clear(); }

 private:
  HWND m_hwnd;
  CDrawRecordList m_records;
};

// Texts that do not fit in what was drawn: a DrawText whose lines reach past its own
// rectangle (cut by the clip; an ellipsis keeps a line inside), and two texts on one line
// that overlap or come closer than `gap` pixels (a name run into a price). One line of
// description per fault; empty when every text fits.
std::vector<std::string> TextCollisions(const CDrawRecordList& records, int gap = 2);

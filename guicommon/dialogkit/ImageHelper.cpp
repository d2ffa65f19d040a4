/*
 * Decodes a JPG resource into one held image and later stretches the whole of it over a rectangle;
 * the old picture and its size are dropped before each load, so a failed one leaves neither
 * behind.
 */
#include "guicommon/dialogkit/ImageHelper.h"

#include <vector>

CImageHelper::~CImageHelper() { m_image.Destroy(); }

bool CImageHelper::LoadJpgResource(UINT id) {
  Release();
  const std::vector<uint8_t> bytes = LoadResourceBytes(id, "JPG");
  if (bytes.empty() || !m_image.LoadFromMemory(bytes.data(), bytes.size())) return false;
  m_width = m_image.GetWidth();
  m_height = m_image.GetHeight();
  return true;
}

void CImageHelper::DrawStretched(CDC* dc, const CRect& rect) {
  if (dc == nullptr || m_image.IsNull()) return;
  dc->SetStretchBltMode(HALFTONE);
  m_image.Draw(dc->GetSafeHdc(), rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, m_width, m_height);
}

void CImageHelper::Release() {
  m_image.Destroy();
  m_width = 0;
  m_height = 0;
}

// Frame bar layout and the image manager.
#include "platform/qt/frame/ControlBar.h"

// Lays out a frame's bars by shrinking one rectangle as each visible bar takes its strip, and
// keeps a map from id to icon handle. In an 800x600 client area, a 30-high top bar and a 20-high
// bottom bar leave the client window 800x550. The icon map owns its handles: SetIcons feeds
// SetIcon, and replacing, clearing or destruction frees them.
CRect RepositionControlBars(CWnd& frame, CWnd* client) {
  CRect rest;
  frame.GetClientRect(&rest);
  for (HWND child = ::GetWindow(frame.m_hWnd, GW_CHILD); child != 0; child = ::GetWindow(child, GW_HWNDNEXT)) {
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandle(child));
    if (bar == nullptr || (bar->GetStyle() & WS_VISIBLE) == 0) continue;
    const int height = bar->CalcFixedLayout(rest.Width()).cy;
    if (bar->IsTopBar()) {
      bar->MoveWindow(rest.left, rest.top, rest.Width(), height);
      rest.top += height;
    } else {
      bar->MoveWindow(rest.left, rest.bottom - height, rest.Width(), height);
      rest.bottom -= height;
    }
  }
  // Bars taller than the frame leave an empty rest, not a negative height.
  if (rest.bottom < rest.top) rest.bottom = rest.top;
  if (client != nullptr && client->m_hWnd != 0) client->MoveWindow(&rest);
  return rest;
}

CXTPImageManager::~CXTPImageManager() { RemoveAll(); }

void CXTPImageManager::SetIcon(HICON icon, UINT id) {
  if (icon == nullptr) return;
  auto found = m_icons.find(id);
  if (found != m_icons.end()) {
    // Setting the same handle again must not destroy it, since the map goes on holding it.
    if (found->second != icon) ::DestroyIcon(found->second);
    found->second = icon;
    return;
  }
  m_icons.emplace(id, icon);
}

bool CXTPImageManager::SetIcons(UINT bitmapId, const UINT* ids, int count, int cx, COLORREF mask) {
  CImageList images;
  if (ids == nullptr || count <= 0 || !images.Create(bitmapId, cx, 0, mask)) return false;
  for (int i = 0; i < count && i < images.GetImageCount(); ++i) {
    if (ids[i] != 0) SetIcon(images.ExtractIcon(i), ids[i]);
  }
  return true;
}

HICON CXTPImageManager::GetIcon(UINT id) const {
  const auto found = m_icons.find(id);
  return found != m_icons.end() ? found->second : nullptr;
}

void CXTPImageManager::RemoveAll() {
  for (auto& [id, icon] : m_icons) ::DestroyIcon(icon);
  m_icons.clear();
}

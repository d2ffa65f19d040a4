/*
 * Finds window kinds by their description and turns one into a created window. Registrations fill
 * an ordered map, and the free functions pass their calls to the one catalogue that
 * GetWndTypeCatalogue holds. CreateWndByType looks up the creator, runs it, creates the window and
 * hands the result to its caller.
 */
#include "app/shell/base/WndTypeCatalogue.h"

#include <memory>

#include "app/shell/base/ShortcutPanelPages.h"
#include "app/widgets/WindowBases.h"

bool CWndTypeCatalogue::Register(const CXStringT& description, const CXStringT& names, WndTypeCreator creator) {
  if (description.empty() || creator == nullptr) return false;
  // For a description already present, emplace changes nothing and its second value is false.
  return m_entries.emplace(description, tag_WNDTYPE_STRUCT{description, names, creator}).second;
}

bool CWndTypeCatalogue::IsRegistered(const CXStringT& description) const {
  return m_entries.find(description) != m_entries.end();
}

int CWndTypeCatalogue::GetDescriptions(std::vector<CXStringT>& out) const {
  // The vector is not cleared: with two texts in it and three kinds registered, the result is 5.
  for (const auto& [description, entry] : m_entries) out.push_back(description);
  return static_cast<int>(out.size());
}

CXStringT CWndTypeCatalogue::GetNames(const CXStringT& description) const {
  const auto found = m_entries.find(description);
  // An unknown kind gives an empty text, as does a kind registered without names.
  return found != m_entries.end() ? found->second.names : CXStringT();
}

WndTypeCreator CWndTypeCatalogue::GetCreator(const CXStringT& description) const {
  const auto found = m_entries.find(description);
  return found != m_entries.end() ? found->second.creator : nullptr;
}

CGraphWndBase* CWndTypeCatalogue::Create(const CXStringT& description, CWnd* parent, int pageId,
                                         UINT controlId) const {
  const WndTypeCreator creator = GetCreator(description);
  if (creator == nullptr) return nullptr;
  // The smart pointer deletes the object if Create fails; only a created window is released to the
  // caller.
  std::unique_ptr<CGraphWndBase> wnd(creator());
  if (wnd == nullptr) return nullptr;
  // Create stores the page id before the window exists, as the window's own creation
  // handlers may read it.
  if (!wnd->Create(parent, pageId, controlId)) return nullptr;
  return wnd.release();
}

CWndTypeCatalogue& GetWndTypeCatalogue() {
  static CWndTypeCatalogue catalogue;
  return catalogue;
}

bool RegisterWndType(const CXStringT& description, const CXStringT& names, WndTypeCreator creator) {
  return GetWndTypeCatalogue().Register(description, names, creator);
}

bool IsWndTypeRegistered(const CXStringT& description) { return GetWndTypeCatalogue().IsRegistered(description); }

int GetWndTypeDescriptions(std::vector<CXStringT>& out) { return GetWndTypeCatalogue().GetDescriptions(out); }

CXStringT GetWndTypeNames(const CXStringT& description) { return GetWndTypeCatalogue().GetNames(description); }

WndTypeCreator GetWndTypeCreator(const CXStringT& description) {
  return GetWndTypeCatalogue().GetCreator(description);
}

CGraphWndBase* CreateWndByType(const CXStringT& description, CWnd* parent, int pageId, UINT controlId) {
  return GetWndTypeCatalogue().Create(description, parent, pageId, controlId);
}

// The first text must equal the pane title in saved layouts exactly. If it changed, panes saved
// under the old title would stay empty.
void RegisterProgramWndTypes() { RegisterWndType(u"主力监控", u"主,主力,主力监控", CZljkWnd::CreateObject); }

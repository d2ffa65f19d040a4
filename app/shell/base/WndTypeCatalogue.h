// The window-type catalogue: every window kind a page of a UI template can hold, under a
// description (the persistent key that saved page layouts keep as the pane title), three
// short names for the pane's tab ("主,主图,主图分析") and a creation function. One
// catalogue per process, made on first use so that registrations work whatever order the
// start-up code runs in; entries are never removed. UI thread only.
#pragma once

#include <map>
#include <vector>

#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "platform/core/WinTypes.h"

// Allocates a new, not yet created window object of one class; null on failure.
using WndTypeCreator = CGraphWndBase* (*)();

struct tag_WNDTYPE_STRUCT {
  CXStringT description;
  CXStringT names;  // three names separated by ASCII commas, shortest first
  WndTypeCreator creator = nullptr;
};

class CWndTypeCatalogue {
 public:
  // False, and nothing changes, for an empty description, one registered already (the
  // first stays) or a null creator.
  bool Register(const CXStringT& description, const CXStringT& names, WndTypeCreator creator);
  bool IsRegistered(const CXStringT& description) const;
  // Appends the descriptions in catalogue order; the size of the vector afterwards.
  int GetDescriptions(std::vector<CXStringT>& out) const;
  CXStringT GetNames(const CXStringT& description) const;
  WndTypeCreator GetCreator(const CXStringT& description) const;
  // A new window of the kind, created as a hidden child of `parent` with an empty
  // rectangle and the control id, knowing its page; null when the kind is unknown, its
  // creator gives nothing or the window cannot be created. The caller owns it.
  CGraphWndBase* Create(const CXStringT& description, CWnd* parent, int pageId, UINT controlId) const;

 private:
  // Ordered by the UTF-16 code units of the description, a prefix first.
  std::map<CXStringT, tag_WNDTYPE_STRUCT> m_entries;
};

CWndTypeCatalogue& GetWndTypeCatalogue();
bool RegisterWndType(const CXStringT& description, const CXStringT& names, WndTypeCreator creator);
bool IsWndTypeRegistered(const CXStringT& description);
int GetWndTypeDescriptions(std::vector<CXStringT>& out);
CXStringT GetWndTypeNames(const CXStringT& description);
WndTypeCreator GetWndTypeCreator(const CXStringT& description);
CGraphWndBase* CreateWndByType(const CXStringT& description, CWnd* parent, int pageId, UINT controlId);

// Registers the program's window kinds other than the charts', the information windows' and
// the quote lists' (start-up code; a second call changes nothing). The chart kinds come from
// RegisterChartWndTypes, the information windows' from RegisterInfoWndTypes, the quote
// lists' from RegisterQuotesWndTypes.
void RegisterProgramWndTypes();

// The page history behind the main views: every request to open a view (quote list,
// home page, K-line page) is recorded, each view class at most once with the most recent
// last, and Escape (shortcut 1116) goes back to the view opened before the current one.
// UI thread only.
#pragma once

#include <utility>

#include <functional>
#include <vector>

#include "common/XString.h"
#include "platform/qt/window/RuntimeClass.h"

// What the history needs of the application: the opener of a view by class and title
// (the application base's own opener, maximised), and the kind of page the K-line view's
// frame shows when that view is the main frame's active view (-1 when it is not active).
// The application sets it at start-up; unset parts count as "opens nothing" and "not the
// K-line view".
struct ViewHistoryHost {
  std::function<bool(const CRuntimeClass* viewClass, const CXStringT& title)> openView;
  std::function<int()> activeKLinePageKind;
};

class CViewHistory {
 public:
  struct Entry {
    const CRuntimeClass* viewClass = nullptr;
    CXStringT title;
  };

  // Installs the opener; the one it replaces comes back, for the caller to put back later.
  ViewHistoryHost SetHost(ViewHistoryHost host) { return std::exchange(m_host, std::move(host)); }

  // Records the view: false, and nothing changes, when it is the current view already;
  // an earlier entry of its class moves to the end with the new title.
  bool PushViewHistory(const CXStringT& title, const CRuntimeClass* viewClass);
  // Records the view and opens it; false when it was the current view already, without
  // an application object, or when the opener fails. Opening a view other than the list
  // or the home page switches every keyboard hook on.
  bool OpenViewWithHistory(const CRuntimeClass* viewClass, const CXStringT& title);
  // Escape: leaves cross-line mode, or moves an odd K-line page to the intraday page, or
  // reopens the previous view.
  void GoBackView();

  const std::vector<Entry>& Entries() const { return m_entries; }
  // Forgets every view; the host stays. For a new main window (and tests).
  void Clear() { m_entries.clear(); }

 private:
  std::vector<Entry> m_entries;
  ViewHistoryHost m_host;
};

// The process's history (made on first use, never cleared) and its operations.
CViewHistory& GetViewHistory();
bool PushViewHistory(const CXStringT& title, const CRuntimeClass* viewClass);
bool OpenViewWithHistory(const CRuntimeClass* viewClass, const CXStringT& title);
void GoBackView();

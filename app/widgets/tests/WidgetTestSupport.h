// Shared pieces of the widget tests: a plain top-level host window, a double click on a
// list's row, and a listener that records the dispatch-centre messages it is registered for.
#pragma once

#include <vector>

#include "app/widgets/BlockListCtrl.h"
#include "dispatch/Relayhub.h"
#include "platform/core/Messages.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace widget_test {

// A visible pop-up window to put children in.
class CHostWnd : public CWnd {
 public:
  bool Make(const RECT& rect = RECT{100, 100, 500, 400}) {
    return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, rect, nullptr, 0) != FALSE;
  }
};

// A user's double click in the middle of a visible row: first a click, which selects it.
inline void DoubleClickRow(CSpecialListCtrl& list, int row) {
  list.Invalidate(FALSE);
  list.UpdateWindow();
  const CPoint cell = list.RowToCell(row);
  const CPoint at = list.GetItemRect(cell.x, cell.y, 20).CenterPoint();
  vt::test::Click(list, at);
  vt::test::SendMouse(list, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

struct HubSeen {
  UINT type;
  WPARAM wParam;
  LPARAM lParam;
  POINT point;  // type 1: the point lParam addressed while the send ran
};

// A core window registered for some message types; it keeps what reaches it.
class HubListener {
 public:
  explicit HubListener(std::vector<StockMessageType> types) : m_types(std::move(types)) {
    m_hwnd = CreateCoreWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg < kStockMessageBase || msg >= kStockMessageBase + kStockMessageTypeCount) return 0;
      HubSeen s{msg - kStockMessageBase, w, l, POINT{}};
      if (s.type == SMT_MouseMove && l != 0) s.point = *reinterpret_cast<const POINT*>(l);
      m_seen.push_back(s);
      return 0;
    });
    for (StockMessageType t : m_types) CRelayhub::RegisterMsg(m_hwnd, t);
  }
  ~HubListener() {
    for (StockMessageType t : m_types) CRelayhub::UnRegisterMsg(m_hwnd, t);
    DestroyWindow(m_hwnd);
  }
  HubListener(const HubListener&) = delete;
  HubListener& operator=(const HubListener&) = delete;

  // What arrived, posted messages included; cleared by the call.
  std::vector<HubSeen> Take() {
    vt::test::PumpPending();
    return std::exchange(m_seen, {});
  }

 private:
  HWND m_hwnd = 0;
  std::vector<StockMessageType> m_types;
  std::vector<HubSeen> m_seen;
};

}  // namespace widget_test

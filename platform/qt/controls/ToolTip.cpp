// CToolTipCtrl over QToolTip.
#include "platform/qt/controls/ToolTip.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/QtText.h"

namespace {

constexpr int kInitial = 500;  // Windows' defaults: the double-click time and its multiples
constexpr int kReshow = kInitial / 5;
constexpr int kAutoPop = kInitial * 10;

using qtlayer::FromQ;
using qtlayer::ToQ;

// Each half is narrowed to a signed 16-bit value before it widens, so negative coordinates
// survive: a low word of 0xFFFB reads as -5, not 65531.
CPoint PointOf(LPARAM lParam) {
  return CPoint(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
}

// The inverse of PointOf. Going through uint16_t keeps the sign bits of a negative x out of the y
// half: (-5, 10) packs to 0x000AFFFB.
LPARAM LParamOf(CPoint point) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(point.y)) << 16) |
                             static_cast<uint16_t>(point.x));
}

}  // namespace

// Feeds a TTF_SUBCLASS tool window's mouse input to the control.
class CToolTipCtrl::CSubclassFilter : public QObject {
 public:
  explicit CSubclassFilter(CToolTipCtrl& owner) : m_owner(owner) {}

  // Turns Qt events into the messages RelayEvent takes, so subclassed tools and callers relaying
  // by hand share one path. It answers false in every case, because the widget must still get its
  // own event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    CWnd* wnd = widget != nullptr ? qtlayer::WndOfWidget(widget) : nullptr;
    if (wnd == nullptr) return false;
    MSG msg;
    msg.hwnd = wnd->m_hWnd;
    switch (event->type()) {
      case QEvent::MouseMove: {
        CPoint point(static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x(),
                     static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y());
        // The position goes through screen coordinates because HitTest compares client coordinates
        // of the CWnd.
        wnd->ScreenToClient(&point);
        msg.message = WM_MOUSEMOVE;
        msg.lParam = LParamOf(point);
        break;
      }
      // Any button arrives as WM_LBUTTONDOWN; RelayEvent treats the three button messages alike.
      case QEvent::MouseButtonPress:
        msg.message = WM_LBUTTONDOWN;
        break;
      case QEvent::Leave:
        msg.message = WM_MOUSELEAVE;
        break;
      default:
        return false;
    }
    m_owner.RelayEvent(&msg);
    return false;
  }

 private:
  CToolTipCtrl& m_owner;
};

// Two single-shot timers drive a tip: m_showTimer runs out the delay and calls ShowTip, which
// starts m_popTimer, which ends in Pop. That last Pop leaves m_hot set, so a tip that timed out
// does not return while the pointer stays on the same tool.
CToolTipCtrl::CToolTipCtrl() : m_filter(std::make_unique<CSubclassFilter>(*this)) {
  m_initial = kInitial;
  m_reshow = kReshow;
  m_autopop = kAutoPop;
  m_showTimer.setSingleShot(true);
  m_popTimer.setSingleShot(true);
  QObject::connect(&m_showTimer, &QTimer::timeout, [this] { ShowTip(); });
  QObject::connect(&m_popTimer, &QTimer::timeout, [this] { Pop(); });
}

CToolTipCtrl::~CToolTipCtrl() {
  // QToolTip has one tip for the whole application, so it is hidden only when this control put it
  // up.
  if (!m_shown.empty()) QToolTip::hideText();
  m_showTimer.stop();
  m_popTimer.stop();
}

// The window has no size and only receives messages; QToolTip draws the tip. The style is kept for
// DisplayText and not passed on to the window.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  m_style = style;
  return CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 0, 0), parent, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char16_t* text, const RECT* rect, UINT_PTR toolId, UINT flags) {
  if (wnd == nullptr) return FALSE;
  TOOLINFO info;
  info.hwnd = wnd->m_hWnd;
  info.lpszText = text;
  info.uFlags = flags;
  // As MFC: id 0 (or no rectangle) is a tool over the whole window.
  if (toolId == 0 || rect == nullptr) {
    info.uFlags |= TTF_IDISHWND;
    info.uId = wnd->m_hWnd;
  } else {
    info.rect = *rect;
    info.uId = toolId;
  }
  return AddTool(info);
}

// A whole-window tool is registered under the window named by its id, other tools under info.hwnd.
// A null text is stored as empty, and ShowTip shows nothing for it.
BOOL CToolTipCtrl::AddTool(const TOOLINFO& info) {
  const HWND window = (info.uFlags & TTF_IDISHWND) != 0 ? static_cast<HWND>(info.uId) : info.hwnd;
  if (!::IsWindow(window)) return FALSE;
  Tool tool;
  tool.hwnd = window;
  tool.id = info.uId;
  tool.flags = info.uFlags;
  tool.rect = info.rect;
  tool.text = info.lpszText != nullptr ? info.lpszText : u"";
  // Adding a tool that exists replaces it.
  if (Tool* existing = Find(info.hwnd, info.uId)) {
    *existing = tool;
  } else {
    m_tools.push_back(tool);
  }
  if ((tool.flags & TTF_SUBCLASS) != 0) {
    if (QWidget* widget = qtlayer::WidgetOf(window)) {
      // Without tracking, Qt delivers mouse moves only while a button is held, and hovering would
      // never reach the filter.
      widget->setMouseTracking(true);
      // However many tools share a widget, the filter stays installed on it once, so each event is
      // relayed once.
      widget->removeEventFilter(m_filter.get());
      widget->installEventFilter(m_filter.get());
    }
  }
  return TRUE;
}

// For a whole-window tool the id is itself a window handle and identifies it alone; other ids are
// unique only within their window. The pointer goes into m_tools, so it is invalid once a tool is
// added or erased.
CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) {
  for (Tool& tool : m_tools) {
    if ((tool.flags & TTF_IDISHWND) != 0 ? tool.id == id : tool.hwnd == hwnd && tool.id == id) return &tool;
  }
  return nullptr;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId) {
  if (wnd == nullptr) return;
  const UINT_PTR id = toolId != 0 ? toolId : wnd->m_hWnd;
  Tool* tool = Find(wnd->m_hWnd, id);
  if (tool == nullptr) return;
  // m_hot is an index into m_tools and must follow the erase: with tool 3 hot, deleting tool 1
  // makes it 2. Deleting the hot tool itself first cancels its tip or pending delay.
  const int index = static_cast<int>(tool - m_tools.data());
  if (index == m_hot) {
    Pop();
    m_hot = -1;
  } else if (index < m_hot) {
    --m_hot;
  }
  m_tools.erase(m_tools.begin() + index);
}

void CToolTipCtrl::UpdateTipText(const char16_t* text, CWnd* wnd, UINT_PTR toolId) {
  if (wnd == nullptr) return;
  Tool* tool = Find(wnd->m_hWnd, toolId != 0 ? toolId : wnd->m_hWnd);
  if (tool == nullptr) return;
  tool->text = text != nullptr ? text : u"";
  // A tip that shows follows its text.
  if (!m_shown.empty() && tool - m_tools.data() == m_hot) ShowTip();
}

// Id 0 is not mapped to the window handle here, since HitTest ignores the rectangle of a
// whole-window tool. A new rectangle counts from the next mouse move.
void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR toolId, const RECT& rect) {
  if (wnd == nullptr) return;
  if (Tool* tool = Find(wnd->m_hWnd, toolId)) tool->rect = rect;
}

CXStringT CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR toolId) const {
  if (wnd == nullptr) return {};
  const Tool* tool = const_cast<CToolTipCtrl*>(this)->Find(wnd->m_hWnd, toolId != 0 ? toolId : wnd->m_hWnd);
  return tool != nullptr ? tool->text : CXStringT();
}

// Forgetting the hot tool lets the first move after reactivation count as entering it, which
// starts the delay again.
void CToolTipCtrl::Activate(BOOL active) {
  m_active = active != FALSE;
  if (!m_active) {
    Pop();
    m_hot = -1;
  }
}

// The first match in the order of adding wins, so a whole-window tool hides the rectangle tools of
// the same window added after it.
int CToolTipCtrl::HitTest(HWND hwnd, CPoint point) const {
  for (size_t i = 0; i < m_tools.size(); ++i) {
    const Tool& tool = m_tools[i];
    if (tool.hwnd != hwnd) continue;
    if ((tool.flags & TTF_IDISHWND) != 0 || tool.rect.PtInRect(point)) return static_cast<int>(i);
  }
  return -1;
}

void CToolTipCtrl::RelayEvent(const MSG* msg) {
  if (msg == nullptr || !m_active) return;
  switch (msg->message) {
    case WM_MOUSEMOVE: {
      const CPoint point = PointOf(msg->lParam);
      const int hit = HitTest(msg->hwnd, point);
      if (hit >= 0) {
        // Updated even when the tool stays the same, so the tip appears where the pointer last
        // moved, not where it entered.
        m_hotPoint = point;
        if (CWnd* wnd = CWnd::FromHandle(msg->hwnd)) wnd->ClientToScreen(&m_hotPoint);
      }
      if (hit == m_hot) return;
      // Read before Pop, which clears m_shown. Going straight from a visible tip to another tool
      // waits only m_reshow (100 ms by default, not 500); crossing a gap between tools pops the
      // tip and brings the full delay back.
      const bool wasShown = !m_shown.empty();
      Pop();
      m_hot = hit;
      if (hit >= 0) m_showTimer.start(wasShown ? m_reshow : m_initial);
      return;
    }
    // m_hot is kept, unlike on leaving, so further moves over the same tool stop at the hit ==
    // m_hot test.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // The tip goes and stays away until the mouse moves to another tool.
      Pop();
      return;
    case WM_MOUSELEAVE:
      Pop();
      m_hot = -1;
      return;
    default:
      return;
  }
}

int CToolTipCtrl::SetMaxTipWidth(int width) { return std::exchange(m_maxWidth, width); }

void CToolTipCtrl::SetDelayTime(DWORD which, int time) {
  switch (which) {
    // Derives all three times from one: 1000 gives 1000 to show, 200 to reshow and 10000 until it
    // goes. A negative time restores the defaults.
    case TTDT_AUTOMATIC:
      m_initial = time < 0 ? kInitial : time;
      m_reshow = time < 0 ? kReshow : time / 5;
      m_autopop = time < 0 ? kAutoPop : time * 10;
      break;
    case TTDT_INITIAL:
      m_initial = time < 0 ? kInitial : time;
      break;
    case TTDT_RESHOW:
      m_reshow = time < 0 ? kReshow : time;
      break;
    case TTDT_AUTOPOP:
      m_autopop = time < 0 ? kAutoPop : time;
      break;
    default:
      break;
  }
}

int CToolTipCtrl::GetDelayTime(DWORD which) const {
  switch (which) {
    case TTDT_INITIAL:
      return m_initial;
    case TTDT_RESHOW:
      return m_reshow;
    case TTDT_AUTOPOP:
      return m_autopop;
    default:
      return 0;
  }
}

// Also cancels a tip still waiting for its delay. A non-empty m_shown is the mark that a tip is
// up, so it must be cleared with the hiding.
void CToolTipCtrl::Pop() {
  m_showTimer.stop();
  m_popTimer.stop();
  if (!m_shown.empty()) QToolTip::hideText();
  m_shown.clear();
}

CXStringT CToolTipCtrl::DisplayText(const CXStringT& text) const {
  CXStringT plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unless TTS_NOPREFIX is set, a single ampersand is dropped and a double one becomes one:
    // "Save && &Exit" shows as "Save & Exit".
    if ((m_style & TTS_NOPREFIX) == 0 && text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        plain.push_back(u'&');
        ++i;
      }
      continue;
    }
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    plain.push_back(text[i]);
  }
  if (m_maxWidth <= 0) return plain;
  // Greedy wrap of each line: break after the last blank that fits, else between units.
  const QFontMetrics metrics(QToolTip::font());
  CXStringT out;
  size_t start = 0;
  // The test includes the end itself so that a text ending in a line break keeps its empty last
  // line.
  while (start <= plain.size()) {
    size_t end = plain.find(u'\n', start);
    if (end == CXStringT::npos) end = plain.size();
    QString line = ToQ(std::u16string_view(plain).substr(start, end - start));
    while (metrics.horizontalAdvance(line) > m_maxWidth && line.size() > 1) {
      // At least one unit is cut each round, even if it is wider than the limit, so the loop
      // always advances.
      qsizetype cut = 1;
      while (cut < line.size() && metrics.horizontalAdvance(line.left(cut + 1)) <= m_maxWidth) ++cut;
      // Looks one unit past the cut, so a word that fits exactly before a blank stays whole. A
      // blank at position 0 is not used, as it would give an empty line.
      const qsizetype blank = line.left(cut + 1).lastIndexOf(u' ');
      if (blank > 0) cut = blank;
      const QString head = line.left(cut);
      out += FromQ(head);
      out.push_back(u'\n');
      line = line.mid(cut).trimmed();
    }
    out += FromQ(line);
    if (end == plain.size()) break;
    out.push_back(u'\n');
    start = end + 1;
  }
  return out;
}

void CToolTipCtrl::ShowTip() {
  if (!m_active || m_hot < 0 || static_cast<size_t>(m_hot) >= m_tools.size()) return;
  const Tool& tool = m_tools[static_cast<size_t>(m_hot)];
  const CXStringT text = DisplayText(tool.text);
  if (text.empty()) {
    Pop();
    return;
  }
  m_shown = text;
  // Below the cursor, as Windows places it.
  QToolTip::showText(QPoint(m_hotPoint.x, m_hotPoint.y + 20), ToQ(text), qtlayer::WidgetOf(tool.hwnd), QRect(),
                     m_autopop);
  // Qt gets the same duration, but this timer is what clears m_shown when the time is up.
  m_popTimer.start(m_autopop);
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TTM_ACTIVATE:
      Activate(static_cast<BOOL>(wParam));
      return 0;
    case TTM_SETDELAYTIME:
      // The time is the signed low word, so -1 arrives as negative and restores the default.
      SetDelayTime(static_cast<DWORD>(wParam), static_cast<int16_t>(lParam & 0xFFFF));
      return 0;
    case TTM_RELAYEVENT:
      RelayEvent(reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_GETTOOLCOUNT:
      return GetToolCount();
    case TTM_SETMAXTIPWIDTH:
      return SetMaxTipWidth(static_cast<int>(lParam));
    case TTM_POP:
      Pop();
      return 0;
    case TTM_ADDTOOLW:
      return lParam != 0 ? AddTool(*reinterpret_cast<const TOOLINFO*>(lParam)) : FALSE;
    case TTM_DELTOOLW:
    case TTM_UPDATETIPTEXTW: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (info == nullptr) return 0;
      CWnd* wnd = CWnd::FromHandle(info->hwnd);
      // A whole-window tool is looked up by the window in uId, as info->hwnd may be another one;
      // the id 0 passed below then stands for that window's handle.
      CWnd* idWnd = (info->uFlags & TTF_IDISHWND) != 0 ? CWnd::FromHandle(static_cast<HWND>(info->uId)) : wnd;
      if (idWnd == nullptr) return 0;
      const UINT_PTR id = info->uId;
      if (message == TTM_DELTOOLW) {
        DelTool(idWnd, (info->uFlags & TTF_IDISHWND) != 0 ? 0 : id);
      } else {
        UpdateTipText(info->lpszText, idWnd, (info->uFlags & TTF_IDISHWND) != 0 ? 0 : id);
      }
      return 0;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

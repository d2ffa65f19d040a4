// CToolTipCtrl: tips for tools that are whole windows or rectangles of a window, shown
// with QToolTip.
//
// Mouse messages reach the control through RelayEvent, or, for tools added with
// TTF_SUBCLASS, from the tool window's own input. When the mouse rests on a tool for the
// initial delay its tip shows; it goes after the auto-pop time, when the mouse leaves the
// tool or a button goes down. Moving from one tool to another while a tip shows uses the
// reshow delay. SetMaxTipWidth makes tips wrap to that width (and keep their line breaks);
// without TTS_NOPREFIX an '&' is dropped ("&&" shows one). The TTM_* messages act as the
// member functions do. UI thread only.
#pragma once

#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/window/Wnd.h"

inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;

inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_SUBCLASS = 0x0010;

inline constexpr DWORD TTDT_AUTOMATIC = 0;
inline constexpr DWORD TTDT_RESHOW = 1;
inline constexpr DWORD TTDT_AUTOPOP = 2;
inline constexpr DWORD TTDT_INITIAL = 3;

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
inline constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLW;
inline constexpr UINT TTM_DELTOOL = TTM_DELTOOLW;
inline constexpr UINT TTM_UPDATETIPTEXT = TTM_UPDATETIPTEXTW;

struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = 0;      // the window that holds the tool
  UINT_PTR uId = 0;   // the tool's id, or with TTF_IDISHWND the tool's window
  RECT rect{};        // client coordinates of hwnd (not with TTF_IDISHWND)
  const char16_t* lpszText = nullptr;
};

class PLATFORM_QT_EXPORT CToolTipCtrl : public CWnd {
 public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;

  // A hidden pop-up owned by `parent`; `style` takes TTS_*.
  BOOL Create(CWnd* parent, DWORD style = 0);

  // A tool over `wnd`: its whole client area when `rect` is null or `toolId` is 0 (the
  // id is then the window), else the rectangle with `toolId`. False for a dead window.
  // The calls below name a tool the same way: `wnd` with id 0, or `wnd` and its id.
  BOOL AddTool(CWnd* wnd, const char16_t* text, const RECT* rect = nullptr, UINT_PTR toolId = 0,
               UINT flags = 0);
  BOOL AddTool(const TOOLINFO& info);
  void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
  void UpdateTipText(const char16_t* text, CWnd* wnd, UINT_PTR toolId = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR toolId, const RECT& rect);
  int GetToolCount() const { return static_cast<int>(m_tools.size()); }
  CXStringT GetText(CWnd* wnd, UINT_PTR toolId = 0) const;

  void Activate(BOOL active);
  void RelayEvent(const MSG* msg);
  int SetMaxTipWidth(int width);
  int GetMaxTipWidth() const { return m_maxWidth; }
  // TTDT_AUTOMATIC sets all three from `time` (initial = time, reshow = time / 5, auto-pop
  // = time * 10); a negative time restores the defaults.
  void SetDelayTime(DWORD which, int time);
  void SetDelayTime(UINT delay) { SetDelayTime(TTDT_AUTOMATIC, static_cast<int>(delay)); }
  int GetDelayTime(DWORD which) const;
  void Pop();

  // What shows now: empty when no tip does.
  CXStringT GetShownText() const { return m_shown; }
  // The text as it would show: prefixes handled and wrapped to the maximum width.
  CXStringT DisplayText(const CXStringT& text) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Tool {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    UINT flags = 0;
    CRect rect;
    CXStringT text;
  };
  class CSubclassFilter;

  Tool* Find(HWND hwnd, UINT_PTR id);
  int HitTest(HWND hwnd, CPoint point) const;
  void ShowTip();

  DWORD m_style = 0;
  bool m_active = true;
  int m_maxWidth = -1;
  int m_initial = 500;
  int m_reshow = 100;
  int m_autopop = 5000;
  std::vector<Tool> m_tools;
  int m_hot = -1;          // the tool under the mouse
  CPoint m_hotPoint;       // screen point of the last move over it
  CXStringT m_shown;
  QTimer m_showTimer;
  QTimer m_popTimer;
  std::unique_ptr<CSubclassFilter> m_filter;
};

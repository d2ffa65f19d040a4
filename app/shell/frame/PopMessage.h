// The pop-up message window and the message dialog. Messages the account server pushes
// (type 46) appear in a small translucent window that rises at the bottom-right corner of
// the screen, stays a few seconds and sinks away; the user pages through the messages
// kept and clicks one to read its detail in CMsgDialog, a growing pop-up with the full
// text in a read-only editor. The rotating message bar shows its details in the same
// dialog.
//
// UI thread only; type 46 arrives sent from the account-server client's thread, so its
// handler runs here. A recursive lock guards the list against re-entrant handlers.
#pragma once

#include <deque>

#include "app/widgets/DialogBases.h"
#include "app/widgets/SimpleEditCtrl.h"
#include "common/ShareSection.h"
#include "common/XString.h"

// A message from the account server: a one-line summary and its detail text.
struct tag_SOCKET_MESSAGE_STRUCT {
  int nReserved = 0;
  CXStringT strSummary;
  CXStringT strDetail;
};

// How many messages a window keeps: the newest, so that a long-running session with a
// chatty server cannot grow without end.
inline constexpr size_t kMaxKeptMessages = 100;

// The text with a line feed after every full chunk of 34 characters.
CXStringT WrapEvery34(const CXStringT& text);

class CMsgDialog : public CStockAnimationDialogBase {
 public:
  CMsgDialog();

  CSimpleEditCtrl m_edit;

  // Shows `text` wrapped to `rect`'s width; makes the dialog (titled `title`, as a
  // modeless pop-up owned by `owner`) and its editor when they do not exist yet. An
  // existing dialog keeps its title.
  void ShowMessage(const CXStringT& title, const CXStringT& text, const RECT& rect, CWnd* owner);
  // Breaks every line whose pixels in the editor's font pass the rectangle's width less
  // 50 with CR LF; every character of `text` is kept, in order.
  CXStringT WrapText(const CXStringT& text, const RECT& rect);

  void OnDraw(CDC* dc) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
};

class CAlphaPopWindow : public CStockWndBase {
 public:
  CAlphaPopWindow();

  static constexpr UINT_PTR kFadeInTimer = 0;
  static constexpr UINT_PTR kSlideUpTimer = 1;
  static constexpr UINT_PTR kSlideDownTimer = 2;
  static constexpr UINT_PTR kHoldTimer = 3;
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 108;
  static constexpr int kStep = 4;  // pixels per rise or sink step

  // Keeps the message, makes it current and shows the window.
  void AddMessage(const CXStringT& summary, const CXStringT& detail);
  // Starts the rise of a live window from wherever it is.
  void ShowPopup();

  const CXStringT& GetTitle() const { return m_strTitle; }
  const CXStringT& GetCurrentText() const { return m_strCurrentText; }
  int GetCurrentIndex() const { return m_nCurrentIndex; }
  size_t GetMessageCount() const { return m_messages.size(); }
  const tag_SOCKET_MESSAGE_STRUCT& GetMessage(size_t index) const { return m_messages[index]; }
  int GetCurrentTop() const { return m_nCurrentTop; }
  int GetScreenHeight() const { return m_nScreenHeight; }
  int GetAlpha() const { return m_nAlpha; }
  CSpecialControlWndBase<CMsgDialog>& GetMsgDialog() { return m_dialog; }

  CRect m_rcClient;
  CRect m_rcText;
  CRect m_rcTitle;
  CRect m_rcPrev;
  CRect m_rcNext;
  CRect m_rcClose;
  const CRect& GetCloseRect() const { return m_rcClose; }

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum Button { kNoButton = 0, kPrevButton, kNextButton, kCloseButton };
  void SetAlpha(int alpha);
  void MoveTo(int top);
  void UpdateTitle();
  Button ButtonAt(CPoint point) const;
  void DrawButton(CDC* dc, Button button, const CRect& rect);

  CShareSection m_lock;
  std::deque<tag_SOCKET_MESSAGE_STRUCT> m_messages;
  int m_nCurrentIndex = -1;
  CSpecialControlWndBase<CMsgDialog> m_dialog;
  int m_nFadeIn = 180;
  int m_nFadeOut = 200;
  int m_nAlpha = 255;
  bool m_bTrackingLeave = false;
  COLORREF m_crBackground = 0xC4501E;
  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;
  int m_nCurrentTop = 0;
  DWORD m_dwHoldStart = 0;
  CXStringT m_strTitle = u"弹出消息";
  CXStringT m_strCurrentText = u"尚未收到任何消息!";
  bool m_bTextHover = false;
  Button m_hoverButton = kNoButton;
  Button m_pressedButton = kNoButton;
  CAutoFont m_font;
  CAutoFont m_hoverFont;
};

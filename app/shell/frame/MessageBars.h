// The rotating message bar of the first status bar and the animated text bar it shows its
// messages in. CDynMsgBar keeps the real-time messages the account server broadcasts
// (type 45) and shows one at a time, the next every 20 seconds with a dissolve; its two
// arrow buttons page by hand, and a click on the text opens the whole message in the
// message dialog. CAnimationTextBar draws one line of text and performs the dissolve.
//
// The dissolve runs on a timer of the text bar, a frame of steps per tick, so that no
// handler runs inside it and the bar may be destroyed at any time between frames.
//
// UI thread only; type 45 arrives sent from the account-server client's thread, so its
// handler runs here. A recursive lock guards the list against re-entrant handlers.
#pragma once

#include <deque>
#include <memory>

#include "app/shell/frame/PopMessage.h"
#include "app/widgets/StockButton.h"
#include "common/ShareSection.h"
#include "guicommon/Panecommon.h"

class CAnimationTextBar : public CStockWndBase {
 public:
  CAnimationTextBar();
  ~CAnimationTextBar() override;

  static constexpr UINT_PTR kDissolveTimer = 2;
  // Each picture opens in kDissolveSteps steps, shown kDissolveStepsPerFrame at a time, a
  // frame every kDissolveFrameMs: the whole change in ten wake-ups of the thread.
  static constexpr int kDissolveSteps = 10;
  static constexpr int kDissolveStepsPerFrame = 2;
  static constexpr UINT kDissolveFrameMs = 60;

  // A shown child of `parent`.
  BOOL Create(CWnd* parent, UINT id);
  // Dissolves what the bar shows into black, then the new text into view. The text it shows
  // already has nothing to dissolve: only the detail is taken.
  void SetTextAnimated(const CXStringT& text, const CXStringT& detail);
  // Replaces the text at once.
  void SetText(const CXStringT& text, const CXStringT& detail);

  const CXStringT& GetText() const { return m_strText; }
  const CXStringT& GetDetail() const { return m_strDetail; }
  bool IsDissolving() const { return m_dissolve != nullptr; }
  CSpecialControlWndBase<CMsgDialog>& GetMsgDialog() { return m_dialog; }

  COLORREF m_crText = 0x00FFFF;
  CAutoFont m_font;

  void OnDraw(CDC* dc) override;

 protected:
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

 private:
  struct Dissolve;
  // The current text over black, as the window shows it, into `dc`.
  void DrawPicture(CDC* dc, const CRect& client);
  void StopDissolve();

  CXStringT m_strText;
  CXStringT m_strDetail;
  CXStringT m_strPendingText;
  CXStringT m_strPendingDetail;
  std::unique_ptr<Dissolve> m_dissolve;
  CSpecialControlWndBase<CMsgDialog> m_dialog;
};

class CDynMsgBar : public CAnimationTextBar {
 public:
  CDynMsgBar();
  ~CDynMsgBar() override;

  static constexpr UINT kBarId = 91;
  static constexpr UINT kPrevButtonId = 99;
  static constexpr UINT kNextButtonId = 100;
  static constexpr UINT kTextBarId = 101;
  static constexpr UINT_PTR kRotateTimer = 1;
  static constexpr UINT kRotateMs = 20000;

  // The bar inside `parent` with its buttons and text bar, rotating, listening for type 45.
  BOOL Create(CWnd* parent);
  // Keeps a message with a summary; what is shown does not change.
  void AddMessage(const CXStringT& summary, const CXStringT& detail);
  // The next message, wrapping, dissolved in (the rotation's timer tick).
  void ShowNextMessage();

  int GetCurrentIndex() const { return m_nCurrentIndex; }
  size_t GetMessageCount() const { return m_messages.size(); }
  const tag_SOCKET_MESSAGE_STRUCT& GetMessage(size_t index) const { return m_messages[index]; }
  CAnimationTextBar& GetTextBar() { return m_wndText; }
  CStockRegular_Direction_Button& GetPrevButton() { return m_btnPrev; }
  CStockRegular_Direction_Button& GetNextButton() { return m_btnNext; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Page(bool forward);

  CShareSection m_lock;
  CStockRegular_Direction_Button m_btnPrev;
  CStockRegular_Direction_Button m_btnNext;
  CAnimationTextBar m_wndText;
  std::deque<tag_SOCKET_MESSAGE_STRUCT> m_messages;
  int m_nCurrentIndex = -1;
};

// CBubbleToolTip: the semi-transparent balloon beside the chart cross line, with a
// rounded body, a pointed anchor at the given screen point, a three-colour background and
// a one-pixel grey frame. Its text (HTML-like markup or plain text) passes the allow-list
// of BubbleToolTip.h and is laid out by CBubbleTextDocument, which loads nothing; a click
// hides it, after opening an http or https link under the pointer, and so do a key, the
// wheel, a press on its frame and the application's loss of activation.
#pragma once

#include <QTextDocument>
#include <memory>

#include "app/drawing/BubbleToolTip.h"
#include "platform/qt/window/Wnd.h"

class CImage;

// The layout of a flag text. A flag text comes from a user formula: whatever it names (a
// style's url(), an image) is never read, from a file, the network or a device.
class CBubbleTextDocument : public QTextDocument {
 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

class CBubbleToolTip : public CWnd {
 public:
  explicit CBubbleToolTip(CWnd* owner);
  ~CBubbleToolTip() override;

  // Creates the window on first use, then shows the text with the anchor tip at (x, y).
  BOOL ShowBubble(const CXStringT& text, CWnd* parent, int x, int y);
  // The window must exist. An empty text changes nothing.
  void ShowTextAt(const CXStringT& text, int x, int y);
  void SetTransparency();
  void SetColorScheme(int scheme);
  // A null colour (-1) removes the frame.
  void SetBorderColor(long color) { m_border = color; }

  int Alpha() const { return m_alpha; }
  int Direction() const { return m_direction; }
  CXStringT ShownMarkup() const { return m_markup; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CWnd* m_owner;

 private:
  void Paint();
  // The laid-out text as a picture, made once for each text shown.
  void RenderText();

  int m_alpha = 170;
  int m_defaultDirection = kBubbleDefaultDirection;
  int m_direction = kBubbleDefaultDirection;
  COLORREF m_colors[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  long m_border = -1;
  CXStringT m_markup;
  std::unique_ptr<CBubbleTextDocument> m_document;
  std::unique_ptr<CImage> m_textPicture;
  CRect m_body;  // window coordinates
};

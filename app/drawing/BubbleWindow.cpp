/*
 * Shows a flag text as a layered popup window whose outline is the bubble itself. ShowBubble
 * creates the window once and passes on to ShowTextAt, which cleans the text, lays it out, asks
 * PlaceBubble for a place, and then sets picture, shape and position before painting. Paint and
 * the click handling both work from the body rectangle and document stored by the last ShowTextAt,
 * so these must change together.
 */
#include "app/drawing/BubbleWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>

#include "guicommon/dialogkit/GdiPath.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/Image.h"

namespace {

// The space between the body's edge and the text. Sizing, drawing and the link hit test all use it
// and must agree.
constexpr int kMargin = 12;

// The kit's markup as Qt rich text: line feeds are breaks, tabs the kit's tab, "<<" a
// literal "<", and the kit's entities.
QString ToRichText(const CXStringT& markup) {
  // Expects text from SanitizeBubbleMarkup, since a single "<" goes to Qt as the start of a tag.
  // Carriage returns are dropped so that "\r\n" makes one break.
  QString out;
  for (size_t i = 0; i < markup.size(); ++i) {
    const char16_t c = markup[i];
    if (c == u'\r') continue;
    if (c == u'\n') {
      out += QStringLiteral("<br>");
    } else if (c == u'\t') {
      out += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    } else if (c == u'<' && i + 1 < markup.size() && markup[i + 1] == u'<') {
      out += QStringLiteral("&lt;");
      ++i;
    } else {
      out += QChar(c);
    }
  }
  return out;
}

CRect VirtualScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return CRect(0, 0, 1920, 1080);
  // Covers all the screens of the desktop. The right and bottom are computed from the size because
  // QRect's own right() is one pixel less than the exclusive edge CRect uses.
  const QRect r = screen->virtualGeometry();
  return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

}  // namespace

QVariant CBubbleTextDocument::loadResource(int, const QUrl&) { return {}; }

CBubbleToolTip::CBubbleToolTip(CWnd* owner) : m_owner(owner) {}

CBubbleToolTip::~CBubbleToolTip() {
  // Done while the members still exist and messages still reach this class's WindowProc.
  if (GetSafeHwnd() != 0) DestroyWindow();
}

BOOL CBubbleToolTip::ShowBubble(const CXStringT& text, CWnd* parent, int x, int y) {
  if (GetSafeHwnd() == 0) {
    m_direction = m_defaultDirection;
    // Created empty and hidden; ShowTextAt gives it size and place. On later calls the parent is
    // not used.
    if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, u"", WS_POPUP, CRect(), parent, 0)) return FALSE;
    // The layered style has to be there before an alpha value can be set.
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(0, static_cast<BYTE>(m_alpha), LWA_ALPHA);
  }
  ShowTextAt(text, x, y);
  return TRUE;
}

void CBubbleToolTip::ShowTextAt(const CXStringT& text, int x, int y) {
  if (text.empty() || GetSafeHwnd() == 0) return;
  m_markup = SanitizeBubbleMarkup(text);
  m_document = std::make_unique<CBubbleTextDocument>();
  m_document->setDefaultFont(QFont(QStringLiteral("Verdana"), 10));
  // Font and style sheet come before setHtml, because Qt applies the default sheet to HTML
  // inserted after it.
  m_document->setDefaultStyleSheet(QStringLiteral("body { color: black; } a { color: blue; text-decoration: none; }"));
  m_document->setDocumentMargin(0);
  m_document->setHtml(ToRichText(m_markup));
  m_document->setTextWidth(m_document->idealWidth());
  const QSizeF size = m_document->size();
  // Rounded up so that no part of a pixel is cut off: a layout of 100.2 by 30 gives a body of 125
  // by 54.
  const CSize body(static_cast<int>(std::ceil(size.width())) + 2 * kMargin,
                   static_cast<int>(std::ceil(size.height())) + 2 * kMargin);
  // Starts from the default direction, not the last one used, so a flip near the screen border
  // does not carry over to the next text.
  const BubblePlacement place = PlaceBubble(m_defaultDirection, CPoint(x, y), body, VirtualScreen());
  m_direction = place.direction;
  const int W = place.window.Width();
  const int H = place.window.Height();
  const int edge = m_direction & 0x30;
  // Takes the anchor strip off the edge where PlaceBubble added it. With a left anchor the body
  // starts at 16 and the text at 28.
  m_body = CRect(edge == 32 ? kBubbleAnchorHeight : 0, edge == 0 ? kBubbleAnchorHeight : 0,
                 edge == 48 ? W - kBubbleAnchorHeight : W, edge == 16 ? H - kBubbleAnchorHeight : H);
  RenderText();
  // By the Win32 rule the window owns the region from here on, so it is not deleted.
  SetWindowRgn(MakeBubbleRegion(m_direction, place.tip.x, place.tip.y, W, H), TRUE);
  SetWindowPos(&wndTop, place.window.left, place.window.top, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Paint();
}

void CBubbleToolTip::RenderText() {
  // Drawn through a picture with alpha so that the text blends over the fill.
  QImage text(static_cast<int>(std::ceil(m_document->size().width())) + 1,
              static_cast<int>(std::ceil(m_document->size().height())) + 1, QImage::Format_ARGB32);
  text.fill(Qt::transparent);
  {
    QPainter painter(&text);
    m_document->drawContents(&painter);
  }
  // PNG keeps the alpha channel on the way into CImage. If loading fails, the picture is reset and
  // Paint draws the bubble without text.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  text.save(&buffer, "PNG");
  m_textPicture = std::make_unique<CImage>();
  if (!m_textPicture->LoadFromMemory(png.constData(), static_cast<size_t>(png.size()))) m_textPicture.reset();
}

void CBubbleToolTip::SetTransparency() {
  // More opaque than the initial 170, out of 255. Before the window exists the value is only
  // stored, and ShowBubble applies it on creation.
  m_alpha = 210;
  if (GetSafeHwnd() != 0) {
    SetLayeredWindowAttributes(0, static_cast<BYTE>(m_alpha), LWA_ALPHA);
    Invalidate(TRUE);
  }
}

void CBubbleToolTip::SetColorScheme(int scheme) {
  BubbleSchemeColors(scheme, m_colors[0], m_colors[1], m_colors[2]);
}

void CBubbleToolTip::Paint() {
  if (GetSafeHwnd() == 0 || !m_document) return;
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The background runs from the begin colour through the middle to the end, top down;
  // the anchor strip continues it.
  const RectF area(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height()));
  CGdiPath whole;
  whole.MakeRectangle(area);
  // COLORREF has red in the low byte and GDI+ has it in the third, so the bytes are swapped:
  // 0x00CFFF becomes 0xFFFFCF00.
  auto argb = [](COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
  Gdiplus::Graphics graphics(dc.GetSafeHdc());
  Gdiplus::LinearGradientBrush brush(area, Gdiplus::Color(argb(m_colors[0])), Gdiplus::Color(argb(m_colors[2])),
                                     Gdiplus::LinearGradientModeVertical);
  const Gdiplus::Color stops[3] = {argb(m_colors[0]), argb(m_colors[1]), argb(m_colors[2])};
  const float positions[3] = {0.0f, 0.5f, 1.0f};
  brush.SetInterpolationColors(stops, positions, 3);
  graphics.FillPath(&brush, &whole);

  if (m_textPicture) m_textPicture->Draw(dc.GetSafeHdc(), m_body.left + kMargin, m_body.top + kMargin);
  if (m_border >= 0) {
    CRgn frame;
    // GetWindowRgn copies into an existing region, so an empty one must be made first. Framing the
    // copy makes the line follow the corners and the anchor.
    frame.CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(static_cast<HRGN>(frame.m_hObject)) != 0) {
      CBrush border(static_cast<COLORREF>(m_border));
      dc.FrameRgn(&frame, &border, 1, 1);
    }
  }
}

LRESULT CBubbleToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The CPaintDC is opened and closed just to mark the window as painted, otherwise WM_PAINT
    // would keep coming. Paint uses its own client DC because ShowTextAt calls it outside this
    // message.
    case WM_PAINT: {
      { CPaintDC dc(this); }
      Paint();
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (m_document) {
        // Turns the click into document coordinates by undoing the offset used in Paint: with a
        // left anchor, (40, 50) becomes (12, 38). The casts to short keep negative coordinates
        // negative.
        const QPointF at(static_cast<short>(LOWORD(lParam)) - m_body.left - kMargin,
                         static_cast<short>(HIWORD(lParam)) - m_body.top - kMargin);
        const QString anchor = m_document->documentLayout()->anchorAt(at);
        if (!anchor.isEmpty()) OpenBubbleLink(CXStringT(anchor.toStdU16String().c_str()));
      }
      ShowWindow(SW_HIDE);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      ShowWindow(SW_HIDE);
      return 0;
    case WM_ACTIVATEAPP:
      // The user went to another program: the bubble does not stay on top of it.
      if (wParam == FALSE) ShowWindow(SW_HIDE);
      return CWnd::WindowProc(message, wParam, lParam);
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

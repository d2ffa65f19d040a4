/*
 * Works out the shape, place, colours and text of the chart bubble with free functions that keep
 * nothing between calls. One direction number serves shape and place: its 0x30 bits give the
 * window edge with the anchor (0 top, 16 bottom, 32 left, 48 right), its low four bits the spot
 * there (0 left or top end, 1 far end, 2 middle). PlaceBubble settles direction and tip, which
 * MakeBubbleRegion then takes. SanitizeBubbleMarkup hands closed tags to CleanTag, which uses
 * CleanStyle for styles and IsBubbleLinkAllowed for links; OpenBubbleLink repeats the link check.
 */
#include "app/drawing/BubbleToolTip.h"

#include <QDesktopServices>
#include <algorithm>
#include <string_view>
#include <QString>
#include <QUrl>

#include "guicommon/dialogkit/GdiPath.h"

namespace {

// AW is the length of the anchor's base along the edge, AH how far the anchor stands out from the
// body, and AM the distance of an end anchor from the window's corner.
constexpr int AW = kBubbleAnchorWidth;
constexpr int AH = kBubbleAnchorHeight;
constexpr int AM = kBubbleAnchorMargin;

// Folds ASCII letters only, so the result does not depend on the locale and other characters pass
// unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

CXStringT LowerText(std::u16string_view text) {
  CXStringT out;
  for (char16_t c : text) out.push_back(Lower(c));
  return out;
}

bool OneOf(const CXStringT& word, std::initializer_list<const char16_t*> list) {
  for (const char16_t* item : list) {
    if (word == item) return true;
  }
  return false;
}

// The comparison is exact, so the name must already be in lower case. A tag outside the list loses
// only its brackets and what they hold: "<img src=x>" vanishes, while "<script>x</script>" leaves
// the text "x".
bool AllowedTag(const CXStringT& name) {
  return OneOf(name, {u"b",      u"i",     u"em",       u"u",    u"s",      u"strike", u"font",   u"hr",
                      u"br",     u"t",     u"left",     u"center", u"right", u"justify", u"baseline", u"top",
                      u"vcenter", u"middle", u"bottom", u"body", u"h1",     u"h2",     u"h3",     u"h4",
                      u"h5",     u"h6",    u"code",     u"pre",  u"big",    u"small",  u"sub",    u"sup",
                      u"span",   u"a",     u"table",    u"tr",   u"td"});
}

// Also expects lower case. An attribute that can name something to load, such as src, must stay
// out of this list, because CleanTag checks the content of href and style values only.
bool AllowedAttribute(const CXStringT& name) {
  return OneOf(name, {u"face",   u"size",          u"color",         u"style",           u"weight",
                      u"bkgnd",  u"class",         u"href",          u"width",           u"height",
                      u"cellpadding", u"cellspacing", u"rowspan",    u"colspan",         u"border",
                      u"borderstyle", u"bordercolor", u"bordercolorlight", u"bordercolordark", u"bgcolor",
                      u"bgmidcolor", u"bgendcolor", u"bgeffect",     u"align",           u"valign"});
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool AllowedStyleProperty(const CXStringT& name) {
  return OneOf(name, {u"font-size", u"font-family", u"font-style", u"font-weight", u"text-align",
                      u"text-transform", u"color", u"background-color", u"text-decoration", u"vertical-align",
                      u"border-color", u"border-width", u"border-style", u"margin", u"padding"});
}

// A style value of words, numbers, lengths, colours and font names; anything that could
// be a function (url(), expression()), an escape or another declaration is not.
bool PlainStyleValue(std::u16string_view value) {
  // An empty value is refused too, so "color:" disappears from the style.
  if (value.empty()) return false;
  for (char16_t c : value) {
    const bool ascii = c < 0x80;
    if (ascii && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   std::u16string_view(u" #%.,+-_'").find(c) != std::u16string_view::npos)) {
      return false;
    }
    // Characters from 0xA0 up pass, which keeps font names in Chinese and other scripts.
    if (!ascii && c < 0xA0) return false;  // control characters
  }
  return true;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Keeps the declarations of the style properties the bubble knows, with plain values.
CXStringT CleanStyle(std::u16string_view style) {
  // Builds the style anew from the accepted declarations:
  // "COLOR:red;background-image:url(x);margin:2px" becomes "color: red; margin: 2px;".
  CXStringT out;
  while (!style.empty()) {
    // Without a further semicolon find gives npos, and the minimum turns that into the rest of the
    // text; the same guard below stops the prefix from running past the end.
    const size_t end = std::min(style.find(u';'), style.size());
    const std::u16string_view declaration = style.substr(0, end);
    style.remove_prefix(std::min(end + 1, style.size()));
    const size_t colon = declaration.find(u':');
    if (colon == std::u16string_view::npos) continue;
    const CXStringT property = LowerText(Trim(declaration.substr(0, colon)));
    const std::u16string_view value = Trim(declaration.substr(colon + 1));
    if (!AllowedStyleProperty(property) || !PlainStyleValue(value)) continue;
    if (!out.empty()) out += u" ";
    out += property + u": " + CXStringT(value) + u";";
  }
  return out;
}

// Rebuilds one tag (the text between "<" and ">") from its allowed parts; empty when the
// tag is dropped as a whole.
CXStringT CleanTag(std::u16string_view inner) {
  // The tag is written afresh instead of edited, so whatever the scan does not recognise cannot
  // reach the output.
  size_t i = 0;
  while (i < inner.size() && IsSpace(inner[i])) ++i;
  const bool closing = i < inner.size() && inner[i] == u'/';
  if (closing) ++i;
  const size_t nameStart = i;
  while (i < inner.size() && !IsSpace(inner[i]) && inner[i] != u'/' && inner[i] != u'=') ++i;
  const CXStringT name = LowerText(inner.substr(nameStart, i - nameStart));
  if (name.empty() || !AllowedTag(name)) return {};
  CXStringT out = u"<";
  if (closing) out += u"/";
  out += name;
  // Each pass takes one attribute with its value and moves i forward even on odd input: a stray
  // "=" gives an empty name, is consumed as the start of a value and is then dropped.
  while (i < inner.size()) {
    while (i < inner.size() && (IsSpace(inner[i]) || inner[i] == u'/')) ++i;
    const size_t attrStart = i;
    while (i < inner.size() && !IsSpace(inner[i]) && inner[i] != u'=') ++i;
    const CXStringT attr = LowerText(inner.substr(attrStart, i - attrStart));
    while (i < inner.size() && IsSpace(inner[i])) ++i;
    CXStringT value;
    bool hasValue = false;
    if (i < inner.size() && inner[i] == u'=') {
      hasValue = true;
      ++i;
      while (i < inner.size() && IsSpace(inner[i])) ++i;
      if (i < inner.size() && (inner[i] == u'"' || inner[i] == u'\'')) {
        const char16_t quote = inner[i++];
        const size_t valueStart = i;
        while (i < inner.size() && inner[i] != quote) ++i;
        value = CXStringT(inner.substr(valueStart, i - valueStart));
        if (i < inner.size()) ++i;
      } else {
        // An unquoted value runs to the next white space, so the slashes of a link stay part of
        // it.
        const size_t valueStart = i;
        while (i < inner.size() && !IsSpace(inner[i])) ++i;
        value = CXStringT(inner.substr(valueStart, i - valueStart));
      }
    }
    // The test comes after the value has been read; skipping earlier would make the rest of a
    // dropped value look like further attributes.
    if (attr.empty() || !AllowedAttribute(attr)) continue;
    // A refused link costs the tag its href only, so the link's text is still shown.
    if (attr == u"href" && !IsBubbleLinkAllowed(value)) continue;
    if (attr == u"style") {
      value = CleanStyle(value);
      if (value.empty()) continue;
    }
    // The value goes back between double quotes whatever quotes it had, so a quote or bracket
    // inside would end it early: 'a"b' is written as "ab".
    CXStringT clean;
    for (char16_t c : value) {
      if (c != u'"' && c != u'<' && c != u'>') clean.push_back(c);
    }
    out += u" " + attr;
    if (hasValue) out += u"=\"" + clean + u"\"";
  }
  out += u">";
  return out;
}

}  // namespace

// The tip must be the one TipOf gives for the same direction and size, since the base corners here
// are laid out to meet it. For direction 0 the tip is (16, 0) and the base runs from (16, 16) to
// (28, 16), a triangle that leans to one side. The middle directions put the base evenly about the
// tip, 6 pixels to either side.
HRGN MakeBubbleRegion(int d, int tx, int ty, int W, int H) {
  CRect body;
  POINT base1{};
  POINT base2{};
  switch (d) {
    case 0: body = CRect(0, AH, W, H), base1 = {AM, AH}, base2 = {AM + AW, AH}; break;
    case 1: body = CRect(0, AH, W, H), base1 = {W - AM, AH}, base2 = {W - AM - AW, AH}; break;
    case 2: body = CRect(0, AH, W, H), base1 = {tx - AW / 2, AH}, base2 = {tx - AW / 2 + AW, AH}; break;
    case 16: body = CRect(0, 0, W, H - AH), base1 = {AM, H - AH}, base2 = {AM + AW, H - AH}; break;
    case 17: body = CRect(0, 0, W, H - AH), base1 = {W - AM, H - AH}, base2 = {W - AM - AW, H - AH}; break;
    case 18: body = CRect(0, 0, W, H - AH), base1 = {tx - AW / 2, H - AH}, base2 = {tx - AW / 2 + AW, H - AH}; break;
    case 32: body = CRect(AH, 0, W, H), base1 = {AH, AM}, base2 = {AH, AM + AW}; break;
    case 33: body = CRect(AH, 0, W, H), base1 = {AH, H - AM}, base2 = {AH, H - AM - AW}; break;
    case 34: body = CRect(AH, 0, W, H), base1 = {AH, ty - AW / 2}, base2 = {AH, ty - AW / 2 + AW}; break;
    case 48: body = CRect(0, 0, W - AH, H), base1 = {W - AH, AM}, base2 = {W - AH, AM + AW}; break;
    case 49: body = CRect(0, 0, W - AH, H), base1 = {W - AH, H - AM}, base2 = {W - AH, H - AM - AW}; break;
    case 50: body = CRect(0, 0, W - AH, H), base1 = {W - AH, ty - AW / 2}, base2 = {W - AH, ty - AW / 2 + AW}; break;
    // An unknown direction gives the body the whole window; both base points stay at (0, 0), so
    // the triangle has no area.
    default: body = CRect(0, 0, W, H); break;
  }
  const float x = static_cast<float>(body.left), y = static_cast<float>(body.top);
  const float w = static_cast<float>(body.Width()), h = static_cast<float>(body.Height());
  CGdiPath path;
  // The corners follow each other clockwise from the top left, each box being twice the radius
  // wide; another order would make the outline cross itself.
  AddQuarterArc(path, RectF(x, y, 10, 10), 180);
  AddQuarterArc(path, RectF(x + w - 13, y, 13, 13), 270);
  AddQuarterArc(path, RectF(x + w - 13, y + h - 13, 13, 13), 0);
  AddQuarterArc(path, RectF(x, y + h - 10, 10, 10), 90);
  path.CloseFigure();
  Gdiplus::Region bodyRegion(&path);
  CRgn result;
  // The CRgn holds the handle while the anchor is joined to it; Detach at the end gives the handle
  // up, otherwise the destructor would delete the region being returned.
  result.Attach(bodyRegion.GetHRGN());
  if (AW != 0 && AH != 0) {
    const POINT triangle[3] = {{tx, ty}, base1, base2};
    CRgn anchor;
    anchor.CreatePolygonRgn(triangle, 3, ALTERNATE);
    result.CombineRgn(&result, &anchor, RGN_OR);
  }
  return static_cast<HRGN>(result.Detach());
}

namespace {

// The tip in window coordinates. The default also serves direction 32, the bubble's usual one.
CPoint TipOf(int d, int W, int H) {
  switch (d) {
    case 0: return CPoint(AM, 0);
    case 1: return CPoint(W - AM, 0);
    case 2: return CPoint(W / 2, 0);
    case 16: return CPoint(AM, H);
    case 17: return CPoint(W - AM, H);
    case 18: return CPoint(W / 2, H);
    case 33: return CPoint(0, H - AM);
    case 34: return CPoint(0, H / 2);
    case 48: return CPoint(W, AM);
    case 49: return CPoint(W, H - AM);
    case 50: return CPoint(W, H / 2);
    default: return CPoint(0, AM);
  }
}

}  // namespace

BubblePlacement PlaceBubble(int direction, CPoint point, CSize body, const CRect& screen) {
  auto edge = [](int d) { return d & 0x30; };
  // Builds the placement for a direction so that its tip falls exactly on the point. The anchor
  // strip adds to the height for a top or bottom anchor and to the width for a side anchor.
  auto make = [&](int d) {
    BubblePlacement p;
    p.direction = d;
    const bool vertical = edge(d) == 0 || edge(d) == 16;
    const int W = body.cx + (vertical ? 0 : AH);
    const int H = body.cy + (vertical ? AH : 0);
    p.tip = TipOf(d, W, H);
    p.window = CRect(point.x - p.tip.x, point.y - p.tip.y, point.x - p.tip.x + W, point.y - p.tip.y + H);
    return p;
  };
  BubblePlacement p = make(direction);
  int d = direction;
  // Left and right: the anchor edge for side anchors, the place on the edge otherwise.
  if (p.window.right > screen.right || p.window.left < screen.left) {
    const bool tooFarRight = p.window.right > screen.right;
    // Example: a 200 by 100 body with direction 32 at (1900, 500) on a 1920 wide screen spans 1900
    // to 2116. Direction 48 moves the tip to the right edge, and the window then spans 1684 to
    // 1900. A middle anchor on the top or bottom edge has no sideways alternative and stays as it
    // is.
    if (edge(d) == 32 && tooFarRight) d = 48 + (d & 0x0F);
    else if (edge(d) == 48 && !tooFarRight) d = 32 + (d & 0x0F);
    else if ((edge(d) == 0 || edge(d) == 16) && (d & 0x0F) == 0 && tooFarRight) d = edge(d) + 1;
    else if ((edge(d) == 0 || edge(d) == 16) && (d & 0x0F) == 1 && !tooFarRight) d = edge(d);
    p = make(d);
  }
  // Tests the window as the sideways step left it, so both steps can act, as in 32 to 48 to 49.
  // Each axis gets one change at most and the outcome is not measured again, so a bubble too large
  // for the screen can still reach over its border.
  if (p.window.bottom > screen.bottom || p.window.top < screen.top) {
    const bool tooLow = p.window.bottom > screen.bottom;
    if (edge(d) == 0 && tooLow) d = 16 + (d & 0x0F);
    else if (edge(d) == 16 && !tooLow) d = d & 0x0F;
    else if ((edge(d) == 32 || edge(d) == 48) && (d & 0x0F) == 0 && tooLow) d = edge(d) + 1;
    else if ((edge(d) == 32 || edge(d) == 48) && (d & 0x0F) == 1 && !tooLow) d = edge(d);
    p = make(d);
  }
  return p;
}

bool BubbleSchemeColors(int scheme, COLORREF& begin, COLORREF& middle, COLORREF& end) {
  // COLORREF values, with red in the lowest byte and blue in the third.
  static const COLORREF kSchemes[13][3] = {
      {0xDFFFFF, 0xACC0C0, 0x708080}, {0xFFFFFF, 0xFFF7F0, 0xD0C0C0}, {0xDFDFDF, 0xBFBFBF, 0x7F7F7F},
      {0xFFFF00, 0x00FFFF, 0x00FF00}, {0xC69E7B, 0xF7CFAD, 0xFFEFC6}, {0xFFFBE7, 0xD6D3D6, 0xADA2A5},
      {0x94FFFF, 0x84E7FF, 0x00CFFF}, {0xE5F8FF, 0x73D1FF, 0x009CFF}, {0xB7FAD6, 0x68EC94, 0x00CA04},
      {0xFEE9CB, 0xF1AF58, 0xCA4300}, {0x00FFFF, 0x2068FF, 0x0003C2}, {0x873232, 0xB45050, 0xC80302},
      {0x646464, 0x323232, 0x141414}};
  // The three outputs are left untouched for an unknown number; SetColorScheme relies on this to
  // keep its present colours.
  if (scheme < 0 || scheme > 12) return false;
  begin = kSchemes[scheme][0];
  middle = kSchemes[scheme][1];
  end = kSchemes[scheme][2];
  return true;
}

bool IsBubbleLinkAllowed(const CXStringT& url) {
  size_t start = 0;
  while (start < url.size() && IsSpace(url[start])) ++start;
  // Lower case is used for the prefix test only; the address parsed below keeps its own case,
  // which can matter in a path.
  const CXStringT lower = LowerText(std::u16string_view(url).substr(start));
  if (lower.rfind(u"http://", 0) != 0 && lower.rfind(u"https://", 0) != 0) return false;
  const QUrl parsed(QString::fromStdU16String(std::u16string(url.begin() + static_cast<std::ptrdiff_t>(start), url.end())),
                    QUrl::StrictMode);
  return parsed.isValid() && !parsed.host().isEmpty() &&
         (parsed.scheme() == QStringLiteral("http") || parsed.scheme() == QStringLiteral("https"));
}

bool OpenBubbleLink(const CXStringT& url) {
  // Checked here as well, so the rule holds for a caller whose link did not come through
  // SanitizeBubbleMarkup.
  if (!IsBubbleLinkAllowed(url)) return false;
  return QDesktopServices::openUrl(QUrl(QString::fromStdU16String(std::u16string(url.begin(), url.end())).trimmed(),
                                        QUrl::StrictMode));
}

CXStringT SanitizeBubbleMarkup(const CXStringT& text) {
  CXStringT out;
  size_t i = 0;
  // The output keeps the "<<" form for a literal bracket, because ToRichText reads it later; a
  // single "<" in the result therefore begins a rebuilt tag.
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'<' && i + 1 < text.size() && text[i + 1] == u'<') {  // a literal "<"
      out += u"<<";
      i += 2;
      continue;
    }
    if (c == u'<') {
      // The first ">" ends the tag, even one inside a quoted value; what follows it is handled as
      // text.
      const size_t close = text.find(u'>', i + 1);
      // Only the bracket is consumed, so the text after it is still scanned: "a<b" becomes "a<<b".
      if (close == CXStringT::npos) {  // an unfinished tag is shown as text
        out += u"<<";
        ++i;
        continue;
      }
      out += CleanTag(std::u16string_view(text).substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

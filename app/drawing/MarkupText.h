// The markup language of the markup label: runs of text, tags that switch face, size,
// colours, bold, italic, underline and strike-out, entities and line breaks.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/Dc.h"

struct CMarkupStyle {
  CMarkupStyle() = default;
  CMarkupStyle(const CXStringT& faceName, double pointSize, COLORREF color)
      : face(faceName), size(pointSize), textColor(color) {}

  CXStringT face;
  double size = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int level = 3;
  COLORREF textColor = 0;
  bool hasBackground = false;
  COLORREF backColor = 0;
  bool lineBreak = false;
  int bigCount = 0;
  int smallCount = 0;

  // A new font for the style on `dc`; brings size and level up to date with the big and
  // small counts first.
  std::shared_ptr<CFont> CreateFont(CDC* dc);
};

struct CMarkupRun {
  enum Kind { kTag = 0, kLineBreak = 1, kText = 4 };
  int kind = kText;
  CMarkupStyle style;
  std::shared_ptr<CFont> font;
  CXStringT text;
  CRect rect;
  CRect lineRect;
};

// Styles with the base at the bottom, which is never popped.
class CMarkupStyleStack {
 public:
  explicit CMarkupStyleStack(const CMarkupStyle& base) : m_styles{base} {}
  CMarkupStyle& Top() { return m_styles.back(); }
  size_t Depth() const { return m_styles.size(); }
  void Push(const CMarkupStyle& style) { m_styles.push_back(style); }
  // The new top takes the flags and counts of the style removed.
  void PopFont();

 private:
  std::vector<CMarkupStyle> m_styles;
};

// Cuts a markup text into tag, line-break and text runs.
std::vector<CMarkupRun> TokenizeMarkup(const CXStringT& text);

// Parses one tag run's text against the stack: the whole tag takes effect, or nothing does.
class CMarkupTagParser {
 public:
  bool Parse(const CXStringT& tag, CMarkupStyleStack& stack);
};

// The name tables of the markup: entity name (case as written) to its UTF-16 unit, and
// upper-case colour name to COLORREF (the system colours as read when the table was made).
// Made on first use; the program makes them at start-up.
const std::unordered_map<std::u16string, char16_t>& MarkupEntityNameMap();
const std::unordered_map<std::u16string, COLORREF>& MarkupColorNameMap();
// Colour by name (blanks at the ends ignored, any case); -1 when unknown.
long LookupColourName(const CXStringT& name);
double MarkupLevelScale(int level);
// The character of a named entity, 0 when the name is not known.
char16_t LookupMarkupEntity(const CXStringT& name);

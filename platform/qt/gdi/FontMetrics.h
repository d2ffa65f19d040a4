// How text is measured. Windows faces are drawn with the installed fonts that stand in for
// them (宋体 → Noto Serif CJK SC, 黑体 → Noto Sans CJK SC, Arial → DejaVu Sans ...), while
// the metrics keep the Windows face's proportions: a font of cell height 12 measures 12
// pixels high whatever the installed font's own line spacing, so layouts computed from
// text heights come out as on Windows.
//
// Every device context measures through one provider: the real one (the installed fonts)
// unless a test installs the fixed one, whose numbers do not depend on any font file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

class PLATFORM_QT_EXPORT CFontMetricsProvider {
 public:
  virtual ~CFontMetricsProvider() = default;
  virtual TEXTMETRIC GetMetrics(const LOGFONT& font) const = 0;
  // The advance of a run of text on one line, in pixels.
  virtual int GetTextWidth(const LOGFONT& font, std::u16string_view text) const = 0;
};

// For tests: a line is the cell height (|lfHeight|, 16 when 0) high, with an ascent of
// four fifths of it; a character below U+0080 is the narrow width wide (lfWidth, or half
// the height when lfWidth is 0) and any other character twice that.
class PLATFORM_QT_EXPORT CFixedFontMetrics : public CFontMetricsProvider {
 public:
  TEXTMETRIC GetMetrics(const LOGFONT& font) const override;
  int GetTextWidth(const LOGFONT& font, std::u16string_view text) const override;
};

// Installs the provider every DC uses (null: the real metrics) and returns the previous
// one (null when it was the real one). The provider must outlive its installation. Set it
// on the UI thread while no other thread measures.
PLATFORM_QT_EXPORT const CFontMetricsProvider* SetFontMetricsProvider(const CFontMetricsProvider* provider);
PLATFORM_QT_EXPORT const CFontMetricsProvider& GetFontMetricsProvider();

// The installed families that draw a Windows face, in order of preference (UTF-8 names).
PLATFORM_QT_EXPORT std::vector<std::string> GetSubstituteFamilies(std::u16string_view face);

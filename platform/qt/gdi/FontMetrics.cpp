#include "platform/qt/gdi/FontMetrics.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/qt/detail/FontMapping.h"
#include "platform/qt/detail/QtText.h"

namespace {

// A Windows face and what stands in for it. The proportions are the Windows face's, in
// ems: its cell height (ascent + descent), its ascent and its average character width.
struct FaceEntry {
  std::vector<std::u16string_view> names;
  std::vector<const char*> families;
  double cellEm;
  double ascentEm;
  double averageEm;
};

// The CJK faces of Windows have square cells with half-width Latin; Noto CJK draws the
// ideographs between -0.12 and 0.88 em of the baseline, which is where those faces put
// them. No Kai face is installed by default, so 楷体 prefers one and falls back to Song.
const std::vector<FaceEntry>& Faces() {
  static const std::vector<FaceEntry> faces = {
      {{u"宋体", u"SimSun", u"新宋体", u"NSimSun", u"仿宋", u"FangSong", u"仿宋_GB2312", u"System", u"Small Fonts"},
       {"Noto Serif CJK SC", "Noto Sans CJK SC", "DejaVu Serif"},
       1.0,
       0.88,
       0.5},
      {{u"黑体", u"SimHei"}, {"Noto Sans CJK SC", "DejaVu Sans"}, 1.0, 0.88, 0.5},
      {{u"楷体", u"KaiTi", u"楷体_GB2312", u"KaiTi_GB2312"},
       {"AR PL UKai CN", "Noto Serif CJK SC", "DejaVu Serif"},
       1.0,
       0.88,
       0.5},
      {{u"微软雅黑", u"Microsoft YaHei"}, {"Noto Sans CJK SC", "DejaVu Sans"}, 1.32, 1.06, 0.5},
      {{u"MS Shell Dlg", u"MS Shell Dlg 2", u"MS Sans Serif", u"Microsoft Sans Serif", u"Tahoma", u"Segoe UI"},
       {"DejaVu Sans", "Noto Sans CJK SC"},
       1.21,
       1.0,
       0.45},
      {{u"Arial", u"Arial Black", u"Helvetica", u"Verdana"}, {"DejaVu Sans", "Noto Sans CJK SC"}, 1.15, 0.905, 0.44},
      {{u"Times New Roman", u"Times"}, {"DejaVu Serif", "Noto Serif CJK SC"}, 1.15, 0.89, 0.42},
      {{u"Courier New", u"Courier", u"Fixedsys", u"Terminal", u"Consolas"},
       {"DejaVu Sans Mono", "Noto Sans CJK SC"},
       1.13,
       0.83,
       0.6},
  };
  return faces;
}

// Latin face names compare without case, as Windows matches them.
bool SameFace(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::u16string_view FaceOf(const LOGFONT& font) {
  const char16_t* face = font.lfFaceName;
  size_t n = 0;
  while (n < LF_FACESIZE && face[n] != 0) ++n;
  return {face, n};
}

// The entry of a face; an unknown face gets the Song entry's proportions (the system's
// default face) and is tried first under its own name.
const FaceEntry& EntryOf(std::u16string_view face) {
  // Every text drawn asks for its face's metrics, mostly the face asked for just before:
  // that one is answered without walking the table.
  thread_local std::u16string lastFace;
  thread_local const FaceEntry* lastEntry = nullptr;
  if (lastEntry != nullptr && face == lastFace) return *lastEntry;
  const FaceEntry* found = [face] {
    for (const FaceEntry& entry : Faces()) {
      for (std::u16string_view name : entry.names) {
        if (SameFace(name, face)) return &entry;
      }
    }
    return &Faces().front();
  }();
  lastFace.assign(face);
  lastEntry = found;
  return *found;
}

// The em size in pixels of a LOGFONT height: negative heights are em heights, positive
// ones cell heights, 0 the default cell of 16 pixels.
double EmPixels(const LOGFONT& font, const FaceEntry& entry) {
  if (font.lfHeight < 0) return -static_cast<double>(font.lfHeight);
  const double cell = font.lfHeight == 0 ? 16.0 : static_cast<double>(font.lfHeight);
  return cell / entry.cellEm;
}

TEXTMETRIC EntryMetrics(const LOGFONT& font, const FaceEntry& entry) {
  const double em = EmPixels(font, entry);
  TEXTMETRIC metrics;
  metrics.tmHeight = std::max<LONG>(1, static_cast<LONG>(std::lround(em * entry.cellEm)));
  metrics.tmAscent = std::clamp<LONG>(static_cast<LONG>(std::lround(em * entry.ascentEm)), 1, metrics.tmHeight);
  metrics.tmDescent = metrics.tmHeight - metrics.tmAscent;
  metrics.tmInternalLeading = std::max<LONG>(0, metrics.tmHeight - static_cast<LONG>(std::lround(em)));
  metrics.tmAveCharWidth =
      font.lfWidth > 0 ? font.lfWidth : std::max<LONG>(1, static_cast<LONG>(std::lround(em * entry.averageEm)));
  metrics.tmMaxCharWidth = std::max<LONG>(metrics.tmAveCharWidth * 2, static_cast<LONG>(std::lround(em)));
  metrics.tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
  return metrics;
}

// The metrics of the installed fonts, with the Windows face's line proportions.
class RealFontMetrics : public CFontMetricsProvider {
 public:
  TEXTMETRIC GetMetrics(const LOGFONT& font) const override { return EntryMetrics(font, EntryOf(FaceOf(font))); }

  int GetTextWidth(const LOGFONT& font, std::u16string_view text) const override {
    if (text.empty()) return 0;
    // A line is measured several times in a row while it is laid out and drawn (its width,
    // its place, the area it touches); shaping it once is enough.
    thread_local LOGFONT lastFont{};
    thread_local std::u16string lastText;
    thread_local int lastWidth = -1;
    if (lastWidth >= 0 && text == lastText && std::memcmp(&font, &lastFont, sizeof(LOGFONT)) == 0) return lastWidth;
    // Lists and tables draw the same few hundred texts page after page: their widths are
    // kept, by font record and text (a bounded store, emptied when full).
    static_assert(sizeof(LOGFONT) % sizeof(char16_t) == 0);
    constexpr size_t kFontUnits = sizeof(LOGFONT) / sizeof(char16_t);
    constexpr size_t kKeptWidths = 8192;
    thread_local std::unordered_map<std::u16string, int> widths;
    thread_local std::u16string key;
    key.resize(kFontUnits);
    std::memcpy(key.data(), &font, sizeof(LOGFONT));
    key.append(text);
    int width = 0;
    if (const auto found = widths.find(key); found != widths.end()) {
      width = found->second;
    } else {
      const QFontMetrics metrics(FontFor(font));
      width = metrics.horizontalAdvance(qtlayer::ToQ(text));
      if (widths.size() >= kKeptWidths) widths.clear();
      widths.emplace(key, width);
    }
    lastFont = font;
    lastText.assign(text);
    lastWidth = width;
    return width;
  }

 private:
  // Fonts are few; their Qt fonts are kept by record.
  const QFont& FontFor(const LOGFONT& font) const {
    std::string key(reinterpret_cast<const char*>(&font), sizeof(LOGFONT));
    std::lock_guard lock(m_mutex);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) it = m_fonts.emplace(std::move(key), qtlayer::MakeQFont(font)).first;
    return it->second;
  }

  mutable std::mutex m_mutex;
  mutable std::unordered_map<std::string, QFont> m_fonts;
};

const RealFontMetrics& Real() {
  static const RealFontMetrics* real = new RealFontMetrics;
  return *real;
}

std::atomic<const CFontMetricsProvider*> g_provider{nullptr};

}  // namespace

TEXTMETRIC CFixedFontMetrics::GetMetrics(const LOGFONT& font) const {
  TEXTMETRIC metrics;
  metrics.tmHeight = font.lfHeight == 0 ? 16 : std::abs(font.lfHeight);
  metrics.tmAscent = metrics.tmHeight * 4 / 5;
  metrics.tmDescent = metrics.tmHeight - metrics.tmAscent;
  metrics.tmAveCharWidth = font.lfWidth > 0 ? font.lfWidth : std::max<LONG>(1, metrics.tmHeight / 2);
  metrics.tmMaxCharWidth = metrics.tmAveCharWidth * 2;
  metrics.tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
  return metrics;
}

int CFixedFontMetrics::GetTextWidth(const LOGFONT& font, std::u16string_view text) const {
  const LONG narrow = GetMetrics(font).tmAveCharWidth;
  int width = 0;
  for (char16_t c : text) {
    if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair adds nothing
    width += c < 0x80 ? narrow : 2 * narrow;
  }
  return width;
}

const CFontMetricsProvider* SetFontMetricsProvider(const CFontMetricsProvider* provider) {
  return g_provider.exchange(provider);
}

const CFontMetricsProvider& GetFontMetricsProvider() {
  const CFontMetricsProvider* provider = g_provider.load();
  return provider != nullptr ? *provider : Real();
}

std::vector<std::string> GetSubstituteFamilies(std::u16string_view face) {
  const FaceEntry& entry = EntryOf(face);
  std::vector<std::string> families;
  bool known = false;
  for (std::u16string_view name : entry.names) known = known || SameFace(name, face);
  if (!known && !face.empty()) {
    families.push_back(qtlayer::ToQ(face).toStdString());
  }
  families.insert(families.end(), entry.families.begin(), entry.families.end());
  return families;
}

QFont qtlayer::MakeQFont(const LOGFONT& font) {
  const std::u16string_view face = FaceOf(font);
  const FaceEntry& entry = EntryOf(face);
  QStringList families;
  for (const std::string& family : GetSubstituteFamilies(face)) families << QString::fromStdString(family);

  QFont qfont;
  qfont.setFamilies(families);
  const double em = EmPixels(font, entry);
  qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
  const LONG weight = font.lfWeight == 0 ? FW_NORMAL : std::clamp<LONG>(font.lfWeight, 1, 1000);
  qfont.setWeight(static_cast<QFont::Weight>(weight));
  qfont.setItalic(font.lfItalic != 0);
  qfont.setUnderline(font.lfUnderline != 0);
  qfont.setStrikeOut(font.lfStrikeOut != 0);
  qfont.setStyleStrategy(font.lfQuality == 3 /* NONANTIALIASED_QUALITY */ ? QFont::NoAntialias
                                                                           : QFont::PreferDefault);
  // lfWidth asks for an average width; the face's own average at this size is the 100 %.
  if (font.lfWidth > 0) {
    const double natural = em * entry.averageEm;
    const int stretch = static_cast<int>(std::lround(100.0 * font.lfWidth / natural));
    if (std::abs(stretch - 100) > 3) qfont.setStretch(std::clamp(stretch, 1, 4000));
  }
  return qfont;
}

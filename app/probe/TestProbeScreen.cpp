#include "app/probe/TestProbeScreen.h"

#include <cxxabi.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <typeinfo>

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

QString Text(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

// The colours of one rectangle with their pixel counts: an open-addressing table, since a
// chart holds a few hundred colours and a photo-like picture thousands.
class ColourCounts {
 public:
  ColourCounts() : m_keys(kSlots, kEmpty), m_counts(kSlots, 0) {}

  void Add(uint32_t colour, uint32_t count) {
    for (size_t slot = (colour * 2654435761u) & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
      if (m_keys[slot] == colour) {
        m_counts[slot] += count;
        return;
      }
      if (m_keys[slot] != kEmpty) continue;
      // Past the cap a colour is counted as none of the known ones: the background, the
      // commonest colour, is among the first seen of any window worth the name.
      if (m_distinct == tag_SCREEN_DIGEST_STRUCT::kMaxColours) return;
      m_keys[slot] = colour;
      m_counts[slot] = count;
      ++m_distinct;
      return;
    }
  }
  int Distinct() const { return m_distinct; }
  // Every colour with its count, commonest first.
  std::vector<std::pair<uint32_t, uint64_t>> All() const {
    std::vector<std::pair<uint32_t, uint64_t>> out;
    for (size_t slot = 0; slot < kSlots; ++slot) {
      if (m_keys[slot] != kEmpty) out.emplace_back(m_keys[slot], m_counts[slot]);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
  }
  // The commonest colour and its count.
  std::pair<uint32_t, uint64_t> Commonest() const {
    std::pair<uint32_t, uint64_t> best{0, 0};
    for (size_t slot = 0; slot < kSlots; ++slot) {
      if (m_keys[slot] != kEmpty && m_counts[slot] > best.second) best = {m_keys[slot], m_counts[slot]};
    }
    return best;
  }

 private:
  static constexpr size_t kSlots = 2 * tag_SCREEN_DIGEST_STRUCT::kMaxColours;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no colour: colours have their top byte cleared
  std::vector<uint32_t> m_keys;
  std::vector<uint64_t> m_counts;
  int m_distinct = 0;
};

std::string Demangled(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && text != nullptr ? text : name;
  std::free(text);
  return out;
}

// The window object whose own widget this is; null for a toolkit widget inside one of ours.
const CWnd* OwnWnd(const QWidget& widget) {
  const CWnd* wnd = qtlayer::WndOfWidget(&widget);
  return wnd != nullptr && qtlayer::WidgetOf(wnd->GetSafeHwnd()) == &widget ? wnd : nullptr;
}

QJsonArray RectJson(const QRect& r) { return QJsonArray{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

std::function<std::string(const QWidget&)>& PlaceOf() {
  static std::function<std::string(const QWidget&)> placeOf;
  return placeOf;
}

}  // namespace

void SetTestWindowPlaces(std::function<std::string(const QWidget&)> placeOf) { PlaceOf() = std::move(placeOf); }

void CPixelDigester::HashBlocks() {
  const int across = (m_width + kBlock - 1) / kBlock;
  const int down = (m_height + kBlock - 1) / kBlock;
  m_blocks.assign(static_cast<size_t>(across) * down, 0xcbf29ce484222325ull);
  // FNV-1a of each block's pixels, row by row; the blocks of a row are independent chains.
  for (int y = 0; y < m_height; ++y) {
    uint64_t* blocks = m_blocks.data() + static_cast<size_t>(y / kBlock) * across;
    const uint32_t* line = m_pixels + static_cast<size_t>(y) * m_stride;
    for (int x = 0; x < m_width; ++x) {
      uint64_t& hash = blocks[x / kBlock];
      hash = (hash ^ (line[x] & 0xFFFFFFu)) * 0x100000001b3ull;
    }
  }
}

const tag_SCREEN_DIGEST_STRUCT& CPixelDigester::Digest(const QRect& asked) {
  const QRect rect = asked.intersected(Bounds());
  for (const tag_SCREEN_DIGEST_STRUCT& seen : m_digests) {
    if (seen.rect == rect) return seen;
  }
  tag_SCREEN_DIGEST_STRUCT& out = m_digests.emplace_back();
  out.rect = rect;
  if (rect.isEmpty()) return out;
  if (m_blocks.empty()) HashBlocks();
  const int across = (m_width + kBlock - 1) / kBlock;
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int by = rect.top() / kBlock; by <= rect.bottom() / kBlock; ++by) {
    for (int bx = rect.left() / kBlock; bx <= rect.right() / kBlock; ++bx) {
      hash = (hash ^ m_blocks[static_cast<size_t>(by) * across + bx]) * 0x100000001b3ull;
    }
  }
  out.hash = hash;
  // The colours on a grid: a large window is sampled, which tells its share of background
  // and its colours as well as every pixel would, at a fraction of the work (the state
  // query answers often, and a frame holds a few windows the size of the screen).
  const int64_t area = static_cast<int64_t>(rect.width()) * rect.height();
  int step = 1;
  while (static_cast<int64_t>(step) * step * tag_SCREEN_DIGEST_STRUCT::kMaxSamples < area) ++step;
  ColourCounts counts;
  // Runs of one colour are counted at once: most of a window is its background.
  uint32_t run = m_pixels[static_cast<size_t>(rect.top()) * m_stride + rect.left()] & 0xFFFFFFu;
  uint32_t length = 0;
  uint64_t sampled = 0;
  for (int y = rect.top(); y <= rect.bottom(); y += step) {
    const uint32_t* line = m_pixels + static_cast<size_t>(y) * m_stride;
    for (int x = rect.left(); x <= rect.right(); x += step) {
      const uint32_t pixel = line[x] & 0xFFFFFFu;
      ++sampled;
      if (pixel == run) {
        ++length;
        continue;
      }
      counts.Add(run, length);
      run = pixel;
      length = 1;
    }
  }
  counts.Add(run, length);
  const auto [background, commonest] = counts.Commonest();
  out.painted = 1.0 - static_cast<double>(commonest) / static_cast<double>(sampled);
  out.colours = counts.Distinct();
  out.background = background;
  for (const auto& [colour, count] : counts.All()) {
    out.palette.emplace_back(colour, static_cast<double>(count) / static_cast<double>(sampled));
  }
  return out;
}

double CPixelDigester::ColumnsHolding(const QRect& asked, const std::vector<uint32_t>& colours) const {
  const QRect rect = asked.intersected(Bounds());
  if (rect.isEmpty()) return 0;
  int holding = 0;
  for (int x = rect.left(); x <= rect.right(); ++x) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const uint32_t pixel = m_pixels[static_cast<size_t>(y) * m_stride + x] & 0xFFFFFFu;
      if (std::find(colours.begin(), colours.end(), pixel) != colours.end()) {
        ++holding;
        break;
      }
    }
  }
  return static_cast<double>(holding) / rect.width();
}

std::unique_ptr<CScreenImage> CScreenImage::Grab() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen == nullptr || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return nullptr;
  // Only the 32-bit pixels of a 24-bit screen (what Xvfb serves) are read.
  bool thirtyTwo = false;
  for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format)) {
    if (format.data->depth == screen->root_depth) thirtyTwo = format.data->bits_per_pixel == 32;
  }
  if (!thirtyTwo || screen->root_depth < 24) return nullptr;
  // On the program's own connection, so the server has drawn all it was sent before.
  const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                      screen->width_in_pixels, screen->height_in_pixels, ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
  if (reply == nullptr) return nullptr;
  auto image = std::make_unique<CScreenImage>();
  image->m_reply.reset(reply);
  const int width = screen->width_in_pixels;
  const int height = screen->height_in_pixels;
  const size_t bytes = static_cast<size_t>(xcb_get_image_data_length(reply));
  if (bytes < static_cast<size_t>(width) * height * 4) return nullptr;
  image->m_digester.emplace(reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply)), width, height, width);
  return image;
}

QJsonObject ScreenDigestJson(CScreenImage* image, const QRect& rect, const QWidget* of) {
  if (image == nullptr || rect.intersected(image->Bounds()).isEmpty()) return {};
  const tag_SCREEN_DIGEST_STRUCT& digest = image->Digest(rect);
  QJsonObject out;
  if (of != nullptr) {
    out["kind"] = QString::fromStdString(WindowKind(*of));
    if (const std::string place = PlaceOf() ? PlaceOf()(*of) : std::string(); !place.empty()) {
      out["place"] = QString::fromStdString(place);
    }
  }
  out["rect"] = RectJson(digest.rect);
  out["painted"] = std::round(digest.painted * 100000) / 100000;
  out["colours"] = digest.colours;
  out["hash"] = QString::number(digest.hash, 16);
  out["background"] = QString::asprintf("#%06x", digest.background);
  return out;
}

QJsonObject WindowPartScreenJson(CScreenImage* image, const CWnd* wnd, const QRect& part,
                                 const std::vector<tag_SCREEN_MARK_STRUCT>& marks) {
  if (image == nullptr || wnd == nullptr || wnd->GetSafeHwnd() == 0) return {};
  const QWidget* widget = qtlayer::WidgetOf(wnd->GetSafeHwnd());
  if (widget == nullptr || !widget->isVisible()) return {};
  const QRect shown = ShownScreenRect(*widget);
  const QPoint origin = widget->window()->geometry().topLeft() + widget->mapTo(widget->window(), QPoint(0, 0));
  const QRect rect = part.translated(origin).intersected(shown).intersected(image->Bounds());
  if (rect.isEmpty()) return {};
  QJsonObject out = ScreenDigestJson(image, rect, widget);
  const tag_SCREEN_DIGEST_STRUCT& digest = image->Digest(rect);
  if (marks.empty()) return out;
  QJsonObject shares;
  for (const tag_SCREEN_MARK_STRUCT& mark : marks) {
    double share = 0;
    for (const auto& [colour, part] : digest.palette) {
      if (std::find(mark.colours.begin(), mark.colours.end(), colour) != mark.colours.end()) share += part;
    }
    shares[mark.name] = std::round(share * 100000) / 100000;
  }
  out["marks"] = shares;
  return out;
}

double WindowPartColumnShare(CScreenImage* image, const CWnd* wnd, const QRect& part,
                             const std::vector<uint32_t>& colours) {
  if (image == nullptr || wnd == nullptr || wnd->GetSafeHwnd() == 0) return 0;
  const QWidget* widget = qtlayer::WidgetOf(wnd->GetSafeHwnd());
  if (widget == nullptr || !widget->isVisible()) return 0;
  const QPoint origin = widget->window()->geometry().topLeft() + widget->mapTo(widget->window(), QPoint(0, 0));
  // Columns the window does not show count as empty: a line hidden under another window is
  // not seen.
  const QRect asked = part.translated(origin);
  const QRect rect = asked.intersected(ShownScreenRect(*widget)).intersected(image->Bounds());
  if (rect.isEmpty() || asked.width() <= 0) return 0;
  return image->ColumnsHolding(rect, colours) * rect.width() / asked.width();
}

std::string WindowKind(const QWidget& widget) {
  if (const CWnd* wnd = OwnWnd(widget)) return Demangled(typeid(*wnd).name());
  return widget.metaObject()->className();
}

QRect ShownScreenRect(const QWidget& widget) {
  // Added up from the top-level window's place rather than asked of the toolkit, whose
  // mapping to the screen asks the X server each time.
  const QWidget* window = widget.window();
  const QPoint origin = window->geometry().topLeft();
  QRect shown(origin + widget.mapTo(window, QPoint(0, 0)), widget.size());
  for (const QWidget* parent = widget.isWindow() ? nullptr : widget.parentWidget(); parent != nullptr;
       parent = parent->isWindow() ? nullptr : parent->parentWidget()) {
    shown &= QRect(origin + parent->mapTo(window, QPoint(0, 0)), parent->size());
  }
  return shown;
}

namespace {

QString WindowTitle(const QWidget& widget) {
  const CWnd* wnd = OwnWnd(widget);
  if (wnd == nullptr) return widget.windowTitle();
  // A password field's text never leaves the program; an edit's text is cut short.
  if ((wnd->GetStyle() & ES_PASSWORD) != 0 && (wnd->GetStyle() & WS_CHILD) != 0) return {};
  CXStringT text;
  wnd->GetWindowText(text);
  return Text(text.substr(0, 40));
}

void AddWindows(const QWidget& widget, CScreenImage* image, QJsonArray& out) {
  const QRect shown = ShownScreenRect(widget);
  if (shown.isEmpty()) return;
  if (widget.isWindow() || OwnWnd(widget) != nullptr) {
    QJsonObject item;
    item["kind"] = QString::fromStdString(WindowKind(widget));
    item["title"] = WindowTitle(widget);
    item["top"] = widget.isWindow();
    item["rect"] = RectJson(shown);
    item["screen"] = ScreenDigestJson(image, shown, &widget);
    out.append(item);
  }
  for (const QObject* child : widget.children()) {
    const auto* inner = qobject_cast<const QWidget*>(child);
    if (inner != nullptr && !inner->isWindow() && inner->isVisible()) AddWindows(*inner, image, out);
  }
}

}  // namespace

QJsonArray ScreenWindowsJson(CScreenImage* image) {
  QJsonArray out;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) AddWindows(*widget, image, out);
  }
  return out;
}

QJsonObject WindowScreenJson(CScreenImage* image, const CWnd* wnd) {
  if (wnd == nullptr || wnd->GetSafeHwnd() == 0) return {};
  const QWidget* widget = qtlayer::WidgetOf(wnd->GetSafeHwnd());
  if (widget == nullptr || !widget->isVisible()) return {};
  return ScreenDigestJson(image, ShownScreenRect(*widget), widget);
}

namespace {

// Blanks the named kinds' windows after they painted: the window's paint event runs as
// usual, then black covers what it drew; a window inside one of them is covered too.
class CPaintSwitch : public QObject {
 public:
  CPaintSwitch(std::set<std::string> kinds, std::function<QRect(const QWidget&)> plotOf)
      : m_kinds(std::move(kinds)), m_plotOf(std::move(plotOf)) {
    for (const std::string& kind : m_kinds) {
      if (const size_t at = kind.find('@'); at != std::string::npos) m_placed.insert(kind.substr(0, at));
    }
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    if (Blanked(*widget)) {
      object->event(event);
      QPainter painter(widget);
      painter.fillRect(widget->rect(), Qt::black);
      return true;
    }
    const QRect plot = m_kinds.count("plot") != 0 && m_plotOf ? m_plotOf(*widget) : QRect();
    if (plot.isEmpty()) return false;
    object->event(event);
    QPainter painter(widget);
    painter.fillRect(plot, Qt::black);
    return true;
  }

 private:
  bool Blanked(const QWidget& widget) const {
    for (const QWidget* at = &widget; at != nullptr; at = at->isWindow() ? nullptr : at->parentWidget()) {
      const std::string kind = WindowKind(*at);
      if (m_kinds.count(kind) != 0) return true;
      if (m_placed.count(kind) != 0 && PlaceOf() && m_kinds.count(kind + "@" + PlaceOf()(*at)) != 0) return true;
    }
    return false;
  }

  std::set<std::string> m_kinds;
  std::set<std::string> m_placed;  // the kinds named with a place
  std::function<QRect(const QWidget&)> m_plotOf;
};

}  // namespace

bool InstallTestPaintSwitch(std::function<QRect(const QWidget&)> plotOf) {
  const char* probe = std::getenv("VANTORA_PROBE");
  const char* asked = std::getenv("VANTORA_PAINT_OFF");
  if (probe == nullptr || *probe == '\0' || asked == nullptr || *asked == '\0' || qApp == nullptr) return false;
  std::set<std::string> kinds;
  std::string text = asked;
  for (size_t start = 0; start <= text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) kinds.insert(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (kinds.empty()) return false;
  qApp->installEventFilter(new CPaintSwitch(std::move(kinds), std::move(plotOf)));
  return true;
}

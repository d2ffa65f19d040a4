/*
 * Keeps the table that turns GDI handles into shared object data, and builds the pens, brushes,
 * fonts, bitmaps and regions behind it. A handle is the address of its GdiObjectData, and it
 * counts as live while the registry holds a reference. The class methods build a data block and
 * pass it to Adopt, which drops the wrapper's former object, records the wrapper as owner and
 * registers the block; the free functions register it with no owner. Lookups go through the
 * registry and hand out a strong reference, so data in use outlasts its handle. Release takes
 * handles out again, except those of stock objects.
 */
#include "platform/qt/gdi/GdiObjects.h"

#include <QPolygon>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/detail/FontMapping.h"
#include "platform/qt/detail/GdiState.h"

namespace qtlayer {
namespace {

// Every live handle, with a strong reference: a handle lives until DeleteObject, like a
// GDI handle. Stock objects are never removed.
struct Registry {
  // Guards both maps, and the owner field of registered data. It is not recursive, and ~CGdiObject
  // takes it through Release, so no wrapper may be destroyed while it is held.
  std::mutex mutex;
  std::unordered_map<HGDIOBJ, GdiPtr> live;
  // Keyed by stock index and filled on first request. The same data is also in live, so that
  // Lookup finds stock handles like the others.
  std::unordered_map<int, GdiPtr> stock;
};

Registry& Reg() {
  static Registry* registry = new Registry;  // never destroyed: objects may outlive statics
  return *registry;
}

GdiPtr MakePen(UINT style, int width, COLORREF color) {
  auto data = std::make_shared<GdiObjectData>(GdiKind::Pen);
  data->pen.lopnStyle = style;
  data->pen.lopnWidth.x = width;
  data->pen.lopnColor = color;
  return data;
}

GdiPtr MakeBrush(UINT style, COLORREF color) {
  auto data = std::make_shared<GdiObjectData>(GdiKind::Brush);
  data->brush.lbStyle = style;
  data->brush.lbColor = color;
  return data;
}

// At most LF_FACESIZE - 1 characters of the face are copied and no terminator is written, so the
// end of the name relies on the record starting out zeroed.
GdiPtr MakeFont(const char16_t* face, LONG height, LONG weight) {
  auto data = std::make_shared<GdiObjectData>(GdiKind::Font);
  data->font.lfHeight = height;
  data->font.lfWeight = weight;
  data->font.lfCharSet = DEFAULT_CHARSET;
  std::char_traits<char16_t>::copy(data->font.lfFaceName, face,
                                   std::min<size_t>(std::char_traits<char16_t>::length(face), LF_FACESIZE - 1));
  return data;
}

// Null for an index not listed, which Stock takes as "no such object". Must not touch the
// registry, because Stock calls it with the mutex held.
GdiPtr MakeStock(int index) {
  switch (index) {
    case WHITE_BRUSH: return MakeBrush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return MakeBrush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return MakeBrush(BS_NULL, 0);
    case WHITE_PEN: return MakePen(PS_SOLID, 0, RGB(255, 255, 255));
    case BLACK_PEN: return MakePen(PS_SOLID, 0, RGB(0, 0, 0));
    case NULL_PEN: return MakePen(PS_NULL, 0, 0);
    // The fonts of a Chinese Windows: the system font is a bold 16-pixel face, the GUI
    // font 宋体 at 9 points.
    case SYSTEM_FONT: return MakeFont(u"System", 16, FW_BOLD);
    case SYSTEM_FIXED_FONT: return MakeFont(u"Fixedsys", 16, FW_NORMAL);
    case DEFAULT_GUI_FONT: return MakeFont(u"宋体", -12, FW_NORMAL);
    default: return nullptr;
  }
}

// Off-screen buffers come and go with every paint (a chart's rows and newest columns are
// each drawn through one), mostly at the sizes they had in the paint before. The pixels of
// a compatible bitmap that goes are kept for the next one of the same size, with the
// paint engine Qt made for them; a few, and only while nobody else shares them.
class PixelPool {
 public:
  // Hands out the oldest image of exactly this size, or a null image when there is none. Size is
  // enough to compare because Give admits one format only. The old pixels are still in it, so the
  // caller has to fill it before use.
  QImage Take(int width, int height) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
      if (it->width() == width && it->height() == height) {
        QImage image = std::move(*it);
        m_images.erase(it);
        // The byte count comes from the moved-to image: the pool's entry is gone by now.
        m_bytes -= static_cast<size_t>(image.sizeInBytes());
        return image;
      }
    }
    return QImage();
  }

  // Takes the pixels by moving them out of the caller's image, or leaves the image alone when it
  // cannot be reused: still shared with another QImage, still being painted on, or of another
  // format.
  void Give(QImage& image) {
    if (image.isNull() || !image.isDetached() || image.paintingActive() || image.format() != QImage::Format_RGB32) {
      return;
    }
    const auto bytes = static_cast<size_t>(image.sizeInBytes());
    // An image over the whole budget is turned away here; otherwise the loop below would empty the
    // pool and still find no room.
    if (bytes > kMaxBytes) return;
    std::lock_guard lock(m_mutex);
    // The oldest make room.
    while (!m_images.empty() && (m_images.size() >= kMaxImages || m_bytes + bytes > kMaxBytes)) {
      m_bytes -= static_cast<size_t>(m_images.front().sizeInBytes());
      m_images.erase(m_images.begin());
    }
    m_images.push_back(std::move(image));
    m_bytes += bytes;
  }

 private:
  static constexpr size_t kMaxImages = 8;
  // 24 MiB. A 1920x1080 image at 4 bytes a pixel takes 8,294,400 bytes, so three fit in the
  // 25,165,824 and a fourth pushes out the oldest, well before the limit of eight images counts.
  static constexpr size_t kMaxBytes = 24u << 20;
  std::mutex m_mutex;
  std::vector<QImage> m_images;
  size_t m_bytes = 0;
};

PixelPool& Pool() {
  static PixelPool* pool = new PixelPool;  // never destroyed: bitmaps may outlive statics
  return *pool;
}

}  // namespace

// Runs when the last reference goes, which may be long after the handle was deleted if somebody
// still holds the data. Only then can the pixels be reused by another bitmap.
GdiObjectData::~GdiObjectData() {
  if (pooled) Pool().Give(image);
}

// Builds the QFont on first use and returns a copy of the cached one afterwards. The cache does
// not follow later changes to the font record, so the record has to be complete before the first
// call.
QFont GdiObjectData::Font() {
  std::lock_guard lock(m_fontMutex);
  if (!m_font) m_font = MakeQFont(font);
  return *m_font;
}

HGDIOBJ HandleOf(const GdiObjectData* data) {
  return reinterpret_cast<HGDIOBJ>(const_cast<GdiObjectData*>(data));
}

// The handle serves only as a key and is not dereferenced, so a deleted one gives null instead of
// touching freed memory. The returned reference keeps the data alive after the lock is gone, even
// if another thread deletes the handle.
GdiPtr Lookup(HGDIOBJ handle) {
  if (handle == nullptr) return nullptr;
  std::lock_guard lock(Reg().mutex);
  const auto it = Reg().live.find(handle);
  return it == Reg().live.end() ? nullptr : it->second;
}

// Makes the data live; from here on the registry's reference keeps it until Release. Returns the
// same handle HandleOf gives.
HGDIOBJ Register(const GdiPtr& data) {
  const HGDIOBJ handle = HandleOf(data.get());
  std::lock_guard lock(Reg().mutex);
  Reg().live[handle] = data;
  data->registered = true;
  return handle;
}

Released Release(HGDIOBJ handle, const CGdiObject* onlyOwner) {
  if (handle == nullptr) return Released::Unknown;
  GdiPtr released;  // let go after the lock: the last reference may free a stand-in
  std::lock_guard lock(Reg().mutex);
  const auto it = Reg().live.find(handle);
  if (it == Reg().live.end()) return Released::Unknown;
  if (it->second->stock) return Released::Stock;
  if (onlyOwner != nullptr && it->second->owner != onlyOwner) return Released::Unknown;
  released = std::move(it->second);
  Reg().live.erase(it);
  released->owner = nullptr;
  released->registered = false;
  return Released::Done;
}

bool Unregister(HGDIOBJ handle) { return Release(handle) == Released::Done; }

// Creates the object on first request and returns the same data from then on. The lock covers the
// whole step, so two threads asking at once cannot make two objects for one index.
GdiPtr Stock(int index) {
  std::lock_guard lock(Reg().mutex);
  auto& slot = Reg().stock[index];
  if (!slot) {
    slot = MakeStock(index);
    if (!slot) {
      // Indexing the map has already made an empty entry for the unknown index; take it out again.
      // The slot reference is dead after this.
      Reg().stock.erase(index);
      return nullptr;
    }
    slot->stock = true;
    slot->registered = true;
    Reg().live[HandleOf(slot.get())] = slot;
  }
  return slot;
}

// The 1x1 black bitmap, made once by the static's initializer. It is marked stock so that Release
// refuses to remove it, but it has no stock index and Stock cannot return it.
GdiPtr DefaultBitmap() {
  static const GdiPtr bitmap = [] {
    auto data = std::make_shared<GdiObjectData>(GdiKind::Bitmap);
    data->stock = true;
    data->image = QImage(1, 1, QImage::Format_RGB32);
    data->image.fill(Qt::black);
    data->registered = true;
    std::lock_guard lock(Reg().mutex);
    Reg().live[HandleOf(data.get())] = data;
    return data;
  }();
  return bitmap;
}

namespace {

std::unique_ptr<CGdiObject> MakeWrapper(GdiKind kind) {
  switch (kind) {
    case GdiKind::Pen: return std::make_unique<CPen>();
    case GdiKind::Brush: return std::make_unique<CBrush>();
    case GdiKind::Font: return std::make_unique<CFont>();
    case GdiKind::Bitmap: return std::make_unique<CBitmap>();
    case GdiKind::Region: return std::make_unique<CRgn>();
  }
  return nullptr;
}

}  // namespace

}  // namespace qtlayer

CGdiObject* qtlayer::ObjectFor(const GdiPtr& data) {
  if (!data) return nullptr;
  if (CGdiObject* owner = data->owner) return owner;
  std::lock_guard lock(Reg().mutex);
  // Looked at again under the lock, as another thread may have attached a wrapper since the first
  // test.
  if (data->owner != nullptr) return data->owner;
  if (!data->wrapper) {
    // A stand-in holds the handle without owning it, so it never deletes it.
    data->wrapper = MakeWrapper(data->kind);
    data->wrapper->m_hObject = HandleOf(data.get());
  }
  return data->wrapper.get();
}

using qtlayer::GdiKind;
using qtlayer::GdiObjectData;
using qtlayer::GdiPtr;

// Deletes the object only if this wrapper is its owner. A wrapper whose handle was already deleted
// through the free DeleteObject finds nothing here and does no harm.
CGdiObject::~CGdiObject() {
  // A stand-in (owned by its data) holds the handle without owning it.
  qtlayer::Release(m_hObject, this);
}

// Clears the member before releasing, so a second call returns false. For a stock object the
// result is true although the object stays, because only Unknown counts as failure.
bool CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return false;
  const HGDIOBJ handle = std::exchange(m_hObject, nullptr);
  return qtlayer::Release(handle) != qtlayer::Released::Unknown;
}

// Takes over a live handle and becomes its owner, replacing any earlier one. Fails if this wrapper
// already holds something or the handle is not live. Stock data is shared by everyone and gets no
// owner.
bool CGdiObject::Attach(HGDIOBJ handle) {
  if (m_hObject != nullptr) return false;
  const GdiPtr data = qtlayer::Lookup(handle);
  if (!data) return false;
  m_hObject = handle;
  if (!data->stock) {
    std::lock_guard lock(qtlayer::Reg().mutex);
    data->owner = this;
  }
  return true;
}

// Gives the handle up without deleting it. The object stays live with no owner, so whoever
// receives the handle has to delete or attach it. Ownership is cleared only if it is still this
// wrapper's.
HGDIOBJ CGdiObject::Detach() {
  const HGDIOBJ handle = m_hObject;
  if (const GdiPtr data = qtlayer::Lookup(handle)) {
    std::lock_guard lock(qtlayer::Reg().mutex);
    if (data->owner == this) data->owner = nullptr;
  }
  m_hObject = nullptr;
  return handle;
}

// The common end of the Create methods: the former object goes first, then the new data gets its
// owner before it is registered, so no lookup can see it live and unowned. The data must not be
// null.
bool CGdiObject::Adopt(const GdiPtr& data) {
  DeleteObject();
  data->owner = this;
  m_hObject = qtlayer::Register(data);
  return true;
}

GdiPtr CGdiObject::Data() const { return qtlayer::Lookup(m_hObject); }

int CGdiObject::GetObject(int count, void* buffer) const { return ::GetObject(m_hObject, count, buffer); }

// The index is resolved before the old object is deleted, so an unknown index leaves the wrapper
// as it was.
bool CGdiObject::CreateStockObject(int index) {
  const GdiPtr data = qtlayer::Stock(index);
  if (!data) return false;
  DeleteObject();
  m_hObject = qtlayer::HandleOf(data.get());
  return true;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) { return qtlayer::ObjectFor(qtlayer::Lookup(handle)); }

bool CPen::CreatePen(int style, int width, COLORREF color) {
  return Adopt(qtlayer::MakePen(static_cast<UINT>(style), std::max(width, 0), color));
}

bool CPen::CreatePenIndirect(const LOGPEN* logPen) {
  if (logPen == nullptr) return false;
  return Adopt(qtlayer::MakePen(logPen->lopnStyle, std::max<LONG>(logPen->lopnWidth.x, 0), logPen->lopnColor));
}

int CPen::GetLogPen(LOGPEN* logPen) const { return GetObject(sizeof(LOGPEN), logPen); }

CPen* CPen::FromHandle(HPEN handle) {
  const GdiPtr data = qtlayer::Lookup(handle);
  // The kind is tested before the cast; a handle of another kind gives null, as a dead one does.
  return data && data->kind == GdiKind::Pen ? static_cast<CPen*>(qtlayer::ObjectFor(data)) : nullptr;
}

namespace {
// Checks and builds an extended pen for both CPen and ExtCreatePen; null means the arguments were
// refused. Pattern brushes are not accepted, and a null brush turns the pen into PS_NULL whatever
// style was asked for.
GdiPtr MakeExtPen(DWORD style, DWORD width, const LOGBRUSH* logBrush, DWORD styleCount, const DWORD* styles) {
  if (logBrush == nullptr || logBrush->lbStyle == BS_PATTERN) return nullptr;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!geometric && width != 1) return nullptr;  // a cosmetic pen is one pixel wide
  const UINT kind = style & PS_STYLE_MASK;
  // User-defined dashes and the PS_USERSTYLE style go together: the style without lengths is
  // refused, and so are lengths with another style. At most 16 lengths are taken.
  if ((kind == PS_USERSTYLE) != (styleCount > 0) || styleCount > 16 || (styleCount > 0 && styles == nullptr)) {
    return nullptr;
  }
  const bool null = logBrush->lbStyle == BS_NULL;
  // A cosmetic pen is stored with width 0, the same as the stock pens, and only a geometric one
  // keeps the width given.
  GdiPtr data = qtlayer::MakePen(null ? PS_NULL : style, geometric ? static_cast<int>(width) : 0, logBrush->lbColor);
  // A dash or gap of 0 is raised to 1.
  for (DWORD i = 0; i < styleCount; ++i) data->dashes.push_back(std::max<qreal>(1, styles[i]));
  return data;
}
}  // namespace

bool CPen::CreatePen(int style, int width, const LOGBRUSH* logBrush, int styleCount, const DWORD* styles) {
  const GdiPtr data = MakeExtPen(static_cast<DWORD>(style), static_cast<DWORD>(std::max(width, 0)), logBrush,
                                 static_cast<DWORD>(std::max(styleCount, 0)), styles);
  return data && Adopt(data);
}

// The pen is registered without an owner, so it lives until the caller deletes the handle or
// attaches it to a wrapper.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* logBrush, DWORD styleCount, const DWORD* styles) {
  const GdiPtr data = MakeExtPen(style, width, logBrush, styleCount, styles);
  return data ? qtlayer::Register(data) : nullptr;
}

bool CBrush::CreateSolidBrush(COLORREF color) { return Adopt(qtlayer::MakeBrush(BS_SOLID, color)); }

// Handles solid, null and hatched brushes. A pattern is refused here, as its pixels are needed:
// CreatePatternBrush takes them from a bitmap.
bool CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush) {
  if (logBrush == nullptr) return false;
  if (logBrush->lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(logBrush->lbHatch), logBrush->lbColor);
  if (logBrush->lbStyle != BS_SOLID && logBrush->lbStyle != BS_NULL) return false;
  return Adopt(qtlayer::MakeBrush(logBrush->lbStyle, logBrush->lbColor));
}

bool CBrush::CreateHatchBrush(int index, COLORREF color) {
  if (index < HS_HORIZONTAL || index > HS_DIAGCROSS) return false;
  GdiPtr data = qtlayer::MakeBrush(BS_HATCHED, color);
  data->brush.lbHatch = static_cast<uintptr_t>(index);
  return Adopt(data);
}

bool CBrush::CreatePatternBrush(CBitmap* bitmap) {
  const GdiPtr source = bitmap != nullptr ? qtlayer::Lookup(bitmap->m_hObject) : nullptr;
  if (!source || source->kind != GdiKind::Bitmap || source->image.isNull()) return false;
  GdiPtr data = qtlayer::MakeBrush(BS_PATTERN, 0);
  data->image = source->image.copy();  // later changes to the bitmap do not reach the brush
  data->monochrome = source->monochrome;
  // Kept only so that GetLogBrush can report it; the pixels to paint with are the copy above, and
  // the bitmap may be deleted before the brush.
  data->brush.lbHatch = reinterpret_cast<uintptr_t>(bitmap->m_hObject);
  return Adopt(data);
}

int CBrush::GetLogBrush(LOGBRUSH* logBrush) const { return GetObject(sizeof(LOGBRUSH), logBrush); }

CBrush* CBrush::FromHandle(HBRUSH handle) {
  const GdiPtr data = qtlayer::Lookup(handle);
  return data && data->kind == GdiKind::Brush ? static_cast<CBrush*>(qtlayer::ObjectFor(data)) : nullptr;
}

bool CFont::CreateFontIndirect(const LOGFONT* logFont) {
  if (logFont == nullptr) return false;
  auto data = std::make_shared<GdiObjectData>(GdiKind::Font);
  data->font = *logFont;
  data->font.lfFaceName[LF_FACESIZE - 1] = 0;  // a face that fills the field still ends
  return Adopt(data);
}

bool CFont::CreatePointFont(int pointSize10, const char16_t* faceName) {
  LOGFONT logFont;
  // The size is in tenths of a point, hence 720 to the inch, and adding 360 rounds to the nearest
  // pixel. With a kScreenDpi of 96, size 110 gives (10560 + 360) / 720 = 15. The minus sign asks
  // for the character height instead of the cell height.
  logFont.lfHeight = -((pointSize10 * kScreenDpi + 360) / 720);
  logFont.lfCharSet = DEFAULT_CHARSET;
  if (faceName != nullptr) {
    std::char_traits<char16_t>::copy(
        logFont.lfFaceName, faceName,
        std::min<size_t>(std::char_traits<char16_t>::length(faceName), LF_FACESIZE - 1));
  }
  return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* logFont) const { return GetObject(sizeof(LOGFONT), logFont); }

CFont* CFont::FromHandle(HFONT handle) {
  const GdiPtr data = qtlayer::Lookup(handle);
  return data && data->kind == GdiKind::Font ? static_cast<CFont*>(qtlayer::ObjectFor(data)) : nullptr;
}

// The device context is ignored: the pixels are 32-bit whatever it is. A buffer of the same size
// from the pool is preferred to a new allocation.
bool CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  auto data = std::make_shared<GdiObjectData>(GdiKind::Bitmap);
  data->image = qtlayer::Pool().Take(width, height);
  if (data->image.isNull()) data->image = QImage(width, height, QImage::Format_RGB32);
  if (data->image.isNull()) return false;  // too large to allocate
  // Needed for both sources: a pooled image still shows its last drawing, and a new QImage has
  // undefined pixels.
  data->image.fill(Qt::black);
  data->pooled = true;
  return Adopt(data);
}

// Accepts one plane of 1, 24 or 32 bits and stores every depth as 32-bit pixels; the monochrome
// flag remembers that the source had one bit. Without bits the bitmap starts black.
bool CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    return false;
  }
  auto data = std::make_shared<GdiObjectData>(GdiKind::Bitmap);
  data->image = QImage(width, height, QImage::Format_RGB32);
  if (data->image.isNull()) return false;
  data->image.fill(Qt::black);
  data->monochrome = bitsPerPixel == 1;
  if (bits != nullptr) {
    const auto* in = static_cast<const uint8_t*>(bits);
    // Source rows are padded to 16-bit words. Three pixels of 24 bits need 9 bytes, and (72 + 15)
    // / 16 * 2 gives 10; 17 pixels of one bit take 4.
    const size_t stride = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = in + stride * static_cast<size_t>(y);
      auto* out = reinterpret_cast<QRgb*>(data->image.scanLine(y));
      for (int x = 0; x < width; ++x) {
        if (bitsPerPixel == 1) {
          // The leftmost pixel is the highest bit of its byte, and a set bit is white.
          out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        } else {
          const uint8_t* px = row + static_cast<size_t>(x) * (bitsPerPixel / 8);
          // Source pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is
          // skipped.
          out[x] = qRgb(px[2], px[1], px[0]);
        }
      }
    }
  }
  return Adopt(data);
}

int CBitmap::GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }

CBitmap* CBitmap::FromHandle(HBITMAP handle) {
  const GdiPtr data = qtlayer::Lookup(handle);
  return data && data->kind == GdiKind::Bitmap ? static_cast<CBitmap*>(qtlayer::ObjectFor(data)) : nullptr;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  auto data = std::make_shared<GdiObjectData>(GdiKind::Region);
  // GDI's right and bottom edges lie outside the region, while QRect's corners are inside, hence
  // the - 1: edges 0 and 10 cover pixels 0 to 9.
  const QRect rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
  if (right > left && bottom > top) data->region = QRegion(rect);
  return Adopt(data);
}

bool CRgn::CreateRectRgnIndirect(LPCRECT rect) {
  return rect != nullptr && CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

namespace {
// Polygons make regions as X11 and GDI do: the pixels whose centres are inside, so the
// right and bottom edges stay outside. Alternate filling over several polygons counts the
// crossings of all of them (their exclusive-or); winding fills what any one encloses.
QRegion PolygonRegion(const POINT* points, const int* counts, int polygons, int fillMode) {
  QRegion region;
  int at = 0;
  for (int p = 0; p < polygons; ++p) {
    QPolygon polygon;
    for (int i = 0; i < counts[p]; ++i, ++at) polygon << QPoint(points[at].x, points[at].y);
    const QRegion one(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    region = fillMode == WINDING ? region.united(one) : region.xored(one);
  }
  return region;
}
}  // namespace

bool CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return count >= 3 && CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

bool CRgn::CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
  if (points == nullptr || counts == nullptr || polygons <= 0) return false;
  for (int p = 0; p < polygons; ++p) {
    if (counts[p] < 2) return false;
  }
  auto data = std::make_shared<GdiObjectData>(GdiKind::Region);
  data->region = PolygonRegion(points, counts, polygons, fillMode);
  return Adopt(data);
}

bool CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
  auto data = std::make_shared<GdiObjectData>(GdiKind::Region);
  const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
  if (box.width() > 1 && box.height() > 1) data->region = QRegion(box, QRegion::Ellipse);
  return Adopt(data);
}

// Puts the shape together from two crossing rectangles and an ellipse in each corner. Width and
// height are those of the whole corner ellipse, so each rectangle is inset by half: a width of 10
// on a box from 0 to 99 leaves columns 5 to 94 at full height. With an ellipse size of 0 or 1
// either way, no ellipses are added.
bool CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  auto data = std::make_shared<GdiObjectData>(GdiKind::Region);
  const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
  if (box.width() > 0 && box.height() > 0) {
    const int w = std::clamp(width, 0, box.width());
    const int h = std::clamp(height, 0, box.height());
    QRegion region(box.adjusted(w / 2, 0, -(w / 2), 0));
    region |= QRegion(box.adjusted(0, h / 2, 0, -(h / 2)));
    if (w > 1 && h > 1) {
      const QSize corner(w, h);
      region |= QRegion(QRect(box.topLeft(), corner), QRegion::Ellipse);
      region |= QRegion(QRect(QPoint(box.right() - w + 1, box.top()), corner), QRegion::Ellipse);
      region |= QRegion(QRect(QPoint(box.left(), box.bottom() - h + 1), corner), QRegion::Ellipse);
      region |= QRegion(QRect(QPoint(box.right() - w + 1, box.bottom() - h + 1), corner), QRegion::Ellipse);
    }
    data->region = region & QRegion(box);
  }
  return Adopt(data);
}

// Changes the existing region in place, so the handle stays the same and everyone holding the data
// sees the new shape. An empty rectangle empties the region.
void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
  const GdiPtr data = Data();
  if (!data || data->kind != GdiKind::Region) return;
  data->region = right > left && bottom > top ? QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)))
                                              : QRegion();
}

bool CRgn::EqualRgn(const CRgn* other) const {
  const GdiPtr a = Data();
  const GdiPtr b = other != nullptr ? other->Data() : nullptr;
  return a && b && a->kind == GdiKind::Region && b->kind == GdiKind::Region && a->region == b->region;
}

namespace {
int RegionKind(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

// Stores the result in this object, which must already hold a region; on ERROR it keeps its old
// shape. The result is computed in full before it is assigned, so this object may also be one of
// the sources. RGN_COPY does not look at b.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  const GdiPtr self = Data();
  const GdiPtr ra = a != nullptr ? a->Data() : nullptr;
  const GdiPtr rb = b != nullptr ? b->Data() : nullptr;
  if (!self || !ra || self->kind != GdiKind::Region || ra->kind != GdiKind::Region) return ERROR;
  if (mode == RGN_COPY) {
    self->region = ra->region;
    return RegionKind(self->region);
  }
  if (!rb || rb->kind != GdiKind::Region) return ERROR;
  switch (mode) {
    case RGN_AND: self->region = ra->region.intersected(rb->region); break;
    case RGN_OR: self->region = ra->region.united(rb->region); break;
    case RGN_XOR: self->region = ra->region.xored(rb->region); break;
    case RGN_DIFF: self->region = ra->region.subtracted(rb->region); break;
    default: return ERROR;
  }
  return RegionKind(self->region);
}

int CRgn::OffsetRgn(int dx, int dy) {
  const GdiPtr data = Data();
  if (!data || data->kind != GdiKind::Region) return ERROR;
  data->region.translate(dx, dy);
  return RegionKind(data->region);
}

bool CRgn::PtInRegion(int x, int y) const {
  const GdiPtr data = Data();
  return data && data->region.contains(QPoint(x, y));
}

// Adds 1 to turn QRect's inclusive right and bottom back into outside edges. An empty region gives
// a zero rectangle and NULLREGION.
int CRgn::GetRgnBox(LPRECT rect) const {
  const GdiPtr data = Data();
  if (!data || rect == nullptr) return ERROR;
  const QRect box = data->region.boundingRect();
  *rect = data->region.isEmpty() ? RECT{} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
  return RegionKind(data->region);
}

CRgn* CRgn::FromHandle(HRGN handle) {
  const GdiPtr data = qtlayer::Lookup(handle);
  return data && data->kind == GdiKind::Region ? static_cast<CRgn*>(qtlayer::ObjectFor(data)) : nullptr;
}

HGDIOBJ GetStockObject(int index) {
  const GdiPtr data = qtlayer::Stock(index);
  return data ? qtlayer::HandleOf(data.get()) : nullptr;
}

// Like CFont's method but with no owner, so the handle must be deleted or attached by the caller.
HFONT CreateFontIndirect(const LOGFONT* logFont) {
  if (logFont == nullptr) return nullptr;
  auto data = std::make_shared<GdiObjectData>(GdiKind::Font);
  data->font = *logFont;
  data->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return qtlayer::Register(data);
}

bool DeleteObject(HGDIOBJ handle) { return qtlayer::Release(handle) != qtlayer::Released::Unknown; }

int GetObject(HGDIOBJ handle, int count, void* buffer) {
  const GdiPtr data = qtlayer::Lookup(handle);
  if (!data || buffer == nullptr) return 0;
  // A buffer smaller than the record gets nothing and the result is 0; a larger one is filled only
  // up to the record's size, which is returned.
  const auto copy = [&](const auto& record) -> int {
    if (count < static_cast<int>(sizeof(record))) return 0;
    std::memcpy(buffer, &record, sizeof(record));
    return sizeof(record);
  };
  switch (data->kind) {
    case GdiKind::Pen: return copy(data->pen);
    case GdiKind::Brush: return copy(data->brush);
    case GdiKind::Font: return copy(data->font);
    case GdiKind::Bitmap: {
      BITMAP bitmap;
      bitmap.bmWidth = data->image.width();
      bitmap.bmHeight = data->image.height();
      // The row size of the stored 32-bit image, not of the bits the bitmap was made from: a
      // one-bit bitmap 17 pixels wide reports 68.
      bitmap.bmWidthBytes = static_cast<LONG>(data->image.bytesPerLine());
      return copy(bitmap);
    }
    case GdiKind::Region: return 0;
  }
  return 0;
}

// A fixed palette that does not follow the desktop's theme. An index not listed comes out black,
// so it cannot be told from a colour that is black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    default: return RGB(0, 0, 0);
  }
}

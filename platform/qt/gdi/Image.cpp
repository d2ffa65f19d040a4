/*
 * Turns bytes from resources, files and memory into QImages and paints them into device contexts
 * as pictures, icons or image-list entries. Bytes pass through Decode, and the results are
 * converted to 32-bit formats that later pixel access and blending rely on. The drawing calls
 * check their handles first, then add a record if the DC keeps records, and then paint through
 * DrawPicture, which maps logical to device coordinates. An icon handle is live while its address
 * is in a mutex-guarded set. An image list must be created before it accepts images.
 */
#include "platform/qt/gdi/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/qt/detail/GdiState.h"

namespace {

QByteArray ResourceData(UINT id, std::string_view type) {
  // Both placeholders are filled in a single pass, so a percent sign in the type is not taken for
  // another placeholder. The view's size is passed on because it need not end in a null character.
  QFile file(QStringLiteral(":/res/%1/%2").arg(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                                             QString::number(id)));
  // An unopenable resource and an empty one look the same to callers: no bytes, which then fail to
  // decode.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Decodes a picture by its bytes; with a size, the frame of a multi-size file (ICO)
// closest to it.
QImage Decode(const QByteArray& bytes, QSize wanted = QSize()) {
  QBuffer buffer;
  // The data must be set before the buffer is opened, as QBuffer ignores setData while open. The
  // reader keeps a pointer to the buffer, so the buffer has to outlive it.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage best;
  // Without a wanted size, or when the format reports no more than one image, the first image is
  // taken whatever its size; LoadIcon does the scaling afterwards.
  if (wanted.isEmpty() || reader.imageCount() <= 1) return reader.read();
  int bestDistance = 0;
  for (int i = 0; i < reader.imageCount(); ++i) {
    // A failed jump ends the search with the best frame so far, which may be null; an unreadable
    // frame below is merely skipped.
    if (!reader.jumpToImage(i)) break;
    const QImage frame = reader.read();
    if (frame.isNull()) continue;
    // Sum of the width and height differences. For 24 by 24 wanted, frames of 16, 32 and 48 square
    // score 16, 16 and 48; on a tie the earlier frame stays.
    const int distance = std::abs(frame.width() - wanted.width()) + std::abs(frame.height() - wanted.height());
    if (best.isNull() || distance < bestDistance) {
      best = frame;
      bestDistance = distance;
    }
  }
  return best;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The handle is reinterpreted as a DcState pointer only after CDC::FromHandle has found an object
// for it; otherwise the result is null and the drawing calls answer false.
DcState* StateOf(HDC hdc) { return CDC::FromHandle(hdc) != nullptr ? reinterpret_cast<DcState*>(hdc) : nullptr; }

void RecordPicture(DcState& s, const char* op, const QRect& logical, UINT format) {
  // A null list means that this DC keeps no records.
  if (s.records == nullptr) return;
  CDrawRecord record;
  record.op = op;
  // The edges are computed from the width and height because QRect::right() is inclusive: left 10
  // and width 20 give 30 here, where right() would give 29.
  record.rect = CRect(logical.left(), logical.top(), logical.left() + logical.width(), logical.top() + logical.height());
  record.format = format;
  record.windowOrg = CPoint(s.windowOrg.x(), s.windowOrg.y());
  s.records->push_back(std::move(record));
}

// Draws a picture into a logical rectangle of the DC, blending by its alpha.
void DrawPicture(DcState& s, const QImage& image, const QRect& logical, const QRect& source) {
  QPainter* painter = s.Painter();
  // Without a painter nothing is painted, and the callers still answer true, having already made
  // their record.
  if (painter == nullptr || image.isNull()) return;
  const QRect device = logical.translated(s.Offset());
  // Smoothing is for stretched drawing; at equal sizes it is off. The hint is set both ways so
  // that one left by an earlier draw on the same painter does not carry over.
  painter->setRenderHint(QPainter::SmoothPixmapTransform, device.size() != source.size());
  painter->drawImage(device, image, source);
  s.Touched(device);
}

}  // namespace

std::vector<uint8_t> LoadResourceBytes(UINT id, std::string_view type) {
  const QByteArray data = ResourceData(id, type);
  return std::vector<uint8_t>(data.begin(), data.end());
}

bool CBitmap::LoadBitmap(UINT id) {
  const QImage image = Decode(ResourceData(id, "BITMAP"));
  // A CBitmap that already holds an object refuses to load and keeps what it has.
  if (image.isNull() || m_hObject != nullptr) return false;
  auto data = std::make_shared<qtlayer::GdiObjectData>(qtlayer::GdiKind::Bitmap);
  // RGB32 carries no alpha, so any transparency in the resource is lost here; see-through pixels
  // come later from a mask.
  data->image = image.convertToFormat(QImage::Format_RGB32);
  return Adopt(data);
}

// ---------------------------------------------------------------- icons

struct HICON__ {
  QImage image;  // ARGB32
};

namespace {
// Guards g_icons, whose entries are the addresses of icons made by MakeIcon and not yet destroyed.
// The set does not own them.
std::mutex g_iconMutex;
std::unordered_set<const HICON__*> g_icons;

HICON MakeIcon(QImage image) {
  auto* icon = new HICON__{image.convertToFormat(QImage::Format_ARGB32)};
  std::lock_guard lock(g_iconMutex);
  g_icons.insert(icon);
  return icon;
}

// The icon behind a live handle.
const HICON__* IconOf(HICON icon) {
  std::lock_guard lock(g_iconMutex);
  // The address is looked up without being dereferenced, so a null or destroyed handle gives null.
  // The lock ends on return, so the icon must not be destroyed while a caller still uses the
  // pointer.
  return g_icons.count(icon) != 0 ? icon : nullptr;
}
}  // namespace

HICON LoadIcon(UINT id, int cx, int cy) {
  // Both dimensions must be positive; 16 by 0 is treated as no size at all.
  const QSize wanted = cx > 0 && cy > 0 ? QSize(cx, cy) : QSize();
  QImage image = Decode(ResourceData(id, "ICON"), wanted);
  if (image.isNull()) return nullptr;
  // The closest frame can still differ, for example 32 by 32 when 24 by 24 was asked for, so it is
  // stretched to the exact size without keeping its proportions.
  if (!wanted.isEmpty() && image.size() != wanted) {
    image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return MakeIcon(image);
}

bool DestroyIcon(HICON icon) {
  {
    std::lock_guard lock(g_iconMutex);
    // Erasing under the lock decides who deletes: of two calls with the same handle, one gets past
    // this line and the other answers false.
    if (g_icons.erase(icon) == 0) return false;
  }
  delete icon;
  return true;
}

SIZE GetIconSize(HICON icon) {
  const HICON__* live = IconOf(icon);
  return live != nullptr ? SIZE{live->image.width(), live->image.height()} : SIZE{};
}

bool DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH brush, UINT flags) {
  DcState* s = StateOf(hdc);
  const HICON__* live = IconOf(icon);
  if (s == nullptr || live == nullptr) return false;
  // Each dimension falls back on its own: a 32 by 32 icon drawn with cx 64 and cy 0 covers 64 by
  // 32.
  const QSize size(cx > 0 ? cx : live->image.width(), cy > 0 ? cy : live->image.height());
  const QRect logical(QPoint(x, y), size);
  RecordPicture(*s, "DrawIcon", logical, flags);
  QImage picture = live->image;
  if ((flags & DI_MASK) == 0) {
    // Without the mask the see-through parts show the brush (black without one).
    QImage solid(picture.size(), QImage::Format_RGB32);
    const qtlayer::GdiPtr data = qtlayer::Lookup(brush);
    solid.fill(data && data->kind == qtlayer::GdiKind::Brush ? ToQColor(data->brush.lbColor) : QColor(Qt::black));
    // The temporary painter ends with this statement, so painting is complete before the image is
    // used below.
    QPainter(&solid).drawImage(0, 0, picture);
    picture = solid;
  }
  DrawPicture(*s, picture, logical, picture.rect());
  return true;
}

bool DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// The global scope is named because a plain DrawIcon would find this member first.
bool CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

// ---------------------------------------------------------------- CImage

CImage::CImage() = default;
// Defined here because the header only declares QImage, and unique_ptr needs the complete type to
// delete it.
CImage::~CImage() = default;

bool CImage::Load(const char16_t* path) {
  // The old picture goes before the path is checked, so a failed load leaves the image null.
  Destroy();
  if (path == nullptr) return false;
  QFile file(QString::fromUtf16(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  return LoadFromMemory(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool CImage::LoadFromMemory(const void* data, size_t size) {
  Destroy();
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) return false;
  // QByteArray copies the bytes, so the caller may release its buffer after the call.
  const QImage image = Decode(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (image.isNull()) return false;
  // Alpha is kept only when the decoded picture has a channel for it; others are stored opaque.
  m_image = std::make_unique<QImage>(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                             : image.convertToFormat(QImage::Format_RGB32));
  return true;
}

bool CImage::LoadFromResource(UINT id, std::string_view type) {
  const QByteArray bytes = ResourceData(id, type);
  if (bytes.isEmpty()) {
    Destroy();
    return false;
  }
  return LoadFromMemory(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CImage::Destroy() { m_image.reset(); }
bool CImage::IsNull() const { return !m_image; }
int CImage::GetWidth() const { return m_image ? m_image->width() : 0; }
int CImage::GetHeight() const { return m_image ? m_image->height() : 0; }

COLORREF CImage::GetPixel(int x, int y) const {
  // CLR_INVALID covers both no picture and a point outside it. The alpha of a valid pixel is not
  // reported.
  if (!m_image || !m_image->rect().contains(x, y)) return CLR_INVALID;
  const QRgb p = m_image->pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

bool CImage::Draw(HDC hdc, int x, int y) const {
  // With no picture the sizes are 0, which the full overload rejects.
  return Draw(hdc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

bool CImage::Draw(HDC hdc, const RECT& dest) const {
  // An inverted destination gives a negative width or height and is refused, not drawn mirrored.
  return Draw(hdc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, GetWidth(), GetHeight());
}

bool CImage::Draw(HDC hdc, int x, int y, int width, int height, int xs, int ys, int ws, int hs) const {
  DcState* s = StateOf(hdc);
  if (s == nullptr || !m_image || width <= 0 || height <= 0 || ws <= 0 || hs <= 0) return false;
  const QRect logical(x, y, width, height);
  RecordPicture(*s, "CImage::Draw", logical, 0);
  DrawPicture(*s, *m_image, logical, QRect(xs, ys, ws, hs));
  return true;
}

// ---------------------------------------------------------------- CImageList

struct HIMAGELIST__ {};

struct CImageList::Data {
  // Its address serves as the list's public handle, so the handle is valid just as long as this
  // Data.
  HIMAGELIST__ handle;
  QSize size;
  bool masked = false;
  COLORREF background = CLR_NONE;
  std::vector<QImage> images;  // ARGB32; see-through pixels have alpha 0 in a masked list
};

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

bool CImageList::Create(int cx, int cy, UINT flags, int, int) {
  // An existing list is not replaced; DeleteImageList has to come first. The last two parameters
  // are ignored, as the vector grows by itself.
  if (m_data || cx <= 0 || cy <= 0) return false;
  m_data = std::make_unique<Data>();
  m_data->size = QSize(cx, cy);
  m_data->masked = (flags & ILC_MASK) != 0;
  m_hImageList = &m_data->handle;
  return true;
}

bool CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap strip;
  if (!strip.LoadBitmap(bitmapId)) return false;
  BITMAP info;
  strip.GetBitmap(&info);
  // If the object already holds a list, this fails and returns before the cleanup below, leaving
  // that list untouched.
  if (!Create(cx, info.bmHeight, mask != CLR_NONE ? ILC_MASK | ILC_COLOR24 : ILC_COLOR24, 0, grow)) return false;
  // A strip narrower than cx yields no image; the new list is then deleted so that failure leaves
  // none behind.
  if (Add(&strip, mask) < 0) {
    DeleteImageList();
    return false;
  }
  return true;
}

bool CImageList::DeleteImageList() {
  if (!m_data) return false;
  m_data.reset();
  m_hImageList = nullptr;
  return true;
}

namespace {
// The images of a strip, cut at the list's width; pixels for which `clear` holds become
// see-through when the list is masked.
template <class Clear>
std::vector<QImage> Cut(const QImage& strip, QSize size, bool masked, Clear&& clear) {
  std::vector<QImage> out;
  // Only whole images are cut: a strip 50 wide with images 16 wide gives those at 0, 16 and 32,
  // and the last 2 columns are dropped.
  for (int left = 0; left + size.width() <= strip.width(); left += size.width()) {
    QImage image = strip.copy(left, 0, size.width(), size.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height() && masked; ++y) {
      // The conversion to ARGB32 above is what allows a row to be accessed as QRgb values.
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The test gets strip coordinates, hence the added left; writing 0 clears the colour along
        // with the alpha.
        if (clear(left + x, y)) row[x] = 0;
      }
    }
    out.push_back(std::move(image));
  }
  return out;
}

const QImage* BitmapImage(CBitmap* bitmap) {
  if (bitmap == nullptr) return nullptr;
  const qtlayer::GdiPtr data = qtlayer::Lookup(bitmap->m_hObject);
  // Points into the bitmap's own data, so it must not be used after that bitmap is gone.
  return data && data->kind == qtlayer::GdiKind::Bitmap ? &data->image : nullptr;
}
}  // namespace

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  const QImage* strip = BitmapImage(bitmap);
  // Requiring one full image width ensures that Cut returns at least one image, so the index
  // returned below exists.
  if (!m_data || strip == nullptr || strip->width() < m_data->size.width()) return -1;
  // The alpha byte is removed here and from each pixel, so only red, green and blue are compared.
  const QRgb key = ToQColor(mask).rgb() & 0xFFFFFF;
  const bool useMask = m_data->masked && mask != CLR_NONE;
  std::vector<QImage> images =
      Cut(*strip, m_data->size, useMask, [&](int x, int y) { return (strip->pixel(x, y) & 0xFFFFFF) == key; });
  // Taken before appending: a list of 3 that gets a strip of 2 answers 3, and the new images are 3
  // and 4.
  const int first = static_cast<int>(m_data->images.size());
  for (QImage& image : images) m_data->images.push_back(std::move(image));
  return first;
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
  const QImage* strip = BitmapImage(bitmap);
  const QImage* bits = BitmapImage(mask);
  if (!m_data || strip == nullptr || strip->width() < m_data->size.width()) return -1;
  // With no mask bitmap the flag is false and Cut never calls the test, so the null pointer is not
  // dereferenced.
  std::vector<QImage> images = Cut(*strip, m_data->size, m_data->masked && bits != nullptr, [&](int x, int y) {
    // Pixels beyond a smaller mask bitmap stay opaque.
    return bits->rect().contains(x, y) && (bits->pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  });
  const int first = static_cast<int>(m_data->images.size());
  for (QImage& image : images) m_data->images.push_back(std::move(image));
  return first;
}

int CImageList::Add(HICON icon) {
  const HICON__* live = IconOf(icon);
  if (!m_data || live == nullptr) return -1;
  QImage image = live->image.scaled(m_data->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!m_data->masked) {
    // Without a mask the see-through parts become black, as an icon's AND mask leaves them.
    QImage solid(image.size(), QImage::Format_ARGB32);
    solid.fill(Qt::black);
    QPainter(&solid).drawImage(0, 0, image);
    image = solid;
  }
  m_data->images.push_back(image.convertToFormat(QImage::Format_ARGB32));
  return static_cast<int>(m_data->images.size()) - 1;
}

bool CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask) {
  if (!m_data || index < 0 || index >= GetImageCount()) return false;
  // A temporary list of the same size and masking lets Add do the cutting. Only its first image is
  // taken, so the rest of a wider bitmap is ignored, and on failure the old image remains.
  CImageList one;
  one.Create(m_data->size.width(), m_data->size.height(), m_data->masked ? ILC_MASK : 0, 1, 0);
  if (one.Add(bitmap, mask) < 0) return false;
  m_data->images[static_cast<size_t>(index)] = one.m_data->images.front();
  return true;
}

bool CImageList::Remove(int index) {
  if (!m_data) return false;
  if (index == -1) {
    m_data->images.clear();
    return true;
  }
  if (index < 0 || index >= GetImageCount()) return false;
  // Later images move down by one: after removing 1 from a list of 4, the former 2 and 3 are 1 and
  // 2.
  m_data->images.erase(m_data->images.begin() + index);
  return true;
}

int CImageList::GetImageCount() const { return m_data ? static_cast<int>(m_data->images.size()) : 0; }

CSize CImageList::GetImageSize() const {
  return m_data ? CSize(m_data->size.width(), m_data->size.height()) : CSize();
}

COLORREF CImageList::SetBkColor(COLORREF color) {
  if (!m_data) return CLR_NONE;
  return std::exchange(m_data->background, color);
}

COLORREF CImageList::GetBkColor() const { return m_data ? m_data->background : CLR_NONE; }

bool CImageList::Draw(CDC* dc, int index, POINT point, UINT style) const {
  DcState* s = dc != nullptr ? StateOf(dc->m_hDC) : nullptr;
  if (s == nullptr || !m_data || index < 0 || index >= GetImageCount()) return false;
  const QRect logical(QPoint(point.x, point.y), m_data->size);
  RecordPicture(*s, "ImageList::Draw", logical, style);
  // The copy shares its pixels until painted on, so tinting leaves the stored image as it was.
  QImage picture = m_data->images[static_cast<size_t>(index)];
  if ((style & (ILD_BLEND50 | ILD_BLEND25)) != 0) {
    // Only the image's own pixels take the highlight, not its see-through ones.
    QPainter tint(&picture);
    tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // ILD_BLEND50 wins when both flags are set. At 0.5, a red of 200 over a highlight red of 0
    // becomes about 100.
    tint.setOpacity((style & ILD_BLEND50) != 0 ? 0.5 : 0.25);
    tint.fillRect(picture.rect(), ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
  }
  // The background is filled after the tint; done earlier, it would make every pixel opaque and
  // the highlight would colour the background too.
  if ((style & ILD_TRANSPARENT) == 0 && m_data->background != CLR_NONE && m_data->masked) {
    QImage filled(picture.size(), QImage::Format_ARGB32);
    filled.fill(ToQColor(m_data->background));
    QPainter(&filled).drawImage(0, 0, picture);
    picture = filled;
  }
  DrawPicture(*s, picture, logical, picture.rect());
  return true;
}

HICON CImageList::ExtractIcon(int index) const {
  if (!m_data || index < 0 || index >= GetImageCount()) return nullptr;
  // The icon holds its own QImage, so it stays usable after the list changes or is deleted.
  return MakeIcon(m_data->images[static_cast<size_t>(index)]);
}

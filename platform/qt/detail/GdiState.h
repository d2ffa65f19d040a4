// Inside the layer only: what GDI handles point at. An HGDIOBJ is the address of a
// GdiObjectData, an HDC the address of a DcState.
//
// Lifetime: a GDI object lives while its handle is registered (from creation until
// DeleteObject) or while a device context has it selected, whichever is longer, so a
// DC never draws with a freed object. A device context belongs to the CDC that made it.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/qt/gdi/DrawRecord.h"
#include "platform/qt/gdi/WinGdi.h"

class CGdiObject;
class CDC;
struct DcState;

namespace qtlayer {

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

struct GdiObjectData {
  explicit GdiObjectData(GdiKind k) : kind(k) {}
  ~GdiObjectData();

  const GdiKind kind;
  bool stock = false;
  // A compatible bitmap's pixels go back to the pool of off-screen pixels when it goes.
  bool pooled = false;
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  QImage image;    // a bitmap's pixels (RGB32, ARGB32 for images with alpha); a pattern brush's tile
  bool monochrome = false;  // a one-bit bitmap, or a pattern brush made from one
  QRegion region;  // a region, in device units
  std::vector<qreal> dashes;  // a PS_USERSTYLE pen's on and off runs

  // Written under the registry lock: the C++ object that holds the handle (null when
  // none), and the stand-in handed out by FromHandle for a handle without one. The owner
  // and whether the handle is registered are read without the lock by whoever holds the
  // data already (a DC's selected objects), which spares the drawing calls a table look-up.
  std::atomic<CGdiObject*> owner{nullptr};
  std::atomic<bool> registered{false};
  std::unique_ptr<CGdiObject> wrapper;
  // A bitmap can be selected into one memory DC at a time, as in GDI.
  DcState* selectedIn = nullptr;

  // The Qt font of a font object, made on first use.
  QFont Font();

 private:
  std::mutex m_fontMutex;
  std::optional<QFont> m_font;
};

using GdiPtr = std::shared_ptr<GdiObjectData>;

HGDIOBJ HandleOf(const GdiObjectData* data);
// The object behind a registered handle (null for a deleted or unknown one).
GdiPtr Lookup(HGDIOBJ handle);
// Registers a new object and returns its handle.
HGDIOBJ Register(const GdiPtr& data);
// Unregisters a handle: false when it was not registered or is a stock object.
bool Unregister(HGDIOBJ handle);
// What Release did with a handle.
enum class Released { Unknown, Stock, Done };
// Unregisters a handle in one look-up (a stock object stays); with `onlyOwner`, only when
// that object owns it.
Released Release(HGDIOBJ handle, const CGdiObject* onlyOwner = nullptr);
// The stock object of an index (GetStockObject), null for an unknown index.
GdiPtr Stock(int index);
// The default bitmap of a fresh memory DC (one pixel).
GdiPtr DefaultBitmap();
// The C++ object for data: its owner, or a stand-in kept with the data.
CGdiObject* ObjectFor(const GdiPtr& data);

// A window's backing image and where its client area shows on its widget.
struct WindowSurface {
  QImage image;
  QPointer<QWidget> widget;
  QPoint clientOffset;  // the client area's place inside the widget (its non-client frame)
  // While the widget's paint event has the window draw (WM_PAINT): the region of the image
  // that the event shows once the window is done (client coordinates). Drawing inside it
  // needs no further paint.
  std::optional<QRegion> showing;
  // The image was given up while the window was hidden (a closed pop-up, a page not shown):
  // it comes back, repainted whole, when the window shows again.
  bool released = false;
  // Asks Qt to show a part of the backing image (client coordinates).
  void Show(const QRect& rect) const;
};

}  // namespace qtlayer

// What SaveDC keeps and RestoreDC brings back.
struct DcSavedState;

// The state behind an HDC: the surface it draws on, the selected objects and the GDI
// modes. Coordinates: device = logical - window origin + viewport origin.
//
// Drawing goes through one QPainter kept open between calls, since opening a painter
// costs more than most GDI calls draw; one-pixel lines and plain fills write the pixels
// directly. A DC gives its painter up when its target changes, when the image is shared
// (someone took a copy), or when another DC or a GDI+ Graphics wants the same image.
struct DcState {
  DcState() = default;
  ~DcState();
  DcState(const DcState&) = delete;
  DcState& operator=(const DcState&) = delete;

  CDC* owner = nullptr;
  // A window DC draws on the window's backing image; a memory DC on its selected bitmap.
  std::shared_ptr<qtlayer::WindowSurface> surface;
  qtlayer::GdiPtr bitmap;
  qtlayer::GdiPtr pen;
  qtlayer::GdiPtr brush;
  qtlayer::GdiPtr font;
  // Objects whose handles were deleted while selected here: kept until the DC ends, so
  // that what SelectObject returned for them stays valid to select back.
  std::vector<qtlayer::GdiPtr> keepAlive;

  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;  // TA_LEFT | TA_TOP
  QPoint position;     // current position, logical
  QPoint windowOrg;    // logical point shown at the viewport origin
  QPoint viewportOrg;  // device point where the window origin shows
  QPoint brushOrg;     // device point where hatch and pattern tiles start
  // Device coordinates. The system clip is the update region of a paint DC; the
  // application clip is what IntersectClipRect and the like made. Whoever changes
  // either calls ClipChanged.
  std::optional<QRegion> systemClip;
  std::optional<QRegion> appClip;
  CDrawRecordList* records = nullptr;
  // Memory DCs made compatible with this one record into the same list (tests that read
  // what is drawn through off-screen buffers).
  bool recordCompatible = false;
  std::vector<std::unique_ptr<DcSavedState>> saved;  // SaveDC's stack

  // What is added to a logical point to make it a device point.
  QPoint Offset() const { return viewportOrg - windowOrg; }
  QImage* Target() const;
  QRect Bounds() const;  // the target's rectangle, device coordinates
  // Where drawing lands: bounds, system clip and application clip together (cached).
  const QRegion& Visible() const;
  void ClipChanged() { ++m_clipGeneration; }
  // After drawing into `device` (device coordinates): a window DC shows it on screen.
  void Touched(const QRect& device) const;

  // The open painter on the target, clipped to Visible(), in device coordinates, with the
  // composition mode SourceOver and no anti-aliasing; null when nothing can show.
  QPainter* Painter() const;
  // The painter's clip was changed for one call: set it again on next use.
  void PainterClipChanged() const { m_painterClip = ~uint64_t{0}; }
  // The font last set on the painter (so a run of TextOut sets it once).
  mutable const qtlayer::GdiObjectData* painterFont = nullptr;
  // The target for writing pixels directly (RGB32 or ARGB32 only, else null).
  QImage* PixelTarget() const;
  void EndPainter() const;

 private:
  uint64_t VisibleKey() const;

  uint64_t m_clipGeneration = 0;
  mutable uint64_t m_visibleKey = ~uint64_t{0};
  mutable const QImage* m_visibleTarget = nullptr;
  mutable QSize m_visibleSize;
  mutable QRegion m_visible;
  mutable std::unique_ptr<QPainter> m_painter;
  mutable const QImage* m_painterTarget = nullptr;
  mutable const uchar* m_painterBits = nullptr;
  mutable QSize m_painterSize;
  mutable uint64_t m_painterClip = ~uint64_t{0};
};

struct DcSavedState {
  qtlayer::GdiPtr bitmap, pen, brush, font;
  COLORREF textColor, bkColor;
  int bkMode, rop2, polyFillMode, stretchMode;
  UINT textAlign;
  QPoint position, windowOrg, viewportOrg, brushOrg;
  std::optional<QRegion> appClip;
};

namespace qtlayer {
// Ends the painter a device context keeps on `image`, if any (before someone else paints it).
void ReleasePainter(const QImage* image);
}  // namespace qtlayer

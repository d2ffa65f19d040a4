// Inside the layer only: what GDI handles point at. An HGDIOBJ is the address of a
// GdiObjectData, an HDC the address of a DcState.
//
// Lifetime: a GDI object lives while its handle is registered (from creation until
// DeleteObject) or while a device context has it selected, whichever is longer, so a
// DC never draws with a freed object. A device context belongs to the CDC that made it.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/qt/DrawRecord.h"
#include "platform/qt/WinGdi.h"

class CGdiObject;
class CDC;
struct DcState;

namespace qtlayer {

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

struct GdiObjectData {
  explicit GdiObjectData(GdiKind k) : kind(k) {}

  const GdiKind kind;
  bool stock = false;
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  QImage image;    // a bitmap's pixels (RGB32)
  QRegion region;  // a region, in device units

  // Guarded by the registry lock: the C++ object that holds the handle (null when none),
  // and the stand-in handed out by FromHandle for a handle without one.
  CGdiObject* owner = nullptr;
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
  // Asks Qt to show a part of the backing image (client coordinates).
  void Show(const QRect& rect) const;
};

}  // namespace qtlayer

// The state behind an HDC: the surface it draws on, the selected objects and the GDI
// modes. Coordinates: logical = device + window origin.
struct DcState {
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
  QPoint position;   // current position, logical
  QPoint windowOrg;  // logical point shown at device (0, 0)
  // Device coordinates. The system clip is the update region of a paint DC; the
  // application clip is what IntersectClipRect and the like made.
  std::optional<QRegion> systemClip;
  std::optional<QRegion> appClip;
  CDrawRecordList* records = nullptr;

  QImage* Target() const;
  QRect Bounds() const;  // the target's rectangle, device coordinates
  // Where drawing lands: bounds, system clip and application clip together.
  QRegion Visible() const;
  // After drawing into `device` (device coordinates): a window DC shows it on screen.
  void Touched(const QRect& device) const;
};

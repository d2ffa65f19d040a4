// Pictures: the program's resources, bitmaps and images loaded from them or from files
// (PNG, JPEG, BMP, ICO; ATL's CImage), icons and image lists with transparent and blended
// drawing.
//
// The program's resources are Qt resources compiled into it: resource `id` of type `type`
// is the file ":/res/<type>/<id>" (types "BITMAP", "ICON", "JPG", "PNG" ...), and its
// format is read from its bytes. Pictures are used on the thread that draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

class QImage;

// The bytes of a resource, empty when there is none.
PLATFORM_QT_EXPORT std::vector<uint8_t> LoadResourceBytes(UINT id, std::string_view type);

// Icons: an icon resource (the image of the .ico closest to the size asked for, scaled
// to it; 0 × 0 is the icon's own first size), owned by the caller until DestroyIcon.
PLATFORM_QT_EXPORT HICON LoadIcon(UINT id, int cx = 0, int cy = 0);
PLATFORM_QT_EXPORT bool DestroyIcon(HICON icon);
PLATFORM_QT_EXPORT SIZE GetIconSize(HICON icon);
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = DI_MASK | DI_IMAGE;
PLATFORM_QT_EXPORT bool DrawIcon(HDC hdc, int x, int y, HICON icon);
// At cx × cy (0: the icon's size); DI_NORMAL draws it see-through, DI_IMAGE alone fills
// its see-through parts with the brush when one is given (else black).
PLATFORM_QT_EXPORT bool DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                                   UINT flags);

// ATL's CImage as the program uses it: decode a picture, then draw it whole or stretched;
// pictures with alpha blend over what is there.
class PLATFORM_QT_EXPORT CImage {
 public:
  CImage();
  ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Each answers whether a picture was decoded (the old one is let go either way).
  bool Load(const char16_t* path);
  bool LoadFromMemory(const void* data, size_t size);  // in place of a memory stream
  bool LoadFromResource(UINT id, std::string_view type);
  void Destroy();
  bool IsNull() const;
  int GetWidth() const;
  int GetHeight() const;
  COLORREF GetPixel(int x, int y) const;

  bool Draw(HDC hdc, int x, int y) const;
  bool Draw(HDC hdc, const RECT& dest) const;
  bool Draw(HDC hdc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
            int heightSource) const;

 private:
  std::unique_ptr<QImage> m_image;
};

// Image-list flags and drawing styles.
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_BLEND25 = 0x0002;
inline constexpr UINT ILD_BLEND50 = 0x0004;
inline constexpr UINT ILD_FOCUS = ILD_BLEND25;
inline constexpr UINT ILD_SELECTED = ILD_BLEND50;

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

// MFC's CImageList: images of one size. A masked list (ILC_MASK) keeps which pixels are
// see-through: the mask colour's pixels of an added bitmap, or an icon's own. Drawing
// with ILD_TRANSPARENT, or with the background colour CLR_NONE, leaves those pixels
// alone; otherwise they take the background colour. ILD_BLEND50 and ILD_BLEND25 mix the
// image half or a quarter with the highlight colour, as for a selected item.
class PLATFORM_QT_EXPORT CImageList {
 public:
  CImageList();
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  bool Create(int cx, int cy, UINT flags, int initial, int grow);
  // A strip from a bitmap resource, cut into images cx wide (as high as the bitmap),
  // masked by the colour unless it is CLR_NONE.
  bool Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  bool DeleteImageList();

  // A bitmap as a strip of images (its width divided by the list's); answers the index
  // of the first one added, -1 on failure.
  int Add(CBitmap* bitmap, COLORREF mask);
  // With a mask bitmap: its white pixels are see-through.
  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(HICON icon);
  bool Replace(int index, CBitmap* bitmap, CBitmap* mask);
  bool Remove(int index);  // -1 removes all
  int GetImageCount() const;
  CSize GetImageSize() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  // Draws image `index` with its top-left at `point` (logical coordinates of the DC).
  bool Draw(CDC* dc, int index, POINT point, UINT style) const;
  // A copy of one image as an icon, owned by the caller.
  HICON ExtractIcon(int index) const;

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};

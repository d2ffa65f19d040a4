// CImageHelper: a "JPG" resource decoded once and drawn stretched (halftone) into a
// rectangle: the splash picture (261) and the login dialog's background (1012). Part of
// the dialog kit that the program and the account-server client both compile in.
// GUI thread only.
#pragma once

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/Image.h"

class CImageHelper {
 public:
  static constexpr UINT kSplashPictureId = 261;

  CImageHelper() = default;
  virtual ~CImageHelper();
  CImageHelper(const CImageHelper&) = delete;
  CImageHelper& operator=(const CImageHelper&) = delete;

  // False, with nothing held, when the resource is missing or does not decode.
  bool LoadJpgResource(UINT id = kSplashPictureId);
  void DrawStretched(CDC* dc, const CRect& rect);
  void Release();
  bool IsLoaded() const { return !m_image.IsNull(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  CImage m_image;
  int m_width = 0;
  int m_height = 0;
};

// Pictures from the program's resources: bitmaps, decoded images, icons and image lists,
// drawn see-through, filled or blended as the lists and buttons draw them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/qt/gdi/Image.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using vt::test::kBlack;
using vt::test::kBlue;
using vt::test::kRed;
using vt::test::kWhite;

// The solid colour expected from the strip's middle picture, index 1; the half blend below is
// worked out from its green of 160.
constexpr COLORREF kGreen = RGB(0, 160, 0);
// The strip's mask colour: pixels that match it are left out when a picture is drawn.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
};

// Allows each channel to be off by 6, as JPEG is lossy and half blends round.
bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST_F(ImageTest, ResourcesAreFoundByIdAndType) {
  EXPECT_FALSE(LoadResourceBytes(261, "JPG").empty());
  // The type is part of the key, so the same number under another type finds nothing.
  EXPECT_TRUE(LoadResourceBytes(261, "PNG").empty());
  EXPECT_TRUE(LoadResourceBytes(999, "JPG").empty());
  CBitmap strip;
  ASSERT_TRUE(strip.LoadBitmap(300));
  BITMAP info;
  strip.GetBitmap(&info);
  // 48 by 16 is three pictures of 16 side by side, which the image list test relies on.
  EXPECT_EQ(info.bmWidth, 48);
  EXPECT_EQ(info.bmHeight, 16);
  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(301));
}

TEST_F(ImageTest, DecodedImagesDrawWholeStretchedAndByTheirAlpha) {
  // The splash: a JPEG read from memory, as from a stream over the resource.
  const std::vector<uint8_t> jpeg = LoadResourceBytes(261, "JPG");
  CImage splash;
  ASSERT_TRUE(splash.LoadFromMemory(jpeg.data(), jpeg.size()));
  EXPECT_EQ(splash.GetWidth(), 32);
  EXPECT_EQ(splash.GetHeight(), 20);
  EXPECT_TRUE(Near(splash.GetPixel(5, 5), RGB(200, 100, 50)));
  CRecordingDC dc(100, 60);
  // The 32 by 20 picture is stretched to 80 by 40. Unstretched it would end at (42, 30), so ink at
  // (85, 45) proves the scaling.
  ASSERT_TRUE(splash.Draw(dc, CRect(10, 10, 90, 50)));
  EXPECT_TRUE(Near(dc.GetPixel(85, 45), RGB(200, 100, 50)));
  EXPECT_EQ(dc.GetPixel(95, 55), kWhite);
  ASSERT_EQ(dc.Find("CImage::Draw").size(), 1u);
  EXPECT_EQ(dc.Find("CImage::Draw")[0].rect, CRect(10, 10, 90, 50));

  CImage logo;
  ASSERT_TRUE(logo.LoadFromResource(400, "PNG"));
  logo.Draw(dc, 0, 0);
  EXPECT_EQ(dc.GetPixel(1, 1), kRed);
  EXPECT_EQ(dc.GetPixel(6, 1), kWhite) << "see-through where the picture is";

  const uint8_t garbage[] = {1, 2, 3, 4};
  // A failed load also drops the picture held before, so logo becomes null and refuses to draw.
  EXPECT_FALSE(logo.LoadFromMemory(garbage, sizeof garbage));
  EXPECT_TRUE(logo.IsNull());
  EXPECT_FALSE(logo.Draw(dc, 0, 0));
}

TEST_F(ImageTest, IconsDrawSeeThroughAtTheirSizeOrAnother) {
  HICON icon = LoadIcon(128);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(GetIconSize(icon).cx, 16);
  CRecordingDC dc(60, 40);
  ASSERT_TRUE(dc.DrawIcon(10, 10, icon));
  EXPECT_EQ(dc.GetPixel(18, 18), kBlue);
  EXPECT_EQ(dc.GetPixel(11, 11), kWhite) << "the see-through corner";
  CBrush red(kRed);
  // Zero sizes mean the icon's own size. Pixel (31, 11) is the same icon pixel as (11, 11) above,
  // so the two draws compare one corner with and without the mask.
  ASSERT_TRUE(DrawIconEx(dc, 30, 10, icon, 0, 0, 0, red, DI_IMAGE));
  EXPECT_EQ(dc.GetPixel(31, 11), kRed) << "without the mask the brush shows";

  HICON large = LoadIcon(128, 32, 32);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(GetIconSize(large).cx, 32);
  EXPECT_TRUE(DestroyIcon(large));
  // A destroyed handle is recognised as dead: destroying it again fails and does no harm to the
  // draw that follows.
  EXPECT_FALSE(DestroyIcon(large));
  EXPECT_FALSE(dc.DrawIcon(0, 0, large)) << "a destroyed icon draws nothing";
  EXPECT_EQ(LoadIcon(129), nullptr);
  DestroyIcon(icon);
}

TEST_F(ImageTest, ImageListsCutStripsAndDrawByStyle) {
  CImageList list;
  // Cuts the 48-pixel strip every 16 pixels into pictures 0 to 2 and masks out magenta.
  ASSERT_TRUE(list.Create(300, 16, 1, kMagenta));
  EXPECT_EQ(list.GetImageCount(), 3);
  EXPECT_EQ(list.GetImageSize(), CSize(16, 16));
  struct Case {
    const char* name;
    COLORREF background;
    UINT style;
    COLORREF corner;  // a masked pixel
  };
  const Case cases[] = {
      {"transparent", CLR_NONE, ILD_TRANSPARENT, kWhite},
      {"normal without a background", CLR_NONE, ILD_NORMAL, kWhite},
      {"normal with a background", kBlue, ILD_NORMAL, kBlue},
      {"transparent ignores the background", kBlue, ILD_TRANSPARENT, kWhite},
  };
  for (const Case& c : cases) {
    // A new DC for each case keeps the previous background from showing through at the masked
    // corner.
    CRecordingDC dc(40, 40);
    list.SetBkColor(c.background);
    ASSERT_TRUE(list.Draw(&dc, 1, CPoint(10, 10), c.style)) << c.name;
    EXPECT_EQ(dc.GetPixel(18, 18), kGreen) << c.name;
    EXPECT_EQ(dc.GetPixel(10, 10), c.corner) << c.name;
  }
  list.SetBkColor(CLR_NONE);
  // A drop-highlighted row: the image mixed half with the highlight, the mask kept.
  CRecordingDC dc(40, 40);
  list.Draw(&dc, 1, CPoint(10, 10), ILD_TRANSPARENT | ILD_BLEND50);
  const COLORREF mixed = dc.GetPixel(18, 18);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The average of the highlight and the picture's (0, 160, 0), channel by channel.
  EXPECT_TRUE(Near(mixed, RGB((GetRValue(highlight) + 0) / 2, (GetGValue(highlight) + 160) / 2,
                              (GetBValue(highlight) + 0) / 2)));
  EXPECT_EQ(dc.GetPixel(10, 10), kWhite);
  // Valid indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_FALSE(list.Draw(&dc, 3, CPoint(0, 0), ILD_NORMAL));

  // Icons and bitmaps join a list made empty; the drag image of a row is built this way.
  CImageList drag;
  ASSERT_TRUE(drag.Create(16, 16, ILC_MASK | ILC_COLOR24, 1, 0));
  HICON icon = LoadIcon(128, 16, 16);
  EXPECT_EQ(drag.Add(icon), 0);
  CBitmap strip;
  strip.LoadBitmap(300);
  // Add answers the index of the first picture added. The icon took 0, so the strip's three take 1
  // to 3 and the count becomes 4, past the initial size of 1.
  EXPECT_EQ(drag.Add(&strip, kMagenta), 1);
  EXPECT_EQ(drag.GetImageCount(), 4);
  // Removing a picture moves the later ones down, so index 0 is now the strip's first picture, the
  // red one drawn below.
  EXPECT_TRUE(drag.Remove(0));
  EXPECT_EQ(drag.GetImageCount(), 3);
  CRecordingDC out(20, 20);
  drag.Draw(&out, 0, CPoint(0, 0), ILD_TRANSPARENT);
  EXPECT_EQ(out.GetPixel(8, 8), kRed);
  EXPECT_EQ(out.GetPixel(1, 1), kWhite);
  // An index of -1 empties the whole list.
  EXPECT_TRUE(drag.Remove(-1));
  EXPECT_EQ(drag.GetImageCount(), 0);
  // The list was given the icon's picture, not the handle, so the test still destroys the icon
  // itself.
  DestroyIcon(icon);
}

}  // namespace

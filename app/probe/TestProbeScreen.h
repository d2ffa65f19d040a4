// The end-to-end tests' eyes: what the X server shows, read back from its image of the root
// window (never from the program's own backing images), digested per window rectangle; and
// the test-only switch that blanks the windows of named kinds, so that a test can show that
// it notices a window that paints nothing. UI thread only.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CWnd;
class QWidget;

// What a rectangle of the screen shows: the share of its pixels that differ from its
// background colour (the commonest colour there) and how many distinct colours it holds (up to
// kMaxColours), both taken on a grid of at most kMaxSamples points; and a coarse hash, of the
// 8 x 8 blocks of the screen that the rectangle touches, which changes with any pixel that
// changes there (or in those blocks just outside its edges).
struct tag_SCREEN_DIGEST_STRUCT {
  static constexpr int kMaxColours = 4096;
  static constexpr int kMaxSamples = 16384;
  QRect rect;
  double painted = 0;
  int colours = 0;
  uint64_t hash = 0;
  uint32_t background = 0;  // 0x00RRGGBB
  // Every colour sampled with its share of the samples, commonest first (up to kMaxColours).
  std::vector<std::pair<uint32_t, double>> palette;
};

// Digests rectangles of an image of 32-bit pixels (0x??RRGGBB; the top byte is ignored) that
// it does not own. The block hashes are made once, at the first digest; a rectangle digested
// once is remembered, since nested windows often share one (a frame, its client, the page).
class CPixelDigester {
 public:
  static constexpr int kBlock = 8;

  CPixelDigester(const uint32_t* pixels, int width, int height, int stride)
      : m_pixels(pixels), m_width(width), m_height(height), m_stride(stride) {}

  QRect Bounds() const { return QRect(0, 0, m_width, m_height); }
  // `rect` cut to the image; an empty one digests to zeros.
  const tag_SCREEN_DIGEST_STRUCT& Digest(const QRect& rect);
  // The share of the columns of `rect` (cut to the image) that hold a pixel of one of the
  // colours, every pixel read: a line a pixel wide can fall between the digest's samples.
  double ColumnsHolding(const QRect& rect, const std::vector<uint32_t>& colours) const;

 private:
  void HashBlocks();

  const uint32_t* m_pixels;
  int m_width;
  int m_height;
  int m_stride;
  std::vector<uint64_t> m_blocks;  // row by row, (m_width + 7) / 8 a row
  std::vector<tag_SCREEN_DIGEST_STRUCT> m_digests;
};

// One image of the whole screen, taken from the X server through the program's own display
// connection (after everything the program sent before it), with its digester.
class CScreenImage {
 public:
  // Null without an X display (the offscreen platform) or when the server refuses.
  static std::unique_ptr<CScreenImage> Grab();

  QRect Bounds() const { return m_digester->Bounds(); }
  const tag_SCREEN_DIGEST_STRUCT& Digest(const QRect& rect) { return m_digester->Digest(rect); }
  double ColumnsHolding(const QRect& rect, const std::vector<uint32_t>& colours) const {
    return m_digester->ColumnsHolding(rect, colours);
  }

 private:
  struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
  };
  std::unique_ptr<void, FreeReply> m_reply;  // the server's answer, which holds the pixels
  std::optional<CPixelDigester> m_digester;
};

// {"rect", "painted", "colours", "hash", "background"}; empty without an image or for a
// rectangle off the screen. With `of`, also "kind": the kind of the window it shows (what a
// scenario names to VANTORA_PAINT_OFF to see its check of it fail), and "place" where the
// place function (SetTestWindowPlaces) gives one: where the window lies among several of
// its kind, which VANTORA_PAINT_OFF names as "<kind>@<place>".
QJsonObject ScreenDigestJson(CScreenImage* image, const QRect& rect, const QWidget* of = nullptr);

// A named set of colours (0x00RRGGBB) whose share a part of a window's screen reports.
struct tag_SCREEN_MARK_STRUCT {
  const char* name;
  std::vector<uint32_t> colours;
};

// The digest of a part of a window (`part` in its client coordinates, cut to what of the window
// shows), with the share of each mark's colours under "marks" and the mark's name; empty when
// it does not show.
QJsonObject WindowPartScreenJson(CScreenImage* image, const CWnd* wnd, const QRect& part,
                                 const std::vector<tag_SCREEN_MARK_STRUCT>& marks = {});

// The share of the columns of a part of a window (`part` in its client coordinates, cut to what
// of the window shows) that hold a pixel of one of the colours (0x00RRGGBB); 0 when it does
// not show.
double WindowPartColumnShare(CScreenImage* image, const CWnd* wnd, const QRect& part,
                             const std::vector<uint32_t>& colours);

// The kind the tests name a window by: the class of its window object, or the toolkit's
// class for a window that is none of ours.
std::string WindowKind(const QWidget& widget);

// The screen rectangle of a shown window, cut to its parents' rectangles (what of it can
// show at all); empty when nothing of it can.
QRect ShownScreenRect(const QWidget& widget);

// Every shown window, top-level ones and their descendants of our layer, each as {"kind",
// "title", "top", "rect"} with its screen digest under "screen".
QJsonArray ScreenWindowsJson(CScreenImage* image);

// The digest of the screen under a window object (empty when it does not show).
QJsonObject WindowScreenJson(CScreenImage* image, const CWnd* wnd);

// Where a window lies, for the tests that name one of several windows of a kind (a page pane,
// a dialog's title); empty where the kind alone names it. Set once, on the UI thread.
void SetTestWindowPlaces(std::function<std::string(const QWidget&)> placeOf);

// The switch a test uses to see its checks fail: with VANTORA_PROBE set, VANTORA_PAINT_OFF
// names window kinds (comma-separated); each such window, and everything inside it, shows
// black wherever it paints, while its painting code still runs as before (its state stays
// what it would be). "<kind>@<place>" blanks only the windows of the kind at that place
// (SetTestWindowPlaces). The name "plot" blanks only the area that `plotOf` gives of each
// window (a chart's bars and lines, its title row and axes left as they are). False, and
// nothing installed, without both variables.
bool InstallTestPaintSwitch(std::function<QRect(const QWidget&)> plotOf = {});

// Runners: the drawable form of one formula output at one period (bar). A formula result
// keeps one runner per output line and period, a list of line-drawing runners, and explain
// runners per period. This file holds their data: the value-line runners that the output
// step of the formula machine makes from a line's style, the runners of the drawing
// built-ins, and the explain-text runner.
//
// Drawing and hit testing are visitors (RunnerDrawing.h implements CRunnerVisitor, one
// Visit per runner class) that walk a result's runners with Accept, reading the fields
// below and the pane's CPriceAxisConvertor. Line runners keep the pixel point of their
// last draw (SetLastPoint), which the next hit test and the next period's line read.
//
// Ownership: a runner belongs to its result (or explain container); Clone and CloneInto
// make independent copies. Runners are drawn on the GUI thread only.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/SafeAllocator.h"
#include "common/XString.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform/qt/gdi/WinGdi.h"
#include "reckoner_export.h"

// The pixel frame of one chart pane, filled by the chart window before a draw or hit test.
struct CPriceAxisConvertor {
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
  float BarWidth = 0;
  float TopPrice = 0;
  float BottomPrice = 0;
  float Margin = 0;
  int HighestBar = -1;
  int LowestBar = -1;
};

class CDirectLineRunner;
class CDirectLineStickRunner;
class CDirectCrossDotRunner;
class CDirectCycleDotRunner;
class CDirectPointDotRunner;
class CDirectColorStickRunner;
class CDirectVolStickRunner;
class CDirectColor3DRunner;
class CDirectStick3DRunner;
class CDrawTextAbsRunner;
class CDrawTextRunner;
class CDrawStickLineRunner;
class CDrawLineRunner;
class CDrawIconRunner;
class CDrawKLineRunner;
class CDrawBandRunner;
class CFillRgnRunner;
class CDC;

// The chart layer's door to the runners: one operation per runner class.
class RECKONER_EXPORT CRunnerVisitor {
 public:
  virtual ~CRunnerVisitor();
  virtual void Visit(const CDirectLineRunner& runner) = 0;
  virtual void Visit(const CDirectLineStickRunner& runner) = 0;
  virtual void Visit(const CDirectCrossDotRunner& runner) = 0;
  virtual void Visit(const CDirectCycleDotRunner& runner) = 0;
  virtual void Visit(const CDirectPointDotRunner& runner) = 0;
  virtual void Visit(const CDirectColorStickRunner& runner) = 0;
  virtual void Visit(const CDirectVolStickRunner& runner) = 0;
  virtual void Visit(const CDirectColor3DRunner& runner) = 0;
  virtual void Visit(const CDirectStick3DRunner& runner) = 0;
  virtual void Visit(const CDrawTextAbsRunner& runner) = 0;
  virtual void Visit(const CDrawTextRunner& runner) = 0;
  virtual void Visit(const CDrawStickLineRunner& runner) = 0;
  virtual void Visit(const CDrawLineRunner& runner) = 0;
  virtual void Visit(const CDrawIconRunner& runner) = 0;
  virtual void Visit(const CDrawKLineRunner& runner) = 0;
  virtual void Visit(const CDrawBandRunner& runner) = 0;
  virtual void Visit(const CFillRgnRunner& runner) = 0;
};

class RECKONER_EXPORT CRunnerBase {
 public:
  virtual ~CRunnerBase();

  // The pixel point where the runner last drew its value; null for runners without one.
  virtual const CPoint* GetLastPoint() const { return nullptr; }
  virtual void SetColor(COLORREF) {}
  virtual void SetLineWidth(int) {}
  // A new runner of the same class with equal fields.
  virtual CRunnerBase* Clone() const = 0;
  // The same, built in `storage` when it fits in `size` bytes (aligned to 8), else on the
  // heap; the answer is where it was built.
  virtual CRunnerBase* CloneInto(void* storage, size_t size) const = 0;
  virtual void Accept(CRunnerVisitor& visitor) const = 0;

  bool IsOutputLine() const { return m_outputLine; }
  double GetValue() const { return m_value; }
  bool IsVisible() const { return m_visible; }
  bool IsNoTitle() const { return m_noTitle; }
  void SetNoTitle(bool noTitle) { m_noTitle = noTitle; }
  bool IsScaled() const { return m_scaled; }
  // The smallest and largest value the runner occupies, for the scale; a value-line runner
  // occupies none (DBL_MAX and -DBL_MAX).
  virtual double GetLow() const { return DBL_MAX; }
  virtual double GetHigh() const { return -DBL_MAX; }

  // Value-line runners own nothing: a line may build them in its places and drop them
  // without running a destructor (CRunnerSlots).
  static constexpr bool kPlainData = false;

 protected:
  CRunnerBase() = default;
  CRunnerBase(const CRunnerBase&) = default;
  CRunnerBase& operator=(const CRunnerBase&) = default;

  template <class T>
  static CRunnerBase* Build(const T& self, void* storage, size_t size) {
    if constexpr (T::kPlainData) {
      if (sizeof(T) <= size) return new (storage) T(self);
    }
    return new T(self);
  }

  static constexpr int kNoPoint = INT32_MIN;

  double m_value = -1.0;
  bool m_outputLine = true;
  bool m_visible = true;
  bool m_noTitle = false;
  bool m_scaled = true;
};

#define VT_RUNNER_COMMON(Class)                                                                             \
  CRunnerBase* Clone() const override { return new Class(*this); }                                          \
  CRunnerBase* CloneInto(void* storage, size_t size) const override { return Build(*this, storage, size); } \
  void Accept(CRunnerVisitor& visitor) const override { visitor.Visit(*this); }

// ---- Value-line runners: one per output line and period, made from the line's style.

// Styles 0 (NODRAW, not visible) and 1 (a plain line).
class RECKONER_EXPORT CDirectLineRunner : public CRunnerBase {
 public:
  CDirectLineRunner(double value, COLORREF color, int width, bool visible) : m_color(color), m_width(width) {
    m_value = value;
    m_visible = visible;
  }
  VT_RUNNER_COMMON(CDirectLineRunner)
  static constexpr bool kPlainData = true;
  const CPoint* GetLastPoint() const override { return m_point.x != kNoPoint ? &m_point : nullptr; }
  void SetLastPoint(const CPoint& point) const { m_point = point; }
  // No point: a period whose value could not be placed breaks the line there.
  void ClearLastPoint() const { m_point = CPoint{kNoPoint, kNoPoint}; }
  COLORREF GetColor() const { return m_color; }
  int GetWidth() const { return m_width; }

 private:
  mutable CPoint m_point{kNoPoint, kNoPoint};  // kNoPoint until the first draw
  COLORREF m_color;
  int m_width;
};

// Style 6: a line with a stick from each point to zero.
class RECKONER_EXPORT CDirectLineStickRunner : public CRunnerBase {
 public:
  CDirectLineStickRunner(double value, COLORREF color, int width) : m_color(color), m_width(width) { m_value = value; }
  VT_RUNNER_COMMON(CDirectLineStickRunner)
  static constexpr bool kPlainData = true;
  const CPoint* GetLastPoint() const override { return m_point.x != kNoPoint ? &m_point : nullptr; }
  void SetLastPoint(const CPoint& point) const { m_point = point; }
  // No point: a period whose value could not be placed breaks the line there.
  void ClearLastPoint() const { m_point = CPoint{kNoPoint, kNoPoint}; }
  COLORREF GetColor() const { return m_color; }
  int GetWidth() const { return m_width; }

 private:
  mutable CPoint m_point{kNoPoint, kNoPoint};  // kNoPoint until the first draw
  COLORREF m_color;
  int m_width;
};

// Styles 2, 3 and 4: a cross, a circle or a filled disc at each point (the disc's radius
// is the width).
class RECKONER_EXPORT CDirectCrossDotRunner : public CRunnerBase {
 public:
  CDirectCrossDotRunner(double value, COLORREF color, int width) : m_color(color), m_width(width) { m_value = value; }
  VT_RUNNER_COMMON(CDirectCrossDotRunner)
  static constexpr bool kPlainData = true;
  COLORREF GetColor() const { return m_color; }
  int GetWidth() const { return m_width; }

 private:
  COLORREF m_color;
  int m_width;
};

class RECKONER_EXPORT CDirectCycleDotRunner : public CRunnerBase {
 public:
  CDirectCycleDotRunner(double value, COLORREF color, int width) : m_color(color), m_width(width) { m_value = value; }
  VT_RUNNER_COMMON(CDirectCycleDotRunner)
  static constexpr bool kPlainData = true;
  COLORREF GetColor() const { return m_color; }
  int GetWidth() const { return m_width; }

 private:
  COLORREF m_color;
  int m_width;
};

class RECKONER_EXPORT CDirectPointDotRunner : public CRunnerBase {
 public:
  CDirectPointDotRunner(double value, COLORREF color, int radius) : m_color(color), m_radius(radius) {
    m_value = value;
  }
  VT_RUNNER_COMMON(CDirectPointDotRunner)
  static constexpr bool kPlainData = true;
  COLORREF GetColor() const { return m_color; }
  int GetRadius() const { return m_radius; }

 private:
  COLORREF m_color;
  int m_radius;
};

// Styles 5 (STICK) and 7 (COLORSTICK): a stick from the value to zero, red when rising.
class RECKONER_EXPORT CDirectColorStickRunner : public CRunnerBase {
 public:
  CDirectColorStickRunner(double value, int width) : m_width(width) { m_value = value; }
  VT_RUNNER_COMMON(CDirectColorStickRunner)
  static constexpr bool kPlainData = true;
  int GetWidth() const { return m_width; }

 private:
  int m_width;
};

// Style 8 (VOLSTICK): a bar body from zero to the value.
class RECKONER_EXPORT CDirectVolStickRunner : public CRunnerBase {
 public:
  explicit CDirectVolStickRunner(double value) { m_value = value; }
  VT_RUNNER_COMMON(CDirectVolStickRunner)
  static constexpr bool kPlainData = true;
};

// Style 9 (COLOR3D): a shaded bar body from zero to the value.
class RECKONER_EXPORT CDirectColor3DRunner : public CRunnerBase {
 public:
  explicit CDirectColor3DRunner(double value) { m_value = value; }
  VT_RUNNER_COMMON(CDirectColor3DRunner)
  static constexpr bool kPlainData = true;
};

// Style 10 (STICK3D): a shaded bar body in the line's colour.
class RECKONER_EXPORT CDirectStick3DRunner : public CRunnerBase {
 public:
  CDirectStick3DRunner(double value, COLORREF color) : m_color(color) { m_value = value; }
  VT_RUNNER_COMMON(CDirectStick3DRunner)
  static constexpr bool kPlainData = true;
  COLORREF GetColor() const { return m_color; }

 private:
  COLORREF m_color;
};

// ---- Runners of the drawing built-ins (their output-line flag is cleared).

class RECKONER_EXPORT CDrawingRunnerBase : public CRunnerBase {
 public:
  double GetLow() const override { return m_low; }
  double GetHigh() const override { return m_high; }

 protected:
  CDrawingRunnerBase() { m_outputLine = false; }

  double m_low = DBL_MAX;
  double m_high = -DBL_MAX;
};

class RECKONER_EXPORT CDrawTextAbsRunner : public CDrawingRunnerBase {
 public:
  CDrawTextAbsRunner(int x, int y, const CXStringT& text, COLORREF color)
      : m_text(text), m_x(x), m_y(y), m_color(color) {
    m_scaled = false;
  }
  VT_RUNNER_COMMON(CDrawTextAbsRunner)
  void SetColor(COLORREF color) override { m_color = color; }
  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  const CXStringT& GetText() const { return m_text; }
  COLORREF GetColor() const { return m_color; }

 private:
  CXStringT m_text;
  int m_x;
  int m_y;
  COLORREF m_color;
};

class RECKONER_EXPORT CDrawTextRunner : public CDrawingRunnerBase {
 public:
  CDrawTextRunner(double price, const CXStringT& text, int yOffset, COLORREF color)
      : m_text(text), m_yOffset(yOffset), m_color(color) {
    m_value = price;
    m_low = price;
    m_high = price;
  }
  VT_RUNNER_COMMON(CDrawTextRunner)
  void SetColor(COLORREF color) override { m_color = color; }
  const CXStringT& GetText() const { return m_text; }
  int GetYOffset() const { return m_yOffset; }
  COLORREF GetColor() const { return m_color; }

 private:
  CXStringT m_text;
  int m_yOffset;
  COLORREF m_color;
};

class RECKONER_EXPORT CDrawStickLineRunner : public CDrawingRunnerBase {
 public:
  CDrawStickLineRunner(double price1, double price2, double widthRatio, int empty, COLORREF color, int lineWidth)
      : m_price1(price1),
        m_price2(price2),
        m_widthRatio(widthRatio),
        m_empty(empty),
        m_color(color),
        m_lineWidth(lineWidth) {
    m_low = price1 < price2 ? price1 : price2;
    m_high = price1 < price2 ? price2 : price1;
  }
  VT_RUNNER_COMMON(CDrawStickLineRunner)
  void SetColor(COLORREF color) override { m_color = color; }
  void SetLineWidth(int width) override { m_lineWidth = width; }
  double GetPrice1() const { return m_price1; }
  double GetPrice2() const { return m_price2; }
  double GetWidthRatio() const { return m_widthRatio; }
  int GetEmpty() const { return m_empty; }
  COLORREF GetColor() const { return m_color; }
  int GetLineWidth() const { return m_lineWidth; }

 private:
  double m_price1;
  double m_price2;
  double m_widthRatio;
  int m_empty;
  COLORREF m_color;
  int m_lineWidth;
};

// One DRAWLINE segment, from (bar1, price1) to (bar2, price2); kept in the result's
// line-drawing list, not in a line.
class RECKONER_EXPORT CDrawLineRunner : public CDrawingRunnerBase {
 public:
  CDrawLineRunner(int bar1, double price1, int bar2, double price2, COLORREF color, int width, int extend)
      : m_price1(price1),
        m_price2(price2),
        m_bar1(bar1),
        m_bar2(bar2),
        m_color(color),
        m_width(width),
        m_extend(extend) {
    m_low = price1 < price2 ? price1 : price2;
    m_high = price1 < price2 ? price2 : price1;
  }
  VT_RUNNER_COMMON(CDrawLineRunner)
  void SetColor(COLORREF color) override { m_color = color; }
  void SetLineWidth(int width) override { m_width = width; }
  int GetBar1() const { return m_bar1; }
  double GetPrice1() const { return m_price1; }
  int GetBar2() const { return m_bar2; }
  double GetPrice2() const { return m_price2; }
  COLORREF GetColor() const { return m_color; }
  int GetWidth() const { return m_width; }
  int GetExtend() const { return m_extend; }

 private:
  double m_price1;
  double m_price2;
  int m_bar1;
  int m_bar2;
  COLORREF m_color;
  int m_width;
  int m_extend;
};

class RECKONER_EXPORT CDrawIconRunner : public CDrawingRunnerBase {
 public:
  CDrawIconRunner(double price, int icon, int yOffset) : m_price(price), m_icon(icon), m_yOffset(yOffset) {
    m_low = price;
    m_high = price;
  }
  VT_RUNNER_COMMON(CDrawIconRunner)
  double GetPrice() const { return m_price; }
  int GetIcon() const { return m_icon; }
  int GetYOffset() const { return m_yOffset; }

 private:
  double m_price;
  int m_icon;
  int m_yOffset;
};

class RECKONER_EXPORT CDrawKLineRunner : public CDrawingRunnerBase {
 public:
  CDrawKLineRunner(float high, float open, float low, float close)
      : m_high4(high), m_open(open), m_low4(low), m_close(close) {
    m_low = low;
    m_high = high;
  }
  VT_RUNNER_COMMON(CDrawKLineRunner)
  float GetHighPrice() const { return m_high4; }
  float GetOpenPrice() const { return m_open; }
  float GetLowPrice() const { return m_low4; }
  float GetClosePrice() const { return m_close; }

 private:
  float m_high4;
  float m_open;
  float m_low4;
  float m_close;
};

class RECKONER_EXPORT CDrawBandRunner : public CDrawingRunnerBase {
 public:
  CDrawBandRunner(float previous1, float previous2, bool hasPrevious, float value1, COLORREF color1, float value2,
                  COLORREF color2);
  VT_RUNNER_COMMON(CDrawBandRunner)
  float GetPrevious1() const { return m_previous1; }
  float GetPrevious2() const { return m_previous2; }
  bool HasPrevious() const { return m_hasPrevious; }
  float GetValue1() const { return m_value1; }
  float GetValue2() const { return m_value2; }
  COLORREF GetColor1() const { return m_color1; }
  COLORREF GetColor2() const { return m_color2; }

 private:
  float m_previous1;
  float m_previous2;
  float m_value1;
  float m_value2;
  COLORREF m_color1;
  COLORREF m_color2;
  bool m_hasPrevious;
};

class RECKONER_EXPORT CFillRgnRunner : public CDrawingRunnerBase {
 public:
  CFillRgnRunner(float previous1, float previous2, bool hasPrevious, float value1, float value2, COLORREF color);
  VT_RUNNER_COMMON(CFillRgnRunner)
  void SetColor(COLORREF color) override { m_color = color; }
  float GetPrevious1() const { return m_previous1; }
  float GetPrevious2() const { return m_previous2; }
  bool HasPrevious() const { return m_hasPrevious; }
  float GetValue1() const { return m_value1; }
  float GetValue2() const { return m_value2; }
  COLORREF GetColor() const { return m_color; }

 private:
  float m_previous1;
  float m_previous2;
  float m_value1;
  float m_value2;
  COLORREF m_color;
  bool m_hasPrevious;
};

#undef VT_RUNNER_COMMON

// ---- Explain texts: per period, drawn by the chart layer in a rectangle of its own.

class RECKONER_EXPORT CExplainRunnerBase {
 public:
  virtual ~CExplainRunnerBase();
  virtual CExplainRunnerBase* Clone() const = 0;
  // Draws the explain text into `rect` (RunnerDrawing.cpp).
  virtual void Draw(CDC* dc, CRect rect) const = 0;

 protected:
  CExplainRunnerBase() = default;
  CExplainRunnerBase(const CExplainRunnerBase&) = default;
  CExplainRunnerBase& operator=(const CExplainRunnerBase&) = default;
};

class RECKONER_EXPORT CExplainTextRunner : public CExplainRunnerBase {
 public:
  CExplainTextRunner() = default;
  CExplainTextRunner(const CExplainTextRunner&) = default;
  CExplainTextRunner& operator=(const CExplainTextRunner&) = default;
  // Takes the text over by swapping: the caller's string is left empty.
  CExplainTextRunner(CXStringT& text, const CXStringT& fontName, const CSize& fontSize, bool bold, bool underline,
                     COLORREF textColor, COLORREF backColor);
  CExplainRunnerBase* Clone() const override { return new CExplainTextRunner(*this); }
  void Draw(CDC* dc, CRect rect) const override;

  const CXStringT& GetText() const { return m_text; }
  const CXStringT& GetFontName() const { return m_fontName; }
  const CSize& GetFontSize() const { return m_fontSize; }
  bool IsBold() const { return m_bold; }
  bool IsUnderline() const { return m_underline; }
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF GetBackColor() const { return m_backColor; }

 private:
  CXStringT m_text;
  CXStringT m_fontName;
  CSize m_fontSize{0, 0};
  bool m_bold = false;
  bool m_underline = false;
  COLORREF m_textColor = 0;
  COLORREF m_backColor = 0;
};

// The runners of one line, one place per period. A value line keeps what its output step
// gives as plain numbers with a state per place, and the style once for the line (the
// first style it was given): the drawable runner of a value is made only when someone asks
// for it (get), built inside a place of a chunk that is allocated on that first request and
// kept until the value changes. A place drawn in another style than the line's, and the
// runners of the drawing built-ins, are runners from the start. Emptying keeps the memory,
// so a line run again allocates nothing.
class RECKONER_EXPORT CRunnerSlots {
 public:
  static constexpr size_t kInlineBytes = 40;

  CRunnerSlots() = default;
  CRunnerSlots(const CRunnerSlots& other);
  CRunnerSlots& operator=(const CRunnerSlots& other);
  CRunnerSlots(CRunnerSlots&& other) noexcept;
  CRunnerSlots& operator=(CRunnerSlots&& other) noexcept;
  ~CRunnerSlots();

  size_t size() const { return m_size; }
  // Room for n places without allocating.
  void reserve(size_t n);
  // New places are empty; runners of the places dropped are destroyed. Emptying the line
  // forgets its style.
  void resize(size_t n);
  void clear() { resize(0); }

  // The runner of place i (null for an empty place or one past the end): the value-line
  // runner of a plain value is made here, on the first request.
  CRunnerBase* get(size_t i) const;
  // What get(i)->GetValue() answers, without making a runner; false for an empty place.
  bool getValue(size_t i, double& value) const {
    if (i >= m_size || m_states[i] == kEmpty) return false;
    if (m_states[i] == kPlain) {
      value = m_values[i];
      return true;
    }
    value = get(i)->GetValue();
    return true;
  }
  // A plain value of the line, drawn in lineStyle().
  bool isPlain(size_t i) const { return i < m_size && m_states[i] == kPlain; }
  double plainValue(size_t i) const { return m_values[i]; }
  // Colour, line style, thickness, shift, precision, no-title of the plain values.
  const int32_t* lineStyle() const { return m_style; }

  // Empties place i.
  void reset(size_t i) {
    DropRunner(i);
    m_states[i] = kEmpty;
  }
  // The output step: a value-line runner of `value` in `style` (colour, line style,
  // thickness, shift, precision, no-title) at place i, kept as a plain value when the style
  // is the line's.
  void setValue(size_t i, double value, const int32_t style[6]) {
    // The common case inline: a line without runners, a value in the line's style.
    if (m_chunks.empty() && m_hasStyle && style[0] == m_style[0] && style[1] == m_style[1] &&
        style[2] == m_style[2] && style[3] == m_style[3] && style[4] == m_style[4] && style[5] == m_style[5]) {
      m_values[i] = value;
      m_states[i] = kPlain;
      return;
    }
    SetValueSlow(i, value, style);
  }
  // setValue at each place first + i, i < n, whose valid[i] is set, in order; true when
  // there was one.
  bool setValues(size_t first, const double* values, const uint8_t* valid, size_t n, const int32_t style[6]) {
    size_t i = 0;
    bool any = false;
    // Until the line has its style (and whenever the plain case does not hold) place by place.
    for (; i < n && !(m_chunks.empty() && m_hasStyle && std::equal(style, style + 6, m_style)); ++i) {
      if (valid[i] == 0) continue;
      setValue(first + i, values[i], style);
      any = true;
    }
    // The rest without branches: a value where the place stays empty means nothing.
    if (i < n) {
      std::memcpy(m_values.get() + first + i, values + i, (n - i) * sizeof(double));
      any = MarkPlain(m_states.data() + first + i, valid + i, n - i) || any;
    }
    return any;
  }
  // States of a line without runners (empty or plain, 0 or 1): plain where `valid` (0 or 1)
  // is set, as they were elsewhere; eight at a time. True when one was set.
  static bool MarkPlain(uint8_t* __restrict states, const uint8_t* __restrict valid, size_t n) {
    static_assert(kEmpty == 0 && kPlain == 1);
    uint64_t seen = 0;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
      uint64_t state, flags;
      std::memcpy(&state, states + k, 8);
      std::memcpy(&flags, valid + k, 8);
      state |= flags;
      seen |= flags;
      std::memcpy(states + k, &state, 8);
    }
    for (; k < n; ++k) {
      states[k] |= valid[k];
      seen |= valid[k];
    }
    return seen != 0;
  }

  // Builds a T in place i, replacing (and destroying) what it held.
  template <class T, class... Args>
  T* emplace(size_t i, Args&&... args) {
    DropRunner(i);
    Slot& slot = Place(i);
    T* runner;
    if constexpr (T::kPlainData && sizeof(T) <= kInlineBytes) {
      runner = new (slot.storage) T(std::forward<Args>(args)...);
    } else {
      runner = new T(std::forward<Args>(args)...);
    }
    slot.runner = runner;
    m_states[i] = kRunner;
    return runner;
  }
  // Takes a runner made on the heap (as Clone makes them).
  void adopt(size_t i, CRunnerBase* runner);

 private:
  static constexpr size_t kChunkSize = 256;
  enum : uint8_t { kEmpty = 0, kPlain = 1, kRunner = 2 };
  struct Slot {
    CRunnerBase* runner = nullptr;
    alignas(8) unsigned char storage[kInlineBytes];
  };
  // The place of i, its chunk made when missing.
  Slot& Place(size_t i) const;
  void DropRunner(size_t i) {
    const size_t chunk = i / kChunkSize;
    if (chunk < m_chunks.size() && m_chunks[chunk] != nullptr) Destroy(m_chunks[chunk][i % kChunkSize]);
  }
  static void Destroy(Slot& slot);
  void Grow(size_t n);
  void SetValueSlow(size_t i, double value, const int32_t style[6]);

  std::unique_ptr<double[]> m_values;  // meaningful where the state is kPlain
  std::vector<uint8_t> m_states;
  size_t m_size = 0;
  size_t m_capacity = 0;
  int32_t m_style[6] = {0, 0, 0, 0, 0, 0};
  bool m_hasStyle = false;
  mutable std::vector<Slot*, SafeAllocator<Slot*>> m_chunks;  // null where no runner was ever made
};

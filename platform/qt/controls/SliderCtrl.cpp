/*
 * Backs a trackbar control with a QSlider and translates between the two. TBM_* messages enter
 * through WindowProc and read or change the slider inside the bridge's Quietly, while user actions
 * leave through Qt's actionTriggered signal and Notify as scroll messages to the parent.
 * DefWindowProc turns keys into the same slider actions, so keyboard and mouse share one reporting
 * path. For painting, the widget calls back into CustomPaint, which lets the parent and the Qt
 * style draw on one off-screen image. Since the parent may destroy the control while it handles a
 * message, code that carries on afterwards first checks the handle.
 */
#include "platform/qt/controls/SliderCtrl.h"

#include <QPainter>
#include <QSlider>
#include <QStyleOptionSlider>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"

// The slider widget: paints through the control's custom draw when the parent asks for it.
class SliderWidget : public QSlider {
 public:
  SliderWidget(CSliderCtrl* ctrl, Qt::Orientation orientation, QWidget* parent)
      : QSlider(orientation, parent), m_ctrl(ctrl) {}
  // Takes a fresh snapshot of range, position, orientation and ticks at each call, so PartRect and
  // DrawPart follow the slider's present state.
  QStyleOptionSlider Options() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return option;
  }
  QRect PartRect(QStyle::SubControl part) const {
    const QStyleOptionSlider option = Options();
    return style()->subControlRect(QStyle::CC_Slider, &option, part, this);
  }
  // Limits subControls to one part, so the style draws just the groove, the ticks or the handle
  // and CustomPaint can let the parent draw in between.
  void DrawPart(QPainter& painter, QStyle::SubControl part) const {
    QStyleOptionSlider option = Options();
    option.subControls = part;
    option.activeSubControls = isSliderDown() ? QStyle::SC_SliderHandle : QStyle::SC_None;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
  }

 protected:
  // CustomPaint returns false when nothing was drawn, and the normal paint follows. It returns
  // true when the picture is done or the window has gone, and then the base paint must not run.
  void paintEvent(QPaintEvent* event) override {
    if (m_ctrl == nullptr || m_ctrl->m_hWnd == 0 || !m_ctrl->CustomPaint(this)) QSlider::paintEvent(event);
  }

 private:
  CSliderCtrl* m_ctrl;
};

namespace {

// The cast to SliderWidget relies on the bridge's slider being the one MakeNative built. Gives
// null before there is a bridge, and callers then fall back to the base class.
SliderWidget* SliderOf(const std::unique_ptr<qtlayer::NativeBridge>& bridge) {
  return bridge != nullptr ? static_cast<SliderWidget*>(qobject_cast<QSlider*>(bridge->Widget())) : nullptr;
}

// QRect::right() is the last pixel inside, while RECT's right lies one past it, so the edges are
// built from width and height: x 10 with width 20 gives right 30, not 29.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

// Clears the drag flag first, so a control object that is created again does not start in the
// middle of a drag.
BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_dragging = false;
  return CreateNative(0, u"", style, rect, parent, id);
}

void CSliderCtrl::MakeNative() {
  const DWORD style = GetStyle();
  const bool vertical = (style & TBS_VERT) != 0;
  auto* slider = new SliderWidget(this, vertical ? Qt::Vertical : Qt::Horizontal, qtlayer::WidgetOf(m_hWnd));
  // The trackbar paints its whole face, as the window behind it may be unpainted.
  slider->setAutoFillBackground(true);
  slider->setRange(0, 100);
  slider->setSingleStep(1);
  // The same fifth of the range that WindowProc works out when the range changes: (100 - 0) / 5 =
  // 20.
  slider->setPageStep(20);
  // The minimum is at the top of a vertical trackbar.
  slider->setInvertedAppearance(vertical);
  // TBS_NOTICKS wins over TBS_AUTOTICKS. With no tick position set, CustomPaint also leaves out
  // the TBCD_TICS stage.
  if ((style & TBS_NOTICKS) == 0 && (style & TBS_AUTOTICKS) != 0) {
    slider->setTickPosition(vertical ? QSlider::TicksRight : QSlider::TicksBelow);
    slider->setTickInterval(1);
  }
  m_bridge = std::make_unique<qtlayer::NativeBridge>(this, slider);
  m_bridge->WatchMouse(slider, true);
  const HWND self = m_hWnd;
  // Qt emits actionTriggered when sliderPosition has moved but value has not, so the handler
  // commits the value itself. With the slider as context object, the connection ends together with
  // the widget.
  QObject::connect(slider, &QSlider::actionTriggered, slider, [this, self, slider](int action) {
    if (!::IsWindow(self) || m_bridge->Quiet()) return;
    UINT code = TB_THUMBTRACK;
    switch (action) {
      // "Down" codes stand for a larger position and "up" codes for a smaller one, whatever the
      // orientation.
      case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = TB_THUMBTRACK; break;
      default: return;
    }
    // The parent reads the new position: it is taken before the message goes out.
    m_bridge->Quietly([&] { slider->setValue(slider->sliderPosition()); });
    // Keep this the last statement: the parent may destroy the control while it handles the
    // message.
    Notify(code);
  });
  // Marks a grab of the thumb, as opposed to a page click in the channel; AfterMouse needs the
  // difference.
  QObject::connect(slider, &QSlider::sliderPressed, slider, [this] { m_dragging = true; });
}

// The two thumb codes carry the position as 16 bits in the high word, so -1 travels as 65535;
// other codes carry 0. The handle in lParam lets the parent tell this from its own scroll bars.
void CSliderCtrl::Notify(UINT code) {
  const HWND self = m_hWnd;
  const HWND parent = ::GetParent(self);
  const WORD pos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(GetPos()) : 0;
  if (parent != 0) {
    ::SendMessage(parent, (GetStyle() & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                  static_cast<LPARAM>(self));
  }
}

// Each release of the left button ends in TB_ENDTRACK, and after a thumb drag TB_THUMBPOSITION
// goes first. The flag is cleared before sending, so the parent's handler cannot meet a stale
// drag.
void CSliderCtrl::AfterMouse(UINT message) {
  if (message != WM_LBUTTONUP) return;
  const HWND self = m_hWnd;
  if (m_dragging) {
    m_dragging = false;
    Notify(TB_THUMBPOSITION);
    if (!::IsWindow(self)) return;
  }
  Notify(TB_ENDTRACK);
}

// Home, for example, triggers SliderToMinimum on key down, which the actionTriggered handler
// reports as TB_TOP; its release sends TB_ENDTRACK. Returning 0 keeps the base class from handling
// the key again.
LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  SliderWidget* slider = SliderOf(m_bridge);
  if (slider != nullptr && (message == WM_KEYDOWN || message == WM_KEYUP)) {
    // The keys act as on Windows whichever way Qt would read them for this orientation.
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (wParam) {
      case VK_LEFT:
      case VK_UP: action = QAbstractSlider::SliderSingleStepSub; break;
      case VK_RIGHT:
      case VK_DOWN: action = QAbstractSlider::SliderSingleStepAdd; break;
      case VK_PRIOR: action = QAbstractSlider::SliderPageStepSub; break;
      case VK_NEXT: action = QAbstractSlider::SliderPageStepAdd; break;
      case VK_HOME: action = QAbstractSlider::SliderToMinimum; break;
      case VK_END: action = QAbstractSlider::SliderToMaximum; break;
      default: break;
    }
    if (action != QAbstractSlider::SliderNoAction) {
      if (message == WM_KEYDOWN) {
        slider->triggerAction(action);
      } else {
        Notify(TB_ENDTRACK);
      }
      return 0;
    }
  }
  return CNativeCtrl::DefWindowProc(message, wParam, lParam);
}

// Messages the switch does not know reach the base class outside Quietly, so user input handled
// there can still be reported.
LRESULT CSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  SliderWidget* slider = SliderOf(m_bridge);
  if (slider == nullptr) return CNativeCtrl::WindowProc(message, wParam, lParam);
  LRESULT result = 0;
  bool handled = true;
  m_bridge->Quietly([&] {
    switch (message) {
      // Asks a dialog to leave the arrow keys to the slider instead of moving the focus with them.
      case WM_GETDLGCODE: result = DLGC_WANTARROWS; break;
      case TBM_GETPOS: result = slider->value(); break;
      case TBM_GETRANGEMIN: result = slider->minimum(); break;
      case TBM_GETRANGEMAX: result = slider->maximum(); break;
      case TBM_SETPOS: slider->setValue(static_cast<int>(lParam)); break;
      case TBM_SETRANGE:
        // The int16_t casts keep the sign: a low word of 0xFFF6 is a minimum of -10. With a
        // maximum of 50 the page becomes 60 / 5 = 12.
        slider->setRange(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        slider->setPageStep(std::max(1, (slider->maximum() - slider->minimum()) / 5));
        break;
      case TBM_SETRANGEMIN:
        // QSlider raises the maximum if it would fall below the new minimum. Going from 0..100 to
        // 200..300 passes through 200..200, and the page size is right once the maximum has
        // followed.
        slider->setMinimum(static_cast<int>(lParam));
        slider->setPageStep(std::max(1, (slider->maximum() - slider->minimum()) / 5));
        break;
      case TBM_SETRANGEMAX:
        slider->setMaximum(static_cast<int>(lParam));
        slider->setPageStep(std::max(1, (slider->maximum() - slider->minimum()) / 5));
        break;
      // At least 1, since an interval of 0 makes QSlider choose its own tick spacing.
      case TBM_SETTICFREQ: slider->setTickInterval(std::max(1, static_cast<int>(wParam))); break;
      case TBM_SETLINESIZE:
        result = slider->singleStep();
        slider->setSingleStep(std::max(0, static_cast<int>(lParam)));
        break;
      case TBM_GETLINESIZE: result = slider->singleStep(); break;
      case TBM_SETPAGESIZE:
        result = slider->pageStep();
        slider->setPageStep(std::max(0, static_cast<int>(lParam)));
        break;
      case TBM_GETPAGESIZE: result = slider->pageStep(); break;
      case TBM_GETTHUMBRECT:
      case TBM_GETCHANNELRECT:
        if (auto* rect = reinterpret_cast<RECT*>(lParam)) {
          *rect = ToRect(slider->PartRect(message == TBM_GETTHUMBRECT ? QStyle::SC_SliderHandle
                                                                        : QStyle::SC_SliderGroove));
        }
        break;
      default: handled = false; break;
    }
  });
  if (handled) {
    // Every change shows: the range set "without redraw" too, as the widget repaints itself.
    if (message >= TBM_SETPOS && message <= TBM_SETPAGESIZE) slider->update();
    return result;
  }
  return CNativeCtrl::WindowProc(message, wParam, lParam);
}

bool CSliderCtrl::CustomPaint(QSlider* widget) {
  auto* slider = static_cast<SliderWidget*>(widget);
  const HWND self = m_hWnd;
  const HWND parent = ::GetParent(self);
  if (parent == 0) return false;
  const QSize size = slider->size();
  if (size.isEmpty()) return false;
  // One picture of the control that the parent's DC and the default drawing both paint
  // on; where neither painted, the window behind shows through.
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  NMCUSTOMDRAW custom;
  custom.hdr.hwndFrom = self;
  custom.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  custom.hdr.code = NM_CUSTOMDRAW;
  bool alive = true;
  // Copies the canvas into a bitmap, lets the parent draw on it through a memory DC and takes the
  // result back, so the drawing of all stages adds up in one image.
  const auto ask = [&](DWORD stage, DWORD_PTR part, const QRect& rect, UINT state) -> LRESULT {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, size.width(), size.height());
    const qtlayer::GdiPtr pixels = qtlayer::Lookup(bitmap.GetSafeHandle());
    if (!pixels) return CDRF_DODEFAULT;
    pixels->image = canvas;
    CBitmap* old = dc.SelectObject(&bitmap);
    CFont* font = GetFont();
    if (font != nullptr) dc.SelectObject(font);
    custom.dwDrawStage = stage;
    custom.hdc = dc.GetSafeHdc();
    custom.rc = ToRect(rect);
    custom.dwItemSpec = part;
    custom.uItemState = state;
    const LRESULT answer = ::SendMessage(parent, WM_NOTIFY, custom.hdr.idFrom, reinterpret_cast<LPARAM>(&custom));
    // The bitmap is destroyed before the DC, and GDI wants it deselected by then.
    dc.SelectObject(old);
    canvas = pixels->image;
    alive = ::IsWindow(self) != FALSE;
    return answer;
  };
  const LRESULT paintAnswer = ask(CDDS_PREPAINT, 0, slider->rect(), 0);
  if (!alive) return true;
  // Tested before the flags, as CDRF_DODEFAULT is zero and has no bit to look for.
  if (paintAnswer == CDRF_DODEFAULT) return false;  // nothing asked for: the widget's own paint
  if ((paintAnswer & CDRF_SKIPDEFAULT) == 0) {
    struct Part {
      DWORD_PTR item;  // TBCD_* of the slider part
      QStyle::SubControl control;
    };
    const bool ticks = slider->tickPosition() != QSlider::NoTicks;
    for (const Part part : {Part{TBCD_CHANNEL, QStyle::SC_SliderGroove}, Part{TBCD_TICS, QStyle::SC_SliderTickmarks},
                            Part{TBCD_THUMB, QStyle::SC_SliderHandle}}) {
      if (part.item == TBCD_TICS && !ticks) continue;
      const QRect rect = part.item == TBCD_TICS ? slider->rect() : slider->PartRect(part.control);
      const UINT state = part.item == TBCD_THUMB && slider->isSliderDown() ? CDIS_SELECTED : 0;
      LRESULT answer = CDRF_DODEFAULT;
      if ((paintAnswer & CDRF_NOTIFYITEMDRAW) != 0) {
        answer = ask(CDDS_ITEMPREPAINT, part.item, rect, state);
        if (!alive) return true;
      }
      if ((answer & CDRF_SKIPDEFAULT) == 0) {
        // The inner block ends this painter before ask copies and replaces the canvas, which must
        // not happen while a painter is active on it.
        QPainter painter(&canvas);
        slider->DrawPart(painter, part.control);
      }
      if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) {
        ask(CDDS_ITEMPOSTPAINT, part.item, rect, state);
        if (!alive) return true;
      }
    }
  }
  if ((paintAnswer & CDRF_NOTIFYPOSTPAINT) != 0) {
    ask(CDDS_POSTPAINT, 0, slider->rect(), 0);
    if (!alive) return true;
  }
  QPainter painter(slider);
  painter.drawImage(0, 0, canvas);
  return true;
}

// Labels and pictures, the date picker and the trackbar: what the user does and what the
// parent hears, in order.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QTreeWidget>

#include "platform/qt/controls/DateTimeCtrl.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/controls/SliderCtrl.h"
#include "platform/qt/controls/Static.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpPending;

// Each test gets its own 480 by 360 parent, and most set its hook. A hook that returns a value
// answers the message with it; std::nullopt leaves the message unanswered by the hook. The ASSERT
// in SetUp matters, since a fatal failure there keeps the test body from running against a missing
// window.
class StandardControlsTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(m_parent.Make(nullptr, CRect(0, 0, 480, 360)));
  }
  CTestWnd m_parent;
};


// Counts exact matches, alpha included: qRgb() gives alpha 255, so a half-transparent pixel does
// not count. Blended pixels at the edges of smoothed text do not count either, so the callers ask
// for a modest minimum of text pixels and not an exact number.
int CountPixels(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

TEST_F(StandardControlsTest, ALabelTakesItsColoursFromTheParentEachTimeItPaints) {
  CBrush blue(RGB(0, 0, 255));
  // The hook holds the brush and this list by reference. Both are declared before the label, so
  // they are still alive when the label is destroyed and its last messages go out.
  std::vector<HWND> asked;
  m_parent.hook = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_CTLCOLORSTATIC) return std::nullopt;
    asked.push_back(static_cast<HWND>(lParam));
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    dc->SetTextColor(RGB(255, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    // The brush handle is itself the answer to WM_CTLCOLORSTATIC: the DC carries the text colour
    // and mode, the result carries the background.
    return reinterpret_cast<LRESULT>(blue.m_hObject);
  };
  CStatic label;
  ASSERT_TRUE(label.Create(u"组合条件名称:", WS_VISIBLE | SS_CENTER, CRect(10, 10, 200, 40), &m_parent, 77));
  // Paints now, without waiting for the event loop, so the list can be compared exactly: one
  // paint, one question, with the label's own handle in lParam. Pixel (1, 1) lies in the corner,
  // clear of the centred text.
  label.UpdateWindow();
  QImage shown = vt::test::BackingImage(label);
  EXPECT_EQ(asked, std::vector<HWND>{label.m_hWnd});
  EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 255)) << "the parent's brush fills the label";
  EXPECT_GT(CountPixels(shown, qRgb(255, 0, 0)), 10) << "the text in the parent's colour";
  EXPECT_EQ(label.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_STATIC));

  // New text repaints, and a disabled label is grey whatever the parent says.
  label.SetWindowText(u"周期");
  label.EnableWindow(FALSE);
  // The new text and the disabling are painted together, so the parent has been asked 1 + 1 = 2
  // times in all.
  label.UpdateWindow();
  shown = vt::test::BackingImage(label);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(CountPixels(shown, qRgb(255, 0, 0)), 0);
  // Counts whatever is not the brush's blue. That shows there is text without fixing the shade of
  // grey, while the zero count of red above shows that the parent's text colour was overruled.
  EXPECT_GT(shown.width() * shown.height() - CountPixels(shown, qRgb(0, 0, 255)), 10) << "the new text is drawn";
}

TEST_F(StandardControlsTest, APictureShowsItsIconOrBitmapAndTakesItsSize) {
  CStatic icon;
  // The window starts as 1 by 1, so a client area as large as the icon can only come from the
  // control resizing itself. "#128" is the usual way to write a numeric resource id as text.
  ASSERT_TRUE(icon.Create(u"#128", WS_VISIBLE | SS_ICON, CRect(10, 10, 11, 11), &m_parent, 1));
  const HICON loaded = icon.GetIcon();
  ASSERT_NE(loaded, nullptr) << "the resource the text names";
  const SIZE size = GetIconSize(loaded);
  CRect rect;
  icon.GetClientRect(&rect);
  EXPECT_EQ(rect.Width(), size.cx);
  EXPECT_EQ(rect.Height(), size.cy);
  // SetIcon hands back the icon it replaces, here the one loaded by Create; after that the control
  // holds none and STM_GETICON answers 0.
  EXPECT_EQ(icon.SetIcon(nullptr), loaded);
  EXPECT_EQ(icon.SendMessage(STM_GETICON), 0);

  CStatic picture;
  ASSERT_TRUE(picture.Create(u"", WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, CRect(10, 60, 70, 100), &m_parent, 2));
  CBitmap green;
  CClientDC screen(&m_parent);
  // The bitmap is made to match the window's DC and not the memory DC, because on Windows a new
  // memory DC holds a monochrome bitmap and would pass that format on.
  ASSERT_TRUE(green.CreateCompatibleBitmap(&screen, 20, 10));
  {
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(&green);
    memory.FillSolidRect(0, 0, 20, 10, RGB(0, 255, 0));
    // The bitmap has to leave the memory DC before the control uses it, and the DC should get its
    // first bitmap back before it is destroyed at the end of the block.
    memory.SelectObject(old);
  }
  EXPECT_EQ(picture.SetBitmap(static_cast<HBITMAP>(green.m_hObject)), nullptr);
  picture.GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 60, 40)) << "a centred picture keeps the window's size";
  picture.UpdateWindow();
  const QImage shown = vt::test::BackingImage(picture);
  // The 20 by 10 bitmap centred in 60 by 40 starts at ((60 - 20) / 2, (40 - 10) / 2) = (20, 15)
  // and ends at (40, 25). So (30, 20) is inside it and (5, 5) is in the margin.
  EXPECT_EQ(shown.pixel(30, 20), qRgb(0, 255, 0));
  EXPECT_NE(shown.pixel(5, 5), qRgb(0, 255, 0));
}

TEST_F(StandardControlsTest, ThePickerReportsWhatTheUserChangesWithTheNewTime) {
  std::vector<SYSTEMTIME> changes;
  m_parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_NOTIFY) return std::nullopt;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // These checks run for whatever WM_NOTIFY reaches the parent, so a notification of another
    // kind, or from another control id, fails the test as well.
    EXPECT_EQ(header->code, DTN_DATETIMECHANGE);
    EXPECT_EQ(header->idFrom, 367u);
    // The time is copied out because the structure behind lParam belongs to the sender and need
    // not outlive the message.
    changes.push_back(reinterpret_cast<const NMDATETIMECHANGE*>(lParam)->st);
    return 0;
  };
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 150, 32), &m_parent, 367));
  ASSERT_TRUE(picker.SetTime(CAdvDateTime(2026, 12, 14, 9, 30, 0)));
  EXPECT_TRUE(changes.empty()) << "the code's change is not reported";
  CAdvDateTime read;
  EXPECT_EQ(picker.GetTime(read), GDT_VALID);
  EXPECT_EQ(read, CAdvDateTime(2026, 12, 14, 9, 30, 0));

  // The arrows step the field under the caret: the year, at first.
  picker.SetFocus();
  // From 2026 the year goes to 2027, back to 2026 and on to 2025, with one notification for each
  // key. The first and last entries are checked below.
  Press(picker, Qt::Key_Up);
  Press(picker, Qt::Key_Down);
  Press(picker, Qt::Key_Down);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].wYear, 2027);
  EXPECT_EQ(changes[2].wYear, 2025);
  EXPECT_EQ(changes[2].wMonth, 12);
  EXPECT_EQ(changes[2].wDay, 14);
  // The weekday has to be worked out again for the new year: 14 December 2026 is a Monday, so a
  // value left over from before the keys would be 1.
  EXPECT_EQ(changes[2].wDayOfWeek, 0) << "14 December 2025 is a Sunday";
  EXPECT_EQ(picker.GetTime(read), GDT_VALID);
  EXPECT_EQ(read, CAdvDateTime(2025, 12, 14, 9, 30, 0));

  // The picker has no "none" state, and refuses a date that does not exist.
  SYSTEMTIME bad;
  bad.wYear = 2026;
  bad.wMonth = 2;
  bad.wDay = 30;
  // 30 February is refused, and so is null, which would stand for "none". Neither call notifies
  // the parent, so the count stays at 3.
  EXPECT_FALSE(picker.SetTime(&bad));
  EXPECT_FALSE(picker.SetTime(nullptr));
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(StandardControlsTest, WindowsPictureStringsBecomeQtDisplayFormats) {
  struct Case {
    const char16_t* windows;
    const char* qt;
  };
  // Quoted separators such as / and : lose their quotes, and tt becomes AP. Quoted letters must
  // stay quoted or Qt would read them as fields; they come out quoted one by one, so 'Date: '
  // gives four quoted letters and then a bare colon and space. The era field gg is dropped,
  // leaving its space, and yyy widens to yyyy.
  for (const Case& c : {Case{u"yyyy-MM-dd", "yyyy-MM-dd"}, Case{u"yy'/'M'/'d", "yy/M/d"},
                        Case{u"hh':'mm tt", "hh:mm AP"}, Case{u"yyyy'年'M'月'd'日'", "yyyy'年'M'月'd'日'"},
                        Case{u"'Date: 'dddd", "'D''a''t''e': dddd"}, Case{u"gg yyy", " yyyy"}}) {
    // toStdString() gives UTF-8, so the expected literals with Chinese characters match only when
    // the compiler also encodes narrow strings as UTF-8.
    EXPECT_EQ(qtlayer::DisplayFormatOf(c.windows).toStdString(), std::string(c.qt));
  }
}

class CDownloadLikeDialog : public CDialog {
 public:
  // Static because the constructor calls it to build the argument for CDialog, before any member
  // of this object exists. The id 367 has to agree with the one in DoDataExchange.
  static CDialogTemplate Template() {
    CDialogTemplate t;
    t.caption = CXStringT(u"历史数据下载中心");
    t.cx = 200;
    t.cy = 60;
    t.items = {
        {CDialogItem::Kind::DatePicker, 367, CXStringT(), 10, 10, 60, 11, WS_VISIBLE | WS_TABSTOP, 0},
        {CDialogItem::Kind::PushButton, IDOK, CXStringT(u"下载"), 100, 40, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
    };
    return t;
  }
  CDownloadLikeDialog() : CDialog(Template()) {}
  CAdvDateTime start = CAdvDateTime(2026, 11, 14);

 protected:
  // One line serves both directions: the exchange puts start into the picker when the dialog opens
  // and reads it back when the dialog is accepted.
  void DoDataExchange(CDataExchange* dx) override { DDX_DateTimeCtrl(dx, 367, start); }
};

TEST_F(StandardControlsTest, DataExchangeFillsThePickerAndTakesWhatTheUserSet) {
  CDownloadLikeDialog dialog;
  CAdvDateTime shown;
  // The lambda acts as the user while the dialog is up. The picker is read before the first key,
  // so shown holds what the exchange put there; start is looked at after the dialog has closed,
  // when the exchange has stored the new date. One Down takes 2026 to 2025.
  const int result = vt::test::RunModal(dialog, [&] {
    auto* picker = dynamic_cast<CDateTimeCtrl*>(dialog.GetDlgItem(367));
    ASSERT_NE(picker, nullptr);
    picker->GetTime(shown);
    // Nothing here sets the focus: the picker is the template's first tab stop, and the keys that
    // follow depend on its having the focus.
    ASSERT_EQ(CWnd::GetFocus(), picker);
    Press(*picker, Qt::Key_Down);    // the picker keeps the arrows
    Press(*picker, Qt::Key_Return);  // Enter is the dialog's
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown, CAdvDateTime(2026, 11, 14));
  EXPECT_EQ(dialog.start, CAdvDateTime(2025, 11, 14));
}

// Presses, moves and releases the left button on a widget: from `from` to `to`.
void Drag(QWidget* surface, QPoint from, QPoint to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, surface->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(surface, &press);
  // Equal points make a plain click with no move in between. sendEvent() delivers at once, so
  // whatever the widget sends in direct response has arrived when Drag returns.
  if (to != from) {
    QMouseEvent move(QEvent::MouseMove, to, surface->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
  }
  // The button state follows Qt's rule: a release names the button that changed but no longer
  // lists it among those held, whereas the move names no button and lists the left one as held.
  QMouseEvent release(QEvent::MouseButtonRelease, to, surface->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(surface, &release);
}

TEST_F(StandardControlsTest, TheTrackbarSendsScrollCodesForKeysClicksAndDrags) {
  struct Scroll {
    UINT code;
    int pos;  // the slider's position when the message arrived
    // Lets whole vectors of messages be compared in one expectation, which checks order, count and
    // positions together.
    bool operator==(const Scroll&) const = default;
  };
  std::vector<Scroll> scrolls;
  // Declared before the hook is set, because the hook asks the slider for its handle and position.
  CSliderCtrl slider;
  m_parent.hook = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_HSCROLL) return std::nullopt;
    EXPECT_EQ(static_cast<HWND>(lParam), slider.m_hWnd);
    // Reading the position here, and not after the key, shows that the slider has already moved
    // when the parent hears of it.
    scrolls.push_back({LOWORD(wParam), slider.GetPos()});
    if (LOWORD(wParam) == TB_THUMBTRACK) {
      EXPECT_EQ(HIWORD(wParam), slider.GetPos());
    }
    return 0;
  };
  ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_NOTICKS, CRect(10, 10, 210, 40), &m_parent, 88));
  slider.SetRange(0, 360);
  slider.SetPos(30);
  EXPECT_EQ(slider.GetPageSize(), 72) << "a fifth of the range";
  // The return value is the earlier line size, 1. The new one, 5, is what the arrow keys use
  // below.
  EXPECT_EQ(slider.SetLineSize(5), 1);
  EXPECT_TRUE(scrolls.empty()) << "the code's changes are not reported";

  slider.SetFocus();
  Press(slider, Qt::Key_Right);
  Press(slider, Qt::Key_Up);
  Press(slider, Qt::Key_End);
  Press(slider, Qt::Key_PageUp);
  // From 30: Right adds the line of 5 to give 35, Up takes it off again, End goes to 360, and
  // PageUp takes off the page of 72 to give 288. An end-of-track message at the same position
  // closes each key.
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{TB_LINEDOWN, 35}, {TB_ENDTRACK, 35}, {TB_LINEUP, 30}, {TB_ENDTRACK, 30},
                                          {TB_BOTTOM, 360}, {TB_ENDTRACK, 360}, {TB_PAGEUP, 288}, {TB_ENDTRACK, 288}}));

  // The thumb dragged to the left end, then a click in the channel right of it.
  scrolls.clear();
  QWidget* widget = Native(slider);
  PumpPending();
  CRect thumb;
  slider.GetThumbRect(&thumb);
  // Stops here if there is no thumb, since the drag below would otherwise start from a meaningless
  // point.
  ASSERT_FALSE(thumb.IsRectEmpty());
  const QPoint grip(thumb.CenterPoint().x, thumb.CenterPoint().y);
  // The single move event gives one TB_THUMBTRACK; the release then adds the final position and
  // the end of the tracking. The position falls from 288 to 0.
  Drag(widget, grip, QPoint(0, grip.y()));
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(scrolls[0], (Scroll{TB_THUMBTRACK, 0}));
  EXPECT_EQ(scrolls[1], (Scroll{TB_THUMBPOSITION, 0}));
  EXPECT_EQ(scrolls[2], (Scroll{TB_ENDTRACK, 0}));
  scrolls.clear();
  // A click 5 pixels from the right edge, while the thumb stands at 0 on the left, pages towards
  // the pointer: 0 + 72 = 72.
  Drag(widget, QPoint(widget->width() - 5, grip.y()), QPoint(widget->width() - 5, grip.y()));
  EXPECT_EQ(scrolls, (std::vector<Scroll>{{TB_PAGEDOWN, 72}, {TB_ENDTRACK, 72}}));
}

// Draws itself as the capital-flow sliders do: the parent's notification reflected back.
class CPaintedSlider : public CSliderCtrl {
 public:
  // Draw stage and item of each custom-draw call, in order. They pile up over all paints, so a
  // reader has to pick out one paint's share.
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  RECT thumbRect{};
  int moves = 0;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* custom = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
    // The cast above is harmless until the pointer is read: the code is looked at only once the
    // message is known to be WM_NOTIFY, and the rest of the structure only once the code is
    // NM_CUSTOMDRAW. Everything else goes to the base class.
    if (message != WM_NOTIFY || custom->hdr.code != NM_CUSTOMDRAW) {
      return CSliderCtrl::OnChildNotify(message, wParam, lParam, result);
    }
    stages.emplace_back(custom->dwDrawStage, custom->dwItemSpec);
    CDC* dc = CDC::FromHandle(custom->hdc);
    *result = CDRF_DODEFAULT;
    // Without this answer the control would not ask about its parts, and the channel and thumb
    // branches below would not run.
    if (custom->dwDrawStage == CDDS_PREPAINT) *result = CDRF_NOTIFYITEMDRAW;
    if (custom->dwDrawStage == CDDS_ITEMPREPAINT && custom->dwItemSpec == TBCD_CHANNEL) {
      CRect client;
      GetClientRect(&client);
      // Fills the whole client area and not just the channel's rectangle. That works because the
      // channel comes before the thumb, which is then painted on top.
      dc->FillSolidRect(&client, RGB(0x33, 0x33, 0x33));
      *result = CDRF_SKIPDEFAULT;
    }
    if (custom->dwDrawStage == CDDS_ITEMPREPAINT && custom->dwItemSpec == TBCD_THUMB) {
      thumbRect = custom->rc;
      // Purple while the thumb is held, green otherwise. Skipping the default drawing keeps the
      // control's own thumb from covering the fill.
      dc->FillSolidRect(&custom->rc, (custom->uItemState & CDIS_SELECTED) != 0 ? RGB(0x99, 0x66, 0xCC) : RGB(0, 0xCC, 0));
      *result = CDRF_SKIPDEFAULT;
    }
    return TRUE;
  }
  void OnMouseMove(UINT flags, CPoint point) override {
    ++moves;
    CSliderCtrl::OnMouseMove(flags, point);
  }
};

TEST_F(StandardControlsTest, ACustomDrawnTrackbarPaintsItsChannelAndThumbThroughTheDc) {
  CPaintedSlider slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_NOTICKS, CRect(10, 10, 210, 40), &m_parent, 89));
  slider.SetRange(0, 89);
  slider.SetPos(30);
  QWidget* widget = Native(slider);
  PumpPending();
  const QImage shown = widget->grab().toImage();
  // At least three and not exactly three, because the pumped events may already have painted the
  // slider once before the grab; a paint adds three entries.
  ASSERT_GE(slider.stages.size(), 3u);
  slider.stages.resize(3);  // one paint's stages
  EXPECT_EQ(slider.stages, (std::vector<std::pair<DWORD, DWORD_PTR>>{
                               {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, TBCD_CHANNEL}, {CDDS_ITEMPREPAINT, TBCD_THUMB}}));
  CRect thumb;
  slider.GetThumbRect(&thumb);
  EXPECT_EQ(thumb, CRect(slider.thumbRect));
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(0x33, 0x33, 0x33));
  EXPECT_EQ(shown.pixelColor(thumb.CenterPoint().x, thumb.CenterPoint().y), QColor(0, 0xCC, 0));

  // Moving over it reaches the window procedure, which passes it on to the widget.
  const QPoint over(5, 5);
  QMouseEvent move(QEvent::MouseMove, over, widget->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  EXPECT_EQ(slider.moves, 1);
}

TEST_F(StandardControlsTest, ACustomDrawnTreeColoursItsItemsByTheirStateAndShowsTheirImages) {
  // As the strategy editor does: red text on white, and white on blue while selected.
  std::vector<std::pair<DWORD, LPARAM>> stages;
  m_parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_NOTIFY) return std::nullopt;
    auto* custom = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
    // The tree sends other notifications too, such as those for a change of selection. They are
    // answered with 0 before any custom-draw field is read.
    if (custom->nmcd.hdr.code != NM_CUSTOMDRAW) return 0;
    // lItemlParam is the value given by SetItemData, so the group shows up as 1 and the condition
    // as 2, while the stage for the whole control has 0.
    stages.emplace_back(custom->nmcd.dwDrawStage, custom->nmcd.lItemlParam);
    if (custom->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    const bool marked = (custom->nmcd.uItemState & (CDIS_SELECTED | CDIS_FOCUS | CDIS_HOT)) != 0;
    custom->clrText = marked ? RGB(255, 255, 255) : RGB(255, 0, 0);
    custom->clrTextBk = marked ? RGB(0, 0, 255) : RGB(255, 255, 255);
    // The tree still draws the item itself, with the two colours just written into its structure.
    return CDRF_DODEFAULT;
  };
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
  CBitmap green;
  CClientDC screen(&m_parent);
  ASSERT_TRUE(green.CreateCompatibleBitmap(&screen, 16, 16));
  {
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(&green);
    memory.FillSolidRect(0, 0, 16, 16, RGB(0, 200, 0));
    memory.SelectObject(old);
  }
  // The first image gets index 0, the number the items below are inserted with.
  ASSERT_EQ(images.Add(&green, CLR_NONE), 0);

  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(10, 10, 300, 200), &m_parent, 314));
  EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
  const HTREEITEM group = tree.InsertItem(u"下列条件同时成立", 0, 0);
  const HTREEITEM condition = tree.InsertItem(u"技术指标 MACD", 0, 0, group);
  tree.SetItemData(group, 1);
  tree.SetItemData(condition, 2);
  tree.Expand(group, TVE_EXPAND);
  int image = -1;
  int selectedImage = -1;
  EXPECT_TRUE(tree.GetItemImage(condition, image, selectedImage));
  EXPECT_EQ(image, 0);

  auto* view = qobject_cast<QTreeWidget*>(Native(tree));
  ASSERT_NE(view, nullptr);
  tree.SetFocus();
  tree.SelectItem(group);
  Press(tree, Qt::Key_Down);  // the user moves to the condition
  EXPECT_EQ(tree.GetSelectedItem(), condition);
  // Drops the stages of earlier paints, so that the first entry below is the start of the grab's
  // own paint.
  stages.clear();
  const QImage shown = view->viewport()->grab().toImage();
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages[0], (std::pair<DWORD, LPARAM>{CDDS_PREPAINT, 0}));
  EXPECT_NE(std::find(stages.begin(), stages.end(), std::pair<DWORD, LPARAM>{CDDS_ITEMPREPAINT, 1}), stages.end());
  EXPECT_NE(std::find(stages.begin(), stages.end(), std::pair<DWORD, LPARAM>{CDDS_ITEMPREPAINT, 2}), stages.end());

  // The tree's item handle is the address of the Qt item, which is what lets the test ask the view
  // for the row.
  const QRect groupRow = view->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(group));
  const QRect conditionRow = view->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(condition));
  const auto count = [&](const QRect& row, QRgb colour) {
    // The row is cut to the picture first, because QImage::copy() pads whatever lies outside the
    // image with blank pixels.
    return CountPixels(shown.copy(row.intersected(shown.rect())), colour);
  };
  EXPECT_GT(count(conditionRow, qRgb(0, 0, 255)), 50) << "the selected item on the parent's blue";
  EXPECT_EQ(count(groupRow, qRgb(0, 0, 255)), 0);
  EXPECT_GT(count(groupRow, qRgb(255, 0, 0)), 5) << "the other item's text in the parent's red";
  // The image has 16 * 16 = 256 green pixels, so the limit of 100 leaves room for some being
  // covered or cut off.
  EXPECT_GT(count(groupRow, qRgb(0, 200, 0)), 100) << "the item's image from the list";

  // An item's row in the tree's client coordinates: the hit test finds the item there; a
  // collapsed parent hides it.
  CRect row;
  ASSERT_TRUE(tree.GetItemRect(condition, &row, TRUE));
  EXPECT_EQ(row.Height(), conditionRow.height());
  EXPECT_EQ(tree.HitTest(row.CenterPoint()), condition);
  tree.Expand(group, TVE_COLLAPSE);
  EXPECT_FALSE(tree.GetItemRect(condition, &row, TRUE));
}

// The tree grid's way: the list measures and draws its own rows, reflected.
class CGridLikeList : public CListCtrl {
 public:
  std::vector<std::pair<UINT, RECT>> drawn;

  void MeasureItem(MEASUREITEMSTRUCT* item) override { item->itemHeight = 25; }
  void DrawItem(DRAWITEMSTRUCT* item) override {
    // The rectangle is copied with the row number, so the test can compare where a row was drawn
    // with where GetItemRect puts it.
    drawn.emplace_back(item->itemID, item->rcItem);
    CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) != 0 ? RGB(0, 0, 255)
                                                                                                 : RGB(0, 200, 0));
  }
};

TEST_F(StandardControlsTest, OwnerDrawnListsTakeTheMeasuredHeightAndDrawEachRow) {
  CGridLikeList grid;
  ASSERT_TRUE(grid.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(10, 10, 300, 200), &m_parent, 500));
  grid.InsertColumn(0, u"名称", LVCFMT_LEFT, 200);
  grid.InsertItem(0, u"技术指标");
  grid.InsertItem(1, u"条件选股");
  grid.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  CRect first;
  CRect second;
  ASSERT_TRUE(grid.GetItemRect(0, &first, LVIR_BOUNDS));
  ASSERT_TRUE(grid.GetItemRect(1, &second, LVIR_BOUNDS));
  EXPECT_EQ(first.Height(), 25);
  EXPECT_EQ(second.top, first.bottom);
  grid.UpdateWindow();
  // One paint of two rows gives exactly two calls, in row order. Row 1 was selected before the
  // paint, so its state bit turns it blue.
  ASSERT_EQ(grid.drawn.size(), 2u);
  EXPECT_EQ(grid.drawn[1].first, 1u);
  EXPECT_EQ(CRect(grid.drawn[1].second).top, second.top);
  const QImage shown = vt::test::BackingImage(grid);
  EXPECT_EQ(shown.pixel(5, first.CenterPoint().y), qRgb(0, 200, 0));
  EXPECT_EQ(shown.pixel(5, second.CenterPoint().y), qRgb(0, 0, 255));

  // Without a subclass that measures, the parent answers for an owner-drawn list box.
  m_parent.hook = [](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_MEASUREITEM) {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      EXPECT_EQ(item->CtlType, ODT_LISTBOX);
      item->itemHeight = 30;
      return TRUE;
    }
    if (message == WM_DRAWITEM) return TRUE;
    return std::nullopt;
  };
  CListBox list;
  // The hook is in place before Create because Windows asks for the height of a fixed owner-drawn
  // list box while the box is being made. The second row then starts at 30, right below the first.
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(10, 210, 200, 350), &m_parent, 386));
  list.AddString(u"分笔");
  list.AddString(u"分时图");
  auto* view = qobject_cast<QListWidget*>(Native(list));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->visualItemRect(view->item(1)).height(), 30);
  EXPECT_EQ(view->visualItemRect(view->item(1)).top(), 30);
}

}  // namespace

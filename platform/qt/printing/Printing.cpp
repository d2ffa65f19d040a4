// Printing of views: the print run, its page pictures and the presenters.
#include "platform/qt/printing/Printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

// Runs a view's print commands: each handler passes its kind to RunPrint, which lets the view set
// its pages, then hands a request, a QPrinter and a paint callback to the installed presenter, or
// to Qt's dialogs when none is installed. The presenter sets up the printer and calls the
// callback, which draws page after page into one reused bitmap and copies each onto the printer.
// The installed presenter is one process-wide slot, created on first use and swapped through
// SetPrintPresenter.
PrintPresenter& Presenter() {
  static PrintPresenter presenter;
  return presenter;
}

QWidget* OwnerWidget(HWND owner) { return owner != 0 ? qtlayer::WidgetOf(owner) : nullptr; }

// Qt's dialogs: the print dialog, the preview, or straight to the default printer.
bool ShowQtDialogs(const PrintRequest& request, QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
  printer.setFromTo(static_cast<int>(request.minPage), static_cast<int>(request.maxPage));
  switch (request.kind) {
    case PrintRequest::kPrintDirect: paint(printer); return true;
    case PrintRequest::kPreview: {
      QPrintPreviewDialog preview(&printer, OwnerWidget(request.owner));
      // Capturing paint by reference is sound because exec() blocks, so the callback outlives the
      // dialog.
      QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&paint](QPrinter* target) { paint(*target); });
      preview.exec();
      return true;
    }
    case PrintRequest::kPrint:
    default: {
      QPrintDialog dialog(&printer, OwnerWidget(request.owner));
      dialog.setMinMax(static_cast<int>(request.minPage), static_cast<int>(request.maxPage));
      // Cancelling returns before paint runs, so the printer receives no pages.
      if (dialog.exec() != QDialog::Accepted) return false;
      paint(printer);
      return true;
    }
  }
}

}  // namespace

// The moved-from function is in an unspecified state, so the slot is overwritten at once.
PrintPresenter SetPrintPresenter(PrintPresenter presenter) {
  PrintPresenter previous = std::move(Presenter());
  Presenter() = std::move(presenter);
  return previous;
}

CPdfPrintPresenter::CPdfPrintPresenter(const QString& path) : m_path(path) {
  // The callback holds this, so the object must stay at its address while installed.
  m_previous = SetPrintPresenter([this](const PrintRequest& request, QPrinter& printer,
                                        const std::function<void(QPrinter&)>& paint) {
    ++m_runs;
    m_last = request;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_path);
    paint(printer);
    return true;
  });
}

// Puts back the presenter found at construction, so nested instances must be destroyed in reverse
// order of creation.
CPdfPrintPresenter::~CPdfPrintPresenter() { SetPrintPresenter(std::move(m_previous)); }

// ---------------------------------------------------------------- CView

void CView::OnFilePrint() { RunPrint(PrintRequest::kPrint); }
void CView::OnFilePrintDirect() { RunPrint(PrintRequest::kPrintDirect); }
void CView::OnFilePrintPreview() { RunPrint(PrintRequest::kPreview); }

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
// Leaves the page range as it is, 1 to 1 unless the view has changed it.
BOOL CView::DoPreparePrinting(CPrintInfo* info) { return info != nullptr; }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::RunPrint(int kind) {
  CPrintInfo info;
  info.m_bPreview = kind == PrintRequest::kPreview;
  info.m_bDirect = kind == PrintRequest::kPrintDirect;
  // A view that refuses here ends the run before any presenter is called.
  if (!OnPreparePrinting(&info)) return;
  PrintRequest request;
  request.kind = static_cast<PrintRequest::Kind>(kind);
  request.owner = m_hWnd;
  request.minPage = info.GetMinPage();
  // Keeps the range from being reversed: a minimum of 3 with a maximum of 1 gives 3 to 3.
  request.maxPage = std::max(info.GetMinPage(), info.GetMaxPage());

  const HWND self = m_hWnd;
  // Refers to the local info, so a presenter must call it before returning and not keep it.
  const auto paint = [this, self, &info](QPrinter& printer) {
    // A dialog runs an event loop in which the view can be destroyed, so the copied handle is
    // tested before this is used.
    if (!::IsWindow(self)) return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int dpi = std::max(1, printer.resolution());
    // Scales printer pixels to kPrintDpi: 9600 pixels at 1200 dpi become 9600 * 150 / 1200 = 1200.
    const int width = std::max(1, page.width() * kPrintDpi / dpi);
    const int height = std::max(1, page.height() * kPrintDpi / dpi);
    CClientDC screen(this);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&screen, width, height);
    CBitmap* old = dc.SelectObject(&picture);
    info.m_rectDraw = CRect(0, 0, width, height);
    // Set anew because a preview may paint several times and an earlier pass may have cleared it.
    info.m_bContinuePrinting = TRUE;
    QPainter painter(&printer);
    // The view may set its pages here, now that the page's size is known.
    OnBeginPrinting(&dc, &info);
    // A printer page of 0 means no range was set, so the view's own limit applies. With view pages
    // 1 to 5, a printer range of 2 to 3 prints 2 and 3.
    const UINT first = static_cast<UINT>(printer.fromPage() > 0 ? printer.fromPage() : static_cast<int>(info.GetMinPage()));
    const UINT last = std::min(info.GetMaxPage(), static_cast<UINT>(printer.toPage() > 0 ? printer.toPage()
                                                                                           : static_cast<int>(info.GetMaxPage())));
    for (UINT number = first; number <= last && info.m_bContinuePrinting && ::IsWindow(self); ++number) {
      info.m_nCurPage = number;
      // The bitmap is shared by all pages, so the previous one is wiped first.
      dc.FillSolidRect(&info.m_rectDraw, RGB(255, 255, 255));
      OnPrint(&dc, &info);
      // The painter has already opened the first page, so a new one is started only before the
      // later ones.
      if (number > first) printer.newPage();
      const qtlayer::GdiPtr data = qtlayer::Lookup(picture.m_hObject);
      if (data == nullptr) break;
      qtlayer::ReleasePainter(&data->image);
      painter.drawImage(QRect(0, 0, page.width(), page.height()), data->image);
    }
    OnEndPrinting(&dc, &info);
    painter.end();
    // Deselects the picture before it is destroyed, which happens ahead of dc.
    dc.SelectObject(old);
  };
  // Calls a copy, so replacing the installed presenter during the run does not destroy the
  // function being executed.
  PrintPresenter presenter = Presenter();
  QPrinter printer(QPrinter::HighResolution);
  if (presenter) {
    presenter(request, printer, paint);
  } else {
    ShowQtDialogs(request, printer, paint);
  }
}

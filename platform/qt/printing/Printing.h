// Printing of views with Qt Print Support, in MFC's shape. A view's print commands
// (ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW) run its printing:
// OnPreparePrinting sets the pages, OnBeginPrinting, then OnPrint for each page, then
// OnEndPrinting. Each page is drawn into a device context of the page's size in pixels
// at kPrintDpi (the CPrintInfo says which page and where to draw); the layer puts that
// picture on the printer's page.
//
// Where the pages go is a presenter's matter, as message boxes are: the program's shows
// Qt's print dialog (or the preview dialog, or nothing for the default printer); tests
// install one that prints into a PDF file (CPdfPrintPresenter).
// UI thread only.
#pragma once

#include <QString>
#include <functional>

#include "platform/qt/gdi/Geometry.h"
#include "platform_qt_export.h"

class QPrinter;

inline constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
inline constexpr UINT ID_FILE_PRINT = 0xE107;
inline constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109;

// The resolution of the device context a page is drawn into.
inline constexpr int kPrintDpi = 150;

class PLATFORM_QT_EXPORT CPrintInfo {
 public:
  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }

  BOOL m_bPreview = FALSE;  // a preview run
  BOOL m_bDirect = FALSE;   // to the default printer, without the dialog
  BOOL m_bContinuePrinting = TRUE;  // OnPrint clears it to end the run early
  UINT m_nCurPage = 1;
  CRect m_rectDraw;  // the page, in the print DC's pixels

 private:
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 1;
};

// One print run as the presenter sees it. `paint` draws every page into the printer given
// (the preview calls it whenever it needs the pages).
struct PrintRequest {
  enum Kind { kPrint, kPrintDirect, kPreview };
  Kind kind = kPrint;
  HWND owner = 0;
  UINT minPage = 1;
  UINT maxPage = 1;
};
// Answers false when the user cancelled (nothing was printed).
using PrintPresenter =
    std::function<bool(const PrintRequest& request, QPrinter& printer, const std::function<void(QPrinter&)>& paint)>;
// Installs the presenter (empty: the Qt dialogs) and returns the previous one.
PLATFORM_QT_EXPORT PrintPresenter SetPrintPresenter(PrintPresenter presenter);

// Test presenter: every run goes into the PDF file at `path` (replaced), nothing is shown;
// keeps the requests. Installs itself for its lifetime.
class PLATFORM_QT_EXPORT CPdfPrintPresenter {
 public:
  explicit CPdfPrintPresenter(const QString& path);
  ~CPdfPrintPresenter();
  CPdfPrintPresenter(const CPdfPrintPresenter&) = delete;
  CPdfPrintPresenter& operator=(const CPdfPrintPresenter&) = delete;

  int Runs() const { return m_runs; }
  const PrintRequest& LastRequest() const { return m_last; }

 private:
  QString m_path;
  int m_runs = 0;
  PrintRequest m_last;
  PrintPresenter m_previous;
};

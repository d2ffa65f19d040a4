// Printing of views: the order of a run's calls, the pages a view sets, the page's size in
// the print DC, a cancelled run, and the PDF that a test's presenter makes.
#include <QFile>
#include <string>
#include <vector>

#include "platform/qt/frame/Mdi.h"
#include "platform/qt/printing/Printing.h"
#include "platform/qt/tests/TestWindow.h"
#include "testsupport/TestSupport.h"

namespace {

// A view of three pages that notes what its printing was asked.
class CPagesView : public CView {
 public:
  std::vector<std::string> calls;
  CRect drawn;

 protected:
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    calls.push_back("prepare");
    info->SetMaxPage(2);  // the begin call knows better
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC*, CPrintInfo* info) override {
    calls.push_back("begin");
    info->SetMaxPage(3);
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    calls.push_back("page " + std::to_string(info->m_nCurPage));
    drawn = info->m_rectDraw;
    dc->FillSolidRect(10, 10, 100, 100, RGB(200, 0, 0));
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
  void PostNcDestroy() override {}  // the test owns it
};

class PrintingTest : public QtTest {};

TEST_F(PrintingTest, ARunPreparesBeginsPrintsEveryPageAndEndsIntoThePresentersPrinter) {
  CTestWnd host;
  ASSERT_TRUE(host.Make(nullptr, CRect(0, 0, 300, 200)));
  CPagesView view;
  ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
  const std::string path = vt::test::HomeDir() + "/pages.pdf";
  {
    CPdfPrintPresenter printer(QString::fromStdString(path));
    view.OnFilePrint();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"prepare", "begin", "page 1", "page 2", "page 3", "end"}));
    EXPECT_EQ(printer.LastRequest().kind, PrintRequest::kPrint);
    EXPECT_EQ(printer.LastRequest().owner, view.m_hWnd);
    // A4 less Qt's default margins, at 150 dots an inch: about 8 by 11 inches.
    EXPECT_GT(view.drawn.Width(), 1000);
    EXPECT_LT(view.drawn.Width(), 1300);
    EXPECT_GT(view.drawn.Height(), view.drawn.Width());
    view.calls.clear();
    view.OnFilePrintPreview();
    EXPECT_EQ(printer.LastRequest().kind, PrintRequest::kPreview);
    EXPECT_EQ(view.calls.size(), 6u);
  }
  QFile pdf(QString::fromStdString(path));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);

  // A presenter that cancels: the view prepares, nothing is printed.
  view.calls.clear();
  const PrintPresenter previous =
      SetPrintPresenter([](const PrintRequest&, QPrinter&, const std::function<void(QPrinter&)>&) { return false; });
  view.OnFilePrint();
  SetPrintPresenter(previous);
  EXPECT_EQ(view.calls, std::vector<std::string>{"prepare"});
  view.DestroyWindow();
}

}  // namespace

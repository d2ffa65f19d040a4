// Input box and file dialog: through the presenter seam, and the real Qt boxes.
#include <QApplication>
#include <QDialogButtonBox>
#include <QAbstractFileIconProvider>
#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QRegularExpression>
#include <QPushButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;

// The fixture holds no recorder, because some tests need the real Qt boxes; a test that wants
// scripted answers makes its own CBoxRecorder.
class BoxesTest : public QtTest {};

TEST_F(BoxesTest, TheInputBoxAnswersTheTextAndCancelAnswersEmpty) {
  CBoxRecorder boxes;
  boxes.QueueAnswer(u"自选股");
  // The queued text stands for what was typed before the cancel; the second call must not return
  // it.
  boxes.QueueCancel(u"typed, then cancelled");
  EXPECT_EQ(InputBox(3, u"请输入目录名", false), u"自选股");
  EXPECT_EQ(InputBox(3, u"请输入目录名", false), u"");
  // With the queue used up the box answers empty, as a cancel does, and the call is still
  // recorded, which makes three requests.
  EXPECT_EQ(InputBox(3, u"no answer queued", false), u"");
  ASSERT_EQ(boxes.Requests().size(), 3u);
  EXPECT_EQ(boxes.Requests()[0].kind, BoxRequest::kInput);
  EXPECT_EQ(boxes.Requests()[0].caption, u"请输入目录名");
  EXPECT_EQ(boxes.Requests()[0].owner, 3u);
  EXPECT_FALSE(boxes.Requests()[0].password);
}

TEST_F(BoxesTest, APasswordBoxWipesItsCopyOnceTheAnswerIsTaken) {
  CBoxRecorder boxes;
  boxes.QueueAnswer(u"secret");
  CInputBox box(u"该公式受密码保护", true);
  ASSERT_EQ(box.DoModal(0), IDOK);
  EXPECT_TRUE(boxes.Requests()[0].password);
  // The pointer is taken before TakeText, because afterwards Text() is empty and no longer leads
  // to the old units.
  const char16_t* held = box.Text().data();
  ASSERT_EQ(box.Text().size(), 6u);
  EXPECT_EQ(box.TakeText(), u"secret");
  EXPECT_TRUE(box.Text().empty());
  // The units were overwritten where they lay, not merely forgotten.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(held[i], 0) << i;

  // The same box runs a second time, so this also shows that a cancel leaves nothing to take.
  boxes.QueueCancel(u"half typed");
  EXPECT_EQ(box.DoModal(0), IDCANCEL);
  EXPECT_TRUE(box.TakeText().empty());
}

// The real box: '*' for each character, the typed text as the answer, and the edit wiped.
TEST_F(BoxesTest, TheRealPasswordBoxEchoesStarsAndWipesItsEdit) {
  // Starts as Normal, so the check for Password fails if the script never reached the edit.
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  QStringList editTexts;
  // InputBox blocks until the dialog ends, so the script is queued first and runs from inside the
  // dialog's event loop.
  QTimer::singleShot(0, [&] {
    QInputDialog* dialog = nullptr;
    // The condition also stores the dialog. The cast gives null while no modal widget is up or it
    // is of another type, so the loop goes on until the input dialog is active.
    ASSERT_TRUE(PumpUntil([&] { return (dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())); }));
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    echo = edit->echoMode();
    edit->setText("pa55");
    // Connected after setText, so the list holds only changes made later. Its last entry must be
    // the empty text left by the wipe, and the password must not turn up in it.
    QObject::connect(edit, &QLineEdit::textChanged, [&](const QString& text) { editTexts << text; });
    dialog->accept();
  });
  EXPECT_EQ(InputBox(0, u"密码", true), u"pa55");
  EXPECT_EQ(echo, QLineEdit::Password);
  ASSERT_FALSE(editTexts.isEmpty());
  EXPECT_EQ(editTexts.back(), QString());
  EXPECT_FALSE(editTexts.contains("pa55"));
}

// Common dialogs disable their owner while they run, as Win32's do, and take input.
TEST_F(BoxesTest, TheOwnerIsDisabledWhileABoxRunsAndTheBoxTakesInput) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 300, 200)));
  // Both flags start at the opposite of what is expected, so a script that never ran cannot pass.
  bool ownerEnabled = true, boxEnabled = false;
  QTimer::singleShot(0, [&] {
    QInputDialog* dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())); }));
    // The state is read while the box is up, since the owner is enabled again by the time InputBox
    // returns.
    ownerEnabled = owner.IsWindowEnabled() != FALSE;
    boxEnabled = dialog->isEnabled();
    dialog->findChild<QLineEdit*>()->setText("名称");
    dialog->accept();
  });
  EXPECT_EQ(InputBox(owner.m_hWnd, u"名称", false), u"名称");
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(boxEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

// The dialogs Qt makes speak the program's language: Qt's Chinese translations are loaded
// with the application (scripts/setup installs them).
TEST_F(BoxesTest, QtsOwnDialogTextsAreChinese) {
  QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
  QFileDialog dialog;
  // Without this option Qt may hand over to the platform's dialog, whose labels do not come from
  // Qt's translations.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QString::fromUtf8("取消"));
  // Qt 6 asks the icon provider for the type names, which the installed translations hold
  // under the file dialog's name only.
  QAbstractFileIconProvider icons;
  EXPECT_EQ(icons.type(QFileInfo(QDir::tempPath())), QString::fromUtf8("文件夹"));
}

// The file list of the layer's file dialogs: type names, dates and sizes in Chinese, not in
// the English of the C locale.
TEST_F(BoxesTest, TheFileListWritesTypesDatesAndSizesInChinese) {
  const QString folder = QString::fromStdString(vt::test::HomeDir());
  ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("导出")));
  QFile file(folder + QStringLiteral("/公式.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 2048 bytes is two kilobytes, so the size text must start with 2 and use a larger unit than
  // bytes.
  file.write(QByteArray(2048, 'a'));
  file.close();

  QFileDialog dialog(nullptr, QString(), folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  ShowFilesInProgramLocale(dialog);
  // A QFileDialog has no proxy model unless one is set, so a proxy here comes from
  // ShowFilesInProgramLocale.
  auto* proxy = dialog.proxyModel();
  ASSERT_NE(proxy, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
  ASSERT_NE(files, nullptr);
  // The views show the proxy's rows, so a file is looked up in the source model and mapped. An
  // unknown path stays an invalid index.
  const auto row = [&](const QString& name) { return proxy->mapFromSource(files->index(folder + "/" + name)); };
  // QFileSystemModel gathers file details on another thread, so the rows and the date may arrive
  // only after the loop has run for a while.
  ASSERT_TRUE(vt::test::PumpUntil([&] {
    return row(QStringLiteral("导出")).isValid() && row(QStringLiteral("公式.txt")).isValid() &&
           !files->fileInfo(files->index(folder + QStringLiteral("/公式.txt"))).lastModified().isNull();
  }));
  const QModelIndex sub = row(QStringLiteral("导出"));
  const QModelIndex text = row(QStringLiteral("公式.txt"));
  // The model's columns are name 0, size 1, type 2 and date 3.
  EXPECT_EQ(sub.siblingAtColumn(2).data().toString(), QString::fromUtf8("文件夹"));
  const QString date = text.siblingAtColumn(3).data().toString();
  // Month, day and hour may have one digit, so 2026/1/5 0:06 matches; the anchors refuse seconds
  // or other trailing text.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$")).match(date).hasMatch())
      << date.toStdString();
  // The detail view shows the date whole: its column holds the text and the margins the
  // item view keeps at a cell's sides (a narrower one elides it to "2026/1… 00:06").
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  // Item views pad text on both sides by the style's focus margin plus one pixel: a margin of 2
  // gives 2 * (2 + 1) = 6.
  const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  EXPECT_GE(view->header()->sectionSize(3), QFontMetrics(view->font()).horizontalAdvance(date) + margins);
  const QString size = text.siblingAtColumn(1).data().toString();
  EXPECT_FALSE(size.contains(QStringLiteral("bytes"))) << size.toStdString();
  EXPECT_TRUE(size.startsWith(QStringLiteral("2"))) << size.toStdString();
  EXPECT_NE(text.siblingAtColumn(2).data().toString(), QStringLiteral("plain text document"));
}

TEST_F(BoxesTest, FiltersAreReadAsPairsOfDescriptionAndPatterns) {
  // The bars split this into four pieces, which make two pairs; the double bar at the end adds no
  // third one.
  const auto filters = ParseFileFilter(u"文本文件(*.txt)|*.txt|数据(*.csv;*.dat)|*.csv;*.dat||");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, u"文本文件(*.txt)");
  EXPECT_EQ(filters[0].patterns, u"*.txt");
  EXPECT_EQ(filters[1].patterns, u"*.csv;*.dat");
  EXPECT_TRUE(ParseFileFilter(nullptr).empty());
  // A description with no patterns after it makes no pair and is dropped.
  EXPECT_TRUE(ParseFileFilter(u"only a description").empty());
  EXPECT_EQ(ParseFileFilter(u"a|*.a").size(), 1u);  // no closing bars

  // A name that has an extension keeps it. The dot in the folder a.b does not count as one, a
  // leading dot in the default is not doubled, and an empty default adds nothing.
  struct Case {
    const char16_t* path;
    const char16_t* ext;
    const char16_t* result;
  } cases[] = {
      {u"/tmp/公式", u"txt", u"/tmp/公式.txt"}, {u"/tmp/公式.fml", u"txt", u"/tmp/公式.fml"},
      {u"/tmp/a.b/name", u".txt", u"/tmp/a.b/name.txt"}, {u"/tmp/name", u"", u"/tmp/name"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDefaultExtension(c.path, c.ext), c.result);
}

TEST_F(BoxesTest, TheFileDialogAsksWithItsSettingsAndAppendsTheDefaultExtension) {
  CTestWnd owner;
  ASSERT_TRUE(owner.Make(nullptr, CRect(0, 0, 50, 50)));
  CBoxRecorder boxes;
  // The answer has no extension, so the .txt in the results below can only come from the dialog's
  // default.
  boxes.QueueAnswer(u"/data/导出");
  CFileDialog save(FALSE, u"txt", u"公式", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"文本文件(*.txt)|*.txt||",
                   &owner);
  // Set between construction and DoModal, as callers of the Win32 structure do; the request must
  // carry it.
  save.m_ofn.lpstrInitialDir = u"/data";
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), u"/data/导出.txt");
  EXPECT_EQ(save.GetFileName(), u"导出.txt");
  EXPECT_EQ(save.GetFileExt(), u"txt");
  EXPECT_EQ(save.GetFileTitle(), u"导出");
  const BoxRequest& asked = boxes.Requests()[0];
  EXPECT_EQ(asked.kind, BoxRequest::kSaveFile);
  EXPECT_EQ(asked.owner, owner.m_hWnd);
  EXPECT_EQ(asked.fileName, u"公式");
  EXPECT_EQ(asked.initialDirectory, u"/data");
  EXPECT_EQ(asked.defaultExtension, u"txt");
  // Only this bit is tested, as other flags were passed along with it.
  EXPECT_NE(asked.flags & OFN_OVERWRITEPROMPT, 0u);
  ASSERT_EQ(asked.filters.size(), 1u);

  // Cancel answers IDCANCEL and no path; an open dialog without a filter asks for one.
  boxes.QueueCancel(u"/data/x.txt");
  CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_TRUE(open.GetPathName().empty());
  EXPECT_EQ(boxes.Requests()[1].kind, BoxRequest::kOpenFile);
  EXPECT_TRUE(boxes.Requests()[1].filters.empty());
}

TEST_F(BoxesTest, TheFolderDialogAnswersTheChosenFolderAndCancelAnswersEmpty) {
  {
    // The recorder lives in this inner block only, so the call after it reaches the real dialog.
    CBoxRecorder boxes;
    boxes.QueueAnswer(u"/data/导出");
    EXPECT_EQ(BrowseForFolder(3, u"选择文件夹", u"/data"), u"/data/导出");
    // Nothing is queued for this second call, so it answers as a cancel does.
    EXPECT_EQ(BrowseForFolder(3, u"选择文件夹", u"/data"), u"");
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[0].kind, BoxRequest::kFolder);
    EXPECT_EQ(boxes.Requests()[0].caption, u"选择文件夹");
    EXPECT_EQ(boxes.Requests()[0].initialDirectory, u"/data");
  }
  // The real dialog, closed without a choice.
  bool shown = false;
  // Set before the blocking call and run inside the dialog's loop. The flag shows that a dialog
  // really came up, since an empty answer alone could also come from a call that showed nothing.
  QTimer::singleShot(100, [&shown] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      shown = true;
      dialog->close();
    }
  });
  EXPECT_EQ(BrowseForFolder(0, u"选择文件夹", u"/"), u"");
  EXPECT_TRUE(shown);
}

}  // namespace

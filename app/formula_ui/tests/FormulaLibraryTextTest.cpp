// The formula-library text: its reader's rules and refusals, the writer with protected
// formulas, and the rebuild of the library from a text in the dialog "初始化公式库".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "app/formula_ui/FormulaLibraryText.h"
#include "app/formula_ui/InitializeFormulaLibDialog.h"
#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "dispatch/Relayhub.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/tests/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

namespace formula_library_text_test {

// Turns the reader's outcome into one string the table of cases can compare: the exception's text
// when the reader throws CInitFormulaException, an empty string when it accepts the text. Any
// other exception type passes through and fails the test. The nodes are dropped here; the next
// test checks them.
CXStringT Parse(const CXStringT& text) {
  try {
    ParseFormulaLibraryText(text);
    return u"";
  } catch (const CInitFormulaException& error) {
    return error.Text();
  }
}

TEST(FormulaLibraryTextReader, RefusesWhatItsRulesCannotRead) {
  struct Case {
    const char16_t* text;
    const char16_t* error;
  };
  const Case cases[] = {
      {u"", u"错误(Line 1): 语法错误"},
      {u"[root] $Create_Directory [A]\n", u"错误(1,28): 无法识别的符号\n"},
      {u"[root] $Create_Directory [1A]", u"错误(1,26): 无法识别的符号1"},
      {u"[root] $Create_Directory [A B]", u"错误(Line 1): 语法错误"},
      {u"//\r\n[root] $Create_Directory [A]", u"错误(1,0): 无法识别的符号//"},
      {u"[root] $Create_Directory [A] : <五彩k线类型>", u"错误(Line 1): 语法错误"},
      {u"[root] $Create_Directory [A]\r\n[A] $Create_Formula <F>\r\n{\r\n$ScriptBegin:\r\n$ScriptEnd\r\n}",
       u"错误(Line 5): 语法错误"},
      {u"[A] $Create_Formula <F>\r\n{\r\n$IsMainMode : $false\r\n}", u"错误(Line 3): 语法错误"},
      {u"[A] $Create_Formula <F>\r\n{\r\n}", u"错误(Line 3): 语法错误"},
      {u"[A] $Create_Formula <F> { $Describe : @one\r\n", u"错误(Line 2): 语法错误"},
      {u"[root] $Create_Directory [A]", u""},
      {u"// note\r\n[ROOT]\t$create_DIRECTORY [A]:<五彩K线类型>\r\n", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(CXStringT(c.text)));
    EXPECT_EQ(Parse(c.text), c.error);
  }
}

TEST(FormulaLibraryTextReader, BuildsNodesWithTheLastItemOfAKindWinning) {
  // The text mixes keyword case and gives $Describe twice, so one parse covers both rules. Nodes
  // come back in text order, the directory first and then the formula that names it as parent.
  const auto nodes = ParseFormulaLibraryText(
      u"[root] $Create_Directory [指标] : <技术分析类型>\r\n"
      u"[指标] $create_formula <Ma.1>\r\n{\r\n$ISMAINMODE : $TRUE\r\n$IsUseFul : $true\r\n"
      u"$Describe : @ first\r\n$Describe : @ second \r\n$IsCanFenbi : $false\r\n$IsCanYear : $false\r\n"
      u"$ScriptBegin:\r\n\t->A: 1;\r\n\t->B: 2;\r\n$ScriptEnd\r\n$UsageBegin:\r\n\t->use\r\n$UsageEnd\r\n}\r\n");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0]._Kind, 1);
  EXPECT_EQ(nodes[0]._FormulaType, 1);
  EXPECT_EQ(nodes[0]._ParentName, u"root");
  const tag_FORMULA_TEXT_NODE_STRUCT& formula = nodes[1];
  EXPECT_EQ(formula._Kind, 2);
  EXPECT_EQ(formula._ParentName, u"指标");
  EXPECT_EQ(formula._Name, u"Ma.1");
  EXPECT_TRUE(formula._IsMainMode);
  EXPECT_TRUE(formula._IsUserful);
  EXPECT_FALSE(formula._IsEncrypted);
  // The second $Describe replaces the first instead of being added to it, and the spaces on both
  // sides of the words after the @ are kept.
  EXPECT_EQ(formula._Description, u" second ");
  // The two $IsCan items switch off entries 0 and 12. Entry 1 has no item in the text and stays
  // on, so a period left unnamed counts as allowed.
  EXPECT_FALSE(formula._Periods[0]);
  EXPECT_TRUE(formula._Periods[1]);
  EXPECT_FALSE(formula._Periods[12]);
  // The leading tab and "->" of each script line are markup and are removed, while the CR LF
  // stays, even after the last line. Usage lines follow the same rule.
  EXPECT_EQ(formula._Source, u"A: 1;\r\nB: 2;\r\n");
  EXPECT_EQ(formula._Usage, u"use\r\n");
}

// The digest stored with a protected formula covers the source's first n bytes as UTF-16LE,
// n being its length in units: half the text. Stored formulas depend on the rule.
TEST(FormulaLibraryTextReader, TheSourceDigestCoversTheFirstBytesOfTheText) {
  // AB has two units, so only its first two bytes, 41 00, are digested: the letter A alone.
  // Hashing the whole text instead would change both expected values.
  EXPECT_EQ(FormulaSourceDigest(u"AB"), u"8214d1003f68a7d9b0356c0cbd7eee1a");
  EXPECT_EQ(FormulaSourceDigest(u"公式"), u"94a9a330041ee294ae3d621d00f7a8e1");
}

class FormulaLibraryText : public testing::Test {
 protected:
  // Each test starts from the built-in formulas plus two directories, one inside the other, and
  // one protected formula. The final save matters: tests compare the table with the library in
  // memory, and the two must agree before anything is rebuilt.
  void SetUp() override {
    ASSERT_TRUE(formula_ui_test::StartLibraryWithBuiltIns());
    // A protected formula with a mixed-case name, in a typed directory of its own.
    const int screening = CFormulaLibraryMemoryDb::AddDirectory(0, u"选股", FORMULA_TYPE_CONDITION, false);
    CFormulaLibraryMemoryDb::AddDirectory(screening, u"放量", FORMULA_TYPE_NONE, false);
    // A copy of KDJ serves as the base, so the protected formula has a known plain source to
    // compare with later. Its id is reset to -1 and the id it really gets is the one
    // AddFormulaScript returns. The digest is taken from the plain source, not from the sealed
    // text.
    tag_STOCK_FORMULALIBRARY_STRUCT sealed = *Record(u"KDJ");
    sealed._Id = -1;
    sealed._Name = u"Sealed";
    sealed._IsEncrypted = true;
    sealed._SourceDigest = FormulaSourceDigest(Record(u"KDJ")->_Source);
    ASSERT_TRUE(SealFormulaSource(u"pw", Record(u"KDJ")->_Source, sealed._Source));
    m_sealed = CFormulaLibraryMemoryDb::AddFormulaScript(Record(u"KDJ")->_ParentId, sealed);
    CStockDbFormula::Save();
  }
  void TearDown() override {
    // Messages still queued are delivered while the library is filled, before it is cleared and
    // the store is stopped.
    vt::test::PumpPending();
    CFormulaLibraryMemoryDb::Clear();
    DatavaultStop();
  }
  // Looks the name up anew on each call, so after a rebuild it gives the current record. Tests use
  // a null result to show that a name is gone.
  static FormulaRecordPtr Record(const char16_t* name) {
    return CFormulaLibraryMemoryDb::GetRecordByID(CFormulaLibraryMemoryDb::GetIDByName(name));
  }
  // Every record by id, as the library holds it.
  static std::map<int, tag_STOCK_FORMULALIBRARY_STRUCT> Library() {
    std::map<int, tag_STOCK_FORMULALIBRARY_STRUCT> records;
    FormulaPtrVector all;
    CFormulaLibraryMemoryDb::GetAll(all);
    for (FormulaRecordPtr record : all) records.emplace(record->_Id, *record);
    return records;
  }
  // The library as its table holds it.
  static std::map<int, tag_STOCK_FORMULALIBRARY_STRUCT> Table() {
    const auto live = Library();
    CFormulaLibraryMemoryDb::Clear();
    CStockDbFormula::Load();
    auto stored = Library();
    CFormulaLibraryMemoryDb::Clear();
    for (const auto& [id, record] : live) CFormulaLibraryMemoryDb::AddRecord(record);
    return stored;
  }
  static CXStringT Export() {
    CXStringT text;
    // The password is answered with spaces around it. The formula was sealed with "pw", so the
    // export succeeds only because the answer is trimmed, and the text then holds "@pw".
    EXPECT_TRUE(ExportFormulaLibraryAsText(text, true, [](const auto&, CXStringT& password) {
      password = u" pw ";
      return true;
    }));
    return text;
  }
  // The log is emptied first, so each call's log can be checked alone. Pieces are joined as they
  // arrive with nothing added between them; the line breaks that tests look for come from the
  // rebuild itself.
  static bool Rebuild(const CXStringT& text, CXStringT& log) {
    log.clear();
    return RebuildFormulaLibraryFromText(text, [&](const CXStringT& line) { log += line; });
  }
  static int Count(const CXStringT& text, const CXStringT& part) {
    int count = 0;
    for (size_t at = text.find(part); at != CXStringT::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  int m_sealed = -1;
};

// Exported and rebuilt, the library has the same tree, every formula compiled again and
// the table rewritten; what did not change keeps its id and name.
TEST_F(FormulaLibraryText, AnExportRebuildsTheSameLibraryKeepingIdsAndNames) {
  const auto before = Library();
  const int formulas = formula_ui_test::BuiltInCount();  // the built-ins and Sealed, made of KDJ
  const CXStringT text = Export();
  // A directory under root is written with spaces around the colon, a nested one without. 放量 was
  // added with no type of its own and is still written with the type of its parent 选股.
  EXPECT_NE(text.find(u"[root] $Create_Directory [选股] : <条件选股类型>\r\n"), CXStringT::npos);
  EXPECT_NE(text.find(u"[选股] $Create_Directory [放量]:<条件选股类型>\r\n"), CXStringT::npos);
  EXPECT_NE(text.find(u"$IsEncrypt : $true\r\n$Password : @pw\r\n"), CXStringT::npos);
  EXPECT_EQ(text.find(Record(u"Sealed")->_Source), CXStringT::npos) << "the source is written plain";

  // A window that shows formulas hears of the new library.
  class CListener : public CWnd {
   public:
    std::vector<WPARAM> heard;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == StockMessage(SMT_UpdateFormulaChanged)) heard.push_back(wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } listener;
  // A real window is needed because registration goes by its handle, so it is created before
  // RegisterMsg and unregistered before it is destroyed.
  ASSERT_TRUE(listener.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CRelayhub::RegisterMsg(listener.m_hWnd, SMT_UpdateFormulaChanged);

  CXStringT log;
  ASSERT_TRUE(Rebuild(text, log)) << ToUtf8(log);
  vt::test::PumpPending();
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_UpdateFormulaChanged);
  listener.DestroyWindow();
  // The whole rebuild sends one message, not one for each formula. The queue is pumped before this
  // so that a posted message has arrived.
  EXPECT_EQ(listener.heard.size(), 1u);
  EXPECT_EQ(log.find(u"开始检查初始化公式库文本的格式...\r\n文本格式未发现错误，开始编译公式代码并生成公式库...\r\n"), 0u);
  EXPECT_EQ(Count(log, u"成功！,产生了"), formulas) << ToUtf8(log);
  EXPECT_NE(log.find(u"开始编译公式<MACD>...  成功！,产生了"), CXStringT::npos);

  const auto after = Library();
  ASSERT_EQ(after.size(), before.size());
  // Matching by id, with the sizes already equal, proves that no record was lost, added or
  // renumbered. Sealed keeps its mixed-case name because it existed before the rebuild.
  for (const auto& [id, old] : before) {
    SCOPED_TRACE(ToUtf8(old._Name));
    ASSERT_EQ(after.count(id), 1u);
    const tag_STOCK_FORMULALIBRARY_STRUCT& now = after.at(id);
    EXPECT_EQ(now._Name, old._Name);
    EXPECT_EQ(now._ParentId, old._ParentId);
    EXPECT_EQ(now._IsDirectory, old._IsDirectory);
    EXPECT_EQ(now._FormulaType, old._FormulaType);
    EXPECT_TRUE(now._IsSystem);
    if (old._IsDirectory) continue;
    EXPECT_EQ(now._IsVice, old._IsVice);
    EXPECT_EQ(now._IsUserful, old._IsUserful);
    EXPECT_EQ(now._Description, old._Description);
    EXPECT_EQ(now._Machine.Code, old._Machine.Code);
    if (!old._IsEncrypted) {
      // rfind from position 0 tests for a prefix: the new source must begin with the old one and
      // may only be longer at its end, since the text form closes the last line with CR LF.
      EXPECT_EQ(now._Source.rfind(old._Source, 0), 0u) << "each line ends with CR LF";
    }
  }
  CXStringT plain;
  // Sealed was written out in plain form and sealed again on the way back, so its stored text is
  // not compared directly; opening it with the password shows that the source survived.
  EXPECT_TRUE(OpenFormulaSource(u"pw", *Record(u"Sealed"), plain));
  EXPECT_EQ(plain + u"\r\n", Record(u"KDJ")->_Source + u"\r\n");
  EXPECT_EQ(Table(), after);
}

TEST_F(FormulaLibraryText, NewNamesAreUpperCasedAndTakeNewIds) {
  const int largest = CFormulaLibraryMemoryDb::GetMaxID();
  CXStringT log;
  // The additions follow a full export, so the existing formulas stay. The parent is written as
  // [extra] and as [Extra], and both find the directory stored as EXTRA.
  ASSERT_TRUE(Rebuild(Export() + u"[root] $Create_Directory [extra] : <技术分析类型>\r\n[extra] $Create_Directory [sub]\r\n"
                                 u"[Extra] $Create_Formula <mine> {\r\n$ScriptBegin:\r\n\t->X: CLOSE();\r\n$ScriptEnd\r\n}",
                      log))
      << ToUtf8(log);
  ASSERT_NE(Record(u"EXTRA"), nullptr);
  // New ids start above the largest id in use before the rebuild, so a new record cannot take the
  // id of an old one.
  EXPECT_GT(Record(u"EXTRA")->_Id, largest);
  EXPECT_EQ(Record(u"SUB")->_ParentId, Record(u"EXTRA")->_Id);
  ASSERT_NE(Record(u"MINE"), nullptr);
  EXPECT_EQ(Record(u"MINE")->_ParentId, Record(u"EXTRA")->_Id);
  EXPECT_EQ(Record(u"MINE")->_Pysm, u"MINE");
}

// A text that fails at any step leaves the library and its table as they were.
TEST_F(FormulaLibraryText, AFailedRebuildLeavesTheLibraryAsItWas) {
  const auto before = Library();
  const CXStringT f = u"{\r\n$ScriptBegin:\r\n\t->X: CLOSE();\r\n$ScriptEnd\r\n}\r\n";
  struct Case {
    CXStringT text;
    const char16_t* tail;  // the log's last line
  };
  // The cases fail at successive stages: reading the text, creating directories, then creating and
  // compiling formulas. The second has already created A when [a] clashes with it, as names are
  // compared without case. The third shows that a parent must come before its child in the text.
  // The fifth shows that a formula may not share a name with a directory.
  const Case cases[] = {
      {u"", u"错误(Line 1): 语法错误\r\n文本格式发现错误，初始化工作被迫终止！\r\n"},
      {u"[root] $Create_Directory [A]\r\n[root] $Create_Directory [a]",
       u"创建目录<A>的时候发现错误，目录名非法,初始化工作被迫终止！\r\n"},
      {u"[B] $Create_Directory [A]\r\n[root] $Create_Directory [B]",
       u"创建目录<A>的时候发现错误，指定的上级目录<B>不存在,初始化工作被迫终止！\r\n"},
      {u"[root] $Create_Formula <F>" + f, u"开始编译公式<F>...  失败！\r\n原因: 错误: 不允许在根目录下创建公式!"},
      {u"[root] $Create_Directory [A]\r\n[A] $Create_Formula <A>" + f,
       u"开始编译公式<A>...  创建公式<A>的时候发现错误，公式名重复,初始化工作被迫终止！\r\n"},
      {u"[root] $Create_Directory [A]\r\n[A] $Create_Formula <F> {\r\n$ScriptBegin:\r\n\t->X: NOSUCH(1);\r\n"
       u"$ScriptEnd\r\n}",
       u"开始编译公式<F>...  失败！\r\n原因: "},
      {u"[root] $Create_Directory [A]\r\n[NONE] $Create_Formula <F>" + f,
       u"开始编译公式<F>...  创建公式<F>的时候发现错误，指定的上级目录<NONE>不存在,初始化工作被迫终止！\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    CXStringT log;
    EXPECT_FALSE(Rebuild(c.text, log));
    EXPECT_NE(log.find(c.tail), CXStringT::npos) << ToUtf8(log);
    // All cases compare with the one snapshot taken at the start, so anything a failed rebuild
    // left behind would show here. The table is compared once, after the last case.
    EXPECT_EQ(Library(), before);
  }
  EXPECT_EQ(Table(), before);
}

// A rebuilt library that its table cannot take is not kept: the old one is put back, the
// log and a box say why.
TEST_F(FormulaLibraryText, ARebuildTheTableCannotTakeLeavesTheLibraryAsItWas) {
  const auto before = Library();
  const CXStringT text = Export();
  CMessageBoxRecorder boxes;
  CXStringT log;
  // Starts as true so that the check below passes only if the rebuild really reported failure.
  bool rebuilt = true;
  {
    // The limit holds only inside this block. It ends before the checks, and the export was taken
    // before it, so just the rebuild meets a file that cannot be written.
    FileSizeLimit full(1);
    rebuilt = Rebuild(text, log);
  }
  EXPECT_FALSE(rebuilt);
  EXPECT_NE(log.find(u"公式库文件保存失败！数据文件<FormulaLib.dat>无法写入："), CXStringT::npos) << ToUtf8(log);
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.Texts().back().rfind(u"保存失败：数据文件<FormulaLib.dat>无法写入：", 0), 0u);
  EXPECT_EQ(Library(), before);
  EXPECT_EQ(Table(), before);
}

// No password is built in: each protected formula's password is asked, asked again after a
// wrong one, and a cancel stops the export; protected formulas may be left out.
TEST_F(FormulaLibraryText, ProtectedFormulasAreWrittenOnlyWithTheirPasswordAsked) {
  CMessageBoxRecorder boxes;
  std::vector<CXStringT> answers = {u"wrong", u"", u"pw"};
  int asked = 0;
  CXStringT text;
  ASSERT_TRUE(ExportFormulaLibraryAsText(text, true, [&](const tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& out) {
    EXPECT_EQ(record._Name, u"Sealed");
    out = answers[asked++];
    return true;
  }));
  EXPECT_EQ(asked, 3);
  // Three answers lead to a single box: the second refused answer is asked again without a message
  // of its own.
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"密码不匹配，请重新输入!"});
  EXPECT_NE(text.find(u"<Sealed>"), CXStringT::npos);

  CXStringT untouched = u"before";
  // A callback returning false means cancel. The export then fails as a whole and leaves the
  // caller's string untouched, with no partial text in it.
  EXPECT_FALSE(ExportFormulaLibraryAsText(untouched, true, [](const auto&, CXStringT&) { return false; }));
  EXPECT_EQ(untouched, u"before");
  // With protected formulas left out no password is asked, so no callback is needed. The string's
  // former content is replaced.
  ASSERT_TRUE(ExportFormulaLibraryAsText(untouched, false, nullptr));
  EXPECT_EQ(untouched.find(u"<Sealed>"), CXStringT::npos);
  EXPECT_NE(untouched.find(u"<MACD>"), CXStringT::npos);
}

TEST_F(FormulaLibraryText, TheDialogExportsIntoItsTextBoxAndRebuildsFromIt) {
  CMessageBoxRecorder boxes;
  const int formulas = formula_ui_test::BuiltInCount();  // the built-ins and Sealed
  // Answers are queued before the button is pressed, because the box opens and is answered while
  // the press is being handled.
  boxes.QueueAnswer(IDNO);  // leave the protected formula out
  CInitializeFormulaLibDialog dialog;
  ASSERT_TRUE(dialog.CreatePopup(u"初始化公式库", CRect(100, 100, 1124, 900), nullptr));
  formula_ui_test::Press(dialog, CInitializeFormulaLibDialog::IDC_EXPORT);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find(u"密码和源代码"), std::u16string::npos);
  CXStringT shown;
  dialog.m_editText.GetText(shown);
  EXPECT_NE(shown.find(u"[root] $Create_Directory [技术指标]"), CXStringT::npos);
  EXPECT_EQ(shown.find(u"<Sealed>"), CXStringT::npos);

  // The text leaves the protected formula out: the rebuild names it and asks, and Cancel
  // (the default button) keeps the library as it was.
  const auto before = Library();
  // Clearing the recorder makes index 0 below the deletion warning instead of the export question.
  boxes.Clear();
  formula_ui_test::Press(dialog, CInitializeFormulaLibDialog::IDC_IMPORT);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  // The count is one formula and no directories: the export leaves out Sealed but still writes the
  // directories, even 放量, which holds no formula.
  EXPECT_EQ(boxes.Texts()[0], u"文本中没有以下1个公式、0个目录，初始化公式库将把它们删除：\r\nSealed\r\n\r\n确定要继续吗？");
  EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
  EXPECT_NE(dialog.LogText().find(u"初始化工作被取消，公式库保持不变。"), CXStringT::npos);
  EXPECT_EQ(Library(), before);
  EXPECT_EQ(Table(), before);

  // OK: the library is rebuilt without it, and a page that showed it forgets it, so that a
  // formula that gets its id later does not take its place there.
  const int page = CStockTemplateMemoryDb::NewPage(CStockTemplateMemoryDb::NewTemplate(u"模板"), u"页");
  // Slot 3 holds the formula about to be deleted and slot 4 one that stays, so the checks below
  // show that only the deleted id is reset to -1.
  CStockTemplateMemoryDb::SetFormulaID(false, page, 3, m_sealed);
  CStockTemplateMemoryDb::SetFormulaID(false, page, 4, Record(u"MACD")->_Id);
  boxes.QueueAnswer(IDOK);
  // The text box still holds the exported text after the cancel, so the same import runs again,
  // this time confirmed.
  formula_ui_test::Press(dialog, CInitializeFormulaLibDialog::IDC_IMPORT);
  const CXStringT log = dialog.LogText();
  // One fewer than the full count, since Sealed is not compiled. The exact match also shows that
  // the cancelled attempt left no success lines in this log.
  EXPECT_EQ(Count(log, u"成功！,产生了"), formulas - 1) << ToUtf8(log);
  EXPECT_EQ(Record(u"Sealed"), nullptr);
  EXPECT_NE(Record(u"MACD"), nullptr);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, page, 3), -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, page, 4), Record(u"MACD")->_Id);
  vt::test::PumpPending();
  vt::test::RenderToPng(dialog, "initialize_formula_library");
  dialog.DestroyWindow();
}

}  // namespace formula_library_text_test

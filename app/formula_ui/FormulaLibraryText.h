// The formula-library text: the whole formula library as plain text, its directory tree
// with each directory's type and every formula with its flags, texts and source. The
// writer (FormulaLibraryTextWriter.cpp) turns the library into the text; the reader checks
// a text and turns it into declaration nodes in text order, which the rebuild of the
// "初始化公式库" dialog applies. The text only ever lives in the dialog's text box.
//
// Reader rules. Tokens by longest match, the earlier rule winning a tie; keywords in any
// letter case: blanks (space, tab, VT, FF) and CR LF line breaks are skipped (a lone CR or
// LF starts no token); "//" plus at least one character up to the line end is a comment;
// ':' '[' ']' '<' '>' '{' '}'; the keywords ("$true", "$Create_Directory", the period words
// ...); the four type words; a name ([%A-Za-z_] or U+4E00..U+9FA5 first, then also "&-."
// and digits); a text ("@" to the line end) and a line ("->" to the line end).
// Declarations:
//   [parent] $Create_Directory [name]            (optionally : <type word>)
//   [parent] $Create_Formula <name> { items }
// with the items "$IsMainMode : $true", "$IsEncrypt : $true", "$IsUseFul : $true",
// "$Describe : @text", "$Password : @text", "<period word> : $false" and the blocks
// "$ScriptBegin: ->line... $ScriptEnd" (also Parameter and Usage). The parent name "root"
// (any case) is the library's root.
//
// The reader is bounded: it keeps no recursion, reads each character a fixed number of
// times and refuses a text above kMaxFormulaLibraryTextLength units.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "common/XString.h"

struct tag_STOCK_FORMULALIBRARY_STRUCT;

inline constexpr int kFormulaTextPeriodCount = 13;
inline constexpr size_t kMaxFormulaLibraryTextLength = size_t{64} << 20;

// The period words, in KLINE_TYPE order (the flag index of a formula record).
extern const char16_t* const kFormulaTextPeriodWords[kFormulaTextPeriodCount];
// Type words by FORMULA_TYPE; entry 0 (untyped) is empty.
extern const char16_t* const kFormulaTextTypeWords[5];

// One declaration of the text.
struct tag_FORMULA_TEXT_NODE_STRUCT {
  int _Kind = 0;  // 1 directory, 2 formula
  CXStringT _ParentName;
  CXStringT _Name;
  CXStringT _Description;
  CXStringT _Parameters;
  CXStringT _Usage;
  CXStringT _Source;
  CXStringT _Password;
  int _FormulaType = 0;  // of a typed directory declaration
  bool _IsMainMode = false;
  bool _IsEncrypted = false;
  bool _IsUserful = false;
  bool _Periods[kFormulaTextPeriodCount] = {true, true, true, true, true, true, true,
                                            true, true, true, true, true, true};
};

// The reader's refusal; its text is what the rebuild logs.
class CInitFormulaException : public std::runtime_error {
 public:
  explicit CInitFormulaException(CXStringT text);
  const CXStringT& Text() const { return m_text; }

 private:
  CXStringT m_text;
};

// The declarations of the text in order; throws CInitFormulaException on the first
// unrecognised character run ("错误(line,offset): 无法识别的符号...") or syntax error
// ("错误(Line n): 语法错误").
std::vector<tag_FORMULA_TEXT_NODE_STRUCT> ParseFormulaLibraryText(const CXStringT& text);

// ---------------------------------------------------------------- writer

// Asks the password of a protected formula for its export: false when the user cancelled.
using FormulaPasswordAsker = std::function<bool(const tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& password)>;

// The pieces of a text between line feeds, a CR before a LF kept; the piece after the last
// LF only when not empty.
void SplitTextLines(const CXStringT& text, std::vector<CXStringT>& lines);
// One formula declaration with its plain source and (for a protected formula) password.
CXStringT ExportFormulaAsText(const tag_STOCK_FORMULALIBRARY_STRUCT& record, const CXStringT& directory,
                              const CXStringT& password, const CXStringT& plainSource);
// The directory lines below one directory, recursively.
CXStringT ExportSubDirectoriesAsText(int directoryId, const CXStringT& directoryName);

// The whole library as text into `out`. Protected formulas are left out unless
// `includeProtected`; for each one written, `ask` gives its password, asked again after an
// empty or wrong answer (the latter with "密码不匹配，请重新输入!"). False, `out` untouched,
// when the user cancelled a password box.
bool ExportFormulaLibraryAsText(CXStringT& out, bool includeProtected, const FormulaPasswordAsker& ask);

// The digest that proves a formula's password: MD5 of the first n bytes of the plain source
// as UTF-16LE, n being its length in UTF-16 units (32 lower-case hex digits).
CXStringT FormulaSourceDigest(const CXStringT& plain);
// The source enciphered with the password, as protected formulas store it.
bool SealFormulaSource(const CXStringT& password, const CXStringT& plain, CXStringT& sealed);
// The plain source of a protected formula when the password matches its digest.
bool OpenFormulaSource(const CXStringT& password, const tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& plain);

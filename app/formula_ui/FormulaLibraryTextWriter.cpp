/*
 * Turns the formula library into text entries, $Create_Directory lines first and $Create_Formula
 * blocks after them, and seals and opens the source of protected formulas. The full export walks
 * the directory tree twice, once for the directories and once for the formulas. A protected
 * formula is written from its decrypted source, so its password is asked until OpenFormulaSource
 * accepts it. A cancelled question travels back as false through the recursion and ends the
 * export, and the caller's string then keeps its former content.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/formula_ui/FormulaLibraryText.h"
#include "common/cipher/Rijndael.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

// The cipher settings of a protected formula's source.
constexpr int kCipherKeyLength = 32;
constexpr int kCipherBlockSize = 32;
constexpr int kCipherMode = 2;

// A text without U+0020 spaces at both ends (as CXStringT::Trim), as a view into it.
std::u16string_view Trimmed(const CXStringT& text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == CXStringT::npos) return {};
  return std::u16string_view(text).substr(first, text.find_last_not_of(u' ') + 1 - first);
}

const char16_t* TypeWord(FORMULA_TYPE type) {
  const int index = static_cast<int>(type);
  // The range check keeps a type outside 0 to 4 from indexing past the words; such a type gets an
  // empty word.
  return index >= 0 && index <= 4 ? kFormulaTextTypeWords[index] : u"";
}

// Each line (as SplitTextLines splits them) behind a tab and "->", ended by CR LF.
void AppendLines(CXStringT& out, std::u16string_view text) {
  size_t start = 0;
  // A break at the very end starts no further line, while an empty line in the middle is kept:
  // "a\r\n\r\nb\r\n" becomes the three lines "->a", "->" and "->b", each behind its tab. An empty
  // text writes nothing.
  while (start < text.size()) {
    const size_t at = text.find(u'\n', start);
    std::u16string_view line = text.substr(start, at == std::u16string_view::npos ? text.size() - start : at - start);
    // The CR of a CR LF break is written once: a second one would be a stray character to
    // the reader.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    out += u"\t->";
    out += line;
    out += u"\r\n";
    if (at == std::u16string_view::npos) break;
    start = at + 1;
  }
}

void AppendBlock(CXStringT& out, const char16_t* begin, const char16_t* end, std::u16string_view text) {
  out += begin;
  AppendLines(out, text);
  out += end;
}

// The text of one formula, appended to `out` (ExportFormulaAsText's text).
void AppendFormulaAsText(CXStringT& out, const tag_STOCK_FORMULALIBRARY_STRUCT& record, const CXStringT& directory,
                         const CXStringT& password, const CXStringT& plainSource) {
  out += u"\r\n[";
  out += directory;
  out += u"] $Create_Formula <";
  out += record._Name;
  out += u">\r\n{\r\n";
  // Flags are written only when they differ from what a missing line stands for, here a sub-chart
  // formula; the periods below likewise appear only when they are switched off.
  if (!record._IsVice) out += u"$IsMainMode : $true\r\n";
  if (record._IsUserful) out += u"$IsUseFul : $true\r\n";
  if (record._IsEncrypted) {
    out += u"$IsEncrypt : $true\r\n";
    out += u"$Password : @";
    out += password;
    out += u"\r\n";
  }
  if (const std::u16string_view description = Trimmed(record._Description); !description.empty()) {
    out += u"$Describe : @";
    out += description;
    out += u"\r\n";
  }
  for (int i = 0; i < kFormulaTextPeriodCount; ++i) {
    if (record._PeriodEnabled[i]) continue;
    out += kFormulaTextPeriodWords[i];
    out += u" : $false\r\n";
  }
  // The script block is written even for an empty source, unlike the parameter and usage blocks,
  // which are left out when nothing but spaces is stored.
  AppendBlock(out, u"$ScriptBegin:\r\n", u"$ScriptEnd\r\n", plainSource);
  if (const std::u16string_view parameters = Trimmed(record._Parameters); !parameters.empty()) {
    AppendBlock(out, u"$ParameterBegin:\r\n", u"$ParameterEnd\r\n", parameters);
  }
  if (const std::u16string_view usage = Trimmed(record._UsageNotes); !usage.empty()) {
    AppendBlock(out, u"$UsageBegin:\r\n", u"$UsageEnd\r\n", usage);
  }
  out += u"}\r\n\r\n";
}

// The password and plain source of a protected formula, asked until they match; false when
// the user cancelled.
bool AskPassword(const tag_STOCK_FORMULALIBRARY_STRUCT& record, const FormulaPasswordAsker& ask, CXStringT& password,
                 CXStringT& plain) {
  for (;;) {
    // Each round starts from an empty password, so a rejected one is not handed back to the asker.
    password.clear();
    // A missing asker counts as a cancel, so exporting protected formulas without one returns
    // false at the first of them.
    if (!ask || !ask(record, password)) return false;
    password.Trim();
    // A blank entry is asked again without a message and without trying to decrypt.
    if (password.empty()) continue;
    if (OpenFormulaSource(password, record, plain)) return true;
    ::MessageBox(0, u"密码不匹配，请重新输入!", CVersionControler::GetAppName().c_str(), MB_OK);
  }
}

bool ExportDirectoryFormulas(int directoryId, const CXStringT& directoryName, bool includeProtected,
                             const FormulaPasswordAsker& ask, CXStringT& out) {
  FormulaPtrVector directories;
  CFormulaLibraryMemoryDb::GetAllDirectory(directoryId, directories);
  for (FormulaRecordPtr directory : directories) {
    // A record with the id of the directory being walked is skipped; following it would call this
    // function with the same id without end.
    if (directory->_Id == directoryId) continue;
    // Subdirectories come before the directory's own formulas, and a cancel in any of them stops
    // the walk here.
    if (!ExportDirectoryFormulas(directory->_Id, directory->_Name, includeProtected, ask, out)) return false;
  }
  FormulaPtrVector formulas;
  CFormulaLibraryMemoryDb::GetAllFormula(directoryId, formulas);
  // Room for the directory's formulas at once: a directory of many formulas would otherwise
  // move the text to a new block of twice the size again and again, each block fresh
  // memory from the system.
  size_t estimate = out.size();
  for (FormulaRecordPtr formula : formulas) {
    // The estimate need not be exact: 256 covers the fixed words of an entry, and the extra
    // quarter on multi-line fields covers the "->" prefixes and line ends. Too small a value only
    // costs another reallocation.
    estimate += 256 + directoryName.size() + formula->_Name.size() + formula->_Source.size() * 5 / 4 +
                formula->_Description.size() + formula->_Parameters.size() * 5 / 4 +
                formula->_UsageNotes.size() * 5 / 4;
  }
  // Growing to at least twice the capacity keeps many small directories from reallocating one by
  // one: with a capacity of 1000 and an estimate of 1200, 2000 is reserved.
  if (estimate > out.capacity()) out.reserve(std::max(estimate, 2 * out.capacity()));
  for (FormulaRecordPtr formula : formulas) {
    if (!formula->_IsEncrypted) {
      AppendFormulaAsText(out, *formula, directoryName, CXStringT(), formula->_Source);
      continue;
    }
    // Without includeProtected a protected formula is left out silently and its password is not
    // asked.
    if (!includeProtected) continue;
    CXStringT password;
    CXStringT plain;
    if (!AskPassword(*formula, ask, password, plain)) return false;
    AppendFormulaAsText(out, *formula, directoryName, password, plain);
  }
  return true;
}

}  // namespace

CXStringT FormulaSourceDigest(const CXStringT& plain) {
  std::vector<uint8_t> bytes;
  bytes.reserve(plain.size() * 2);
  for (char16_t c : plain) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  CMd5 md5;
  md5.Update(bytes.data(), plain.size());
  return md5.GetHexDigest();
}

// Sealing and opening must use the same three cipher settings; a source sealed under other values
// would not open again in OpenFormulaSource.
bool SealFormulaSource(const CXStringT& password, const CXStringT& plain, CXStringT& sealed) {
  return CRijndael::EncryptText(password, plain, sealed, kCipherKeyLength, kCipherBlockSize, kCipherMode);
}

bool OpenFormulaSource(const CXStringT& password, const tag_STOCK_FORMULALIBRARY_STRUCT& record, CXStringT& plain) {
  // The text is decrypted into a local and accepted only when its digest equals the stored one, so
  // on failure the caller's plain text stays untouched. AskPassword relies on the false answer to
  // ask again.
  CXStringT opened;
  if (!CRijndael::DecryptText(password, record._Source, opened, kCipherKeyLength, kCipherBlockSize, kCipherMode) ||
      FormulaSourceDigest(opened) != record._SourceDigest) {
    return false;
  }
  plain = std::move(opened);
  return true;
}

void SplitTextLines(const CXStringT& text, std::vector<CXStringT>& lines) {
  lines.clear();
  size_t start = 0;
  // Only LF separates lines, so a CR before it stays at the end of its line: "a\r\nb\n" gives
  // "a\r" and "b". A final LF adds no empty line, but empty lines in between are kept.
  for (size_t at = text.find(u'\n'); at != CXStringT::npos; at = text.find(u'\n', start)) {
    lines.emplace_back(text, start, at - start);
    start = at + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
}

// The script block comes from plainSource and not from the record, whose _Source is still sealed
// for a protected formula; the caller must open it first.
CXStringT ExportFormulaAsText(const tag_STOCK_FORMULALIBRARY_STRUCT& record, const CXStringT& directory,
                              const CXStringT& password, const CXStringT& plainSource) {
  CXStringT out;
  AppendFormulaAsText(out, record, directory, password, plainSource);
  return out;
}

CXStringT ExportSubDirectoriesAsText(int directoryId, const CXStringT& directoryName) {
  CXStringT out;
  FormulaPtrVector children;
  CFormulaLibraryMemoryDb::GetAllDirectory(directoryId, children);
  // All children are declared before the second loop descends into them, so a directory's own line
  // stands ahead of the lines that name it as parent.
  for (FormulaRecordPtr child : children) {
    if (child->_Id == directoryId) continue;
    out += u"[" + directoryName + u"] $Create_Directory [" + child->_Name + u"]";
    if (child->_FormulaType != FORMULA_TYPE_NONE) out += CXStringT(u":<") + TypeWord(child->_FormulaType) + u">";
    out += u"\r\n";
  }
  for (FormulaRecordPtr child : children) {
    if (child->_Id != directoryId) out += ExportSubDirectoriesAsText(child->_Id, child->_Name);
  }
  return out;
}

bool ExportFormulaLibraryAsText(CXStringT& out, bool includeProtected, const FormulaPasswordAsker& ask) {
  // The text is built in a local and moved to the caller only at the end, which is what keeps
  // `out` unchanged after a cancel.
  CXStringT text;
  FormulaPtrVector top;
  const int root = CFormulaLibraryMemoryDb::GetRootID();
  CFormulaLibraryMemoryDb::GetAllDirectory(root, top);
  for (FormulaRecordPtr directory : top) {
    text += u"[root] $Create_Directory [" + directory->_Name + u"]";
    if (directory->_FormulaType != FORMULA_TYPE_NONE) {
      text += CXStringT(u" : <") + TypeWord(directory->_FormulaType) + u">";
    }
    text += u"\r\n";
  }
  for (FormulaRecordPtr directory : top) text += ExportSubDirectoriesAsText(directory->_Id, directory->_Name);
  for (FormulaRecordPtr directory : top) {
    if (!ExportDirectoryFormulas(directory->_Id, directory->_Name, includeProtected, ask, text)) return false;
  }
  out = std::move(text);
  return true;
}

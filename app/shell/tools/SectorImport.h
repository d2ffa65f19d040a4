// The sector import tool: reads another vendor's (大智慧) sector definitions, its group file
// BLOCK.DEF and one .BLK file of stock codes per sector, keeps the stocks the market store
// knows, and writes the two init texts from which the custom board tree is built, as UTF-16
// text. The source files come from a folder the user picks; every name read from BLOCK.DEF
// is a plain file name in that folder (names with separators or ".." are refused), and the
// init texts go to the program folder, where the board tree reads them.
//
// UI thread only; the tool runs to its end inside the command that starts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/XString.h"

class CWnd;

// No source file is read past this size: BLOCK.DEF or a .BLK file larger than any vendor
// writes is refused whole.
inline constexpr size_t kMaxSectorFileBytes = size_t{16} << 20;

// One group of BLOCK.DEF (items: its sector names) or one sector (items: its stock codes,
// six digits and the two market letters). Narrow texts in the system ANSI code page.
struct tag_BLOCK_LIST_STRUCT {
  std::string name;
  std::vector<std::string> items;
};

// Writes FF FE, then the characters of every text in order with nothing between them,
// replacing the file whole. False (and the file untouched) when it cannot be written.
bool WriteUnicodeTextFile(const std::vector<CXStringT>& texts, const CXStringT& path);

class CBlockFileImporter {
 public:
  // `sourceFolder` holds BLOCK.DEF and the .BLK files; the init texts are written to
  // `outputFolder`. Neither has a trailing separator.
  CBlockFileImporter(const CXStringT& sourceFolder, const CXStringT& outputFolder);

  CXStringT m_strSourceFolder;
  CXStringT m_strGroupFile = u"BLOCK.DEF";
  CXStringT m_strDirectoryFile;  // the output folder's InitDirectory_Unicode.txt
  CXStringT m_strStockFile;      // the output folder's InitFile_Unicode.txt
  std::vector<tag_BLOCK_LIST_STRUCT> m_groups;
  std::vector<tag_BLOCK_LIST_STRUCT> m_sectors;

  // Checks and reads the sources; false, with a message box, when BLOCK.DEF is missing,
  // cannot be read, is larger than kMaxSectorFileBytes or is UTF-16 text. A .BLK file that
  // cannot be read or is too large leaves its sector without codes.
  bool Import();
  // Writes the directory file and the stock file; false when either could not be written,
  // and then both stay as they were (m_strFailedFile names the file that failed).
  bool WriteClassifyTexts();
  CXStringT m_strFailedFile;
  CXStringT BuildDirectoryText() const;
  CXStringT BuildStockText() const;

  // Whether a sector name from BLOCK.DEF may name a file of the source folder: not empty,
  // no '/', '\\', NUL or "..".
  static bool IsPlainFileName(const std::string& name);

 private:
  void ReadSectors();
  void ReadSectorCodes(tag_BLOCK_LIST_STRUCT& sector) const;
};

// The most sector names a BLOCK.DEF gives (each is a .BLK file to read); the vendor's own
// files name a few hundred.
inline constexpr size_t kMaxSectorNames = 10'000;
// The most groups (headers of distinct names) it gives, bounded as the names are.
inline constexpr size_t kMaxSectorGroups = 10'000;

// The groups of a BLOCK.DEF text (ANSI code page): each "[name]" in turn, taken once (a
// header repeated later adds nothing), Hong Kong groups left out, with the sector names of
// the section under the header; names that are no plain file name are refused, and names
// past kMaxSectorNames and groups past kMaxSectorGroups are left out. One pass over the
// text, and never more names than it has lines.
std::vector<tag_BLOCK_LIST_STRUCT> ParseBlockDef(const std::string& text);
// The codes of a .BLK file's whole 12-byte records after its 4-byte header, each as six
// digits and the market letters; records whose 8 code bytes hold a NUL are skipped.
std::vector<std::string> ParseBlkCodes(const std::vector<uint8_t>& bytes);

// The main frame's command 340: asks for the vendor's folder (the dialog starts at the
// program folder), imports from it and, when that succeeded, writes the init texts into
// the program folder and says whether that succeeded.
void RunSectorImport(CWnd* owner);

/*
 * Turns a folder of sector files into two UTF-16 texts, one with the directory tree and one with
 * the stocks of the sectors. Import checks the group file, then ReadGroups fills m_groups with
 * group and sector names, and ReadSectors uses those names to open the .BLK files and fill
 * m_sectors. The texts are built from these two lists, so Import has to come before
 * WriteClassifyTexts. Names and codes stay GBK bytes until they are checked, shown or written.
 */
#include "app/shell/SectorImport.h"

#include <fstream>

#include "app/shell/AdvApp.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/qt/Boxes.h"
#include "store/market/MarketMemoryDb.h"

namespace {

// A .BLK file is read as 4 skipped bytes, then 12-byte records whose first 8 bytes are the code:
// the record with index 2 starts at 4 + 2 * 12 = 28.
constexpr size_t kBlkHeaderSize = 4;
constexpr size_t kBlkRecordSize = 12;
constexpr size_t kBlkCodeSize = 8;
constexpr size_t kCodesPerLine = 10;

CXStringT FromAnsi(const std::string& text) {
  std::u16string wide;
  GbkToUtf16(text, wide);
  return CXStringT(wide);
}

std::string ToAnsi(const char16_t* text) {
  std::string narrow;
  Utf16ToGbk(text, narrow);
  return narrow;
}

CXStringT GroupFileMessage(const char16_t* before, const CXStringT& file, const char16_t* after) {
  return CXStringT(before) + file + after;
}

}  // namespace

// Writes the byte order mark FF FE, then the low byte of each character before the high one: "A"
// (0x0041) becomes 41 00. The texts follow one another without a separator.
bool WriteUnicodeTextFile(const std::vector<CXStringT>& texts, const CXStringT& path) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (const CXStringT& text : texts) {
    for (char16_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  return ReplaceFileAtomically(ToFsPath(path), bytes);
}

CBlockFileImporter::CBlockFileImporter(const CXStringT& sourceFolder, const CXStringT& outputFolder)
    : m_strSourceFolder(sourceFolder),
      m_strDirectoryFile(outputFolder + u"/InitDirectory_Unicode.txt"),
      m_strStockFile(outputFolder + u"/InitFile_Unicode.txt") {}

bool CBlockFileImporter::IsPlainFileName(const std::string& name) {
  // Judged on the characters, not the bytes: a GBK character's second byte may be '\\'.
  const CXStringT wide = FromAnsi(name);
  return !wide.empty() && wide.find(u'/') == CXStringT::npos && wide.find(u'\\') == CXStringT::npos &&
         wide.find(u'\0') == CXStringT::npos && wide.find(u"..") == CXStringT::npos;
}

bool CBlockFileImporter::Import() {
  const std::string path = ToFsPath(m_strSourceFolder + u"/" + m_strGroupFile);
  if (!FileExists(path)) {
    AfxMessageBox(GroupFileMessage(u"大智慧板块文件<", m_strGroupFile, u">不存在，读取失败!").c_str());
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    AfxMessageBox(GroupFileMessage(u"大智慧板块文件<", m_strGroupFile, u">无法打开，读取失败!").c_str());
    return false;
  }
  // The parsing below works on GBK bytes and would misread UTF-16, which this mark gives away. A
  // file shorter than two bytes passes the test and yields no groups.
  char mark[2] = {};
  file.read(mark, 2);
  if (file.gcount() == 2 && static_cast<uint8_t>(mark[0]) == 0xFF && static_cast<uint8_t>(mark[1]) == 0xFE) {
    AfxMessageBox(GroupFileMessage(u"大智慧板块文件<", m_strGroupFile,
                                   u">的文件字符编码已经变为UNICODE，需要改变程序读取代码，读取失败!")
                      .c_str());
    return false;
  }
  file.close();
  ReadGroups();
  ReadSectors();
  return true;
}

// Takes the bracketed names in order, then finds each one's header from the start of the text and
// collects the lines under it. With "[A]", "x", "y" and "[B]" on lines of their own, group A gets
// x and y.
void CBlockFileImporter::ReadGroups() {
  m_groups.clear();
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(ToFsPath(m_strSourceFolder + u"/" + m_strGroupFile), bytes) || bytes.empty()) return;
  const std::string text(bytes.begin(), bytes.end());
  // Converted once to GBK, because the group names are compared as raw bytes.
  static const std::string hongKong = ToAnsi(u"香港");
  size_t p = 0;
  while (true) {
    const size_t open = text.find('[', p);
    if (open == std::string::npos) break;
    const size_t close = text.find(']', p);
    // An unclosed bracket or an empty name ends the scan: for "[]" at position 0, close is 1 and
    // so is open + 1.
    if (close == std::string::npos || close <= open + 1) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    p = close + 1;
    if (name.find(hongKong) != std::string::npos) continue;
    tag_BLOCK_LIST_STRUCT group;
    group.name = name;
    const std::string header = "[" + name + "]";
    size_t at = text.find(header);
    if (at != std::string::npos) {
      at += header.size();
      while (true) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        // What remains of the header's own line comes first and is normally empty.
        if (line.empty()) continue;
        // A bracket marks the next group's header, where this group ends.
        if (line.find('[') != std::string::npos) break;
        // A sector name becomes a file name in the source folder: it must stay there.
        if (!IsPlainFileName(line)) {
          GetAppLog().Printf(u"Sector import: refused the sector name %s of BLOCK.DEF\r\n", FromAnsi(line).c_str());
          continue;
        }
        group.items.push_back(line);
      }
    }
    m_groups.push_back(std::move(group));
  }
}

void CBlockFileImporter::ReadSectors() {
  m_sectors.clear();
  for (const tag_BLOCK_LIST_STRUCT& group : m_groups) {
    for (const std::string& name : group.items) {
      tag_BLOCK_LIST_STRUCT sector;
      sector.name = name;
      ReadSectorCodes(sector);
      m_sectors.push_back(std::move(sector));
    }
  }
}

// A sector whose file can't be opened keeps an empty code list, and BuildStockText then leaves it
// out. An incomplete record at the end fails the read and is dropped.
void CBlockFileImporter::ReadSectorCodes(tag_BLOCK_LIST_STRUCT& sector) const {
  if (!IsPlainFileName(sector.name)) return;
  std::ifstream file(ToFsPath(m_strSourceFolder + u"/" + FromAnsi(sector.name) + u".BLK"), std::ios::binary);
  if (!file) return;
  file.ignore(kBlkHeaderSize);
  char record[kBlkRecordSize];
  while (file.read(record, kBlkRecordSize)) {
    // The explicit length keeps zero bytes in the string, so the next test can find them and skip
    // codes that don't fill all eight bytes.
    const std::string raw(record, kBlkCodeSize);
    if (raw.find('\0') != std::string::npos) continue;
    // Market letters go behind the six digits: "SH600000" -> "600000SH".
    const std::string code = raw.substr(2) + raw.substr(0, 2);
    // Stocks the market database doesn't know are left out.
    if (CMarketMemoryDb::ExistStockId(CalcStockId(FromAnsi(code)))) sector.items.push_back(code);
  }
}

// A line reads "<parent>[child]". Parents are written ahead of their children: the two root
// entries, the groups, then the sectors. A group without sectors gets no line.
CXStringT CBlockFileImporter::BuildDirectoryText() const {
  CXStringT text = u"<root>[系统模板]\r\n<root>[自定义模板]\r\n";
  for (const tag_BLOCK_LIST_STRUCT& group : m_groups) {
    if (!group.items.empty()) text += u"<系统模板>[" + FromAnsi(group.name) + u"]\r\n";
  }
  for (const tag_BLOCK_LIST_STRUCT& group : m_groups) {
    const CXStringT groupName = FromAnsi(group.name);
    for (const std::string& sector : group.items) text += u"<" + groupName + u">[" + FromAnsi(sector) + u"]\r\n";
  }
  return text;
}

CXStringT CBlockFileImporter::BuildStockText() const {
  CXStringT text;
  for (const tag_BLOCK_LIST_STRUCT& sector : m_sectors) {
    if (sector.items.empty()) continue;
    text += u"[" + FromAnsi(sector.name) + u"]\r\n";
    for (size_t i = 0; i < sector.items.size(); ++i) {
      text += FromAnsi(sector.items[i]);
      // Twelve codes make a line of ten that ends in a comma, then a line of two that ends in the
      // line break alone.
      text += i + 1 == sector.items.size() ? u"\r\n" : u",";
      // Full lines hold ten codes.
      if ((i + 1) % kCodesPerLine == 0) text += u"\r\n";
    }
  }
  return text;
}

void CBlockFileImporter::WriteClassifyTexts() {
  // Built by count, since a literal would stop at the zero; it puts two zero bytes at the end of
  // both files.
  const CXStringT end(1, u'\0');
  WriteUnicodeTextFile({BuildDirectoryText(), end}, m_strDirectoryFile);
  WriteUnicodeTextFile({BuildStockText(), end}, m_strStockFile);
}

void RunSectorImport(CWnd* owner) {
  const CXStringT folder = BrowseForFolder(owner != nullptr ? owner->GetSafeHwnd() : 0, u"选择大智慧板块文件夹",
                                           GetModuleDirectory());
  if (folder.empty()) return;
  CBlockFileImporter importer(folder, GetModuleDirectory());
  // Import has already shown its own message when it fails, and no file has been touched by then.
  if (!importer.Import()) return;
  importer.WriteClassifyTexts();
  AfxMessageBox(u"读取大智慧板块数据完毕，并已写入文件!", MB_OK);
}

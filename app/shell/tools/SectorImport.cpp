/*
 * Reads a folder of sector files into memory and turns the result into two UTF-16 texts, one for
 * the tree of groups and sectors and one for the stocks of each sector. Import has to succeed
 * before WriteClassifyTexts, because the text builders work only from the m_groups and m_sectors
 * it fills. Names and codes stay GBK bytes in those vectors and are widened where a path, a stock
 * id or output text is needed. Import reports its own failures in message boxes, while
 * WriteClassifyTexts leaves that to its caller.
 */
#include "app/shell/tools/SectorImport.h"

#include "app/shell/startup/AdvApp.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/qt/dialogs/Boxes.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr size_t kCodesPerLine = 10;

CXStringT FromAnsi(const std::string& text) {
  std::u16string wide;
  GbkToUtf16(text, wide);
  return CXStringT(wide);
}

CXStringT GroupFileMessage(const char16_t* before, const CXStringT& file, const char16_t* after) {
  return CXStringT(before) + file + after;
}

}  // namespace

bool WriteUnicodeTextFile(const std::vector<CXStringT>& texts, const CXStringT& path) {
  // The byte order mark of little-endian UTF-16, so each character follows with its low byte
  // first: "[" (U+005B) goes out as 5B 00.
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

bool CBlockFileImporter::Import() {
  const std::string path = ToFsPath(m_strSourceFolder + u"/" + m_strGroupFile);
  if (!FileExists(path)) {
    AfxMessageBox(GroupFileMessage(u"大智慧板块文件<", m_strGroupFile, u">不存在，读取失败!").c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, kMaxSectorFileBytes)) {
    // The read only says that it failed, so the size is asked afterwards to pick the message.
    const bool tooLarge = GetFileSize(path) > static_cast<int64_t>(kMaxSectorFileBytes);
    AfxMessageBox(GroupFileMessage(u"大智慧板块文件<", m_strGroupFile,
                                   tooLarge ? u">超过16MB，不是大智慧的板块文件，读取失败!" : u">无法打开，读取失败!")
                      .c_str());
    return false;
  }
  // The parser searches for the byte pair CR LF, which UTF-16 text splits with zero bytes, so such
  // a file would yield no sector names.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    AfxMessageBox(GroupFileMessage(u"大智慧板块文件<", m_strGroupFile,
                                   u">的文件字符编码已经变为UNICODE，需要改变程序读取代码，读取失败!")
                      .c_str());
    return false;
  }
  m_groups = ParseBlockDef(std::string(bytes.begin(), bytes.end()));
  ReadSectors();
  return true;
}

void CBlockFileImporter::ReadSectors() {
  m_sectors.clear();
  for (const tag_BLOCK_LIST_STRUCT& group : m_groups) {
    for (const std::string& name : group.items) {
      tag_BLOCK_LIST_STRUCT sector;
      sector.name = name;
      // A sector is kept even when it gets no codes: the directory text still lists it, and
      // BuildStockText skips it.
      ReadSectorCodes(sector);
      m_sectors.push_back(std::move(sector));
    }
  }
}

void CBlockFileImporter::ReadSectorCodes(tag_BLOCK_LIST_STRUCT& sector) const {
  if (!IsPlainFileName(sector.name)) return;
  std::vector<uint8_t> bytes;
  const CXStringT path = m_strSourceFolder + u"/" + FromAnsi(sector.name) + u".BLK";
  if (!ReadFileBytes(ToFsPath(path), bytes, kMaxSectorFileBytes)) {
    // A missing .BLK file passes silently; only one that exists but fails to read is logged.
    if (FileExists(ToFsPath(path))) GetAppLog().Printf(u"Sector import: %s not read (too large?)\r\n", path.c_str());
    return;
  }
  for (const std::string& code : ParseBlkCodes(bytes)) {
    if (CMarketMemoryDb::ExistStockId(CalcStockId(FromAnsi(code)))) sector.items.push_back(code);
  }
}

CXStringT CBlockFileImporter::BuildDirectoryText() const {
  // Each line reads <parent>[child], parents before children. A group A with sectors B and C adds
  // <系统模板>[A], then <A>[B] and <A>[C]; a group without sectors adds nothing.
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
      // Twelve codes give ten with a comma after the tenth, a line break, then two more. Exactly
      // ten give the closing break and the full-line break together, so an empty line follows.
      text += i + 1 == sector.items.size() ? u"\r\n" : u",";
      // Full lines hold ten codes.
      if ((i + 1) % kCodesPerLine == 0) text += u"\r\n";
    }
  }
  return text;
}

bool CBlockFileImporter::WriteClassifyTexts() {
  // A string of one NUL character, written as a last text of its own, so both files end in the
  // bytes 00 00.
  const CXStringT end(1, u'\0');
  m_strFailedFile.clear();
  // The two files make one tree: when the second cannot be written, the first goes back.
  const std::string directory = ToFsPath(m_strDirectoryFile);
  std::vector<uint8_t> before;
  // The old contents must be taken before the write below replaces them.
  const bool hadDirectory = ReadFileBytes(directory, before);
  if (!WriteUnicodeTextFile({BuildDirectoryText(), end}, m_strDirectoryFile)) {
    m_strFailedFile = m_strDirectoryFile;
    return false;
  }
  if (WriteUnicodeTextFile({BuildStockText(), end}, m_strStockFile)) return true;
  m_strFailedFile = m_strStockFile;
  if (hadDirectory) {
    ReplaceFileAtomically(directory, before);
  } else {
    DeleteFile(directory);
  }
  return false;
}

void RunSectorImport(CWnd* owner) {
  const CXStringT folder = BrowseForFolder(owner != nullptr ? owner->GetSafeHwnd() : 0, u"选择大智慧板块文件夹",
                                           GetModuleDirectory());
  if (folder.empty()) return;
  CBlockFileImporter importer(folder, GetModuleDirectory());
  // Import has already told the user why it failed.
  if (!importer.Import()) return;
  if (!importer.WriteClassifyTexts()) {
    AfxMessageBox((u"写入板块文件<" + importer.m_strFailedFile + u">失败，板块数据没有更新!").c_str(),
                  MB_OK | MB_ICONERROR);
    return;
  }
  AfxMessageBox(u"读取大智慧板块数据完毕，并已写入文件!", MB_OK);
}

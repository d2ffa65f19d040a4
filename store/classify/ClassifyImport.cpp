// Rebuilding the classification trees from their init texts.
//
// Directory texts: every <parent>[name] in a line defines one directory; "root" as the
// parent puts it at the top level, any other parent must be a directory defined before.
// Entry texts: a line holding [name] opens the block of that directory; in the lines up
// to the next such line, every six digits followed by two market letters (custom tree)
// or every run of digits (system tree) is one entry. Names are trimmed of spaces.
#include <climits>
#include <cstdint>
#include <vector>

#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/classify/ClassifyTree.h"
#include "store/market/MarketMemoryDb.h"

namespace classify_detail {

namespace {

constexpr char16_t kCaption[] = u"错误信息：";
constexpr char16_t kSeparator[] = u"@-";
constexpr char16_t kTopLevel[] = u"root";

void ShowError(const CXStringT& text) { MessageBox(0, text.c_str(), kCaption, MB_OK); }

// A match of one of the text patterns: where it ends and its captured texts.
struct Match {
  size_t end = 0;
  std::u16string_view first;
  std::u16string_view second;
};

// The characters of [^a b]*, greedily from `at`.
size_t RunWithout(std::u16string_view line, size_t at, char16_t a, char16_t b) {
  while (at < line.size() && line[at] != a && line[at] != b) ++at;
  return at;
}

// <([^<>]*)>\[([^\[\]]*)\], leftmost from `from`. The classes exclude their own closing
// marks, so the greedy runs never need to give anything back.
bool FindDirectoryDefinition(std::u16string_view line, size_t from, Match& match) {
  for (size_t start = line.find(u'<', from); start != std::u16string_view::npos; start = line.find(u'<', start + 1)) {
    const size_t parentEnd = RunWithout(line, start + 1, u'<', u'>');
    if (parentEnd >= line.size() || line[parentEnd] != u'>') continue;
    if (parentEnd + 1 >= line.size() || line[parentEnd + 1] != u'[') continue;
    const size_t nameEnd = RunWithout(line, parentEnd + 2, u'[', u']');
    if (nameEnd >= line.size() || line[nameEnd] != u']') continue;
    match.first = line.substr(start + 1, parentEnd - start - 1);
    match.second = line.substr(parentEnd + 2, nameEnd - parentEnd - 2);
    match.end = nameEnd + 1;
    return true;
  }
  return false;
}

// \[([^\[\]]*)\], the first in the line.
bool FindHeader(std::u16string_view line, Match& match) {
  for (size_t start = line.find(u'['); start != std::u16string_view::npos; start = line.find(u'[', start + 1)) {
    const size_t end = RunWithout(line, start + 1, u'[', u']');
    if (end >= line.size() || line[end] != u']') continue;
    match.first = line.substr(start + 1, end - start - 1);
    match.end = end + 1;
    return true;
  }
  return false;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// \d{6}[a-zA-Z]{2} (custom) or \d+ (system), leftmost from `from`; digits are ASCII.
bool FindEntry(TreeKind kind, std::u16string_view line, size_t from, Match& match) {
  for (size_t start = from; start < line.size(); ++start) {
    if (!IsDigit(line[start])) continue;
    if (kind == TreeKind::kSystem) {
      size_t end = start;
      while (end < line.size() && IsDigit(line[end])) ++end;
      match.first = line.substr(start, end - start);
      match.end = end;
      return true;
    }
    if (start + 8 > line.size()) return false;
    bool fits = true;
    for (size_t i = 0; i < 8 && fits; ++i) fits = i < 6 ? IsDigit(line[start + i]) : IsLetter(line[start + i]);
    if (!fits) continue;
    match.first = line.substr(start, 8);
    match.end = start + 8;
    return true;
  }
  return false;
}

// A run of digits as a number; runs beyond the int range stand for its largest value.
int32_t DecimalValue(std::u16string_view digits) {
  int64_t value = 0;
  for (char16_t c : digits) {
    value = value * 10 + (c - u'0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

CXStringT Trimmed(std::u16string_view text) {
  CXStringT name(text);
  name.Trim();
  return name;
}

// Lines end after each U+000A, which stays part of the line; text after the last one is
// a last line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t newline = text.find(u'\n', start);
    const size_t end = newline == std::u16string_view::npos ? text.size() : newline + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

tag_STOCKCLASSIFY_STRUCT NewDirectory(int32_t parentId, const CXStringT& name) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._ParentId = parentId;
  record._Name = name;
  record._StockId = 0;
  record._IsDirectory = true;
  return record;
}

tag_STOCKCLASSIFY_STRUCT NewEntry(int32_t parentId, int32_t value) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._ParentId = parentId;
  record._StockId = value;
  record._IsDirectory = false;
  return record;
}

// REQUIRES: the tree's lock held exclusively.
void AddLocked(ClassifyTree& tree, tag_STOCKCLASSIFY_STRUCT record) {
  record._Id = tree.NewIdLocked();
  tree.PutLocked(record);
}

// Defines one directory; the message to show when it cannot, or empty.
CXStringT DefineDirectory(ClassifyTree& tree, const CXStringT& parentName, const CXStringT& name) {
  CXStringT problem;
  const auto lock = tree.WriteLock();
  int32_t parentId = 0;
  if (parentName != kTopLevel) {
    // Only a directory can be a parent: an entry (whose name is empty) never is.
    parentId = tree.IdByNameLocked(parentName, true);
    if (parentId == CStockClassifyBase::GetNotFoundID()) {
      problem.Format(u"出错：找不到%s目录的上级目录%s", name, parentName);
      return problem;
    }
  }
  if (name != kSeparator && tree.IdByNameLocked(name, false) != CStockClassifyBase::GetNotFoundID()) {
    problem.Format(u"出错：新的目录名%s在库中已经存在!", name);
    return problem;
  }
  AddLocked(tree, NewDirectory(parentId, name));
  return problem;
}

CXStringT NotFoundMessage(TreeKind kind, const std::vector<std::u16string_view>& texts) {
  CXStringT message;
  message.Format(kind == TreeKind::kCustom ? u"共有%d支股票代码找不到:\r\n" : u"共有%d中股票类型找不到:\r\n",
                 static_cast<int>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i % 10 == 0) message += u"\r\n";
    message += texts[i];
    message += u" , ";
  }
  return message;
}

}  // namespace

CXStringT InitTextPath(const char16_t* fileName) { return GetModuleDirectory() + u"/" + fileName; }

bool ReadInitText(const CXStringT& path, std::u16string& text) {
  text.clear();
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(ToFsPath(path), bytes)) return false;
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return false;
  const size_t units = (bytes.size() - 2) / 2;  // an odd last byte is ignored
  text.resize(units);
  for (size_t i = 0; i < units; ++i) {
    text[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
  }
  return true;
}

void ImportDirectories(ClassifyTree& tree, std::u16string_view text) {
  for (std::u16string_view line : SplitLines(text)) {
    Match match;
    for (size_t from = 0; FindDirectoryDefinition(line, from, match); from = match.end) {
      const CXStringT problem = DefineDirectory(tree, Trimmed(match.first), Trimmed(match.second));
      if (!problem.empty()) ShowError(problem);  // the tree's lock is not held here
    }
  }
}

void ImportEntries(ClassifyTree& tree, TreeKind kind, std::u16string_view text) {
  constexpr int32_t kOutside = -1;
  int32_t block = kOutside;
  std::vector<std::u16string_view> notFound;
  for (std::u16string_view line : SplitLines(text)) {
    Match header;
    if (FindHeader(line, header)) {
      const CXStringT name = Trimmed(header.first);
      block = kOutside;
      CXStringT problem;
      if (name == kSeparator) {
        problem = u"@-是分隔条标志，无法作为目录来存储股票,该目录下的所有的分类股票都将无法被导入!";
      } else {
        // An empty name would otherwise find the first entry; blocks belong to directories.
        const auto lock = tree.ReadLock();
        block = tree.IdByNameLocked(name, true);
      }
      if (problem.empty() && block == kOutside) {
        problem.Format(kind == TreeKind::kCustom
                           ? u"找不到股票代码所属的目录%s,并且该目录下的所有的分类股票都将无法被导入!"
                           : u"找不到股票类型所属的目录%s,并且该目录下的所有的分类股票都将无法被导入!",
                       name);
      }
      if (!problem.empty()) ShowError(problem);
      continue;
    }
    if (block == kOutside) continue;

    Match entry;
    for (size_t from = 0; FindEntry(kind, line, from, entry); from = entry.end) {
      if (kind == TreeKind::kCustom) {
        const int32_t stockId = CalcStockId(entry.first.data(), entry.first.size());
        if (!CMarketMemoryDb::ExistStockId(stockId)) {
          notFound.push_back(entry.first);
          continue;
        }
        const auto lock = tree.WriteLock();
        AddLocked(tree, NewEntry(block, stockId));
      } else {
        const int32_t type = DecimalValue(entry.first);
        {
          const auto lock = tree.WriteLock();
          AddLocked(tree, NewEntry(block, type));
        }
        if (!CMarketMemoryDb::ExistStockType(type)) notFound.push_back(entry.first);
      }
    }
  }
  if (!notFound.empty()) ShowError(NotFoundMessage(kind, notFound));
}

bool InitializeFromTexts(ClassifyTree& tree, TreeKind kind, const char16_t* directoryText, const char16_t* entryText) {
  // Both texts are read before the tree is touched: a re-import without its texts must
  // neither empty the tree nor lead the caller to save an empty one.
  std::u16string directories;
  std::u16string entries;
  if (!ReadInitText(InitTextPath(directoryText), directories) || !ReadInitText(InitTextPath(entryText), entries)) {
    return false;
  }
  tree.Clear();
  ImportDirectories(tree, directories);
  ImportEntries(tree, kind, entries);
  return true;
}

}  // namespace classify_detail

// The readers of the other vendor's sector files: plain text and record checks only, so
// that they can be fuzzed without the program around them.
#include "app/shell/tools/SectorImport.h"

#include <unordered_set>

#include "common/AppLog.h"
#include "platform/core/Encoding.h"

namespace {

constexpr size_t kBlkHeaderSize = 4;
constexpr size_t kBlkRecordSize = 12;
constexpr size_t kBlkCodeSize = 8;
// Refused sector names logged one by one; the rest are counted.
constexpr size_t kNamedRefusals = 10;

CXStringT WideOf(const std::string& text) {
  std::u16string wide;
  GbkToUtf16(text, wide);
  return CXStringT(wide);
}

}  // namespace

bool CBlockFileImporter::IsPlainFileName(const std::string& name) {
  // Judged on the characters, not the bytes: a GBK character's second byte may be a
  // backslash.
  const CXStringT wide = WideOf(name);
  return !wide.empty() && wide.find(u'/') == CXStringT::npos && wide.find(u'\\') == CXStringT::npos &&
         wide.find(u'\0') == CXStringT::npos && wide.find(u"..") == CXStringT::npos;
}

namespace {

// What the reader has found ahead of its place in the text. The end of a line is found once
// for that line, however many section headers it holds, and the next "[" once for all the
// lines before it: looking again from each header, or from each line, would make a line of
// headers, or a long section, cost the square of its length.
class BlockDefCursor {
 public:
  explicit BlockDefCursor(const std::string& in) : text(in) {}
  const std::string& text;
  bool namesFull = false;  // the cap on names was met (and said once)
  size_t refused = 0;      // names that are no plain file name

  // The start of the CR LF that ends the line holding `at`. The reader only moves forward,
  // so each stretch of the text is searched once.
  size_t LineEnd(size_t at) { return m_lineEnd.From(text, "\r\n", at); }
  // The first "[" at or after `at`.
  size_t Bracket(size_t at) { return m_bracket.From(text, "[", at); }

 private:
  // The first place of a text from a position on, kept while later positions ask.
  struct Found {
    size_t origin = std::string::npos;  // where the search that found `at` began
    size_t at = 0;
    size_t From(const std::string& in, const char* what, size_t from) {
      if (origin == std::string::npos || from < origin || (at != std::string::npos && at < from)) {
        at = in.find(what, from);
        origin = from;
      }
      return at;
    }
  };
  Found m_lineEnd;
  Found m_bracket;
};

// The sector names of the section that starts at `at` (right after its header): each line
// up to the next CR LF, blank lines skipped, until a line holding "[" or a last line that
// has no CR LF; no more than `room` of them.
std::vector<std::string> ReadSection(BlockDefCursor& cursor, size_t at, size_t& room) {
  const std::string& text = cursor.text;
  std::vector<std::string> names;
  while (true) {
    const size_t end = cursor.LineEnd(at);
    if (end == std::string::npos) break;
    const size_t from = at;
    at = end + 2;
    if (end == from) continue;
    // The rest of a header's line is looked at, not copied: mostly it holds the next header.
    if (cursor.Bracket(from) < end) break;
    const std::string line = text.substr(from, end - from);
    // A sector name becomes a file name in the source folder: it must stay there.
    if (!CBlockFileImporter::IsPlainFileName(line)) {
      // The first few by name; a file of nothing else must not fill the log line by line.
      if (++cursor.refused <= kNamedRefusals) {
        GetAppLog().Printf(u"Sector import: refused the sector name %s of BLOCK.DEF\r\n", WideOf(line).c_str());
      }
      continue;
    }
    if (room == 0) {
      if (!cursor.namesFull) {
        GetAppLog().Printf(u"Sector import: BLOCK.DEF names more than %d sectors; the rest are left out\r\n",
                           static_cast<int>(kMaxSectorNames));
      }
      cursor.namesFull = true;
      break;
    }
    --room;
    names.push_back(line);
  }
  return names;
}

}  // namespace

std::vector<tag_BLOCK_LIST_STRUCT> ParseBlockDef(const std::string& text) {
  std::vector<tag_BLOCK_LIST_STRUCT> groups;
  std::string hongKong;
  Utf16ToGbk(u"香港", hongKong);
  // One pass over the text: a group's sectors are those of the first header of its name,
  // read when that header is met. A later header of the same name adds no group: taking
  // the first section again for each would make a few kilobytes name millions of sectors.
  std::unordered_set<std::string> seen;
  BlockDefCursor cursor(text);
  size_t room = kMaxSectorNames;
  size_t p = 0;
  while (true) {
    const size_t open = text.find('[', p);
    if (open == std::string::npos) break;
    const size_t close = text.find(']', p);
    if (close == std::string::npos || close <= open + 1) break;
    std::string name = text.substr(open + 1, close - open - 1);
    p = close + 1;
    if (name.find(hongKong) != std::string::npos || !seen.insert(name).second) continue;
    if (groups.size() == kMaxSectorGroups) {
      GetAppLog().Printf(u"Sector import: BLOCK.DEF names more than %d groups; the rest are left out\r\n",
                         static_cast<int>(kMaxSectorGroups));
      break;
    }
    std::vector<std::string> items = ReadSection(cursor, close + 1, room);
    groups.push_back(tag_BLOCK_LIST_STRUCT{std::move(name), std::move(items)});
  }
  if (cursor.refused > kNamedRefusals) {
    GetAppLog().Printf(u"Sector import: refused %d more sector names of BLOCK.DEF\r\n",
                       static_cast<int>(cursor.refused - kNamedRefusals));
  }
  return groups;
}

std::vector<std::string> ParseBlkCodes(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> codes;
  for (size_t at = kBlkHeaderSize; at + kBlkRecordSize <= bytes.size(); at += kBlkRecordSize) {
    const std::string raw(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + kBlkCodeSize));
    if (raw.find('\0') != std::string::npos) continue;
    // Market letters go behind the six digits: "SH600000" -> "600000SH".
    codes.push_back(raw.substr(2) + raw.substr(0, 2));
  }
  return codes;
}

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

// The sector names of the section that starts at `at` (right after its header): each line
// up to the next CR LF, blank lines skipped, until a line holding "[" or a last line that
// has no CR LF; no more than `room` of them.
std::vector<std::string> ReadSection(const std::string& text, size_t at, size_t& room) {
  std::vector<std::string> names;
  while (true) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty()) continue;
    if (line.find('[') != std::string::npos) break;
    // A sector name becomes a file name in the source folder: it must stay there.
    if (!CBlockFileImporter::IsPlainFileName(line)) {
      GetAppLog().Printf(u"Sector import: refused the sector name %s of BLOCK.DEF\r\n", WideOf(line).c_str());
      continue;
    }
    if (room == 0) {
      GetAppLog().Printf(u"Sector import: BLOCK.DEF names more than %d sectors; the rest are left out\r\n",
                         static_cast<int>(kMaxSectorNames));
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
    std::vector<std::string> items = ReadSection(text, close + 1, room);
    groups.push_back(tag_BLOCK_LIST_STRUCT{std::move(name), std::move(items)});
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

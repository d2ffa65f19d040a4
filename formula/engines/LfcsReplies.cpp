#include "formula/engines/LfcsReplies.h"

#include <boost/regex.hpp>
#include <exception>
#include <string>

#include "common/StockId.h"

namespace lfcs {
namespace {

// The patterns run over the reply's UTF-8 form: they are ASCII, so they match there exactly
// where they match the UTF-16 text, and the narrow engine's \d is the ASCII digits, the
// only digits the service writes.
const boost::regex& PoolPattern() {
  static const boost::regex pattern(R"((\d{6}),([^,\r\n]+))");
  return pattern;
}
const boost::regex& SearchPattern() {
  static const boost::regex pattern(R"((\d{4}-\d{2}-\d{2}),(\d{6}),((\d+\.\d+)|(\d+)),([Bb]|[Ss]))");
  return pattern;
}
const boost::regex& PointPattern() {
  static const boost::regex pattern(R"((\d{4}-\d{2}-\d{2}),((\d+\.\d+)|(\d+)),([Bb]|[Ss]))");
  return pattern;
}

// Calls `take` with every match, each search going on from the end of the previous one.
// The engine gives up on input it finds too costly by throwing; the matches found before
// are kept and the rest of the reply is skipped.
template <class Take>
void ForEachMatch(const CXStringT& reply, const boost::regex& pattern, size_t groups, Take take) {
  const std::string text = ToUtf8(reply);
  try {
    for (boost::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
      if (it->size() == groups + 1) take(*it);
    }
  } catch (const std::exception&) {
  }
}

CXStringT GroupText(const boost::smatch& match, int group) { return FromUtf8(match.str(group)); }

bool IsBuySide(const std::string& side) { return side == "B" || side == "b"; }

// The value of the leading decimal digits of text[from, from + count).
int LeadingNumber(const CXStringT& text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < text.size() && i < from + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') break;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

}  // namespace

CXStringT DecodeBody(std::string_view body) {
  const size_t zero = body.find('\0');
  if (zero != std::string_view::npos) body = body.substr(0, zero);
  return FromUtf8(body);
}

int StockIdOfPoolCode(const CXStringT& code) {
  if (code.empty()) return -1;
  CXStringT full = code;
  if (code[0] == u'6') {
    full += u"SH";
  } else if (code[0] == u'0') {
    full += u"SZ";
  } else {
    return -1;
  }
  return CalcStockId(full);
}

CAdvDateTime DateOfReply(const CXStringT& text) {
  int year = LeadingNumber(text, 0, 4);
  int month = LeadingNumber(text, 5, 2);
  int day = LeadingNumber(text, 8, 2);
  if (year <= 1970) year = 1971;
  if (month < 1 || month > 12) month = 1;
  if (day < 1 || day > 31) day = 0;  // the local-time conversion makes it the last day of the month before
  return CAdvDateTime(year, month, day);
}

void ParsePoolReply(const CXStringT& reply, std::set<int>& ids) {
  ForEachMatch(reply, PoolPattern(), 2, [&](const boost::smatch& match) {
    const int id = StockIdOfPoolCode(GroupText(match, 1));
    if (id != -1) ids.insert(id);
  });
}

std::vector<std::pair<int, bool>> ParseSearchReply(const CXStringT& reply) {
  std::vector<std::pair<int, bool>> signals;
  ForEachMatch(reply, SearchPattern(), 6, [&](const boost::smatch& match) {
    if (match.length(1) != 10 || match.length(2) != 6 || match.length(6) != 1) return;
    const int id = StockIdOfPoolCode(GroupText(match, 2));
    if (id != -1) signals.emplace_back(id, IsBuySide(match.str(6)));
  });
  return signals;
}

std::vector<tag_TRADEPOINT_STRUCT> ParsePointReply(const CXStringT& reply) {
  std::vector<tag_TRADEPOINT_STRUCT> points;
  ForEachMatch(reply, PointPattern(), 5, [&](const boost::smatch& match) {
    if (match.length(1) != 10 || match.length(5) != 1) return;
    points.push_back({DateOfReply(GroupText(match, 1)), IsBuySide(match.str(5))});
  });
  return points;
}

}  // namespace lfcs

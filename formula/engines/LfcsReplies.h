// Reading the trade-model service's replies: the body bytes as text, and the records the
// three reply patterns find in it. The service's bytes are outside input; nothing here
// trusts their length or form.
#pragma once

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "formula/engines/LfcsDataDriver.h"

namespace lfcs {

// The body as UTF-8 text converted to UTF-16, ending at its first zero byte (a malformed
// sequence becomes U+FFFD). Empty for an empty body.
CXStringT DecodeBody(std::string_view body);

// The stock id of a six-digit pool code: first digit 6 is Shanghai, 0 Shenzhen; -1 for
// any other code.
int StockIdOfPoolCode(const CXStringT& code);
// Local midnight of a "yyyy-mm-dd" text, the parts read as leading decimal digits; a day
// outside 1 to 31 counts as 0, a month outside 1 to 12 as January, a year before 1971 as
// 1971.
CAdvDateTime DateOfReply(const CXStringT& text);

// The pool stocks of a pool reply ("code,name" records), added to `ids`.
void ParsePoolReply(const CXStringT& reply, std::set<int>& ids);
// The signals of a search reply ("date,code,price,side" records), in reply order.
std::vector<std::pair<int, bool>> ParseSearchReply(const CXStringT& reply);
// The trade points of a point reply ("date,price,side" records), in reply order.
std::vector<tag_TRADEPOINT_STRUCT> ParsePointReply(const CXStringT& reply);

}  // namespace lfcs

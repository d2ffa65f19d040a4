/*
 * Reads replies from a stream, decodes them and passes the results on. ReadKWLReply gathers a
 * header and body and calls DispatchKWLReply, which handles the login and message types itself and
 * leaves the rest to HandleKWLDataReply; there a decoder fills a record, the record is stored, and
 * Relayhub announces it. The decoders check the size once at the top, and their later raw reads
 * depend on that check. Shared state is the message box owner and one held slot each for marquee
 * and pop-up, filled when no window shows that kind and emptied through DeliverHeldKWLMessages.
 */
#include "net/account/KWLReplies.h"

#include <cstring>

#include "common/Coding.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "net/account/KWLDialogs.h"
#include "net/account/KWLPackets.h"
#include "store/account/AccountMemoryDb.h"
#include "store/frame/MemoryDb.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr char16_t kPasswordChangedText[] = u"密码已成功修改！";
constexpr size_t kCodeField = 32;
HWND g_messageOwner = 0;
// The sizes follow from the offsets the decoders read, and must change with them: a day is a
// 4-byte time and 12 floats (52); 250 is 50 + 20 entries of 10; 2200 is 1280 + 10 entries of 92;
// 480 is 4 lists of 10 rows of 12; the last 52 is two 4-byte numbers and a 44-byte code.
constexpr size_t kDayEntry = 52;
constexpr size_t kZlkpdSize = 250;
constexpr size_t kGgybSize = 2200;
constexpr size_t kTop10Size = 480;
constexpr size_t kLgxgEntry = 52;

// Copied rather than read through a float pointer, because fields can lie at unaligned offsets
// such as 34. The caller guarantees the four bytes.
float FloatAt(const uint8_t* bytes) {
  float value;
  std::memcpy(&value, bytes, sizeof(value));  // the wire's four bytes as they are
  return value;
}

int32_t IntAt(const uint8_t* bytes) { return static_cast<int32_t>(DecodeFixed32(bytes)); }

// Whether `count` entries of `entry` bytes from `offset` lie inside the body.
bool EntriesFit(size_t size, size_t offset, int32_t count, size_t entry) {
  // The tests run in this order so that a negative count is never converted to unsigned and size -
  // offset cannot wrap; the product is taken in 64 bits. With 140 bytes, offset 36 and 52-byte
  // entries, 104 bytes are left: a count of 2 fits, 3 does not.
  return count >= 0 && offset <= size && static_cast<uint64_t>(count) * entry <= size - offset;
}

CXStringT TrimmedCode(const uint8_t* body, size_t size) { return KWLTrim(KWLFieldText(body, size, 0, kCodeField)); }

// The last marquee and pop-up message that no window was there to show.
struct HeldMessage {
  bool held = false;
  CXStringT first;
  CXStringT second;
};
HeldMessage g_heldMarquee;
HeldMessage g_heldPopup;

// Announces the message when a window shows its kind; keeps it otherwise.
void AnnounceOrHold(StockMessageType type, HeldMessage& held, const CXStringT& first, const CXStringT& second) {
  if (CRelayhub::GetNumberOfMsgWnd(type) == 0) {
    // Replaces a message already held, so just the latest of each kind survives.
    held = HeldMessage{true, first, second};
    return;
  }
  // The slot is emptied before the announcement, not after: a handler may bring in another reply
  // that is held here, and clearing afterwards would lose it. For the same reason `first` and
  // `second` must not refer to the slot's own texts.
  held = HeldMessage{};
  if (type == SMT_UpdateSocketPmdMsg) {
    CRelayhub::UpdateSocketPmdMsg(&first, &second);
  } else {
    CRelayhub::UpdateSocketPopMsg(&first, &second);
  }
}

// The stock of a reply's code for types 33 to 39: found and in the stock list, else 0.
int32_t StockOf(const CXStringT& code, bool skipIndexes) {
  // 0 stands for "no stock"; HandleKWLDataReply then neither stores nor announces the reply.
  if (code.empty()) return 0;
  const CMarketMemoryDb::RecordPtr market = CMarketMemoryDb::GetMarketFromSimpleStockCode(code, skipIndexes);
  if (market == nullptr || !CMarketMemoryDb::ExistStockId(market->StockID)) return 0;
  return market->StockID;
}

// Every match of "([^,]+)(,|$)", trimmed: the pieces between commas that are not empty.
std::vector<CXStringT> PeriodNames(const CXStringT& text) {
  std::vector<CXStringT> names;
  size_t start = 0;
  // The last piece ends at the text's end, which puts start at size + 1 and stops the loop. "a,,b"
  // gives "a" and "b". Emptiness is tested before trimming, so a piece made of spaces still yields
  // an empty name.
  while (start <= text.size()) {
    size_t comma = text.find(u',', start);
    if (comma == CXStringT::npos) comma = text.size();
    if (comma > start) names.push_back(KWLTrim(CXStringT(text.substr(start, comma - start))));
    start = comma + 1;
  }
  return names;
}

// Every match of "[0-9]{4}", left to right.
std::vector<CXStringT> ForecastYears(const CXStringT& text) {
  std::vector<CXStringT> years;
  size_t at = 0;
  while (at + 4 <= text.size()) {
    bool digits = true;
    for (size_t i = 0; i < 4 && digits; ++i) digits = text[at + i] >= u'0' && text[at + i] <= u'9';
    if (digits) {
      years.push_back(CXStringT(text.substr(at, 4)));
      // Skips the whole match, so matches never overlap: "20232024" gives 2023 and 2024, while
      // "12024" gives just 1202.
      at += 4;
    } else {
      ++at;
    }
  }
  return years;
}

// The usable forecast details of the ten entries at `offset`.
std::vector<tag_GGYB_DETAIL_ITEM_STRUCT> Details(const uint8_t* body, size_t size, size_t offset,
                                                 const std::vector<CXStringT>& years) {
  // An entry is 92 bytes: date at 0, institution at 12, researcher at 28, six floats at 60, rating
  // at 84. The float reads are not bounded here; the caller must have checked that all ten
  // entries, 920 bytes from `offset`, are in the body.
  std::vector<tag_GGYB_DETAIL_ITEM_STRUCT> items;
  for (size_t i = 0; i < 10; ++i) {
    const size_t entry = offset + 92 * i;
    tag_GGYB_DETAIL_ITEM_STRUCT item;
    item.m_Date = KWLTrim(KWLFieldText(body, size, entry, 12));
    item.m_Institution = KWLTrim(KWLFieldText(body, size, entry + 12, 16));
    item.m_Researcher = KWLTrim(KWLFieldText(body, size, entry + 28, 32));
    if (item.m_Date.empty() || item.m_Institution.empty() || item.m_Researcher.empty()) continue;
    item.m_Rating = KWLTrim(KWLFieldText(body, size, entry + 84, 8));
    // Values are matched to years by position. With three years found, just the first three of the
    // six floats are taken, as the others would have no label.
    for (size_t year = 0; year < 6 && year < years.size(); ++year) {
      item.m_ValueVector.emplace_back(CXStringT(years[year] + u"预测"), FloatAt(body + entry + 60 + 4 * year));
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

bool DecodeKWLZjlxHistory(const uint8_t* body, size_t size, CXStringT& code, tag_STOCK_ZJLX_STRUCT& record) {
  if (body == nullptr || size < kCodeField + 4) return false;
  const int32_t count = IntAt(body + kCodeField);
  // Must come before the reserve below: the count is the server's number, and this bounds it by
  // the bytes that really arrived. Code and record are still untouched when it fails.
  if (!EntriesFit(size, kCodeField + 4, count, kDayEntry)) return false;
  code = TrimmedCode(body, size);
  record = tag_STOCK_ZJLX_STRUCT();
  record.m_DayVector.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = body + kCodeField + 4 + kDayEntry * static_cast<size_t>(i);
    tag_ZJLX_DETAIL_STRUCT day;
    day.m_Time = CAdvDateTime(IntAt(entry));
    day.m_DayValue = FloatAt(entry + 4);  // value 1
    for (size_t v = 0; v < 11; ++v) day.m_fValue[v] = FloatAt(entry + 8 + 4 * v);  // values 2 to 12
    record.m_DayVector.push_back(day);
  }
  return true;
}

bool DecodeKWLZjlxRealtime(const uint8_t* body, size_t size, CXStringT& code, tag_ZJLX_DETAIL_STRUCT& record) {
  // The 72 bytes after the code are 18 floats: ten from offset 32 and eight from 72, ending at
  // 104.
  if (body == nullptr || size < kCodeField + 72) return false;
  code = TrimmedCode(body, size);
  record = tag_ZJLX_DETAIL_STRUCT();
  // The time is this machine's clock at decoding, not a value taken from the reply.
  record.m_Time = CAdvDateTime::Now();
  // Values 1 and 2 stay 0; values 3 to 12, then the eight flows of values 13 to 20.
  for (size_t v = 0; v < 10; ++v) record.m_fValue[v + 1] = FloatAt(body + kCodeField + 4 * v);
  for (size_t v = 0; v < 8; ++v) record.m_fFlow[v] = FloatAt(body + kCodeField + 40 + 4 * v);
  return true;
}

bool DecodeKWLZlkpd(const uint8_t* body, size_t size, CXStringT& code, tag_ZLKP_CBJG_JGCYD_STRUCT& record) {
  // After the code come a 16-bit number at 32, four floats at 34, and from 50 twenty entries of a
  // 6-byte code and a float.
  if (body == nullptr || size < kZlkpdSize) return false;
  code = TrimmedCode(body, size);
  record = tag_ZLKP_CBJG_JGCYD_STRUCT();
  record.m_wHead = DecodeFixed16(body + 32);
  for (size_t v = 0; v < 4; ++v) record.m_fValue[v] = FloatAt(body + 34 + 4 * v);
  for (size_t i = 0; i < 20; ++i) {
    const uint8_t* entry = body + 50 + 10 * i;
    const float value = FloatAt(entry + 6);
    // An entry whose value is zero, within a millionth, is left out, so the vector may hold fewer
    // than twenty items.
    if (value >= -0.000001f && value <= 0.000001f) continue;
    tag_ZLK_ITEM_STRUCT item;
    // Takes the six bytes as they are, neither trimmed nor converted, and adds no terminating
    // zero.
    std::memcpy(item.m_Code, entry, 6);
    item.m_fValue = value;
    record.m_ItemVector.push_back(item);
  }
  return true;
}

bool DecodeKWLGgyb(const uint8_t* body, size_t size, CXStringT& code, tag_GGYB_STRUCT& record) {
  // This one check covers the fixed layout: counts from 32, period names from 128, two rows of
  // five floats from 192 and 212, years text from 232, and ten details each from 360 and 1280. The
  // last detail ends at 1280 + 920 = 2200.
  if (body == nullptr || size < kGgybSize) return false;
  code = TrimmedCode(body, size);
  record = tag_GGYB_STRUCT();
  for (size_t row = 0; row < 4; ++row) {
    std::array<int32_t, 6> counts{};
    for (size_t k = 0; k < 6; ++k) counts[k] = IntAt(body + 32 + 24 * row + 4 * k);
    record.m_RatingVector.push_back(counts);
  }
  const std::vector<CXStringT> names = PeriodNames(KWLFieldText(body, size, 128, 64));
  // Five items are made whatever the number of names; one without a name keeps an empty period,
  // and its figures are still stored.
  for (size_t i = 0; i < 5; ++i) {
    tag_GGYB_SUMMARY_ITEM_STRUCT item;
    if (i < names.size()) item.m_Period = names[i];
    item.m_fMgsy = FloatAt(body + 192 + 4 * i);
    item.m_fJlr = FloatAt(body + 212 + 4 * i);
    record.m_SummaryVector.push_back(std::move(item));
  }
  const std::vector<CXStringT> years = ForecastYears(KWLFieldText(body, size, 232, 128));
  record.m_MgsyDetailVector = Details(body, size, 360, years);
  record.m_JlrDetailVector = Details(body, size, 1280, years);
  return true;
}

bool DecodeKWLHumanTop10(const uint8_t* body, size_t size, tag_HUMAN_STOCK_TOP10_STRUCT& record) {
  if (body == nullptr || size < kTop10Size) return false;
  record = tag_HUMAN_STOCK_TOP10_STRUCT();
  for (size_t list = 0; list < 4; ++list) {
    for (size_t i = 0; i < 10; ++i) {
      // A list takes 120 bytes, ten rows of an 8-byte code and a float. The last row starts at 360
      // + 108 = 468 and ends at 480, the size checked above.
      const size_t entry = 120 * list + 12 * i;
      const CXStringT code = KWLFieldText(body, size, entry, 8);
      const CMarketMemoryDb::RecordPtr market = CMarketMemoryDb::GetMarketFromSimpleStockCode(code, true);
      // Skipped rows leave no gap: later ones move up, so a list can be shorter than ten and an
      // index is not the row's place in the reply.
      if (market == nullptr) continue;
      tag_HUMAN_TOP10_ROW_STRUCT row;
      row.m_StockID = market->StockID;
      row.m_Code = market->StockCode.Left(6);
      row.m_Name = market->StockName;
      row.m_fValue = FloatAt(body + entry + 8);
      record.m_TopVector[list].push_back(std::move(row));
    }
  }
  return true;
}

bool DecodeKWLLgxg(const uint8_t* body, size_t size, int32_t& tag, std::vector<tag_LGSEARCHRESULT_STRUCT>& rows) {
  if (body == nullptr || size < 8) return false;
  const int32_t count = IntAt(body + 4);
  // The tag and the count take the first 8 bytes, and the entries follow. `tag` and `rows` are
  // changed only after this check.
  if (!EntriesFit(size, 8, count, kLgxgEntry)) return false;
  tag = IntAt(body);
  rows.clear();
  for (int32_t i = 0; i < count; ++i) {
    const size_t entry = 8 + kLgxgEntry * static_cast<size_t>(i);
    const CXStringT code = KWLFieldText(body, size, entry + 8, 44);
    const CMarketMemoryDb::RecordPtr market = CMarketMemoryDb::GetMarketFromSimpleStockCode(code, true);
    if (market == nullptr) continue;
    rows.push_back({IntAt(body + entry), CAdvDateTime(IntAt(body + entry + 4)), market->StockID});
  }
  return true;
}

// In each case the record is stored before it is announced. The announcement carries just a stock
// number, a tag or nothing, so a receiver has to fetch the data from the store and must find the
// new record there.
void HandleKWLDataReply(uint16_t type, const uint8_t* body, size_t size) {
  CXStringT code;
  switch (type) {
    case KWL_REPLY_ZJLX_HISTORY: {
      tag_STOCK_ZJLX_STRUCT record;
      if (!DecodeKWLZjlxHistory(body, size, code, record)) return;
      if (const int32_t stock = StockOf(code, false); stock != 0) {
        CZJLX_History_MemoryDb::AddRecord(stock, record);
        CRelayhub::UpdateSocketZjlxHistoryMsg(stock);
      }
      return;
    }
    case KWL_REPLY_ZJLX_REALTIME: {
      tag_ZJLX_DETAIL_STRUCT record;
      if (!DecodeKWLZjlxRealtime(body, size, code, record)) return;
      // Here AddRecord's result counts too: when it returns false, nothing is announced.
      if (const int32_t stock = StockOf(code, false); stock != 0 && CZJLX_Realtime_MemoryDb::AddRecord(stock, record)) {
        CRelayhub::UpdateSocketZjlxRealtimeMsg(stock);
      }
      return;
    }
    case KWL_REPLY_ZLKPD: {
      tag_ZLKP_CBJG_JGCYD_STRUCT record;
      if (!DecodeKWLZlkpd(body, size, code, record)) return;
      if (const int32_t stock = StockOf(code, true); stock != 0) {
        CZLKPD_MemoryDb::AddRecord(stock, record);
        CRelayhub::UpdateSocketZlkpd_Cbjg_JgcydMsg(stock);
      }
      return;
    }
    case KWL_REPLY_GGYB: {
      tag_GGYB_STRUCT record;
      if (!DecodeKWLGgyb(body, size, code, record)) return;
      if (const int32_t stock = StockOf(code, true); stock != 0) {
        CGgyb_MemoryDb::AddRecord(stock, record);
        CRelayhub::UpdateSocketGgybMsg(stock);
      }
      return;
    }
    case KWL_REPLY_HUMAN_TOP10: {
      tag_HUMAN_STOCK_TOP10_STRUCT record;
      if (!DecodeKWLHumanTop10(body, size, record)) return;
      MemoryDb.m_HumanTop10MemoryDb.SetData(record);
      CRelayhub::UpdateSocketHumanMsg();
      return;
    }
    case KWL_REPLY_LGXG: {
      int32_t tag = 0;
      std::vector<tag_LGSEARCHRESULT_STRUCT> rows;
      // A reply can decode well and still have no rows, when none of its codes is known. Then
      // nothing is stored and its tag is not announced.
      if (!DecodeKWLLgxg(body, size, tag, rows) || rows.empty()) return;
      CLGSearchResultMemoryDb::AddLGSearchs(rows);
      CRelayhub::UpdateSocketLgxgMsg(tag);
      return;
    }
    default:
      return;
  }
}

int ShowKWLMessage(const CXStringT& text, UINT type) {
  // The owner may have been destroyed since it was set, so it is tested at each use; without a
  // live one the box has no owner.
  const HWND owner = IsWindow(g_messageOwner) ? g_messageOwner : 0;
  return MessageBox(owner, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

void SetKWLMessageOwner(HWND owner) { g_messageOwner = owner; }

// Reads exactly one reply per call, blocking as `receive` does, and returns only after its handler
// has finished, including any message box the handler shows.
KWLReadResult ReadKWLReply(const std::function<int(void*, int)>& receive,
                           const std::function<void(uint16_t type)>& whole) {
  // `receive` may deliver fewer bytes than asked, so it is called until the count is full. An end
  // or an error stops the loop, and the caller sees it as a short count.
  const auto readAll = [&receive](uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
      const int n = receive(bytes + got, static_cast<int>(size - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  };
  uint8_t header[kKWLReplyHeaderSize];
  if (readAll(header, sizeof(header)) < sizeof(header)) return KWLReadResult::NoReply;
  const tag_KWL_REPLY_HEADER reply = ReadKWLReplyHeader(header);
  // Tested before the buffer is allocated. The body stays unread in the stream, so another call on
  // the same stream would take body bytes for a header.
  if (reply.length > kKWLMaxReplyLength) return KWLReadResult::TooLong;
  const size_t length = reply.length > 0 ? static_cast<size_t>(reply.length) : 0;
  // One zero after the body: a text that runs to the body's end still ends.
  std::vector<uint8_t> body(length + 1, 0);
  // A length of 0 passes without calling `receive`, so a reply that is a bare header is handled as
  // well.
  if (readAll(body.data(), length) < length) return KWLReadResult::Dropped;
  // Told before the dispatch because handlers may show a message box and not return until the user
  // closes it.
  if (whole) whole(reply.type);
  // Passes the length without the added zero, so the decoders' size checks count only what the
  // server sent.
  DispatchKWLReply(reply.type, body.data(), length);
  return KWLReadResult::Handled;
}

void DispatchKWLReply(uint16_t type, const uint8_t* body, size_t size) {
  switch (type) {
    case KWL_REPLY_LOGIN_OK:
      CRelayhub::UpdateSocketLoginSuccessful();
      return;
    case KWL_REPLY_LOGIN_FAILED: {
      int32_t code = 0;
      CXStringT reason;
      if (!DecodeKWLFailure(body, size, code, reason)) return;
      tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
      // A refused login also forgets the remembered account and password. Saving is skipped when
      // both are already empty, which spares a needless write. This is done before the message
      // box, so the stored login is gone even if the program ends while the box is open.
      if (!setting.m_strLoginAccount.empty() || !setting.m_strLoginPassword.empty()) {
        setting.m_strLoginAccount.clear();
        WipeText(setting.m_strLoginPassword);
        CStockDbSystemSetting::Save();
      }
      ShowKWLMessage(FormatKWLFailure(true, code, reason), MB_OK);
      // Sent once the box is closed, so the login dialog returns to editing after the user has
      // read the reason.
      CRelayhub::UpdateSocketLoginFail(nullptr);
      return;
    }
    case KWL_REPLY_MARQUEE: {
      const CXStringT text = DecodeKWLMarquee(body, size);
      // A marquee has one text, but the announcement takes two, so the same one fills both places.
      AnnounceOrHold(SMT_UpdateSocketPmdMsg, g_heldMarquee, text, text);
      return;
    }
    case KWL_REPLY_POPUP: {
      CXStringT title;
      CXStringT content;
      DecodeKWLPopup(body, size, title, content);
      AnnounceOrHold(SMT_UpdateSocketPopMsg, g_heldPopup, title, content);
      return;
    }
    case KWL_REPLY_PASSWORD_CHANGED:
      ShowKWLMessage(CXStringT(kPasswordChangedText), MB_OK);
      CRelayhub::UpdateSocketChangePwdSuccessful();
      return;
    case KWL_REPLY_PASSWORD_CHANGE_FAILED: {
      int32_t code = 0;
      CXStringT reason;
      if (DecodeKWLFailure(body, size, code, reason)) ShowKWLMessage(FormatKWLFailure(false, code, reason), MB_OK);
      return;
    }
    default:
      HandleKWLDataReply(type, body, size);
      return;
  }
}

// A message whose window is still missing goes back into its slot, so this can be called again
// later without losing it.
void DeliverHeldKWLMessages() {
  // Copies: announcing may run a window's handler, which may bring the next reply in.
  if (g_heldMarquee.held) {
    // The copy is needed for another reason as well: AnnounceOrHold empties the slot before it
    // uses the texts, and references into the slot would then be blank.
    const HeldMessage marquee = g_heldMarquee;
    AnnounceOrHold(SMT_UpdateSocketPmdMsg, g_heldMarquee, marquee.first, marquee.second);
  }
  // Tested only after the marquee went out, so a pop-up held during that announcement is delivered
  // in this call too.
  if (g_heldPopup.held) {
    const HeldMessage popup = g_heldPopup;
    AnnounceOrHold(SMT_UpdateSocketPopMsg, g_heldPopup, popup.first, popup.second);
  }
}

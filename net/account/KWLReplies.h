// The account server's replies as they are read: one reply is a 6-byte header and its
// body (ReadKWLReply), handed by type to its handler (DispatchKWLReply). The login and
// message replies (types 0 to 5) announce and show; each data reply (types 33, 36, 38, 39,
// 256 and 0xA010) is decoded into the side-data store's record, stored, and announced
// through Relayhub.
//
// Every decoder checks the body before it reads: a body shorter than its layout, or a
// count whose entries would run past the body, drops the reply whole (false) and nothing
// is stored; texts are bounded by their fields. Stocks are looked up in the market store
// by their plain codes.
//
// Threading: the thread that reads the replies (the UI thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/XString.h"
#include "platform/core/WinTypes.h"
#include "store/account/AccountRecords.h"

// Decoders: false drops the reply. The code is the reply's (trimmed for 33 to 39).
bool DecodeKWLZjlxHistory(const uint8_t* body, size_t size, CXStringT& code, tag_STOCK_ZJLX_STRUCT& record);
bool DecodeKWLZjlxRealtime(const uint8_t* body, size_t size, CXStringT& code, tag_ZJLX_DETAIL_STRUCT& record);
bool DecodeKWLZlkpd(const uint8_t* body, size_t size, CXStringT& code, tag_ZLKP_CBJG_JGCYD_STRUCT& record);
bool DecodeKWLGgyb(const uint8_t* body, size_t size, CXStringT& code, tag_GGYB_STRUCT& record);
// Rows whose stock the market store does not know are left out.
bool DecodeKWLHumanTop10(const uint8_t* body, size_t size, tag_HUMAN_STOCK_TOP10_STRUCT& record);
bool DecodeKWLLgxg(const uint8_t* body, size_t size, int32_t& tag, std::vector<tag_LGSEARCHRESULT_STRUCT>& rows);

// Hands one reply to its handler: types 33 to 0xA010 here (stored and announced), the
// others ignored. Types 0 to 5 are the socket's (KWLSocket.h).
void HandleKWLDataReply(uint16_t type, const uint8_t* body, size_t size);

// How reading one reply ended.
enum class KWLReadResult {
  Handled,       // a whole reply was read and handed on (or ignored by type)
  NoReply,       // the stream ended (or failed) before a whole header
  Dropped,       // the body stopped short: nothing was handled
  TooLong,       // the header announced more than kKWLMaxReplyLength bytes
};
// Reads one reply through `receive` (bytes up to the count asked; 0 at the end, negative
// on an error) and hands it to DispatchKWLReply; `whole`, when given, is told the reply's
// type first.
KWLReadResult ReadKWLReply(const std::function<int(void*, int)>& receive,
                           const std::function<void(uint16_t type)>& whole = nullptr);
// The reply's handler by type: 0 to 5 here, the data replies in KWLReplies.h. A marquee
// or pop-up message that comes while no window shows that kind (the login reply brings
// them before the main frame is up) is kept, the last of each kind, until
// DeliverHeldKWLMessages finds a window for it.
void DispatchKWLReply(uint16_t type, const uint8_t* body, size_t size);
// Announces the kept marquee and pop-up messages whose windows exist now.
void DeliverHeldKWLMessages();

// A message box over the login dialog (or the program), titled with the program's name.
int ShowKWLMessage(const CXStringT& text, UINT type);
// The window that message boxes belong to (the login dialog while it is open).
void SetKWLMessageOwner(HWND owner);

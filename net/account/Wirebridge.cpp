/*
 * Passes the program's calls on to the account connection and keeps no state of its own: the
 * socket is CKWLSocket's single instance and the endpoint is held beside it. The data requests go
 * through two helpers, which build a packet and hand it to SendRequest. A true result means only
 * that the request went out; the answer comes later through the socket's read notification.
 */
#include "net/account/Wirebridge.h"

#include <string>

#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "net/account/KWLDialogs.h"
#include "net/account/KWLPackets.h"
#include "net/account/KWLReplies.h"
#include "net/account/KWLSocket.h"
#include "store/market/MarketMemoryDb.h"

CWirebridge Wirebridge;

namespace {

// A data request for a stock: its six digits when its code has eight characters, else an
// empty code; false when the stock list does not know the stock.
bool AskForStock(uint16_t type, int stockId) {
  CXStringT code;
  // The connection is tested first, so a stock request with none up ends here without the log line
  // that SendRequest writes for AskForAll.
  if (!CKWLSocket::Get().IsUp() || !CMarketMemoryDb::GetStockCode(stockId, code)) return false;
  std::string digits;
  if (code.size() == 8) {
    // A code of 600000 plus two more characters gives 600000. A unit of 0x80 or above becomes a
    // question mark, because the cast to char would cut it to an unrelated byte.
    for (size_t i = 0; i < 6; ++i) digits += static_cast<char>(code[i] < 0x80 ? code[i] : u'?');
  }
  return CKWLSocket::Get().SendRequest(MakeKWLDataRequest(type, digits));
}

bool AskForAll(uint16_t type) { return CKWLSocket::Get().SendRequest(MakeKWLDataRequest(type, "1")); }

}  // namespace

bool CWirebridge::OpenKWLLoginDialog() {
  CSpecialControlWndBase<CDialog_KWL_Login> dialog;
  // Any ending other than IDOK, a cancel included, counts as not logged in.
  return dialog.DoModal() == IDOK;
}

void CWirebridge::OpenKWLChangePwdDialog() {
  CSpecialControlWndBase<CDialog_KWL_ChangePwd> dialog;
  dialog.DoModal();
}

void CWirebridge::CloseKWLSocket() { CKWLSocket::Get().CloseSocket(); }

bool CWirebridge::Ask_Zjlx_History(int stockId) { return AskForStock(KWL_REQUEST_ZJLX_HISTORY, stockId); }
bool CWirebridge::Ask_Zjlx_Realtime(int stockId) { return AskForStock(KWL_REQUEST_ZJLX_REALTIME, stockId); }
bool CWirebridge::Ask_Zlkpd_Cbjg_Jgcyd(int stockId) { return AskForStock(KWL_REQUEST_ZLKPD, stockId); }
bool CWirebridge::Ask_Ggyb(int stockId) { return AskForStock(KWL_REQUEST_GGYB, stockId); }
bool CWirebridge::Ask_Yjdq(int stockId) { return AskForStock(KWL_REQUEST_YJDQ, stockId); }
bool CWirebridge::Ask_Human_Top10() { return AskForAll(KWL_REQUEST_HUMAN_TOP10); }
bool CWirebridge::Ask_Lgxg() { return AskForAll(KWL_REQUEST_LGXG); }

void CWirebridge::SetAccountEndpoint(const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint) { SetKWLEndpoint(endpoint); }
const tag_ACCOUNT_ENDPOINT_STRUCT& CWirebridge::GetAccountEndpoint() { return KWLEndpoint(); }
bool CWirebridge::IsConnected() { return CKWLSocket::Get().IsUp(); }
void CWirebridge::DeliverHeldMessages() { DeliverHeldKWLMessages(); }

#include "drivers/tongshi/FoxDriver.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "common/ModuleDirectory.h"
#include "drivers/tongshi/StockLibrary.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"

namespace {

// Where the shared memory's name begins; the process id and random digits follow.
constexpr char kShareMemPrefix[] = "/RuvuzidavShareMem";

constexpr int kStateLoggedIn = 2;
constexpr int kStateCodeTables = 4;

// Shared by every FoxTrader driver of the library: how far the host's start-up has come,
// and the packets held back until both code tables have been delivered.
struct FoxStartup {
  int state = 0;
  int codeTables = 0;
  CFoxHoldBack held;
};

FoxStartup& Startup() {
  static FoxStartup startup;
  return startup;
}

}  // namespace

CFoxDriver::CFoxDriver(STKDriverMode mode, CStkReceiver* receiver) : CStkDriver(mode, receiver) {
  m_bCanRequest = true;
}

CFoxDriver::~CFoxDriver() {
  Stop(nullptr);
  m_host.Close();
  m_shareMem.Close();
}

void CFoxDriver::Detect() {
  const CXStringT& folder = GetStockFolder();
  const char16_t* program = m_nMode == 255 ? u"/System/JinzoSTD.exe" : u"/System/ftstkdrv.exe";
  m_vendor = {CXStringT(u"飞狐"), CXStringT(u"2.7"), folder, CXStringT(folder + program)};
  m_bInstalled = FileExists(ToFsPath(m_vendor.strPath));
}

int CFoxDriver::Start(const STK_SOFT_DATA* receiver) {
  if (!CreateReceiverWnd()) return 0;
  if (!m_bStarted) {
    m_shareMem.Close();
    if (!m_shareMem.Create(kShareMemPrefix, kFoxShareMemSize)) return 0;
    tag_FOX_ANNOUNCE_STRUCT announce{};
    announce.tStart = static_cast<int32_t>(time(nullptr));
    announce.nProcessId = static_cast<int32_t>(getpid());
    announce.hReceiverWnd = m_hWnd;
    std::memcpy(m_shareMem.Data(), &announce, sizeof(announce));
    // The host finds the memory by its name, which it cannot work out from the process
    // id alone: the name follows the id.
    const std::vector<std::string> args = {std::to_string(getpid()), m_shareMem.Name()};
    const auto onFrame = [this](uint32_t dwData, std::span<const uint8_t> data) { OnHostFrame(dwData, data); };
    if (!m_host.Launch(ToFsPath(m_vendor.strPath), args, onFrame)) {
      m_shareMem.Close();
      return 0;
    }
  }
  RegisterReceiver(receiver);
  m_bStarted = true;
  return 1;
}

void CFoxDriver::Stop(const STK_SOFT_DATA* receiver) {
  if (!RemoveReceiver(receiver)) return;
  // A host that has gone is not told; the driver is cleaned up all the same, so that a
  // later start launches a new host.
  if (m_host.IsConnected()) SendToHost(FoxQuitMessage());
  m_host.Close();
  m_shareMem.Close();
  DestroyReceiverWnd();
  FreeVendorLibrary();
  ClearEntries();
  m_bStarted = false;
}

bool CFoxDriver::HostWindowExists() const {
  return m_host.IsConnected() && m_announce.hHostWnd == static_cast<uint32_t>(m_host.GetPid());
}

bool CFoxDriver::SendToHost(const std::vector<uint8_t>& message) { return m_host.Send(0, message); }

int CFoxDriver::RequestData(int market, const char* code, int dataType) {
  if (!HostWindowExists()) return 0;
  std::vector<uint8_t> request;
  if (!BuildFoxRequest(static_cast<uint16_t>(market), code, dataType, request)) return 0;
  return SendToHost(request) ? 1 : 0;
}

void CFoxDriver::OnHostFrame(uint32_t dwData, std::span<const uint8_t> data) {
  // Through the receiver window, as the host's copy-data message, naming the sender.
  tag_COPYDATA_STRUCT copyData{dwData, static_cast<uint32_t>(data.size()), data.data()};
  SendMessage(m_hWnd, kCopyDataMessage, static_cast<WPARAM>(m_host.GetPid()), reinterpret_cast<LPARAM>(&copyData));
}

void CFoxDriver::OnStkReceiveData(WPARAM wParam, LPARAM lParam) {
  // Taken only from the host this driver started.
  if (lParam == 0 || m_host.GetPid() <= 0 || wParam != static_cast<WPARAM>(m_host.GetPid())) return;
  const auto& copyData = *reinterpret_cast<const tag_COPYDATA_STRUCT*>(lParam);
  if (copyData.lpData == nullptr) return;
  FoxMessage message;
  if (!ParseFoxMessage({static_cast<const uint8_t*>(copyData.lpData), copyData.cbData}, message)) return;

  FoxStartup& startup = Startup();
  switch (message.nKind) {
    case kFoxGreeting:
      OnGreeting();
      break;
    case kFoxLoggedIn:
      if (startup.state != kStateLoggedIn) {
        DispatchPacket(LoginedPacket(0));
        startup.state = kStateLoggedIn;
      }
      break;
    case kFoxReportData:
      if (message.nSubKind == kFoxSubReports) {
        RtPacket packet;
        if (ConvertFoxReports(message, m_reportCache, packet)) {
          DeliverOrHold(std::move(packet), startup.state < kStateCodeTables && m_nMode != 255);
        }
      }
      break;
    case kFoxMarketData:
      OnMarketData(message);
      break;
    default:
      break;
  }
}

void CFoxDriver::OnGreeting() {
  if (!m_shareMem.IsOpen()) return;
  std::memcpy(&m_announce, m_shareMem.Data(), sizeof(m_announce));
  if (!HostWindowExists()) return;
  SendToHost(FoxGreetingReplyA());
  SendToHost(FoxGreetingReplyB());
}

void CFoxDriver::OnMarketData(const FoxMessage& message) {
  FoxStartup& startup = Startup();
  RtPacket packet;
  switch (message.nSubKind) {
    case kFoxSubCodeTable:
      // An empty table has nothing to deliver, and one shorter than its count cannot be read
      // (its records are refused), but either is a market's table all the same: it counts,
      // or the reports held back for the tables would wait for good.
      if (ConvertFoxCodeTable(message, m_reportCache, packet) && packet.nCount > 0) DispatchPacket(packet);
      if (++startup.codeTables < 2) return;
      // Both markets are known: the held-back packets follow in the order they came.
      for (const RtPacket& held : startup.held.Release()) DispatchPacket(held);
      startup.state = kStateCodeTables;
      startup.codeTables = 0;
      return;
    case kFoxSubMinutes:
      if (ConvertFoxMinutes(message, m_reportCache, packet)) DispatchPacket(packet);
      return;
    case kFoxSubAux228:
      if (ConvertFoxAux228(message, packet)) {
        DeliverOrHold(std::move(packet), startup.state < kStateCodeTables && m_nMode == 255);
      }
      return;
    default:
      if (PassFoxUnits(message, packet)) DispatchPacket(packet);
      return;
  }
}

void CFoxDriver::DeliverOrHold(RtPacket packet, bool hold) {
  if (hold) {
    Startup().held.Hold(std::move(packet));
  } else {
    DispatchPacket(packet);
  }
}

// The driver of the FoxTrader (飞狐) host program (modes 0, 3 and 255): it announces
// itself in shared memory, starts the host program from the System folder beside this
// library, answers its greeting, forwards requests to it, and turns its messages into RT
// packets. Report packets (mode 255: the 228-byte records) are held back from the
// receivers until the host has sent both markets' code tables (an empty one counts), in
// a bounded queue.
//
// The host runs as a child process; its messages come through the channel of
// CHostProcess and reach the receiver window as copy-data messages whose wParam names the
// sending process. Only messages from the child this driver started are taken.
#pragma once

#include <vector>

#include "drivers/tongshi/FoxData.h"
#include "drivers/tongshi/HostProcess.h"
#include "drivers/tongshi/SharedMemory.h"
#include "drivers/tongshi/StkDriver.h"

class CFoxDriver : public CStkDriver {
 public:
  CFoxDriver(STKDriverMode mode, CStkReceiver* receiver);
  ~CFoxDriver() override;

  // Installed when the host program (System/JinzoSTD.exe in mode 255, else
  // System/ftstkdrv.exe) is there.
  void Detect() override;
  // A stopped driver writes its announcement into new shared memory and starts the host
  // with its process id and the memory's name; a missing host program, or one that does
  // not start, makes the start fail. A started driver only registers the receiver.
  int Start(const STK_SOFT_DATA* receiver) override;
  // With the last window gone, tells the host to quit (when it is still there), ends it,
  // removes the shared memory and the receiver window.
  void Stop(const STK_SOFT_DATA* receiver) override;
  // Sends the host the request of types 0, 8 (360 bytes) or 1, 2, 5 (56 bytes); 1 when
  // it was sent, 0 for another type or when the host is not there.
  int RequestData(int market, const char* code, int dataType) override;
  void OnStkReceiveData(WPARAM wParam, LPARAM lParam) override;
  UINT GetDataMessage() const override { return kCopyDataMessage; }

 private:
  // Whether the host has greeted and is there: the window in the announcement it answered
  // names the started child, whose channel is open.
  bool HostWindowExists() const;
  bool SendToHost(const std::vector<uint8_t>& message);
  void OnHostFrame(uint32_t dwData, std::span<const uint8_t> data);
  void OnGreeting();
  void OnMarketData(const FoxMessage& message);
  // Delivers the packet now, or keeps it until both code tables have come.
  void DeliverOrHold(RtPacket packet, bool hold);

  CSharedMemory m_shareMem;
  tag_FOX_ANNOUNCE_STRUCT m_announce{};
  CHostProcess m_host;
};

// What the adapter tests share: the library loaded by its path as a quote program loads
// it, Stock.xml pointing its quote-server client at a fake server, a receiving window
// that keeps a copy of every packet, the fakes put in place, and a message pump.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/RtRecords.h"
#include "drivers/tongshi/StockApi.h"
#include "drivers/tongshi/tests/FakeQuoteServer.h"
#include "platform/core/Module.h"
#include "platform/core/WinTypes.h"

namespace vt::test {

// Writes Stock.xml in the program folder: the client at `server`, and `extra` (XML
// elements) inside Settings.
void WriteStockXml(const CFakeQuoteServer& server, const std::string& extra = "");

// Copies a fake to `path` under the program folder (a new file, so that a copy still
// loaded or running is never written over), making the folders on the way; the full
// path.
std::string PlaceFake(const std::string& fake, const std::string& path);

// Handles the calling thread's messages until `condition` holds or 10 s have passed;
// returns its last answer.
bool PumpUntil(const std::function<bool()>& condition);

// The library and its RT entry points.
class CLoadedStock {
 public:
  CLoadedStock();
  ~CLoadedStock();
  CLoadedStock(const CLoadedStock&) = delete;
  CLoadedStock& operator=(const CLoadedStock&) = delete;

  bool Loaded() const { return m_module != nullptr && Init != nullptr && Quit != nullptr && Request != nullptr; }

  decltype(&RTStockInit) Init = nullptr;
  decltype(&RTStockQuit) Quit = nullptr;
  decltype(&RTRequestData) Request = nullptr;

 private:
  HMODULE m_module = nullptr;
};

// One packet as a receiver got it, with a copy of its data.
struct Packet {
  int dataType = 0;
  int count = 0;
  int mode = 0;
  const void* address = nullptr;
  std::vector<uint8_t> data;
};

// A window that receives packets under kPacketMessage and keeps them. The bytes copied
// are those the type's count covers; K-line and 20-byte packets with a stock unit first
// (`withStockUnit`) cover one unit more.
class CPacketWindow {
 public:
  static constexpr UINT kPacketMessage = WM_USER + 11;

  explicit CPacketWindow(bool withStockUnit = false);
  ~CPacketWindow();
  CPacketWindow(const CPacketWindow&) = delete;
  CPacketWindow& operator=(const CPacketWindow&) = delete;

  STK_SOFT_DATA Receiver() const { return STK_SOFT_DATA{m_hWnd, kPacketMessage, 0, 0}; }
  HWND Handle() const { return m_hWnd; }
  std::vector<Packet>& Packets() { return m_packets; }
  // The data types received, in order.
  std::vector<int> Types() const;

 private:
  HWND m_hWnd = 0;
  bool m_withStockUnit;
  std::vector<Packet> m_packets;
};

// Bytes from a list of parts.
class CBytes {
 public:
  CBytes& U8(uint8_t value);
  CBytes& U16(uint16_t value);
  CBytes& U32(uint32_t value);
  CBytes& F32(float value);
  CBytes& Text(const std::string& text, size_t width);  // zero-filled to width
  CBytes& Zero(size_t count);
  CBytes& Raw(const std::vector<uint8_t>& bytes);
  const std::vector<uint8_t>& Get() const { return m_bytes; }
  operator const std::vector<uint8_t>&() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// A host message: kind, sub-kind and count, then the payload at 292.
std::vector<uint8_t> HostMessage(int32_t kind, int32_t subKind, int32_t count,
                                 const std::vector<uint8_t>& payload = {});

// A text field of a record: its bytes up to the first NUL within `width`.
std::string FieldText(const std::vector<uint8_t>& bytes, size_t at, size_t width);
float FieldFloat(const std::vector<uint8_t>& bytes, size_t at);
uint32_t Field32(const std::vector<uint8_t>& bytes, size_t at);
uint16_t Field16(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace vt::test

#include "drivers/tongshi/tests/StockHarness.h"

#include <chrono>
#include <cstring>
#include <filesystem>

#include "common/Coding.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "testsupport/TestSupport.h"

namespace vt::test {

void WriteStockXml(const CFakeQuoteServer& server, const std::string& extra) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<Settings Version=\"1\">\n<Connect LinkServer=\"" +
      server.LinkServerText() + "\" QuoteServer=\"" + server.QuoteServerText() + "\"/>\n" + extra + "</Settings>\n";
  ReplaceFileAtomically(HomeDir() + "/Stock.xml", text.data(), text.size());
}

std::string PlaceFake(const std::string& fake, const std::string& path) {
  const std::filesystem::path target = HomeDir() + "/" + path;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::remove(target);
  std::filesystem::copy_file(fake, target);
  return target.string();
}

bool PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + vt::test::kWaitDeadline;
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg)) DispatchMessage(&msg);
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    WaitMessage(10);
  }
}

CLoadedStock::CLoadedStock() : m_module(LoadLibrary(STOCK_LIBRARY)) {
  if (m_module == nullptr) return;
  Init = GetProc<decltype(Init)>(m_module, "RTStockInit");
  Quit = GetProc<decltype(Quit)>(m_module, "RTStockQuit");
  Request = GetProc<decltype(Request)>(m_module, "RTRequestData");
}

CLoadedStock::~CLoadedStock() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

namespace {

size_t DataSize(const RT_DATA_HEADER& header, bool withStockUnit) {
  const auto count = static_cast<size_t>(header.nCount < 0 ? 0 : header.nCount);
  const size_t units = count + (withStockUnit ? 1 : 0);
  switch (header.wDataType) {
    case RT_DATA_LOGINED:
      return sizeof(RT_LOGINED_BLOCK);
    case RT_DATA_CODELIST:
      return count * sizeof(RT_CODELIST_RECORD);
    case RT_DATA_REPORT:
      return count == 0 ? 0 : count * DecodeFixed16(static_cast<const uint8_t*>(RtGetData(header)));
    case RT_DATA_PANKOU:
      return sizeof(RT_PANKOU_HEAD) + count * sizeof(RT_PANKOU_MINUTE);
    case RT_DATA_AUX20:
      return units * 20;
    case RT_DATA_AUX228:
      return count * 228;
    case RT_DATA_KLINE_EXTRA:
    case RT_DATA_KLINE_5MIN:
    case RT_DATA_KLINE_DAY:
      return units * 32;
    default:
      return 0;
  }
}

}  // namespace

CPacketWindow::CPacketWindow(bool withStockUnit) : m_withStockUnit(withStockUnit) {
  m_hWnd = CreateCoreWindow([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != kPacketMessage) return 0;
    const auto& header = *reinterpret_cast<const RT_DATA_HEADER*>(lParam);
    Packet packet;
    packet.dataType = static_cast<int>(wParam);
    packet.count = header.nCount;
    packet.mode = header.nDriverMode;
    packet.address = RtGetData(header);
    const auto* data = static_cast<const uint8_t*>(packet.address);
    if (data != nullptr) packet.data.assign(data, data + DataSize(header, m_withStockUnit));
    m_packets.push_back(std::move(packet));
    return 0;
  });
}

CPacketWindow::~CPacketWindow() { DestroyWindow(m_hWnd); }

std::vector<int> CPacketWindow::Types() const {
  std::vector<int> types;
  for (const Packet& packet : m_packets) types.push_back(packet.dataType);
  return types;
}

CBytes& CBytes::U8(uint8_t value) {
  m_bytes.push_back(value);
  return *this;
}

CBytes& CBytes::U16(uint16_t value) {
  m_bytes.resize(m_bytes.size() + 2);
  EncodeFixed16(m_bytes.data() + m_bytes.size() - 2, value);
  return *this;
}

CBytes& CBytes::U32(uint32_t value) {
  m_bytes.resize(m_bytes.size() + 4);
  EncodeFixed32(m_bytes.data() + m_bytes.size() - 4, value);
  return *this;
}

CBytes& CBytes::F32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return U32(bits);
}

CBytes& CBytes::Text(const std::string& text, size_t width) {
  const size_t start = m_bytes.size();
  m_bytes.resize(start + width, 0);
  std::memcpy(m_bytes.data() + start, text.data(), std::min(text.size(), width));
  return *this;
}

CBytes& CBytes::Zero(size_t count) {
  m_bytes.resize(m_bytes.size() + count, 0);
  return *this;
}

CBytes& CBytes::Raw(const std::vector<uint8_t>& bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

std::string FieldText(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
  if (at + width > bytes.size()) return "<out of range>";
  const auto* begin = reinterpret_cast<const char*>(bytes.data() + at);
  return std::string(begin, strnlen(begin, width));
}

float FieldFloat(const std::vector<uint8_t>& bytes, size_t at) {
  float value = -12345;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

uint32_t Field32(const std::vector<uint8_t>& bytes, size_t at) {
  return at + 4 <= bytes.size() ? DecodeFixed32(bytes.data() + at) : 0xDEADBEEF;
}

std::vector<uint8_t> HostMessage(int32_t kind, int32_t subKind, int32_t count, const std::vector<uint8_t>& payload) {
  return CBytes().U32(kind).U32(subKind).U32(count).Zero(280).Raw(payload);
}

uint16_t Field16(const std::vector<uint8_t>& bytes, size_t at) {
  return at + 2 <= bytes.size() ? DecodeFixed16(bytes.data() + at) : 0xDEAD;
}

}  // namespace vt::test

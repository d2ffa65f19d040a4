#include "store/setting/SystemSetting.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "common/Coding.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "store/flatfile/DatFile.h"
#include "store/setting/SettingCipher.h"

void tag_COSTWND_DEFAULT_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(m_nDistribution).WriteFloat(m_fDecay).WriteFloat(m_fBoldLimit).WriteInt32(m_nNoCapitalDays);
    ar.WriteByte(m_bFine).WriteSorted(m_FireBands).WriteSorted(m_ActiveBands);
  } else {
    ar.ReadSorted(m_ActiveBands, std::greater<>()).ReadSorted(m_FireBands, std::less<>()).ReadByte(m_bFine);
    ar.ReadInt32(m_nNoCapitalDays).ReadFloat(m_fBoldLimit).ReadFloat(m_fDecay).ReadInt32(m_nDistribution);
  }
}

void tag_STOCK_SYSTEMSETTING_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(m_nCurTemplateID).WriteInt32(m_nCurPageID);  // the pair (template, page)
    ar.Write(m_CostWndDefault);
    ar.WriteByte(m_bUseJhjj).WriteInt32(m_nDefaultStockID);
    ar.WriteByte(m_bRememberLogin).WriteString(m_strLoginAccount).WriteString(m_strLoginPassword);
    ar.WriteTime(m_LastDownloadMarketDate).WriteTime(m_LastDownloadQxDate);
    ar.WriteTime(m_LastDownloadFinanceDate).WriteTime(m_LastDownloadStockNameHistoryDate);
    ar.WriteByte(m_bGradientFst).WriteByte(m_bExtendWndFst).WriteByte(m_bExtendWndKLine);
    ar.WriteInt32(m_nGapMode).WriteRaw(m_nExtendWndDefaultButtonID);
  } else {
    ar.ReadRaw(m_nExtendWndDefaultButtonID).ReadInt32(m_nGapMode);
    ar.ReadByte(m_bExtendWndKLine).ReadByte(m_bExtendWndFst).ReadByte(m_bGradientFst);
    ar.ReadTime(m_LastDownloadStockNameHistoryDate).ReadTime(m_LastDownloadFinanceDate);
    ar.ReadTime(m_LastDownloadQxDate).ReadTime(m_LastDownloadMarketDate);
    ar.ReadString(m_strLoginPassword).ReadString(m_strLoginAccount).ReadByte(m_bRememberLogin);
    ar.ReadInt32(m_nDefaultStockID).ReadByte(m_bUseJhjj);
    ar.Read(m_CostWndDefault);
    ar.ReadInt32(m_nCurPageID).ReadInt32(m_nCurTemplateID);
  }
}

// ---- CStockSystemSettingMemoryDb

namespace {

// Built on first use, not while the library loads.
tag_STOCK_SYSTEMSETTING_STRUCT& TheRecord() {
  static tag_STOCK_SYSTEMSETTING_STRUCT record;
  return record;
}

}  // namespace

tag_STOCK_SYSTEMSETTING_STRUCT& CStockSystemSettingMemoryDb::GetSettingRecord() { return TheRecord(); }

void CStockSystemSettingMemoryDb::SetSettingRecord(const tag_STOCK_SYSTEMSETTING_STRUCT& record) {
  tag_STOCK_SYSTEMSETTING_STRUCT& target = TheRecord();
  target = record;
  CostBandList& fire = target.m_CostWndDefault.m_FireBands;
  CostBandList& active = target.m_CostWndDefault.m_ActiveBands;
  std::sort(fire.begin(), fire.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(active.begin(), active.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}

int32_t CStockSystemSettingMemoryDb::GetCurTemplateID() { return TheRecord().m_nCurTemplateID; }
void CStockSystemSettingMemoryDb::SetCurTemplateID(int32_t id) { TheRecord().m_nCurTemplateID = id; }
int32_t CStockSystemSettingMemoryDb::GetCurPageID() { return TheRecord().m_nCurPageID; }
void CStockSystemSettingMemoryDb::SetCurPageID(int32_t id) { TheRecord().m_nCurPageID = id; }
tag_COSTWND_DEFAULT_STRUCT& CStockSystemSettingMemoryDb::GetCostInitialization() {
  return TheRecord().m_CostWndDefault;
}
int32_t CStockSystemSettingMemoryDb::GetDefaultStockID() { return TheRecord().m_nDefaultStockID; }
void CStockSystemSettingMemoryDb::SetDefaultStockID(int32_t stockId) { TheRecord().m_nDefaultStockID = stockId; }

CAdvDateTime CStockSystemSettingMemoryDb::GetLastDownloadMarketDate() { return TheRecord().m_LastDownloadMarketDate; }
void CStockSystemSettingMemoryDb::SetLastDownloadMarketDate(CAdvDateTime date) {
  TheRecord().m_LastDownloadMarketDate = date;
}
CAdvDateTime CStockSystemSettingMemoryDb::GetLastDownloadQxDate() { return TheRecord().m_LastDownloadQxDate; }
void CStockSystemSettingMemoryDb::SetLastDownloadQxDate(CAdvDateTime date) { TheRecord().m_LastDownloadQxDate = date; }
CAdvDateTime CStockSystemSettingMemoryDb::GetLastDownloadFinanceDate() { return TheRecord().m_LastDownloadFinanceDate; }
void CStockSystemSettingMemoryDb::SetLastDownloadFinanceDate(CAdvDateTime date) {
  TheRecord().m_LastDownloadFinanceDate = date;
}
CAdvDateTime CStockSystemSettingMemoryDb::GetLastDownloadStockNameHistoryDate() {
  return TheRecord().m_LastDownloadStockNameHistoryDate;
}
void CStockSystemSettingMemoryDb::SetLastDownloadStockNameHistoryDate(CAdvDateTime date) {
  TheRecord().m_LastDownloadStockNameHistoryDate = date;
}

int32_t CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE mode) {
  if (mode < 0 || mode > 2) return -1;
  return TheRecord().m_nExtendWndDefaultButtonID[mode];
}

void CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE mode, int32_t buttonId) {
  if (mode < 0 || mode > 2) return;
  TheRecord().m_nExtendWndDefaultButtonID[mode] = buttonId;
}

// ---- CStockDbSystemSetting

namespace {

using CipherKey = std::array<uint8_t, kCipherKeySize>;

constexpr std::u16string_view kSealedMark = u"enc1:";
// Binds a sealed text to this one field, so it cannot pass for another secret.
constexpr std::string_view kPasswordContext = "SystemSetting.Dat/m_strLoginPassword";
constexpr const char* kKeyFileName = "/SettingKey.Dat";

CXStringT SettingPath() { return GetModuleDirectory() + u"/Data/SystemSetting.Dat"; }

// The user's own folder of this program's settings, outside the program folder, so that
// a copy of Data/ never carries the key: $XDG_CONFIG_HOME/vantora, or
// $HOME/.config/vantora; empty when neither names an absolute folder.
std::string KeyFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/vantora";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config/vantora";
  }
  return {};
}

// Where earlier versions kept the key. It is still read, to open passwords sealed under
// it, and removed by the next save.
std::string DataKeyPath() { return ToFsPath(GetModuleDirectory() + u"/Data") + kKeyFileName; }

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and its missing parents, each one made readable by the user alone;
// folders that exist are left as they are.
bool MakePrivateFolder(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) == 0) {
      ::chmod(part.c_str(), 0700);  // whatever the umask
    } else if (!IsFolder(part)) {
      return false;
    }
    if (slash == std::string::npos) break;
  }
  return true;
}

std::span<const uint8_t> PasswordContext() {
  return {reinterpret_cast<const uint8_t*>(kPasswordContext.data()), kPasswordContext.size()};
}

bool RandomBytes(uint8_t* out, size_t n) {
  while (n > 0) {
    const ssize_t got = ::getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool ReadKey(const std::string& path, CipherKey& key) {
  std::vector<uint8_t> bytes;
  if (path.empty() || !ReadFileBytes(path, bytes, key.size()) || bytes.size() != key.size()) return false;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return true;
}

// The user's key; a missing or damaged key file is replaced by a fresh key.
bool ReadOrMakeKey(CipherKey& key) {
  const std::string folder = KeyFolder();
  if (folder.empty()) return false;
  const std::string path = folder + kKeyFileName;
  if (ReadKey(path, key)) return true;
  return MakePrivateFolder(folder) && RandomBytes(key.data(), key.size()) &&
         ReplaceFileAtomically(path, key.data(), key.size(), 0600);
}

void AppendHex(CXStringT& text, std::span<const uint8_t> bytes) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
}

int HexValue(char16_t digit) {
  if (digit >= u'0' && digit <= u'9') return digit - u'0';
  if (digit >= u'a' && digit <= u'f') return digit - u'a' + 10;
  if (digit >= u'A' && digit <= u'F') return digit - u'A' + 10;
  return -1;
}

bool ParseHex(std::u16string_view text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.resize(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

// Overwrites the bytes of a password's copy before they are let go.
void WipeBytes(std::vector<uint8_t>& bytes) {
  volatile uint8_t* data = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) data[i] = 0;
  bytes.clear();
}

void WipePasswordText(CXStringT& text) {
  text.resize(text.capacity());
  volatile char16_t* units = text.data();
  for (size_t i = 0; i < text.size(); ++i) units[i] = 0;
  text.clear();
}

// The text stored for a password. When it cannot be sealed (no key, no randomness) the
// password is not remembered on disk rather than written in the clear.
CXStringT SealPassword(const CXStringT& password) {
  if (password.empty()) return {};
  CipherKey key;
  uint8_t nonce[kCipherNonceSize];
  if (!ReadOrMakeKey(key) || !RandomBytes(nonce, sizeof(nonce))) return {};
  std::vector<uint8_t> plain(password.size() * 2);
  for (size_t i = 0; i < password.size(); ++i) EncodeFixed16(&plain[2 * i], password[i]);
  std::vector<uint8_t> sealed;
  const bool done = AeadSeal(key, nonce, PasswordContext(), plain, sealed);
  WipeBytes(plain);
  if (!done) return {};
  CXStringT text(kSealedMark);
  AppendHex(text, nonce);
  AppendHex(text, sealed);
  return text;
}

// The password a stored text stands for: a sealed text opened with the user's key (or
// the key an earlier version kept in Data/), any other text as it is (files written
// before passwords were sealed); empty when it cannot open.
CXStringT OpenPassword(const CXStringT& stored) {
  if (!stored.View().starts_with(kSealedMark)) return stored;
  std::vector<uint8_t> bytes;
  if (!ParseHex(stored.View().substr(kSealedMark.size()), bytes)) return {};
  if (bytes.size() < kCipherNonceSize + kCipherTagSize || (bytes.size() - kCipherNonceSize) % 2 != 0) return {};
  const std::span<const uint8_t> all(bytes);
  const std::string folder = KeyFolder();
  std::vector<uint8_t> plain;
  bool opened = false;
  for (const std::string& path : {folder.empty() ? std::string() : folder + kKeyFileName, DataKeyPath()}) {
    CipherKey key;
    if (ReadKey(path, key) &&
        AeadOpen(key, all.first<kCipherNonceSize>(), PasswordContext(), all.subspan(kCipherNonceSize), plain)) {
      opened = true;
      break;
    }
  }
  if (!opened || plain.size() % 2 != 0) {
    WipeBytes(plain);
    return {};
  }
  CXStringT password;
  password.resize(plain.size() / 2);
  for (size_t i = 0; i < password.size(); ++i) password[i] = static_cast<char16_t>(DecodeFixed16(&plain[2 * i]));
  WipeBytes(plain);
  return password;
}

}  // namespace

bool CStockDbSystemSetting::Save() {
  try {
    tag_STOCK_SYSTEMSETTING_STRUCT stored = CStockSystemSettingMemoryDb::GetSettingRecord();
    // The password reaches the disk only when the user asked to have it remembered, and
    // this copy of it does not outlive the sealing.
    CXStringT sealed = stored.m_bRememberLogin ? SealPassword(stored.m_strLoginPassword) : CXStringT();
    WipePasswordText(stored.m_strLoginPassword);
    stored.m_strLoginPassword = std::move(sealed);
    if (!SaveDatFile(SettingPath(), stored, 0600)) return false;
    // The file now needs no key in Data/; one left there would travel with every copy.
    DeleteFile(DataKeyPath());
    return true;
  } catch (const std::exception&) {
    return false;  // the previous file stays
  }
}

void CStockDbSystemSetting::Load() {
  tag_STOCK_SYSTEMSETTING_STRUCT record;
  if (LoadDatFile(SettingPath(), record)) {
    record.m_strLoginPassword = OpenPassword(record.m_strLoginPassword);
    CStockSystemSettingMemoryDb::SetSettingRecord(record);
    WipePasswordText(record.m_strLoginPassword);  // the store's copy is the one kept
  } else {
    CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  }
}

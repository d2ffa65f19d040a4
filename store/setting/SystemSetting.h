// The system setting: the user settings that belong to no template, library or list, in
// one record per process, kept across runs in Data/SystemSetting.Dat.
//
// Threading: none. The main program's UI thread and the account-server client read and
// write the record in place without a lock, one at a time.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"
#include "store/setting/KlineMode.h"

// Colour bands of the cost-distribution pages: (days, colour 0x00BBGGRR), kept sorted by
// days; equal days stay in the order they were added.
using CostBandList = std::vector<std::pair<int32_t, int32_t>>;

// Defaults of the moving cost-distribution window ("移动成本分布设置").
struct DATAVAULT_EXPORT tag_COSTWND_DEFAULT_STRUCT {
  int32_t m_nDistribution = 0;     // 0 even ("平均分布"), 1 triangular ("三角形分布")
  float m_fDecay = 1.0f;           // historical turnover decay, 0.1 to 9.0
  float m_fBoldLimit = 10.0f;      // bold lines below this 90% concentration, 1.0 to 90.0
  int32_t m_nNoCapitalDays = 100;  // days of volume without circulating-share data
  bool m_bFine = false;            // finer computation
  // "火焰山": ascending days.
  CostBandList m_FireBands = {{5, 0x0000FF}, {30, 0x0055FF}, {60, 0x00AAFF}, {120, 0x00FFFF}};
  // "活跃度": descending days.
  CostBandList m_ActiveBands = {{120, 0x00FF00}, {60, 0x55AA00}, {30, 0xAA5500}, {5, 0xFF0000}};

  void Serialize(CByteArchive& ar);
};

struct DATAVAULT_EXPORT tag_STOCK_SYSTEMSETTING_STRUCT {
  int32_t m_nCurTemplateID = -1;
  int32_t m_nCurPageID = -1;
  tag_COSTWND_DEFAULT_STRUCT m_CostWndDefault;
  bool m_bUseJhjj = true;  // intraday charts start with the call auction ("显示集合竞价")
  int32_t m_nDefaultStockID = -1;
  // The login block of the account server.
  bool m_bRememberLogin = false;
  CXStringT m_strLoginAccount;
  // In the clear here only: CStockDbSystemSetting stores it protected (see below).
  CXStringT m_strLoginPassword;
  CAdvDateTime m_LastDownloadMarketDate;
  CAdvDateTime m_LastDownloadQxDate;
  CAdvDateTime m_LastDownloadFinanceDate;
  CAdvDateTime m_LastDownloadStockNameHistoryDate;
  bool m_bGradientFst = true;                             // "渐变渲染分时图"
  bool m_bExtendWndFst = true;                            // extension panel open under the intraday chart
  bool m_bExtendWndKLine = true;                          // the same for the other chart modes
  int32_t m_nGapMode = 0;                                 // 0 gaps hidden, 1 to 3 shown
  int32_t m_nExtendWndDefaultButtonID[3] = {-1, -1, -1};  // per KLINE_MODE, -1 none

  // 166 bytes with the defaults.
  void Serialize(CByteArchive& ar);
};

// The process's one setting record, with the defaults until CStockDbSystemSetting::Load.
class DATAVAULT_EXPORT CStockSystemSettingMemoryDb {
 public:
  // Callers read and change the fields in place.
  static tag_STOCK_SYSTEMSETTING_STRUCT& GetSettingRecord();
  // Copies every field; the band lists are then sorted by days (fire bands ascending,
  // activity bands descending), equal days in no guaranteed order.
  static void SetSettingRecord(const tag_STOCK_SYSTEMSETTING_STRUCT& record);

  static int32_t GetCurTemplateID();
  static void SetCurTemplateID(int32_t id);
  static int32_t GetCurPageID();
  static void SetCurPageID(int32_t id);
  static tag_COSTWND_DEFAULT_STRUCT& GetCostInitialization();
  static int32_t GetDefaultStockID();
  static void SetDefaultStockID(int32_t stockId);

  static CAdvDateTime GetLastDownloadMarketDate();
  static void SetLastDownloadMarketDate(CAdvDateTime date);
  static CAdvDateTime GetLastDownloadQxDate();
  static void SetLastDownloadQxDate(CAdvDateTime date);
  static CAdvDateTime GetLastDownloadFinanceDate();
  static void SetLastDownloadFinanceDate(CAdvDateTime date);
  static CAdvDateTime GetLastDownloadStockNameHistoryDate();
  static void SetLastDownloadStockNameHistoryDate(CAdvDateTime date);

  // The pressed extension-panel button of a chart mode. Modes other than 0, 1 and 2 read
  // -1 and write nothing.
  static int32_t GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE mode);
  static void SetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE mode, int32_t buttonId);
};

// Moves the record to and from GetModuleDirectory() + "/Data/SystemSetting.Dat" (mode
// 0600). The login password is stored only when m_bRememberLogin is set, and never in
// the clear: the file holds it sealed with ChaCha20-Poly1305 (OpenSSL) under a random key
// of the user, kept outside the program folder in $XDG_CONFIG_HOME/vantora/SettingKey.Dat
// (or $HOME/.config/vantora/; file mode 0600, folder 0700, made at the first save that
// needs it), as the text "enc1:" + hex(nonce, ciphertext, tag); an empty password stays
// an empty string. A key that earlier versions kept in Data/SettingKey.Dat still opens
// what it sealed and is removed by the next save.
class DATAVAULT_EXPORT CStockDbSystemSetting {
 public:
  // False when the file could not be written; a failed save leaves the previous file.
  static bool Save();
  // The file's record, or the defaults when the file is missing or does not read. A
  // password that cannot be opened (missing or wrong key, damaged text) loads empty; a
  // clear one from an older file is taken as it is and sealed (or, not remembered,
  // dropped) at the next save.
  static void Load();
};

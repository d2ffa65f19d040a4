// The system setting: its file, its defaults, the band order, and a password that is
// never on disk in the clear, stored only when remembered, under a key outside Data/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "store/flatfile/DatFile.h"
#include "store/setting/SystemSetting.h"
#include "store/tests/TestRecords.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::ImageOf;
using Bytes = std::vector<uint8_t>;

// Checks how the system setting travels between the record in memory and SystemSetting.Dat, with
// most of the care given to the login password. Tests edit the shared record, call Save, put a
// default record in its place and call Load, so that what they then see came from the file. Stored
// and Store go to the file directly and pass by the sealing, which shows or plants the password
// field exactly as it lies on disk. The fixture removes the setting file and both possible key
// files before each test and resets the record on both sides, because record and folders outlive a
// single test.
class SystemSetting : public testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test works without its
    // folder.
    ASSERT_TRUE(CreateDirectories(Data()));
    DeleteFile(SettingFile());
    DeleteFile(KeyFile());
    DeleteFile(DataKeyFile());
    CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  }
  void TearDown() override { CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT()); }

  static std::string Data() { return vt::test::HomeDir() + "/Data"; }
  static std::string SettingFile() { return Data() + "/SystemSetting.Dat"; }
  // The user's key, in the configuration folder the test main points XDG_CONFIG_HOME at.
  static std::string KeyFolder() { return vt::test::HomeDir() + "/config/vantora"; }
  static std::string KeyFile() { return KeyFolder() + "/SettingKey.Dat"; }
  // Where earlier versions kept the key.
  static std::string DataKeyFile() { return Data() + "/SettingKey.Dat"; }
  // Gives the permission bits alone, without the file type. A path that cannot be read gives 0,
  // which matches none of the modes the tests expect.
  static unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // The record as the file holds it, password field as stored.
  static tag_STOCK_SYSTEMSETTING_STRUCT Stored() {
    tag_STOCK_SYSTEMSETTING_STRUCT stored;
    EXPECT_TRUE(LoadDatFile(FromUtf8(SettingFile()), stored));
    return stored;
  }
  // Writes the record as given, so a clear or damaged password can be planted in a file whose
  // checksum is still right. A failed ASSERT here ends this helper only, not the calling test.
  static void Store(const tag_STOCK_SYSTEMSETTING_STRUCT& record) {
    ASSERT_TRUE(SaveDatFile(FromUtf8(SettingFile()), record));
  }
  // Looks for the text as UTF-16 with the low byte first, the form in which the file holds
  // strings. For example, \"t\" is searched for as 0x74 0x00. Without the second byte of each unit
  // a clear password would go unnoticed.
  static bool FileHolds(const std::string& path, const CXStringT& text) {
    const Bytes file = vt::test::ReadBytes(path);
    Bytes needle;
    for (char16_t unit : text) {
      needle.push_back(static_cast<uint8_t>(unit));
      needle.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return std::search(file.begin(), file.end(), needle.begin(), needle.end()) != file.end();
  }
};

TEST_F(SystemSetting, DefaultsAre166BytesAndComeBackFromAMissingFile) {
  CStockDbSystemSetting::Save();
  // The file is four bytes longer than its payload: 170 against 166.
  EXPECT_EQ(GetFileSize(SettingFile()), 170);
  CByteArchive payload;
  ASSERT_TRUE(ReadDatFile(FromUtf8(SettingFile()), payload));
  EXPECT_EQ(payload.Size(), 166u);
  EXPECT_FALSE(FileExists(KeyFile())) << "an empty password needs no key";

  // Change everything, then load with no file: exactly the defaults.
  tag_STOCK_SYSTEMSETTING_STRUCT& record = CStockSystemSettingMemoryDb::GetSettingRecord();
  // The reference leads to the live record, so these lines change the shared setting itself.
  // Values that differ from the defaults show that Load resets the record when the file is
  // missing, and does not just leave it alone.
  record.m_nCurTemplateID = 3;
  record.m_bUseJhjj = false;
  record.m_strLoginAccount = u"someone";
  record.m_CostWndDefault.m_FireBands.clear();
  DeleteFile(SettingFile());
  CStockDbSystemSetting::Load();

  const tag_STOCK_SYSTEMSETTING_STRUCT& loaded = CStockSystemSettingMemoryDb::GetSettingRecord();
  EXPECT_EQ(loaded.m_nCurTemplateID, -1);
  EXPECT_EQ(loaded.m_nCurPageID, -1);
  EXPECT_EQ(loaded.m_nDefaultStockID, -1);
  EXPECT_TRUE(loaded.m_bUseJhjj);
  EXPECT_TRUE(loaded.m_bGradientFst);
  EXPECT_TRUE(loaded.m_bExtendWndFst);
  EXPECT_TRUE(loaded.m_bExtendWndKLine);
  EXPECT_EQ(loaded.m_nGapMode, 0);
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(loaded.m_nExtendWndDefaultButtonID[mode], -1);
  EXPECT_FALSE(loaded.m_bRememberLogin);
  EXPECT_TRUE(loaded.m_strLoginAccount.empty());
  EXPECT_TRUE(loaded.m_strLoginPassword.empty());
  // A default-constructed date is 1 January 1971, which here stands for a download that has not
  // happened yet.
  const CAdvDateTime unset;
  EXPECT_EQ(unset, CAdvDateTime(1971, 1, 1));
  EXPECT_EQ(loaded.m_LastDownloadMarketDate, unset);
  EXPECT_EQ(loaded.m_LastDownloadQxDate, unset);
  EXPECT_EQ(loaded.m_LastDownloadFinanceDate, unset);
  EXPECT_EQ(loaded.m_LastDownloadStockNameHistoryDate, unset);
  const tag_COSTWND_DEFAULT_STRUCT& cost = loaded.m_CostWndDefault;
  EXPECT_EQ(cost.m_nDistribution, 0);
  EXPECT_EQ(cost.m_fDecay, 1.0f);
  EXPECT_EQ(cost.m_fBoldLimit, 10.0f);
  EXPECT_EQ(cost.m_nNoCapitalDays, 100);
  EXPECT_FALSE(cost.m_bFine);
  // The two lists run in opposite directions: fire bands by rising first number, active bands by
  // falling first number.
  EXPECT_EQ(cost.m_FireBands, (CostBandList{{5, 0x0000FF}, {30, 0x0055FF}, {60, 0x00AAFF}, {120, 0x00FFFF}}));
  EXPECT_EQ(cost.m_ActiveBands, (CostBandList{{120, 0x00FF00}, {60, 0x55AA00}, {30, 0xAA5500}, {5, 0xFF0000}}));
}

TEST_F(SystemSetting, EveryFieldRoundTripsAndADamagedFileGivesTheDefaults) {
  tag_STOCK_SYSTEMSETTING_STRUCT& record = CStockSystemSettingMemoryDb::GetSettingRecord();
  record.m_nCurTemplateID = 4;
  record.m_nCurPageID = 5;
  record.m_CostWndDefault.m_nDistribution = 1;
  record.m_CostWndDefault.m_fDecay = 2.5f;
  record.m_CostWndDefault.m_fBoldLimit = 45.0f;
  record.m_CostWndDefault.m_nNoCapitalDays = 250;
  record.m_CostWndDefault.m_bFine = true;
  record.m_bUseJhjj = false;
  record.m_nDefaultStockID = 808333328;
  record.m_bRememberLogin = true;
  record.m_strLoginAccount = u"账户01";
  record.m_LastDownloadMarketDate = CAdvDateTime(2024, 3, 15, 9, 0, 0);
  record.m_LastDownloadQxDate = CAdvDateTime(2024, 3, 14);
  record.m_LastDownloadFinanceDate = CAdvDateTime(2024, 3, 13);
  record.m_LastDownloadStockNameHistoryDate = CAdvDateTime(2024, 2, 1);
  record.m_bGradientFst = false;
  record.m_bExtendWndFst = false;
  record.m_bExtendWndKLine = false;
  record.m_nGapMode = 3;
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_FST, 1007);
  // The image is taken before saving, so the comparison after the load covers each field that is
  // written to the file, without naming them one by one.
  const Bytes saved = ImageOf(record);

  CStockDbSystemSetting::Save();
  // Without this reset the comparison would pass even if Load did nothing.
  CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  CStockDbSystemSetting::Load();
  EXPECT_EQ(ImageOf(CStockSystemSettingMemoryDb::GetSettingRecord()), saved);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_FST), 1007);

  // One byte changed: the checksum fails and the load gives exactly the defaults.
  Bytes file = vt::test::ReadBytes(SettingFile());
  // The record in memory still holds the good values from the load before, so the check also shows
  // that a damaged file replaces them with defaults.
  file[20] ^= 0x40;
  vt::test::WriteBytes(SettingFile(), file);
  CStockDbSystemSetting::Load();
  EXPECT_EQ(ImageOf(CStockSystemSettingMemoryDb::GetSettingRecord()), ImageOf(tag_STOCK_SYSTEMSETTING_STRUCT()));
}

TEST_F(SystemSetting, BandsComeBackInTheirListsOrder) {
  tag_COSTWND_DEFAULT_STRUCT& cost = CStockSystemSettingMemoryDb::GetCostInitialization();
  // Both lists are given in the wrong order on purpose: fire bands must come back rising (5, 30)
  // and active bands falling (60, 5), each colour staying with its number.
  cost.m_FireBands = {{30, 0x111111}, {5, 0x222222}};
  cost.m_ActiveBands = {{5, 0x333333}, {60, 0x444444}};
  CStockDbSystemSetting::Save();
  CStockDbSystemSetting::Load();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_FireBands, (CostBandList{{5, 0x222222}, {30, 0x111111}}));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_ActiveBands, (CostBandList{{60, 0x444444}, {5, 0x333333}}));

  // No file is involved here: SetSettingRecord alone puts the lists in order, so code that reads
  // the bands after it can count on that order.
  tag_STOCK_SYSTEMSETTING_STRUCT unsorted;
  unsorted.m_CostWndDefault.m_FireBands = {{120, 1}, {5, 2}, {60, 3}};
  unsorted.m_CostWndDefault.m_ActiveBands = {{5, 1}, {120, 2}, {30, 3}};
  CStockSystemSettingMemoryDb::SetSettingRecord(unsorted);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_FireBands, (CostBandList{{5, 2}, {60, 3}, {120, 1}}));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCostInitialization().m_ActiveBands, (CostBandList{{120, 2}, {30, 3}, {5, 1}}));
}

TEST_F(SystemSetting, ExtensionButtonsOutsideTheThreeModesAreNeitherReadNorWritten) {
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_NONE, 10);
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_KLINE, 11);
  // Modes 3 and -1 lie just outside the array of three ids. A write through them would land in
  // neighbouring memory, so it has to be ignored.
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(3), 12);
  CStockSystemSettingMemoryDb::SetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(-1), 13);
  const int32_t* ids = CStockSystemSettingMemoryDb::GetSettingRecord().m_nExtendWndDefaultButtonID;
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{10, 11, -1}));
  // Reading outside the range gives -1, the same answer as for a mode with no button chosen.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(3)), -1);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(static_cast<KLINE_MODE>(-1)), -1);
}

TEST_F(SystemSetting, PasswordIsSealedOnDiskAndOpensWithTheKey) {
  // Mixes Chinese and ASCII characters, so both bytes of a UTF-16 unit have to survive the
  // sealing.
  const CXStringT password = u"秘密Pass-123";
  CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin = true;
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount = u"trader";
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword = password;
  CStockDbSystemSetting::Save();

  EXPECT_FALSE(FileHolds(SettingFile(), password));
  // The account is stored in the clear. Finding it also proves that FileHolds can find text in
  // this file, which gives the negative check above its meaning.
  EXPECT_TRUE(FileHolds(SettingFile(), u"trader"));
  // The prefix tells sealed text from a clear password; what follows it is hex digits.
  EXPECT_TRUE(Stored().m_strLoginPassword.View().starts_with(u"enc1:"));
  EXPECT_EQ(GetFileSize(KeyFile()), 32);
  EXPECT_EQ(ModeOf(KeyFile()), 0600u);
  EXPECT_EQ(ModeOf(KeyFolder()), 0700u);
  EXPECT_EQ(ModeOf(vt::test::HomeDir() + "/config"), 0700u) << "a missing configuration folder is made private";
  EXPECT_EQ(ModeOf(SettingFile()), 0600u);
  EXPECT_FALSE(FileExists(DataKeyFile())) << "a copy of Data/ carries no key";
  // Save has to seal a copy. If it sealed the live record, the session would go on with the sealed
  // text as its password.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, password) << "memory keeps the clear password";

  CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  CStockDbSystemSetting::Load();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, password);
  EXPECT_TRUE(CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin);

  // Each save seals afresh; the key stays.
  const Bytes key = vt::test::ReadBytes(KeyFile());
  // Taken from the file and not from memory, where the password is in the clear and would be the
  // same after both saves.
  const CXStringT firstText = Stored().m_strLoginPassword;
  CStockDbSystemSetting::Save();
  EXPECT_NE(Stored().m_strLoginPassword, firstText) << "a fresh nonce per save";
  EXPECT_EQ(vt::test::ReadBytes(KeyFile()), key);
}

// Whatever is wrong with the key or the sealed text, the password loads empty and the
// rest of the record loads as saved.
TEST_F(SystemSetting, PasswordThatCannotBeOpenedLoadsEmpty) {
  CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin = true;
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount = u"trader";
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword = u"secret";
  CStockDbSystemSetting::Save();
  // The good key, file record and sealed text are kept here, because each case below damages one
  // of them and the next case needs them whole again.
  const Bytes key = vt::test::ReadBytes(KeyFile());
  const tag_STOCK_SYSTEMSETTING_STRUCT stored = Stored();
  const CXStringT sealed = stored.m_strLoginPassword;

  // Changes the password field alone and stores the record with a valid checksum, so the load gets
  // as far as opening the password and does not fall back to defaults.
  auto withText = [&](const CXStringT& text) {
    tag_STOCK_SYSTEMSETTING_STRUCT changed = stored;
    changed.m_strLoginPassword = text;
    Store(changed);
  };
  CXStringT flipped = sealed;
  // Swaps the last digit for another valid hex digit. The text still decodes, so it must be
  // refused when it is opened, not while the hex is read.
  flipped.back() = flipped.back() == u'0' ? u'1' : u'0';
  // Keeps the length of 32 bytes, so the key is wrong by content and not by size.
  Bytes otherKey = key;
  otherKey[0] ^= 0xFF;

  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // Key faults come first, then faults of the sealed text. The key cut short has 31 of its 32
  // bytes. The short text keeps the 5 characters of the prefix and 54 digits, which is 27 bytes
  // and less than a nonce and a tag take up. Dropping one digit leaves half a byte at the end.
  const Case cases[] = {
      {"key file missing", [&] { DeleteFile(KeyFile()); }},
      {"another key", [&] { vt::test::WriteBytes(KeyFile(), otherKey); }},
      {"key file cut short", [&] { vt::test::WriteBytes(KeyFile(), Bytes(key.begin(), key.begin() + 31)); }},
      {"one hex digit changed", [&] { withText(flipped); }},
      {"not hex", [&] { withText(u"enc1:zz"); }},
      {"shorter than a nonce and a tag", [&] { withText(sealed.Left(5 + 2 * 27)); }},
      {"odd number of digits", [&] { withText(sealed.Left(sealed.size() - 1)); }},
  };
  for (const Case& c : cases) {
    // Damage stays on disk, so each case first puts back the good setting file and the good key.
    // That also brings back the key file deleted by the first case.
    Store(stored);
    vt::test::WriteBytes(KeyFile(), key);
    c.damage();
    CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
    CStockDbSystemSetting::Load();
    EXPECT_TRUE(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword.empty()) << c.name;
    // The record was reset before the load, so the account can only come from the file. This
    // separates an empty password in a loaded record from a record that fell back to defaults.
    EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount, u"trader") << c.name;
  }

  // With the key gone for good, the next save with a password makes a new key.
  DeleteFile(KeyFile());
  // The remember flag is still set from the last load; without it the save would leave the
  // password out and make no key.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword = u"again";
  CStockDbSystemSetting::Save();
  EXPECT_EQ(GetFileSize(KeyFile()), 32);
  CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  CStockDbSystemSetting::Load();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"again");
}

TEST_F(SystemSetting, ClearPasswordOfAnOlderFileLoadsAndIsSealedAtTheNextSave) {
  tag_STOCK_SYSTEMSETTING_STRUCT older;
  // The flag has to be set, or the save below would drop the password and not seal it.
  older.m_bRememberLogin = true;
  older.m_strLoginAccount = u"trader";
  older.m_strLoginPassword = u"plain-old";
  Store(older);
  // Makes sure the clear text really is in the file, so that its absence after the save means
  // something.
  ASSERT_TRUE(FileHolds(SettingFile(), u"plain-old"));

  CStockDbSystemSetting::Load();
  // Text without the enc1: prefix is taken as the password itself.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"plain-old");
  CStockDbSystemSetting::Save();
  EXPECT_FALSE(FileHolds(SettingFile(), u"plain-old"));
  CStockDbSystemSetting::Load();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"plain-old");
}

TEST_F(SystemSetting, PasswordNotRememberedIsNeverStored) {
  tag_STOCK_SYSTEMSETTING_STRUCT& record = CStockSystemSettingMemoryDb::GetSettingRecord();
  // This flag decides the outcome: account and password are both filled in, yet the password must
  // not reach the file.
  record.m_bRememberLogin = false;
  record.m_strLoginAccount = u"trader";
  record.m_strLoginPassword = u"typed-this-time";
  CStockDbSystemSetting::Save();
  EXPECT_TRUE(Stored().m_strLoginPassword.empty());
  EXPECT_FALSE(FileExists(KeyFile())) << "nothing to seal, no key made";
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"typed-this-time") << "the session keeps it";

  // An older file that held a password the user no longer wants remembered loses it.
  tag_STOCK_SYSTEMSETTING_STRUCT older;
  // The remember flag stays at its default, false, while the file still holds a clear password.
  older.m_strLoginPassword = u"plain-old";
  Store(older);
  CStockDbSystemSetting::Load();
  // Saving writes the whole file anew, which is what removes the old text from it; loading alone
  // is not expected to change the file.
  CStockDbSystemSetting::Save();
  EXPECT_FALSE(FileHolds(SettingFile(), u"plain-old"));
  EXPECT_TRUE(Stored().m_strLoginPassword.empty());
}

// Files sealed while the key lived in Data/ still open; the next save seals under the
// user's key and takes the key out of Data/.
TEST_F(SystemSetting, KeyKeptInDataByEarlierVersionsStillOpensAndIsRemoved) {
  // The old layout is built from the new one: save as usual, copy the key into Data/, then delete
  // it from the user's folder. The sealed text then opens only with the key in Data/.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin = true;
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword = u"sealed-before";
  CStockDbSystemSetting::Save();
  const Bytes oldKey = vt::test::ReadBytes(KeyFile());
  vt::test::WriteBytes(DataKeyFile(), oldKey);
  DeleteFile(KeyFile());

  CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  CStockDbSystemSetting::Load();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"sealed-before");

  CStockDbSystemSetting::Save();
  EXPECT_FALSE(FileExists(DataKeyFile()));
  ASSERT_EQ(GetFileSize(KeyFile()), 32);
  // The save must make a new key and seal the password again under it, not move the old key
  // across. The load below proves that the new text and the new key belong together.
  EXPECT_NE(vt::test::ReadBytes(KeyFile()), oldKey) << "the key that sat in Data/ is not carried on";
  CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
  CStockDbSystemSetting::Load();
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, u"sealed-before");
}

// Where the key goes when XDG_CONFIG_HOME is not usable: $HOME/.config/vantora, and with
// no home either the password is not stored at all.
TEST_F(SystemSetting, KeyFolderFallsBackToHomeAndWithoutOneThePasswordIsNotStored) {
  const std::string home = vt::test::HomeDir() + "/home";
  // XDG_CONFIG_HOME must be set at this point, as a string cannot be built from a null pointer.
  const std::string saved = std::getenv("XDG_CONFIG_HOME");
  // Kept apart from the value, so that a HOME that was unset is unset again at the end and not
  // left as an empty string.
  const bool hadHome = std::getenv("HOME") != nullptr;
  // Copied into a string because the pointer from getenv may no longer hold once setenv changes
  // the variable.
  const std::string userHome = hadHome ? std::getenv("HOME") : "";
  struct Case {
    const char* name;
    const char* config;  // null: unset
    const char* home;    // null: unset
    bool stored;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset, so the first three rows all lead to the
  // folder under HOME. The last row has a relative path and no HOME, which leaves no place for a
  // key.
  const Case cases[] = {
      {"unset", nullptr, home.c_str(), true},
      {"empty", "", home.c_str(), true},
      {"relative", "config", home.c_str(), true},
      {"no usable folder at all", "config", nullptr, false},
  };
  for (const Case& c : cases) {
    // Removes the key of the case before, so the check for the file speaks for this case alone.
    DeleteFile(home + "/.config/vantora/SettingKey.Dat");
    // setenv cannot take a null value, so null in the table goes to unsetenv. The last argument,
    // 1, replaces a value that is already set.
    c.config != nullptr ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    CStockSystemSettingMemoryDb::SetSettingRecord(tag_STOCK_SYSTEMSETTING_STRUCT());
    CStockSystemSettingMemoryDb::GetSettingRecord().m_bRememberLogin = true;
    CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword = u"pw";
    CStockDbSystemSetting::Save();
    CStockDbSystemSetting::Load();
    // No reset is needed between Save and Load here: in the last case memory still holds \"pw\"
    // after the save, and the load must replace it with the empty password from the file.
    EXPECT_EQ(CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginPassword, c.stored ? u"pw" : u"") << c.name;
    EXPECT_EQ(FileExists(home + "/.config/vantora/SettingKey.Dat"), c.stored) << c.name;
    // The usual key file must stay absent as well, so a key cannot have gone to the folder the
    // variable named before the test.
    EXPECT_FALSE(FileExists(KeyFile())) << c.name;
  }
  // The environment belongs to the whole process, so later tests would look for their key in the
  // wrong folder without this. The loop uses EXPECT and not ASSERT, so a failed check does not
  // skip these lines.
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  hadHome ? setenv("HOME", userHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace

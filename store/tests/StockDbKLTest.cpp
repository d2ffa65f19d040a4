// The per-stock K-line files: paths and sizes, the day file merge, saving every stock's
// ticks at exit, damaged files, which read as no data, and queued writes, which are read
// back before they reach the disk and reach it in order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "common/AppLog.h"
#include "common/Coding.h"
#include "store/klfile/KLFileDetail.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/tests/KLineTestData.h"
#include "store/tests/TestRecords.h"

namespace {

using namespace kline_test;
using Files = CStockDbKL;

class KLineFiles : public KLineFixture {};

std::string Tail(const CXStringT& path, size_t n) {
  const std::string text = ToUtf8(path);
  return text.size() >= n ? text.substr(text.size() - n) : text;
}

TEST_F(KLineFiles, PathsSizesAndRoundTrip) {
  EXPECT_EQ(Tail(Files::MakeFilePath(12345, u"Day", u"day"), 19), "/Data/Day/12345.day");
  EXPECT_EQ(Tail(Files::MakeFilePath(-7, u"Min5", u"min"), 17), "/Data/Min5/-7.min");
  EXPECT_EQ(ToUtf8(Files::MakeFilePath(1, u"Pankou", u"pk")), DataDir() + "/Pankou/1.pk");

  // No old file and no bars: a file of the CRC and the count 0.
  Bars none;
  Files::SaveDay(kPufa, none);
  EXPECT_EQ(GetFileSize(DayFile(kPufa)), 8);

  // Every stock of the store, also one without ticks.
  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30), 10, 100), Tick(At(9, 31), 10.1f, 300)});
  ticks.m_BaseVector[1].m_bEmpty = 0;
  ticks.m_BaseVector[1].m_nReserved = 9;
  ticks.m_ExtVector[1].m_nTradeSide = 0;
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, ticks, true));
  CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_PK);
  Files::SaveAllPK();
  EXPECT_EQ(GetFileSize(PKFile(kPingan)), 12);
  EXPECT_EQ(GetFileSize(PKFile(kPufa)), 4 + 2 * 48 + 4 + 2 * 216 + 4);
  EXPECT_EQ(GetFileSize(PKFile(kSzIndex)), 12);

  tag_KLINE_STRUCT back;
  Files::LoadPKForSearch(kPufa, back);
  ASSERT_EQ(back.m_BaseVector.size(), 2u);
  ASSERT_EQ(back.m_ExtVector.size(), 2u);
  EXPECT_EQ(back.m_BaseVector[1].m_Time, At(9, 31));
  EXPECT_EQ(back.m_BaseVector[1].m_fTotalVolume, 300);
  EXPECT_EQ(back.m_BaseVector[1].m_bEmpty, 1);  // not stored
  EXPECT_EQ(back.m_BaseVector[1].m_nReserved, -1);
  EXPECT_EQ(back.m_ExtVector[1].m_fBuyPrice[0], 1);
  EXPECT_EQ(back.m_ExtVector[1].m_nTradeSide, 0);

  // Without its folder nothing is written.
  std::filesystem::remove_all(DataDir() + "/Min5");
  Files::SaveMin(kPufa, {MinuteBar(At(9, 35), 10, 10, 10, 10)});
  EXPECT_FALSE(FileExists(MinFile(kPufa)));
}

TEST_F(KLineFiles, SaveDayMergesTheFilesHistoryByDay) {
  ASSERT_TRUE(SaveDatFile(FromUtf8(DayFile(kPufa)), BarsOf({DayBar(6, 10, 10), DayBar(6, 11, 10.5f), DayBar(6, 12, 11)})));
  Bars bars = {DayBar(6, 12, 11.2f), DayBar(6, 14, 12), DayBar(6, 13, 11.5f)};
  Files::SaveDay(kPufa, bars);
  const std::vector<CAdvDateTime> days = {CAdvDateTime(2024, 6, 10), CAdvDateTime(2024, 6, 11), CAdvDateTime(2024, 6, 12),
                                          CAdvDateTime(2024, 6, 13), CAdvDateTime(2024, 6, 14)};
  tag_KLINE_STRUCT caller, file;
  caller.m_BaseVector = bars;
  file.m_BaseVector = ReadBarFile(DayFile(kPufa));
  EXPECT_EQ(TimesOf(caller), days);
  EXPECT_EQ(TimesOf(file), days);
  EXPECT_EQ(file.m_BaseVector[2].m_fClose, 11.2f);

  // Two stored bars of one day collapse into the later one; bars keep their own time.
  ASSERT_TRUE(SaveDatFile(FromUtf8(DayFile(kPufa)),
                          BarsOf({MinuteBar(At(9, 0), 1, 1, 1, 1), MinuteBar(At(15, 0), 2, 2, 2, 2)})));
  Bars none;
  Files::SaveDay(kPufa, none);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].m_Time, At(15, 0));
  EXPECT_EQ(ReadBarFile(DayFile(kPufa)).size(), 1u);
}

// Payloads that pass the CRC but do not decode, and files that do not pass it.
TEST_F(KLineFiles, DamagedFilesReadAsNoData) {
  // The bars and a count; with extensions, `written` of them and a count.
  auto payloadOf = [](const Bars& bars, uint32_t barCount, int written = -1, uint32_t extCount = 0) {
    CByteArchive ar;
    ar.SetStoring(true);
    for (const Bar& bar : bars) ar.Write(bar);
    ar.WriteInt32(barCount);
    if (written >= 0) {
      for (int i = 0; i < written; ++i) ar.Write(Ext{});
      ar.WriteInt32(extCount);
    }
    return store_test::BytesOf(ar);
  };
  const Bars two = {Tick(At(9, 30), 10, 100), Tick(At(9, 31), 10, 200)};
  auto framed = [](const std::vector<uint8_t>& payload) {
    CByteArchive ar;
    ar.Assign(payload.data(), static_cast<uint32_t>(payload.size()));
    return ar;
  };
  const std::vector<uint8_t> goodBars = payloadOf(two, 2);
  const std::vector<uint8_t> goodPK = payloadOf(two, 2, 2, 2);

  struct Case {
    const char* name;
    std::vector<uint8_t> payload;  // written with a matching CRC
    bool damageCrc;
    size_t keep;  // bytes of the framed file kept (0: all)
  };
  const Case barCases[] = {
      {"count beyond the bars", payloadOf(two, 3), false, 0},
      {"count of four billion", payloadOf(two, 0xFFFFFFFF), false, 0},
      {"a single byte", std::vector<uint8_t>(goodBars.end() - 4, goodBars.end() - 3), false, 0},
      {"checksum wrong", goodBars, true, 0},
      {"cut short", goodBars, false, 60},
      {"only a checksum", goodBars, false, 4},
  };
  const Case pkCases[] = {
      {"extension count beyond the extensions", payloadOf(two, 2, 1, 2), false, 0},
      {"bar count beyond the bars", payloadOf(two, 7, 2, 2), false, 0},
      {"extensions without bars", std::vector<uint8_t>(goodPK.begin() + 2 * 48 + 4, goodPK.end()), false, 0},
      {"checksum wrong", goodPK, true, 0},
  };

  auto write = [&](const std::string& path, const Case& c) {
    ASSERT_TRUE(WriteDatFile(FromUtf8(path), framed(c.payload)));
    std::vector<uint8_t> bytes = vt::test::ReadBytes(path);
    if (c.damageCrc) bytes[0] ^= 0x5A;
    if (c.keep > 0 && c.keep < bytes.size()) bytes.resize(c.keep);
    vt::test::WriteBytes(path, bytes);
  };
  const Bar sentinel = DayBar(1, 2, 3);

  for (const Case& c : barCases) {
    SCOPED_TRACE(c.name);
    Reset();
    store_test::AddMarketList();
    write(DayFile(kPufa), c);
    write(MinFile(kPufa), c);
    Bars bars = {sentinel};
    Files::LoadDayForSearch(kPufa, bars);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].m_Time, sentinel.m_Time);
    Files::LoadMinForSearch(kPufa, bars);
    EXPECT_EQ(bars.size(), 1u);
    ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
    EXPECT_TRUE(CKLMemoryDb::GetDayKLData(kPufa)->m_BaseVector.empty());
    EXPECT_TRUE(CKLMemoryDb::GetMin5KLData(kPufa)->m_BaseVector.empty());
    // A delivery then stands alone instead of merging with the unreadable file.
    Bars delivery = {DayBar(6, 14, 12)};
    ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, delivery, false));
    EXPECT_EQ(ReadBarFile(DayFile(kPufa)).size(), 1u);
  }
  for (const Case& c : pkCases) {
    SCOPED_TRACE(c.name);
    Reset();
    store_test::AddMarketList();
    std::vector<tag_REALTIME_STRUCT> quote = {store_test::Quote(u"600000SH", At(10, 0), 10, 10.2f)};
    CRealtimeMemoryDb::AddRecord(quote, true);
    write(PKFile(kPufa), c);
    tag_KLINE_STRUCT series;
    series.m_BaseVector = {sentinel};
    Files::LoadPKForSearch(kPufa, series);
    EXPECT_EQ(series.m_BaseVector.size(), 1u);
    EXPECT_TRUE(series.m_ExtVector.empty());
    ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
    EXPECT_TRUE(CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_PK)->m_BaseVector.empty());
  }
}

TEST_F(KLineFiles, TicksWithoutExtensionsGetTheDefaultOne) {
  std::vector<tag_REALTIME_STRUCT> quote = {store_test::Quote(u"600000SH", At(10, 0), 10, 10.2f)};
  CRealtimeMemoryDb::AddRecord(quote, true);
  tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30), 10, 100), Tick(At(9, 31), 10.1f, 300)});
  ticks.m_ExtVector.resize(1);
  ticks.m_ExtVector[0].m_nTradeSide = 1;
  Files::SavePK(kPufa, ticks);
  EXPECT_EQ(GetFileSize(PKFile(kPufa)), 4 + 2 * 48 + 4 + 216 + 4);

  ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
  const auto held = CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_PK);
  ASSERT_EQ(held->m_BaseVector.size(), 2u);
  ASSERT_EQ(held->m_ExtVector.size(), 2u);
  EXPECT_EQ(held->m_ExtVector[0].m_nTradeSide, 1);
  EXPECT_EQ(held->m_ExtVector[1].m_nTradeSide, 2);
  EXPECT_EQ(CKLMemoryDb::GetKlData(kPufa, KLINE_TYPE_FENSHI)->m_BaseVector.size(), 17u);
}

// Holds every file replacement (the queue's worker's, or a waited-for write's) until let go.
struct ReplaceGate {
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline bool open = true;
  static inline int waiting = 0;

  static void Hold(const std::string&) {
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [] { return open; });
    --waiting;
  }
  static void Close() {
    std::lock_guard lock(mutex);
    open = false;
  }
  static void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
  static void WaitUntilHeld() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [] { return waiting > 0; }));
  }
};

class QueuedKLineFiles : public KLineFiles {
 protected:
  void SetUp() override {
    KLineFiles::SetUp();
    ReplaceGate::Close();
    SetBeforeReplaceHookForTests(&ReplaceGate::Hold);
  }
  void TearDown() override {
    ReplaceGate::Open();
    Files::WaitForWrites();
    SetBeforeReplaceHookForTests(nullptr);
    KLineFiles::TearDown();
  }
};

TEST_F(QueuedKLineFiles, AQueuedWriteIsReadBackAtOnceAndMergedIntoByTheNext) {
  Bars first = {DayBar(6, 10, 10)};
  EXPECT_TRUE(Files::SaveDay(kPufa, first, false));
  ReplaceGate::WaitUntilHeld();
  // The worker is held inside the first write, the second queues behind it and merges
  // with what the first queued, not with the disk.
  Bars second = {DayBar(6, 11, 11)};
  EXPECT_TRUE(Files::SaveDay(kPufa, second, false));
  EXPECT_EQ(second.size(), 2u);
  EXPECT_FALSE(FileExists(DayFile(kPufa)));
  Bars read;
  Files::LoadDayForSearch(kPufa, read);
  EXPECT_EQ(read.size(), 2u);
  tag_KLINE_STRUCT ticks = Ticks({Tick(At(9, 30), 10, 100)});
  EXPECT_TRUE(Files::SavePK(kPufa, ticks, false));
  tag_KLINE_STRUCT ticksRead;
  Files::LoadPKForSearch(kPufa, ticksRead);
  EXPECT_EQ(ticksRead.m_BaseVector.size(), 1u);

  ReplaceGate::Open();
  EXPECT_TRUE(Files::WaitForWrites());
  EXPECT_EQ(ReadBarFile(DayFile(kPufa)).size(), 2u);
  EXPECT_TRUE(FileExists(PKFile(kPufa)));
}

TEST_F(QueuedKLineFiles, AWaitedWriteGoesAfterTheQueuedOnesAndAFailedOneIsReported) {
  EXPECT_TRUE(Files::SaveMin(kPufa, {MinuteBar(At(9, 35), 1, 1, 1, 1)}, false));
  ReplaceGate::WaitUntilHeld();
  // Let go a while after the waited-for write has begun: written before the queued one,
  // it would be replaced by it.
  std::thread opener([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ReplaceGate::Open();
  });
  EXPECT_TRUE(Files::SaveMin(kPufa, {MinuteBar(At(9, 40), 2, 2, 2, 2), MinuteBar(At(9, 45), 3, 3, 3, 3)}, true));
  opener.join();
  EXPECT_EQ(ReadBarFile(MinFile(kPufa)).size(), 2u);
  EXPECT_TRUE(Files::WaitForWrites());

  // Without its folder: the waited-for write answers false, the queued one is reported
  // by the wait for the queue, once.
  std::filesystem::remove_all(DataDir() + "/Min5");
  EXPECT_FALSE(Files::SaveMin(kPufa, {MinuteBar(At(9, 50), 1, 1, 1, 1)}, true));
  EXPECT_TRUE(Files::SaveMin(kPufa, {MinuteBar(At(9, 55), 1, 1, 1, 1)}, false));
  EXPECT_FALSE(Files::WaitForWrites());
  EXPECT_TRUE(Files::WaitForWrites());
  Bars read;
  Files::LoadMinForSearch(kPufa, read);
  EXPECT_TRUE(read.empty());
}

// A queued write that failed is no longer lost once a later write of the same file, queued
// or waited for, saved it: the wait for the queue names only files that stay unsaved.
TEST_F(QueuedKLineFiles, AFailedWriteThatALaterWriteSavedIsNotReported) {
  ReplaceGate::Open();
  for (const bool waited : {false, true}) {
    std::filesystem::remove_all(DataDir() + "/Day");
    Bars first = {DayBar(6, 10, 10)};
    EXPECT_TRUE(Files::SaveDay(kPufa, first, false));
    // A waited-for write of another file goes after the queued one: it has failed by then.
    EXPECT_TRUE(Files::SaveMin(kPufa, {MinuteBar(At(9, 35), 1, 1, 1, 1)}, true));
    std::filesystem::create_directories(DataDir() + "/Day");
    Bars second = {DayBar(6, 11, 11)};
    EXPECT_TRUE(Files::SaveDay(kPufa, second, waited)) << waited;
    unsigned kinds = 99;
    EXPECT_TRUE(Files::WaitForWrites(&kinds)) << waited;
    EXPECT_EQ(kinds, 0u) << waited;
    EXPECT_FALSE(ReadBarFile(DayFile(kPufa)).empty()) << waited;
  }
}

// A program that ends with a failing write still queued: the queue drains in its own
// static destructor, after the log (first used after the queue was made) would be gone,
// and logs the failure there. It ends as any other. In a process of its own, whose statics
// are new.
TEST_F(QueuedKLineFiles, AWriteThatFailsWhileTheProgramEndsIsLoggedWithoutACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::filesystem::remove_all(DataDir() + "/Pankou");
        // The queue's first write, held: the queue is made before the log.
        Bars bars = {DayBar(6, 10, 10)};
        if (!Files::SaveDay(kPufa, bars, false)) std::_Exit(3);
        ReplaceGate::WaitUntilHeld();
        // Let go while the program ends, after what was made from here on is gone and
        // before the queue drains.
        std::atexit([] { ReplaceGate::Open(); });
        GetAppLog().Printf(u"%s\r\n", u"the log's first line");
        // Behind the held write: it fails once the program is ending.
        if (!Files::SavePK(kPufa, Ticks({Tick(At(9, 30), 10, 100)}), false)) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The queued writes of every kind that fail are lost with the program: the exit's save of
// the ticks answers false and names their kinds, and each failed file is logged once,
// however often it fails.
TEST_F(KLineFiles, QueuedWritesThatFailAreNamedByKindAtTheExitSaveAndLoggedOnce) {
  namespace fs = std::filesystem;
  const std::string logPath = vt::test::HomeDir() + "/AppLog.txt";
  fs::remove(logPath);
  unsigned kinds = 99;
  EXPECT_TRUE(Files::SaveAllPK(&kinds));
  EXPECT_EQ(kinds, 0u);

  struct Case {
    const char* folder;
    unsigned kind;
    std::function<void()> queue;
  };
  const Case cases[] = {
      {"/Day", Files::KL_FILE_DAY,
       [] {
         Bars bars = {DayBar(6, 10, 10)};
         EXPECT_TRUE(Files::SaveDay(kPufa, bars, false));
       }},
      {"/Min5", Files::KL_FILE_MIN,
       [] { EXPECT_TRUE(Files::SaveMin(kPufa, {MinuteBar(At(9, 35), 1, 1, 1, 1)}, false)); }},
      {"/Pankou", Files::KL_FILE_PK,
       [] { EXPECT_TRUE(Files::SavePK(kPufa, Ticks({Tick(At(9, 30), 10, 100)}), false)); }},
  };
  for (const Case& c : cases) {
    fs::remove_all(DataDir() + c.folder);
    c.queue();
    c.queue();  // the same file fails twice
    kinds = 0;
    EXPECT_FALSE(Files::SaveAllPK(&kinds)) << c.folder;
    // The store holds no stock here, so only the queued writes can have failed.
    EXPECT_EQ(kinds, c.kind) << c.folder;
    fs::create_directories(DataDir() + c.folder);
    EXPECT_TRUE(Files::SaveAllPK(&kinds)) << c.folder << ": reported once";
  }
  // All three at once.
  for (const Case& c : cases) fs::remove_all(DataDir() + c.folder);
  for (const Case& c : cases) c.queue();
  EXPECT_FALSE(Files::WaitForWrites(&kinds));
  EXPECT_EQ(kinds, Files::KL_FILE_DAY | Files::KL_FILE_MIN | Files::KL_FILE_PK);
  for (const Case& c : cases) fs::create_directories(DataDir() + c.folder);

  const std::u16string log = vt::test::ReadUtf16(logPath);
  for (const CXStringT& path : {Files::MakeFilePath(kPufa, u"Day", u"day"), Files::MakeFilePath(kPufa, u"Min5", u"min"),
                                Files::MakeFilePath(kPufa, u"Pankou", u"pk")}) {
    const std::u16string line = u"K线数据文件写入失败：" + std::u16string(path.View());
    const size_t first = log.find(line);
    EXPECT_NE(first, std::u16string::npos) << ToUtf8(path);
    EXPECT_EQ(log.find(line, first + 1), std::u16string::npos) << ToUtf8(path) << " is logged once";
  }
}

}  // namespace

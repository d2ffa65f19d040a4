// The main-force control page: the needle value of a record (its level's quarter of the
// scale, fixed by the control degree through the inversive congruential generator), the
// seed of a float outside the integer range, the gauge settling in the record's band, the
// two charts' points and y ranges, and the page's requests to the account server's
// stand-in: only while it is the page shown, never for an index or a stored record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/info/mainforce/ZlkpdGraphWnd.h"
#include "app/info/tests/AccountPageSupport.h"
#include "net/account/KWLPackets.h"
#include "store/account/AccountMemoryDb.h"
#include "store/market/MarketMemoryDb.h"

namespace {

using info_test::IndexId;
using info_test::ListedId;

constexpr uint64_t kPrime = 2147483647u;

// The generator's step worked out on its own: x = (9102 × seed⁻¹ + 2110599482) mod p, the
// inverse of 0 being 0.
uint64_t NextState(uint64_t seed) {
  seed %= kPrime;
  uint64_t inverse = 0;
  if (seed != 0) {
    // Fermat: seed^(p-2) mod p.
    uint64_t base = seed, power = kPrime - 2;
    inverse = 1;
    while (power > 0) {
      if (power & 1) inverse = inverse * base % kPrime;
      base = base * base % kPrime;
      power >>= 1;
    }
  }
  return (9102 * inverse + 2110599482u) % kPrime;
}

tag_ZLKP_CBJG_JGCYD_STRUCT Record(uint16_t level, float degree) {
  tag_ZLKP_CBJG_JGCYD_STRUCT record;
  record.m_wHead = level;
  record.m_fValue[0] = degree;
  record.m_fValue[1] = 10.5f;
  record.m_fValue[2] = 11.2f;
  record.m_fValue[3] = 9.8f;
  return record;
}

tag_ZLK_ITEM_STRUCT Item(const char* label, float value) {
  tag_ZLK_ITEM_STRUCT item;
  std::memcpy(item.m_Code, label, std::min<size_t>(6, std::strlen(label)));
  item.m_fValue = value;
  return item;
}

using MainForcePageTest = info_test::AccountPageFixture;

TEST_F(MainForcePageTest, TheNeedleLiesInTheQuarterOfItsLevelFixedByTheControlDegree) {
  const struct {
    uint16_t level;
    float degree;
    int low;
  } cases[] = {{3, 1234.5f, 50}, {1, 1234.5f, 0}, {2, 1234.5f, 25}, {4, 77.9f, 75}, {1, 0.0f, 0}, {4, -3.7f, 75}};
  for (const auto& c : cases) {
    const tag_ZLKP_CBJG_JGCYD_STRUCT record = Record(c.level, c.degree);
    const uint32_t seed = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(c.degree)));
    const int expected = c.low + static_cast<int>(NextState(seed) % 26);
    EXPECT_EQ(CZlkpdCtrl::NeedleValue(&record), expected) << c.level << " " << c.degree;
    // Level 1 keeps to its own quarter, below level 2's.
    EXPECT_GE(expected, (c.level - 1) * 25);
    EXPECT_LE(expected, c.level * 25);
  }
  EXPECT_EQ(CZlkpdCtrl::NeedleValue(nullptr), 0);
  for (const uint16_t level : {0, 5, 65535}) {
    const tag_ZLKP_CBJG_JGCYD_STRUCT record = Record(level, 1234.5f);
    EXPECT_EQ(CZlkpdCtrl::NeedleValue(&record), 0) << level;
  }
}

TEST_F(MainForcePageTest, ADegreeOutsideTheIntegerRangeOrNaNSeedsTheNeedleSafely) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    float degree;
    int32_t seed;
  } cases[] = {{std::nanf(""), 0},
               {std::numeric_limits<float>::infinity(), kMax},
               {-std::numeric_limits<float>::infinity(), kMin},
               {1e20f, kMax},
               {-1e20f, kMin},
               {1234.9f, 1234},
               {-3.7f, -3}};
  for (const auto& c : cases) EXPECT_EQ(ControlDegreeSeed(c.degree), c.seed) << c.degree;
  // A NaN degree places the needle as a degree of 0 does.
  const tag_ZLKP_CBJG_JGCYD_STRUCT nan = Record(2, std::nanf("")), zero = Record(2, 0.0f);
  EXPECT_EQ(CZlkpdCtrl::NeedleValue(&nan), CZlkpdCtrl::NeedleValue(&zero));
  const tag_ZLKP_CBJG_JGCYD_STRUCT huge = Record(4, 3e9f);
  EXPECT_EQ(CZlkpdCtrl::NeedleValue(&huge), 75 + static_cast<int>(NextState(static_cast<uint32_t>(kMax)) % 26));
}

TEST_F(MainForcePageTest, TheGaugeSettlesInTheBandOfTheArrivedRecordAndGoesToZeroForAStockWithout) {
  CZlkpdCtrl meter;
  Show(meter, CRect(0, 0, 700, 400));
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(meter.m_strTitle, *cache->GetStockName() + u"主力控盘度");
  EXPECT_EQ(meter.m_strUnit, u"℃");
  ASSERT_EQ(meter.m_bands.size(), 4u);
  EXPECT_EQ(meter.m_bands[1].name, u"  轻度控盘  ");
  EXPECT_EQ(meter.m_fTarget, 0);

  const tag_ZLKP_CBJG_JGCYD_STRUCT record = Record(3, 1234.5f);
  const int value = CZlkpdCtrl::NeedleValue(&record);
  ASSERT_GT(value, 50);
  CZLKPD_MemoryDb::AddRecord(ListedId(0), record);
  CRelayhub::UpdateSocketZlkpd_Cbjg_JgcydMsg(ListedId(0));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !meter.IsAnimating() && meter.m_fCurrent == value; }));
  EXPECT_EQ(meter.BandOf().first, u"  中度控盘  ");
  EXPECT_FALSE(vt::test::RenderToPng(meter, "main_force_meter").empty());

  SelectAndAnnounce(ListedId(1));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !meter.IsAnimating(); }));
  EXPECT_EQ(meter.m_fCurrent, 0);
  EXPECT_EQ(meter.BandOf().first, u"");
}

TEST_F(MainForcePageTest, TheChartsTakeTheCostsAndTheParticipationWithTheirYRange) {
  tag_ZLKP_CBJG_JGCYD_STRUCT record = Record(2, 40.0f);
  record.m_ItemVector = {Item("0312", 10.0f), Item("0313", 20.0f)};
  CPjjgCtrl cost;
  CJgcybhtCtrl participation;
  {
    CProEssentialHelper helper;
    cost.Fill(&record, helper);
    ASSERT_EQ(helper.m_subsets.size(), 1u);
    const auto& points = helper.m_subsets[0].m_points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].m_strLabel, u"今日");
    EXPECT_EQ(points[2].m_strLabel, u"60日");
    EXPECT_FLOAT_EQ(points[1].m_fValue, 11.2f);
    EXPECT_EQ(helper.m_strMainTitle, u"主力成本");
    EXPECT_NEAR(helper.m_fYMin, 9.8 - 9.8 / 100, 1e-5);
    EXPECT_NEAR(helper.m_fYMax, 11.2, 1e-5);
  }
  {
    CProEssentialHelper helper;
    participation.Fill(&record, helper);
    const auto& points = helper.m_subsets[0].m_points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].m_strLabel, u"0312");
    EXPECT_EQ(helper.m_subsets[0].m_nProp3103, 22);
    EXPECT_DOUBLE_EQ(helper.m_fYMin, 9.9);
    EXPECT_DOUBLE_EQ(helper.m_fYMax, 20);
  }
  {
    // An empty list: no points and no manual range.
    record.m_ItemVector.clear();
    CProEssentialHelper helper;
    participation.Fill(&record, helper);
    EXPECT_TRUE(helper.m_subsets[0].m_points.empty());
    EXPECT_EQ(helper.m_fYMax - helper.m_fYMin, 0);
  }
  {
    // No record: three zero costs, twenty empty participation points.
    CProEssentialHelper costs, days;
    cost.Fill(nullptr, costs);
    participation.Fill(nullptr, days);
    ASSERT_EQ(costs.m_subsets[0].m_points.size(), 3u);
    EXPECT_EQ(costs.m_subsets[0].m_points[0].m_fValue, 0);
    EXPECT_EQ(days.m_subsets[0].m_points.size(), 20u);
  }
}

TEST_F(MainForcePageTest, ThePageAsksWhileShownForAStockWithoutARecordAndNeverForAnIndex) {
  StartAccountServer();
  CTemplatePageManagerFrame& page = Page(false);
  CZlkpdGraphWnd wnd;
  Fill(wnd, page);
  // Not the page shown: a selection asks nothing.
  SelectAndAnnounce(ListedId(0));
  EXPECT_EQ(AccountRequests(KWL_REQUEST_ZLKPD), 0);
  // Shown: the activation asks for the selected stock, and the reply moves the needle.
  page.m_bActivePage = true;
  CRelayhub::UpdateUITemplatePageActive();
  vt::test::PumpPending();
  EXPECT_EQ(AccountRequests(KWL_REQUEST_ZLKPD), 1);
  ASSERT_TRUE(vt::test::PumpUntil([] { return CZLKPD_MemoryDb::GetRecord(ListedId(0)) != nullptr; }));
  CZlkpdCtrl& meter = wnd.m_frame.m_meter;
  ASSERT_TRUE(::IsWindow(meter.m_hWnd));
  const int value = CZlkpdCtrl::NeedleValue(CZLKPD_MemoryDb::GetRecord(ListedId(0)));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !meter.IsAnimating() && meter.m_fCurrent == value; }));
  EXPECT_TRUE(::IsWindow(wnd.m_frame.m_participationChart.m_hWnd));
  EXPECT_NE(wnd.m_frame.m_participationChart.m_hChart, HWND(0));
  EXPECT_FALSE(vt::test::RenderToPng(page, "main_force_page").empty());

  // An index asks nothing and the needle goes to 0; a stored record asks nothing again.
  const CMarketMemoryDb::RecordPtr index = CMarketMemoryDb::GetMarketFromStockID(IndexId());
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(index->StockType == 1 || index->StockType == 13);
  SelectAndAnnounce(IndexId());
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !meter.IsAnimating(); }));
  EXPECT_EQ(meter.m_fCurrent, 0);
  SelectAndAnnounce(ListedId(0));
  EXPECT_EQ(AccountRequests(KWL_REQUEST_ZLKPD), 1);
  // Another stock is asked for.
  SelectAndAnnounce(ListedId(1));
  EXPECT_EQ(AccountRequests(KWL_REQUEST_ZLKPD), 2);
}

}  // namespace

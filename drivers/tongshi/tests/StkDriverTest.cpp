// Receivers of a driver and the delivery of RT packets to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/tongshi/StkDriver.h"
#include "drivers/tongshi/StkReceiver.h"
#include "platform/core/Messages.h"

namespace {

struct Delivery {
  std::string to;
  UINT message;
  int dataType;
  int mode;
  int count;
  bool operator==(const Delivery&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivery& d) {
  return out << d.to << " msg " << d.message << " type " << d.dataType << " mode " << d.mode << " count " << d.count;
}

std::vector<Delivery> g_deliveries;

int CallbackOne(int dataType, RT_DATA_HEADER* header) {
  g_deliveries.push_back({"callback one", 0, dataType, header->nDriverMode, header->nCount});
  header->nDriverMode = -1;  // a receiver that scribbles on the header
  return 0;
}

int CallbackTwo(int dataType, RT_DATA_HEADER* header) {
  g_deliveries.push_back({"callback two", 0, dataType, header->nDriverMode, header->nCount});
  return 0;
}

// A receiving window that records what it gets under its name.
HWND ReceivingWindow(const std::string& name) {
  return CreateCoreWindow([name](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message >= WM_USER) {
      auto* header = reinterpret_cast<RT_DATA_HEADER*>(lParam);
      g_deliveries.push_back({name, message, static_cast<int>(wParam), header->nDriverMode, header->nCount});
      header->nDriverMode = -1;
    }
    return 0;
  });
}

STK_SOFT_DATA WindowReceiver(HWND window, UINT message) { return STK_SOFT_DATA{window, message, 0, 0}; }

STK_SOFT_DATA CallbackReceiver(RT_DATA_CALLBACK callback) {
  STK_SOFT_DATA receiver{0, 0, 1, 0};
  RtSetCallback(receiver, callback);
  return receiver;
}

std::vector<Delivery> Deliver(CStkDriver& driver, uint16_t dataType, int count) {
  g_deliveries.clear();
  std::vector<uint8_t> data(32 * static_cast<size_t>(count));
  RT_DATA_HEADER header{dataType, count, 0, 0};
  RtSetData(header, data.data());
  driver.Dispatch(dataType, &header);
  return g_deliveries;
}

TEST(StkDriver, DeliversToEveryLiveReceiverAndSkipsADeadOne) {
  CStkDriver driver(255, STKReceiver());
  const HWND first = ReceivingWindow("first");
  const HWND second = ReceivingWindow("second");
  const HWND third = ReceivingWindow("third");
  ASSERT_LT(first, second);
  ASSERT_LT(second, third);

  // Registered out of order; the second window registers twice, the later record wins.
  for (const STK_SOFT_DATA& receiver :
       {WindowReceiver(third, WM_USER + 3), CallbackReceiver(CallbackOne), WindowReceiver(second, WM_USER + 9),
        WindowReceiver(first, WM_USER + 1), CallbackReceiver(CallbackTwo), WindowReceiver(second, WM_USER + 2)}) {
    ASSERT_EQ(driver.Start(&receiver), 1);
  }
  EXPECT_TRUE(driver.IsStarted());
  EXPECT_NE(driver.GetReceiverWnd(), 0u);

  // Windows in handle order, then callbacks in registration order, each told the mode.
  EXPECT_EQ(Deliver(driver, RT_DATA_KLINE_DAY, 3), (std::vector<Delivery>{
                                                       {"first", WM_USER + 1, RT_DATA_KLINE_DAY, 255, 3},
                                                       {"second", WM_USER + 2, RT_DATA_KLINE_DAY, 255, 3},
                                                       {"third", WM_USER + 3, RT_DATA_KLINE_DAY, 255, 3},
                                                       {"callback one", 0, RT_DATA_KLINE_DAY, 255, 3},
                                                       {"callback two", 0, RT_DATA_KLINE_DAY, 255, 3},
                                                   }));

  // A window that has gone misses the packet; the windows after it and the callbacks
  // still get it.
  ASSERT_TRUE(DestroyWindow(first));
  EXPECT_EQ(Deliver(driver, RT_DATA_REPORT, 1), (std::vector<Delivery>{
                                                    {"second", WM_USER + 2, RT_DATA_REPORT, 255, 1},
                                                    {"third", WM_USER + 3, RT_DATA_REPORT, 255, 1},
                                                    {"callback one", 0, RT_DATA_REPORT, 255, 1},
                                                    {"callback two", 0, RT_DATA_REPORT, 255, 1},
                                                }));
  driver.Stop(nullptr);
  DestroyWindow(second);
  DestroyWindow(third);
}

TEST(StkDriver, StopsWithItsLastWindowAndKeepsItsCallbacks) {
  CStkDriver driver(6, STKReceiver());
  const HWND one = ReceivingWindow("one");
  const HWND two = ReceivingWindow("two");
  const STK_SOFT_DATA receiverOne = WindowReceiver(one, WM_USER);
  const STK_SOFT_DATA receiverTwo = WindowReceiver(two, WM_USER);
  const STK_SOFT_DATA callback = CallbackReceiver(CallbackTwo);
  ASSERT_EQ(driver.Start(&receiverOne), 1);
  ASSERT_EQ(driver.Start(&receiverTwo), 1);
  ASSERT_EQ(driver.Start(&callback), 1);
  const HWND receiverWindow = driver.GetReceiverWnd();
  ASSERT_TRUE(IsWindow(receiverWindow));

  driver.Stop(&receiverOne);
  EXPECT_TRUE(driver.IsStarted()) << "a window is left";
  EXPECT_EQ(Deliver(driver, RT_DATA_LOGINED, 0).size(), 2u);

  driver.Stop(nullptr);
  EXPECT_FALSE(driver.IsStarted());
  EXPECT_FALSE(IsWindow(receiverWindow)) << "the receiver window goes with the last window";

  // Started again for the callback alone, and once more with it: the callback gets each
  // packet once.
  ASSERT_EQ(driver.Start(&callback), 1);
  ASSERT_EQ(driver.Start(&callback), 1);
  EXPECT_TRUE(driver.IsStarted());
  EXPECT_EQ(Deliver(driver, RT_DATA_PANKOU, 4), (std::vector<Delivery>{{"callback two", 0, RT_DATA_PANKOU, 6, 4}}));

  // Without receivers nothing is delivered.
  CStkDriver idle(1, STKReceiver());
  EXPECT_TRUE(Deliver(idle, RT_DATA_REPORT, 1).empty());
  DestroyWindow(one);
  DestroyWindow(two);
}

// The receiver's protected members, as a program linked against the library reaches
// them from a subclass.
struct ReceiverAccess : CStkReceiver {
  static CStkDriver* Driver(STKDriverMode mode) {
    CStkDriver* (CStkReceiver::*getDriver)(STKDriverMode) = &ReceiverAccess::GetDriver;
    return (STKReceiver()->*getDriver)(mode);
  }
};

TEST(StkReceiver, MakesADriverOnFirstUseWithoutStartingIt) {
  // Modes of their own, so that the library-wide table of this process is no concern.
  EXPECT_EQ(STKReceiver()->IsInstall(1201), 0);
  EXPECT_EQ(STKReceiver()->IsStarted(1201), 0);
  EXPECT_EQ(STKReceiver()->InstallDriver(1201), 0);
  CStkDriver* driver = ReceiverAccess::Driver(1201);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->GetMode(), 1201);
  EXPECT_FALSE(driver->IsStarted());
  EXPECT_EQ(ReceiverAccess::Driver(1201), driver) << "one driver per mode";
  EXPECT_EQ(STKReceiver()->StopEnginer(1201, nullptr), 1) << "the mode has a driver now";
  EXPECT_EQ(STKReceiver()->RequestData(0, "600000", 0), 1);
  EXPECT_EQ(CStkReceiver::g_pInstance, STKReceiver());
}

}  // namespace

// A quote driver for the loader tests, built in three variants:
//   TEST_DRIVER_OPTIONAL=1  exports the eight optional entry points as well;
//   TEST_DRIVER_NO_5MIN=1   leaves out the required AskKline_5Min.
// It is steered by environment variables read on every call, so a test can change it
// while it is loaded:
//   TEST_DRIVER_ID          the answer of GetDriverID (default 0);
//   TEST_DRIVER_REFUSE=1    OpenReceive answers false;
//   TEST_DRIVER_OFFLINE=1   IsConnected answers false even while open.
// Every load, unload, OpenReceive, CloseReceive and request appends a line with its
// arguments to $VANTORA_HOME/driver-calls.log, which outlives the library.
//
// Plain C library calls only: no C++ statics that would keep the library from unloading.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "drivers/loader/DriverEntryPoints.h"

#define DRIVER_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

bool g_open = false;

bool EnvIsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

__attribute__((format(printf, 1, 2))) void Record(const char* format, ...) {
  const char* home = std::getenv("VANTORA_HOME");
  if (home == nullptr) return;
  char path[4096];
  std::snprintf(path, sizeof(path), "%s/driver-calls.log", home);
  FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fclose(file);
}

__attribute__((constructor)) void OnLoad() { Record("load"); }
__attribute__((destructor)) void OnUnload() { Record("unload"); }

}  // namespace

DRIVER_ENTRY bool OpenReceive() {
  Record("OpenReceive");
  g_open = !EnvIsSet("TEST_DRIVER_REFUSE");
  return g_open;
}

DRIVER_ENTRY void CloseReceive() {
  Record("CloseReceive");
  g_open = false;
}

DRIVER_ENTRY bool IsConnected() { return g_open && !EnvIsSet("TEST_DRIVER_OFFLINE"); }

DRIVER_ENTRY int GetDriverID() {
  const char* id = std::getenv("TEST_DRIVER_ID");
  return id != nullptr ? std::atoi(id) : 0;
}

// The name holds a format directive, so that a message built by formatting it shows.
DRIVER_ENTRY const char16_t* GetDriverName() { return u"测试接口<%s>"; }

DRIVER_ENTRY bool AskPanKou(int stockId) {
  Record("AskPanKou %d", stockId);
  return true;
}

DRIVER_ENTRY bool AskKline_Day(int stockId) {
  Record("AskKline_Day %d", stockId);
  return true;
}

#if !TEST_DRIVER_NO_5MIN
DRIVER_ENTRY bool AskKline_5Min(int stockId) {
  Record("AskKline_5Min %d", stockId);
  return true;
}
static_assert(std::is_same_v<decltype(&AskKline_5Min), PFN_AskKline_5Min>);
#endif

#if TEST_DRIVER_OPTIONAL
DRIVER_ENTRY bool AskWeiTuoPan(int stockId) {
  Record("AskWeiTuoPan %d", stockId);
  return true;
}

DRIVER_ENTRY bool AskMMP(int stockId) {
  Record("AskMMP %d", stockId);
  return true;
}

DRIVER_ENTRY bool AskF10(int stockId, uint32_t item) {
  Record("AskF10 %d %u", stockId, item);
  return true;
}

DRIVER_ENTRY void ShowDownloadDialog() { Record("ShowDownloadDialog"); }

DRIVER_ENTRY bool Ask_NEWS_TITLE(bool onCallerThread) {
  Record("Ask_NEWS_TITLE %d", onCallerThread ? 1 : 0);
  return true;
}

DRIVER_ENTRY bool Ask_NEWS_TITLE_CONTENT(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key) {
  Record("Ask_NEWS_TITLE_CONTENT %u %u %u", key.m_dwKey0, key.m_dwKey1, key.m_dwKey2);
  return true;
}

DRIVER_ENTRY void BlockAsk_DUV_Day(int stockId) { Record("BlockAsk_DUV_Day %d", stockId); }

DRIVER_ENTRY void BlockAsk_DUV_WeiTuoPan(int stockId) { Record("BlockAsk_DUV_WeiTuoPan %d", stockId); }

static_assert(std::is_same_v<decltype(&AskWeiTuoPan), PFN_AskWeiTuoPan>);
static_assert(std::is_same_v<decltype(&AskMMP), PFN_AskMMP>);
static_assert(std::is_same_v<decltype(&AskF10), PFN_AskF10>);
static_assert(std::is_same_v<decltype(&ShowDownloadDialog), PFN_ShowDownloadDialog>);
static_assert(std::is_same_v<decltype(&Ask_NEWS_TITLE), PFN_Ask_NEWS_TITLE>);
static_assert(std::is_same_v<decltype(&Ask_NEWS_TITLE_CONTENT), PFN_Ask_NEWS_TITLE_CONTENT>);
static_assert(std::is_same_v<decltype(&BlockAsk_DUV_Day), PFN_BlockAsk_DUV_Day>);
static_assert(std::is_same_v<decltype(&BlockAsk_DUV_WeiTuoPan), PFN_BlockAsk_DUV_WeiTuoPan>);
#endif

static_assert(std::is_same_v<decltype(&OpenReceive), PFN_OpenReceive>);
static_assert(std::is_same_v<decltype(&CloseReceive), PFN_CloseReceive>);
static_assert(std::is_same_v<decltype(&IsConnected), PFN_IsConnected>);
static_assert(std::is_same_v<decltype(&GetDriverID), PFN_GetDriverID>);
static_assert(std::is_same_v<decltype(&GetDriverName), PFN_GetDriverName>);
static_assert(std::is_same_v<decltype(&AskPanKou), PFN_AskPanKou>);
static_assert(std::is_same_v<decltype(&AskKline_Day), PFN_AskKline_Day>);

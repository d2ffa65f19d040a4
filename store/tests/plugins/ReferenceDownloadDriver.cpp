// A quote-server plug-in for the start-up tests of the reference sets. Each entry point
// downloads one set: it hands its records to the caller's sink one by one (as the index
// of the record, 0 to n - 1) and answers whether the download completed. Steered by the
// environment, read on every call:
//   TEST_DOWNLOAD_RECORDS=n     the server has n records (default 3);
//   TEST_DOWNLOAD_FAIL_AFTER=n  the connection drops after n records: false.
#include <cstdlib>

#define DRIVER_ENTRY extern "C" __attribute__((visibility("default")))

using RecordSink = void (*)(int index, void* context);

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

bool Download(RecordSink sink, void* context) {
  const int records = EnvNumber("TEST_DOWNLOAD_RECORDS", 3);
  const int failAfter = EnvNumber("TEST_DOWNLOAD_FAIL_AFTER", -1);
  for (int i = 0; i < records; ++i) {
    if (i == failAfter) return false;
    sink(i, context);
  }
  return true;
}

}  // namespace

DRIVER_ENTRY bool DownloadStockNameHistory(RecordSink sink, void* context) { return Download(sink, context); }
DRIVER_ENTRY bool DownloadQX(RecordSink sink, void* context) { return Download(sink, context); }
DRIVER_ENTRY bool DownloadFinance(RecordSink sink, void* context) { return Download(sink, context); }

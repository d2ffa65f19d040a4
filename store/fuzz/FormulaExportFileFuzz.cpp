// A formula export file is outside bytes. Each input is a whole file, read by the reader
// program's work (ReadExportFile) in a child process of its own, as the program has it
// read, and its output read back as the program reads it (CExportStreamReader).
//
// Berkeley DB's verifier itself crashes on some damaged files, which is why the reader is
// a process of its own: a child ended by SIGSEGV, SIGBUS or SIGFPE in the library's code
// is an answer the program expects, and so is a memory error the sanitizer catches in the
// library's own code (its heap-page check frees a buffer twice on some damaged pages;
// without the sanitizer the C library ends the reader with SIGABRT there, which the
// program reports). A fault is the library's when the instruction at fault lies in it, or
// lies in the C library called from it. Any other end that is not one of the reader's exit
// codes (a fault or a sanitizer's report in our code) fails the target, and so does output
// of a reader that finished which does not read back whole.
//
// The child's coverage does not reach the fuzzer: our half of the reading is fuzzed in
// process by fuzz_formula_export_stream and fuzz_formula_export_record.
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "store/formulaexport/ExportFileReader.h"

namespace {

constexpr int kFaultExit = 70;

bool InLibrary(const void* pc, const char* name) {
  Dl_info where{};
  return dladdr(pc, &where) != 0 && where.dli_fname != nullptr &&
         std::string_view(where.dli_fname).find(name) != std::string_view::npos;
}

// The instruction at fault, from the signal's context.
const void* FaultingInstruction(void* context) {
  const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(machine->uc_mcontext.pc);
#else
  (void)machine;
  return nullptr;
#endif
}

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE};
struct sigaction g_before[3];

// Whether a fault at `pc` is the library's: in its code, or in the C library's (a memcpy)
// called from it, judged by the first caller outside the C library.
bool LibraryFault(const void* pc) {
  if (pc == nullptr) return false;
  if (InLibrary(pc, "/libdb")) return true;
  if (!InLibrary(pc, "/libc.so")) return false;
  void* frames[64];
  const int n = backtrace(frames, 64);
  int at = 0;
  while (at < n && frames[at] != pc) ++at;
  for (++at; at < n; ++at) {
    if (InLibrary(frames[at], "/libc.so")) continue;
    return InLibrary(frames[at], "/libdb");
  }
  return false;
}

void OnFault(int signal, siginfo_t* info, void* context) {
  if (LibraryFault(FaultingInstruction(context))) _exit(kFaultExit);
  // Ours: the handler from before (the sanitizer's, which reports it) takes the fault
  // when the instruction runs again; a signal that was sent is sent again.
  for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
    if (kFaultSignals[i] == signal) sigaction(signal, &g_before[i], nullptr);
  }
  if (info->si_code <= 0) raise(signal);
}

// Berkeley DB is not instrumented: the sanitizer sees its errors only in the functions it
// intercepts (free, memcpy), frame #0, whose caller, frame #1, is then the library's.
bool g_libraryFault = false;

void OnReport(const char* report) {
  const char* caller = std::strstr(report, "\n    #1 0x");
  if (caller == nullptr) return;
  // Its address, not its printed name: with the library's symbols installed the frame
  // names a source file instead of the library.
  const auto pc = static_cast<uintptr_t>(std::strtoull(caller + 8, nullptr, 16));
  g_libraryFault = InLibrary(reinterpret_cast<const void*>(pc), "/libdb");
}

void OnDeath() {
  if (g_libraryFault) _exit(kFaultExit);
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/fuzz-exp-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return 0;
  const std::string file = folder + "/in.exp";
  const std::string scratch = folder + "/scratch";
  std::error_code ignored;
  if (!WriteFile(file, data, size) || !std::filesystem::create_directory(scratch, ignored)) {
    std::filesystem::remove_all(folder, ignored);
    return 0;
  }
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(ends[0]);
    struct sigaction fault {};
    fault.sa_sigaction = OnFault;
    fault.sa_flags = SA_SIGINFO;
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) sigaction(kFaultSignals[i], &fault, &g_before[i]);
    __asan_set_error_report_callback(OnReport);
    __sanitizer_set_death_callback(OnDeath);
    _exit(formula_export::ReadExportFile(file, scratch, 10000, ends[1]));
  }
  close(ends[1]);
  formula_export::CExportStreamReader reader;
  std::vector<uint8_t> buffer(64 * 1024);
  bool readable = true;
  for (;;) {
    const ssize_t n = read(ends[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    readable = reader.Feed(buffer.data(), static_cast<size_t>(n)) && readable;
  }
  close(ends[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::filesystem::remove_all(folder, ignored);
  if (!WIFEXITED(status)) std::abort();
  switch (WEXITSTATUS(status)) {
    case formula_export::kReaderDone:
      if (!readable || !reader.Complete()) std::abort();
      break;
    case formula_export::kReaderRefused:
    case formula_export::kReaderTooMany:
    case kFaultExit:
      break;
    default:
      std::abort();
  }
  return 0;
}

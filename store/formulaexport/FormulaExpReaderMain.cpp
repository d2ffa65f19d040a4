// FormulaExpReader <file> <scratch folder> <most records>: reads one formula export file
// for the program and writes its records to standard output (ExportFileReader.h). Started
// by the program for each import and ended with it; a damaged file that crashes Berkeley
// DB ends only this process.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "store/formulaexport/ExportFileReader.h"

int main(int argc, char** argv) {
  // A crash here is an answer the program expects, not something to keep a core of.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // A program that stopped listening makes the writes fail, which ends the reading.
  signal(SIGPIPE, SIG_IGN);
  if (argc != 4 || argv[1][0] != '/' || argv[2][0] != '/') _exit(formula_export::kReaderUsage);
  char* end = nullptr;
  errno = 0;
  const unsigned long most = std::strtoul(argv[3], &end, 10);
  if (errno != 0 || end == argv[3] || *end != '\0' || most > 0xFFFFFFFEul) _exit(formula_export::kReaderUsage);
  const int exit = formula_export::ReadExportFile(argv[1], argv[2], static_cast<uint32_t>(most), STDOUT_FILENO);
  // No exit handlers: nothing of this process outlives it but its output.
  _exit(exit);
}

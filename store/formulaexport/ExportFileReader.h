// Reading a formula export file away from the program: Berkeley DB checks and reads its own
// pages trustingly, and its verifier itself crashes on some damaged files, so an imported
// file is verified, read and decoded by the small program FormulaExpReader, started for
// that one file. It hands the records back on its standard output as frames of the
// project's record encoding; the program reads them with CExportStreamReader and takes a
// crash, a non-zero exit, a time-out or a malformed stream as a failed import.
//
// The stream: per record, its byte-archive image behind its u32 little-endian length;
// then kEndOfRecords as a length, the u32 number of records sent and the u32 number of
// records left out because they did not decode. Nothing follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/formulalib/FormulaRecord.h"

namespace formula_export {

// How the reader program ends.
enum ReaderExit : int {
  kReaderDone = 0,       // every record sent, then the end
  kReaderRefused = 3,    // not a record-number table, or damaged: Berkeley DB refused it
  kReaderTooMany = 4,    // more records than the limit; reading stopped there
  kReaderNoScratch = 5,  // the scratch folder could not be used
  kReaderNoOutput = 6,   // the stream could not be written
  kReaderUsage = 64,     // wrong arguments
};

constexpr uint32_t kEndOfRecords = 0xFFFFFFFFu;
// One record's image may not be larger than this; the whole stream not larger than
// kMaxStreamBytes. A formula's texts are a few kilobytes.
constexpr uint32_t kMaxRecordImage = 16u << 20;
constexpr uint64_t kMaxStreamBytes = 512ull << 20;

// The reader program's work: verifies the file at `path` (absolute) in a Berkeley DB
// environment of the empty folder `scratch`, reads its records in record-number order,
// decodes each (a record that does not decode is left out and counted; the program judges
// the rest, and names what it refuses) and writes the stream to `out`. Stops with kReaderTooMany as soon as more than
// `maxRecords` records have been read. Answers the exit code. Whatever it leaves in
// `scratch` is the caller's to remove.
int ReadExportFile(const std::string& path, const std::string& scratch, uint32_t maxRecords, int out);

// The program's side of the stream: bytes in as they arrive, records out. Every length
// is checked before anything is kept.
class CExportStreamReader {
 public:
  // A stream of more than `maxRecords` records fails as soon as the first record past
  // them begins, before its bytes are read.
  explicit CExportStreamReader(uint32_t maxRecords = UINT32_MAX) : m_maxRecords(maxRecords) {}
  // False once the stream is malformed (a length over the bounds, a record that does not
  // decode, bytes after the end, a count that disagrees) or has too many records; it stays
  // false.
  bool Feed(const uint8_t* data, size_t size);
  // Whether the end and its count have arrived and agreed, and nothing followed.
  bool Complete() const { return m_complete && !m_failed; }
  bool Failed() const { return m_failed; }
  // Whether it failed for a record past the limit.
  bool TooMany() const { return m_tooMany; }
  // The records the reader left out because they did not decode; known once complete.
  uint32_t Skipped() const { return m_skipped; }
  // The records so far, in stream order; taken by the caller.
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& Records() { return m_records; }

 private:
  uint32_t m_maxRecords;
  std::vector<uint8_t> m_pending;
  uint64_t m_total = 0;
  uint32_t m_sent = 0;
  uint32_t m_skipped = 0;
  bool m_complete = false;
  bool m_failed = false;
  bool m_tooMany = false;
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> m_records;
};

}  // namespace formula_export

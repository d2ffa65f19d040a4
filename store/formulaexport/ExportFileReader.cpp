#include "store/formulaexport/ExportFileReader.h"

#include <unistd.h>

#include <cerrno>

#include "common/Coding.h"
#include "store/bdb/DbTable.h"

namespace formula_export {

namespace {

bool WriteAll(int out, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(out, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteU32(int out, uint32_t value) {
  uint8_t bytes[4];
  EncodeFixed32(bytes, value);
  return WriteAll(out, bytes, sizeof(bytes));
}

// The end mark, the count of records sent and the count of those left out.
constexpr size_t kEndBytes = 12;

// Thrown out of the table walk: its handles close as it passes.
struct StopReading {
  int exit;
};

}  // namespace

int ReadExportFile(const std::string& path, const std::string& scratch, uint32_t maxRecords, int out) {
  uint32_t read = 0;
  uint32_t sent = 0;
  uint32_t skipped = 0;
  try {
    // An environment reads the DB_CONFIG of its folder, which may send its data and logs
    // elsewhere or ask for any amount of memory: the file is read by its full path in an
    // environment of an empty folder of the caller's.
    bdb_detail::CEnvHandle env(bdb_detail::OpenEnvironment(scratch));
    try {
      // Berkeley DB reads its own pages trustingly; its verifier looks at every page of a
      // file before the table is opened.
      Db verifier(env.get(), 0);
      verifier.verify(path.c_str(), nullptr, nullptr, 0);
      bdb_detail::CTableHandle table(bdb_detail::OpenTable(env.get(), path, true));
      CByteArchive image;
      bdb_detail::ForEachValue(table.get(), [&](const uint8_t*, uint32_t, const uint8_t* value, uint32_t size) {
        if (++read > maxRecords) throw StopReading{kReaderTooMany};
        tag_STOCK_FORMULALIBRARY_STRUCT record;
        if (!bdb_detail::DecodeRecord(value, size, record)) {
          ++skipped;
          return;
        }
        bdb_detail::EncodeRecord(record, image);
        if (image.Size() > kMaxRecordImage) {
          ++skipped;
          return;
        }
        if (!WriteU32(out, image.Size()) || !WriteAll(out, image.Data(), image.Size())) {
          throw StopReading{kReaderNoOutput};
        }
        ++sent;
      });
      table.Close();
    } catch (const DbException&) {
      return kReaderRefused;
    }
    env.Close();
  } catch (const StopReading& stop) {
    return stop.exit;
  } catch (const DbException&) {
    return kReaderNoScratch;
  }
  if (!WriteU32(out, kEndOfRecords) || !WriteU32(out, sent) || !WriteU32(out, skipped)) return kReaderNoOutput;
  return kReaderDone;
}

bool CExportStreamReader::Feed(const uint8_t* data, size_t size) {
  if (m_failed) return false;
  if (size == 0) return true;
  if (m_complete || m_total + size > kMaxStreamBytes + kEndBytes) {
    m_failed = true;
    return false;
  }
  m_total += size;
  m_pending.insert(m_pending.end(), data, data + size);
  size_t at = 0;
  while (m_pending.size() - at >= 4) {
    const uint32_t length = DecodeFixed32(m_pending.data() + at);
    if (length == kEndOfRecords) {
      if (m_pending.size() - at < kEndBytes) break;
      // The end comes last and counts what was sent.
      if (m_pending.size() - at != kEndBytes || DecodeFixed32(m_pending.data() + at + 4) != m_sent) {
        m_failed = true;
        return false;
      }
      m_skipped = DecodeFixed32(m_pending.data() + at + 8);
      at += kEndBytes;
      m_complete = true;
      break;
    }
    if (m_sent == m_maxRecords) {
      m_tooMany = true;
      m_failed = true;
      return false;
    }
    if (length > kMaxRecordImage) {
      m_failed = true;
      return false;
    }
    if (m_pending.size() - at - 4 < length) break;
    tag_STOCK_FORMULALIBRARY_STRUCT record;
    if (!bdb_detail::DecodeRecord(m_pending.data() + at + 4, length, record)) {
      m_failed = true;
      return false;
    }
    m_records.push_back(std::move(record));
    ++m_sent;
    at += 4 + static_cast<size_t>(length);
  }
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace formula_export

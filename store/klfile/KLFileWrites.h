// Internal to the K-line files: the writes of the per-stock files, in the order given.
//
// A delivery on the UI thread must not wait for the disk (a day file's flush can take
// tens of milliseconds on a busy machine), so a write nobody waits for is queued and a
// worker thread of its own writes the queue in order. Until a queued file is on disk,
// reading the file reads what was queued for it last, so that a read after a write sees
// it. A write that is waited for goes after every write queued before it; it is done on
// the caller's thread while the worker holds back, so that a program that never queues
// starts no thread.
//
// Every path whose write fails, queued or waited for, is written to the log the first
// time it fails in the process: a stock whose file cannot be written fails again at each
// delivery.
//
// Threading: any thread.
#pragma once

#include <vector>

#include "common/XString.h"
#include "store/archive/ByteArchive.h"

namespace klfile_detail {

// Writes `payload` as the framed file at `path` (WriteDatFile) after every write queued
// before; with `wait` it answers whether the file was written, without it the write is
// queued and the answer is true.
bool WriteKLFile(const CXStringT& path, CByteArchive payload, bool wait);

// The payload of the framed file at `path`, set to reading: the one queued for it last
// while that is not yet on disk, else the file's (ReadDatFile). False as ReadDatFile.
bool ReadKLFile(const CXStringT& path, CByteArchive& payload);

// Waits until every write queued so far is on disk (or has failed), and answers the
// paths of the queued writes that failed since the last call, each once, leaving out a
// path that a later write (queued or waited for) saved. (A waited-for write answers its
// own caller.)
std::vector<CXStringT> WaitForKLFileWrites();

}  // namespace klfile_detail

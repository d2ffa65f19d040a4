#include "store/klfile/KLFileWrites.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/AppLog.h"
#include "store/flatfile/DatFile.h"

namespace {

struct QueuedWrite {
  CXStringT path;
  std::string key;
  CByteArchive payload;
};

class CWriteQueue {
 public:
  ~CWriteQueue() {
    {
      std::unique_lock lock(m_mutex);
      m_idle.wait(lock, [&] { return m_queue.empty(); });
      m_stopping = true;
    }
    m_work.notify_all();
    if (m_worker.joinable()) m_worker.join();
  }

  bool Write(const CXStringT& path, CByteArchive payload, bool wait) {
    auto write = std::make_shared<QueuedWrite>(QueuedWrite{path, ToUtf8(path), std::move(payload)});
    if (!wait) {
      {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(write);
        m_newest[write->key] = write;
        if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
      }
      m_work.notify_one();
      return true;
    }
    // Behind what is queued, and ahead of what is queued meanwhile: the worker holds
    // back while a waited-for write runs.
    std::unique_lock<std::mutex> inlineTurn(m_inlineMutex);
    {
      std::unique_lock lock(m_mutex);
      m_idle.wait(lock, [&] { return m_queue.empty(); });
      ++m_inlineWriters;
    }
    const bool written = WriteDatFile(write->path, write->payload);
    {
      std::lock_guard lock(m_mutex);
      --m_inlineWriters;
      if (!written) LogFailure(*write);
      // The file now holds what was written last: a queued write of it that failed before
      // is no longer lost.
      if (written) m_failed.erase(write->key);
    }
    m_work.notify_one();
    return written;
  }

  bool Read(const CXStringT& path, CByteArchive& payload) {
    {
      std::lock_guard lock(m_mutex);
      const auto it = m_newest.find(ToUtf8(path));
      if (it != m_newest.end()) {
        const CByteArchive& queued = it->second->payload;
        payload.Assign(queued.Data(), queued.Size());
        payload.SetStoring(false);
        return true;
      }
    }
    return ReadDatFile(path, payload);
  }

  std::vector<CXStringT> Drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_queue.empty(); });
    std::vector<CXStringT> failed;
    for (auto& [key, path] : std::exchange(m_failed, {})) failed.push_back(std::move(path));
    return failed;
  }

 private:
  // REQUIRES: m_mutex held.
  void LogFailure(const QueuedWrite& write) {
    if (!m_logged.insert(write.key).second) return;
    GetAppLog().Printf(u"K线数据文件写入失败：%s\r\n", write.path.c_str());
  }

  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_work.wait(lock, [&] { return m_stopping || (!m_queue.empty() && m_inlineWriters == 0); });
      if (m_queue.empty()) return;
      // The write stays at the head of the queue (and readable) until it is on disk.
      const std::shared_ptr<QueuedWrite> write = m_queue.front();
      lock.unlock();
      const bool written = WriteDatFile(write->path, write->payload);
      lock.lock();
      if (!written) {
        m_failed.emplace(write->key, write->path);
        LogFailure(*write);
      } else {
        m_failed.erase(write->key);  // a later write of the file saved it after all
      }
      m_queue.pop_front();
      const auto it = m_newest.find(write->key);
      if (it != m_newest.end() && it->second == write) m_newest.erase(it);
      if (m_queue.empty()) m_idle.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_work;
  std::condition_variable m_idle;
  std::deque<std::shared_ptr<QueuedWrite>> m_queue;
  // The write queued last for each path, by the path's UTF-8.
  std::map<std::string, std::shared_ptr<QueuedWrite>> m_newest;
  int m_inlineWriters = 0;
  // The queued writes that failed since the last Drain, by the path's UTF-8.
  std::map<std::string, CXStringT> m_failed;
  // Every path whose failure is in the log.
  std::set<std::string> m_logged;
  bool m_stopping = false;
  std::thread m_worker;
  // One waited-for write at a time.
  std::mutex m_inlineMutex;
};

CWriteQueue& Queue() {
  static CWriteQueue queue;
  return queue;
}

}  // namespace

namespace klfile_detail {

bool WriteKLFile(const CXStringT& path, CByteArchive payload, bool wait) {
  return Queue().Write(path, std::move(payload), wait);
}

bool ReadKLFile(const CXStringT& path, CByteArchive& payload) { return Queue().Read(path, payload); }

std::vector<CXStringT> WaitForKLFileWrites() { return Queue().Drain(); }

}  // namespace klfile_detail

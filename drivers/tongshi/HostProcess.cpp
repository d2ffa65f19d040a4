/*
 * Runs a host program as a child and exchanges length-prefixed frames with it over a socket pair.
 * Launch makes the sockets, the message-only window, the child and the reader thread. The reader
 * queues each frame under the mutex and posts a message, and the owner's message loop then calls
 * the handler from Deliver, while Send writes straight to the socket. The object, the reader and
 * the window procedure share ownership of the Channel, so it lives until the last of them lets go.
 * Close has to end the reader before it closes the descriptor, and reaps the child last.
 */
#include "drivers/tongshi/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>

#include "common/Coding.h"
#include "platform/core/Messages.h"

extern char** environ;

namespace {

// Posted by the reader to the owner's window when frames are waiting.
constexpr UINT kFramesArrived = WM_USER + 1;
// How long a write may wait for a host that does not read.
constexpr int kSendTimeoutSeconds = 5;
// How long Close waits for the child to end by itself.
constexpr auto kExitWait = std::chrono::seconds(2);

// A stream socket may return part of what was asked for, so this loops until all bytes are in. End
// of stream counts as failure, and a size of 0 succeeds without reading, which lets an empty frame
// through.
bool ReadFull(int fd, uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
// this process. The send time-out also arrives here as an error, possibly after part of the data
// has gone out.
bool WriteFull(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && path.front() == '/' && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// Polls every 2 ms until kExitWait has passed, then kills the child and blocks until it is
// collected, so no zombie remains. An error other than EINTR means there is no such child to wait
// for.
void Reap(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kExitWait;
  for (;;) {
    const pid_t done = waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= deadline) break;
    usleep(2000);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

struct CHostProcess::Channel {
  struct Frame {
    uint32_t dwData = 0;
    std::vector<uint8_t> data;
  };

  std::atomic<bool> connected{false};
  std::mutex mutex;
  std::deque<Frame> frames;  // guarded by mutex
  FrameHandler handler;      // owner thread only

  void Read(int fd, HWND window) {
    for (;;) {
      uint8_t head[8];
      if (!ReadFull(fd, head, sizeof(head))) break;
      Frame frame;
      frame.dwData = DecodeFixed32(head);
      const uint32_t size = DecodeFixed32(head + 4);
      // Checked before the resize, so a bad length cannot demand gigabytes. The stream has no
      // marker to find the next frame by, so reading ends here.
      if (size > kMaxFrame) break;
      frame.data.resize(size);
      if (!ReadFull(fd, frame.data.data(), size)) break;
      {
        std::lock_guard lock(mutex);
        frames.push_back(std::move(frame));
      }
      // Posted only after the frame is queued. Deliver empties the queue in one go, so later
      // messages may find nothing to do.
      PostMessage(window, kFramesArrived, 0, 0);
    }
    connected = false;
  }

  void Deliver() {
    for (;;) {
      Frame frame;
      {
        std::lock_guard lock(mutex);
        if (frames.empty()) return;
        frame = std::move(frames.front());
        frames.pop_front();
      }
      // A copy: the handler may close the channel, which lets go of `handler`.
      const FrameHandler call = handler;
      if (!call) return;
      call(frame.dwData, frame.data);
    }
  }
};

bool CHostProcess::Launch(const std::string& path, const std::vector<std::string>& args, FrameHandler onFrame) {
  Close();
  if (!IsExecutableFile(path)) return false;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  // dup2 onto the same number would keep close-on-exec: the child's end must not be 3.
  if (ends[1] == kChannelFd) {
    const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
    close(ends[1]);
    if (moved < 0) {
      close(ends[0]);
      return false;
    }
    ends[1] = moved;
  }

  auto channel = std::make_shared<Channel>();
  channel->handler = std::move(onFrame);
  const HWND window = CreateCoreWindow(
      [channel](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kFramesArrived) channel->Deliver();
        return 0;
      },
      HWND_MESSAGE);

  std::vector<std::string> argvText;
  argvText.push_back(path);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argvText, which must not grow or change until the
  // spawn is done.
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[1], kChannelFd);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned = window != 0 ? posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While this process held the child's end open, the reader would not see end of stream when the
  // child exits.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    if (window != 0) DestroyWindow(window);
    return false;
  }

  const timeval timeout{kSendTimeoutSeconds, 0};
  setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  m_channel = channel;
  m_pid = pid;
  m_fd = ends[0];
  m_hWnd = window;
  // Set before the reader starts: a reader that ended at once would otherwise have its false
  // overwritten with true.
  channel->connected = true;
  const int fd = m_fd;
  m_reader = std::thread([channel, fd, window] { channel->Read(fd, window); });
  return true;
}

bool CHostProcess::Send(uint32_t dwData, std::span<const uint8_t> data) {
  if (!IsConnected() || data.size() > kMaxFrame) return false;
  std::vector<uint8_t> frame(8 + data.size());
  EncodeFixed32(frame.data(), dwData);
  EncodeFixed32(frame.data() + 4, static_cast<uint32_t>(data.size()));
  if (!data.empty()) std::copy(data.begin(), data.end(), frame.begin() + 8);
  if (WriteFull(m_fd, frame.data(), frame.size())) return true;
  // Part of the frame may have been written, so the child could no longer tell where the next one
  // starts.
  m_channel->connected = false;
  return false;
}

bool CHostProcess::IsConnected() const { return m_channel != nullptr && m_channel->connected; }

void CHostProcess::Close() {
  if (m_channel == nullptr) return;
  m_channel->handler = nullptr;
  m_channel->connected = false;
  // The reader's read ends; then nothing uses the descriptor any more.
  shutdown(m_fd, SHUT_RDWR);
  if (m_reader.joinable()) m_reader.join();
  close(m_fd);
  // A window of another thread stays, with nothing left to deliver to.
  DestroyWindow(m_hWnd);
  // The child sees its channel close and ends; one that does not is ended.
  Reap(m_pid);
  m_channel.reset();
  m_pid = 0;
  m_fd = -1;
  m_hWnd = 0;
}

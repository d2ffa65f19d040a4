// A host program run as a child process, and the message channel to it: a pair of
// connected sockets whose other end the child gets as its descriptor 3. A message is one
// frame each way: uint32 dwData, uint32 byte count, the bytes (little-endian). Only the
// child this object started holds the other end, so every frame read from the channel is
// that child's.
//
// Threads: Launch, Send, Close and the frame handler belong to one owner thread, which
// must pump its messages: a reader thread takes the frames off the channel and hands them
// to the owner through a message-only window, in the order they came.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/WinTypes.h"

class CHostProcess {
 public:
  using FrameHandler = std::function<void(uint32_t dwData, std::span<const uint8_t> data)>;

  // The child's end of the channel.
  static constexpr int kChannelFd = 3;
  // A frame longer than this ends the channel: no host message comes near it.
  static constexpr uint32_t kMaxFrame = 64u << 20;

  CHostProcess() = default;
  ~CHostProcess() { Close(); }
  CHostProcess(const CHostProcess&) = delete;
  CHostProcess& operator=(const CHostProcess&) = delete;

  // Starts the program at the absolute `path` with `args` after its name, in this
  // process's environment. Its frames go to `onFrame` on the calling thread. False when
  // the program is missing or not executable, or cannot be started.
  bool Launch(const std::string& path, const std::vector<std::string>& args, FrameHandler onFrame);
  // Writes one frame; false (and the host counts as gone) when the write fails or the
  // host has not read for a few seconds.
  bool Send(uint32_t dwData, std::span<const uint8_t> data);
  // Whether the host runs with its end of the channel open.
  bool IsConnected() const;
  // The child's process id; 0 when none was started or it has been closed.
  pid_t GetPid() const { return m_pid; }
  // Closes the channel, waits for the child to end (ending it when it lingers) and
  // forgets it. Frames not yet handled are dropped.
  void Close();

 private:
  struct Channel;

  std::shared_ptr<Channel> m_channel;
  pid_t m_pid = 0;
  int m_fd = -1;
  HWND m_hWnd = 0;
  std::thread m_reader;
};

// What the tests and the fake host program agree on. The fake host is driven by a script
// in the program folder and writes down what it saw there; all integers little-endian.
//
// Script ("FakeHost.script"): entries of uint32 op, uint32 length, `length` bytes.
//   kHostSend    send the bytes to the driver as one message
//   kHostWaitFor read the driver's messages until one whose first int32 is the entry's
//                int32 (the channel closing ends the program)
//   kHostExit    end at once with the entry's int32 as exit code
// After the script it reads the driver's messages until the quit message or the end of
// the channel.
//
// Log ("FakeHost.log"): every message the host got: uint32 dwData, uint32 length, bytes.
// Info ("FakeHost.info"): one line per start of the host:
//   "args=<argc-1> pid=<argv[1]> shm=<argv[2]> ppid=<parent> self=<own pid>
//    blockpid=<pid in the block> window=<window in the block> time=<time in the block>
//    mode=<octal mode of the memory> size=<its size>"
#pragma once

#include <cstdint>

inline constexpr uint32_t kHostSend = 0;
inline constexpr uint32_t kHostWaitFor = 1;
inline constexpr uint32_t kHostExit = 2;

inline constexpr char kFakeHostScript[] = "/FakeHost.script";
inline constexpr char kFakeHostLog[] = "/FakeHost.log";
inline constexpr char kFakeHostInfo[] = "/FakeHost.info";

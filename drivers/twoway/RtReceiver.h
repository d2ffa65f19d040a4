// The RT side of the default quote driver: loading and binding the RT driver library
// (driver/LyPowerStock.dll under the program folder), the receive thread with its hidden
// window and the three request timers, and starting and stopping both.
//
// Packets reach the driver only through the sized callback it hands the RT driver (see
// common/RtRecords.h): the callback runs the decoder on the RT driver's feed thread with
// the byte length of the records. The receive window takes no data message, so no
// address ever travels in a window message.
//
// Stopping first shuts the delivery gate (DeliveryGate.h): packets still coming are
// dropped, and a delivery under way is finished while the stopping thread answers the
// messages sent to it. Then the RT driver is asked to end its feed thread, and the receive
// thread to end its loop, each waited for with a time-out. A library whose thread did not
// end is never unloaded.
//
// Threading: StartReceive and StopReceive on the caller's thread (the loader's), never at
// the same time; RtRequest on any thread.
#pragma once

#include <cstdint>

namespace twinfeed {

// The steps of OpenReceive; true when connected.
bool StartReceive();
// Step 2 of CloseReceive; clears the connected flag.
void StopReceive();
bool IsReceiving();
// An RT request for the stock (type 0 intraday data, 5 history); true when the RT driver
// accepted it.
bool RtRequest(int32_t stockId, int type);
// Keeps this library loaded for the life of the process: for a thread of it that did not
// stop in time.
void PinThisLibrary();

}  // namespace twinfeed

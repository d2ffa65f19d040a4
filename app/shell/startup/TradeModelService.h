// The trade-model service's stand-in in the terminal: when the service's setting names the
// simulated service ("sim", a fresh program folder's setting), the start-up starts the
// stand-in on a loopback port and tells the client that port; a real address is used as
// it is. UI thread only.
#pragma once

// After the libraries are loaded.
void StartTradeModelService();
// At shut-down, once the windows are gone.
void StopTradeModelService();
// Whether the stand-in runs.
bool IsTradeModelStandInRunning();

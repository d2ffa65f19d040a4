// The extended-data client's start and stop in the terminal. The start logs Plusfeed in to
// the server of its settings; when they name the simulated server ("sim", a fresh program
// folder's setting), the terminal first starts that server itself on a loopback port.
//
// Threading: the UI thread.
#pragma once

// The start-up's last connection step.
void LoginExtendedDataServer();
// At shut-down, once the windows are gone: the client's threads end and the simulated
// server, if it runs, stops.
void StopExtendedDataClient();

namespace varnholt {
class CVarnholtServer;
}
// The simulated server the terminal started, or null (a real server, or none yet).
const varnholt::CVarnholtServer* GetSimulatedExtendedServer();

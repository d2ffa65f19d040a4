// Where the vendor libraries that the settings file names are: the SC library and the
// 银江网络 client's library. Their places are never taken from anywhere else (the vendors'
// own installers wrote them to a registry that this system does not read). A path in the
// file must be absolute; anything else finds nothing.
#pragma once

#include "drivers/tongshi/Settings.h"
#include "drivers/tongshi/StkDriver.h"

// The SC library: "ScDriver" when set, else "SCPath" followed by "/SCStock.dll". False
// without an "Sc" element or without an absolute library path.
bool ResolveScVendor(const tag_VENDOR_SETTINGS_STRUCT& settings, tag_STK_VENDOR_STRUCT& vendor);

// The 银江网络 library: "InstallPath" followed by "/Stock.dll", named after "Provider".
// False unless provider, version and an absolute install folder are all given.
bool ResolveYjVendor(const tag_VENDOR_SETTINGS_STRUCT& settings, tag_STK_VENDOR_STRUCT& vendor);

// Where the trade-model service lives: its host and port, and the pool identifier the
// client sends with every search and point request. These belong to the deployment, so
// they are a setting kept in Data/LfcsService.Dat (the flat-file framing of the system:
// the CRC-32 of the payload, then the byte-archive image), not constants of the code.
// Without that file the defaults below hold: the simulated service ("sim"), which the
// terminal starts on a loopback port of its own (the stand-in of standins/lingfeng)
// and names to the client; without a started stand-in every request to it fails cleanly.
//
// Image, in writing order (read back in reverse): _Host (string), _Port (int32),
// _PoolId (string).
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "reckoner_export.h"

class CByteArchive;

// The host name that stands for the simulated service.
inline constexpr char16_t kLfcsSimulatedHost[] = u"sim";

struct RECKONER_EXPORT tag_LFCS_SERVICE_SETTING_STRUCT {
  CXStringT _Host = kLfcsSimulatedHost;  // a host name or IPv4 address; "sim"; empty: no service
  int32_t _Port = 80;                     // not used for "sim"
  CXStringT _PoolId = u"000000001";       // nine decimal digits; empty: no pool

  bool operator==(const tag_LFCS_SERVICE_SETTING_STRUCT&) const = default;
  void Serialize(CByteArchive& ar);

  // The host goes into the request line and the Host header, so it may hold only the
  // characters of a DNS name or an IPv4 address (letters, digits, '-' and '.', at most
  // 253 of them).
  bool IsHostValid() const;
  bool IsPortValid() const { return _Port > 0 && _Port <= 65535; }
  bool IsSimulated() const { return _Host == kLfcsSimulatedHost; }
  // Exactly nine ASCII digits.
  bool IsPoolIdValid() const;
};

// The file of the setting under the program folder.
RECKONER_EXPORT CXStringT GetLfcsServiceSettingPath();

// Reads the setting file; false, and `setting` untouched, for a missing, short or damaged
// file or one whose payload does not decode.
RECKONER_EXPORT bool LoadLfcsServiceSetting(const CXStringT& path, tag_LFCS_SERVICE_SETTING_STRUCT& setting);
// Decodes a payload (the bytes after the CRC); false, and `setting` untouched, when it does
// not decode.
bool DecodeLfcsServiceSetting(const uint8_t* bytes, size_t size, tag_LFCS_SERVICE_SETTING_STRUCT& setting);
// Replaces the setting file atomically (its folder is made when missing); false when it
// could not be written.
RECKONER_EXPORT bool SaveLfcsServiceSetting(const CXStringT& path, const tag_LFCS_SERVICE_SETTING_STRUCT& setting);

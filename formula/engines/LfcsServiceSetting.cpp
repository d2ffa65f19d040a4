/*
 * Keeps the service setting in a file of four CRC bytes followed by an archive image of the
 * fields. Saving serializes a copy, computes the CRC over the image and replaces the file; loading
 * goes the other way, testing the CRC before it decodes anything. Both directions go through the
 * one Serialize, so the two orders there must stay mirrored. The validity checks are separate
 * calls: loading and saving do not run them.
 */
#include "formula/engines/LfcsServiceSetting.h"

#include <exception>
#include <vector>

#include "common/Coding.h"
#include "common/Crc32.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "store/archive/ByteArchive.h"

namespace {

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void tag_LFCS_SERVICE_SETTING_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    // The archive gives back the value written last first, so a field added at the end of this
    // chain has to be read at the front of the other one.
    ar.WriteString(_Host).WriteInt32(_Port).WriteString(_PoolId);
  } else {
    ar.ReadString(_PoolId).ReadInt32(_Port).ReadString(_Host);
  }
}

bool tag_LFCS_SERVICE_SETTING_STRUCT::IsHostValid() const {
  // An empty host, which means no service, counts as invalid here; "sim" passes like any other
  // name.
  if (_Host.empty() || _Host.size() > 253) return false;
  for (const char16_t c : _Host) {
    const bool allowed =
        IsAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'.';
    if (!allowed) return false;
  }
  return true;
}

bool tag_LFCS_SERVICE_SETTING_STRUCT::IsPoolIdValid() const {
  if (_PoolId.size() != 9) return false;
  for (const char16_t c : _PoolId) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

CXStringT GetLfcsServiceSettingPath() { return GetModuleDirectory() + u"/Data/LfcsService.Dat"; }

bool DecodeLfcsServiceSetting(const uint8_t* bytes, size_t size, tag_LFCS_SERVICE_SETTING_STRUCT& setting) {
  // The archive takes a 32-bit size, and the cast below would cut a larger one short.
  if (size > UINT32_MAX) return false;
  try {
    CByteArchive payload;
    payload.Assign(bytes, static_cast<uint32_t>(size));
    payload.SetStoring(false);
    // Decoding into a local keeps the caller's setting whole when a read throws halfway through
    // the fields.
    tag_LFCS_SERVICE_SETTING_STRUCT loaded;
    loaded.Serialize(payload);
    setting = std::move(loaded);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool LoadLfcsServiceSetting(const CXStringT& path, tag_LFCS_SERVICE_SETTING_STRUCT& setting) {
  std::vector<uint8_t> bytes;
  // Four bytes or fewer hold no payload, and DecodeFixed32 needs the first four.
  if (!ReadFileBytes(ToFsPath(path), bytes) || bytes.size() <= 4) return false;
  const uint32_t stored = DecodeFixed32(bytes.data());
  if (CCrc32::Of(bytes.data() + 4, bytes.size() - 4) != stored) return false;
  return DecodeLfcsServiceSetting(bytes.data() + 4, bytes.size() - 4, setting);
}

bool SaveLfcsServiceSetting(const CXStringT& path, const tag_LFCS_SERVICE_SETTING_STRUCT& setting) {
  // Room for the CRC, which can be filled in only once the payload stands behind it.
  std::vector<uint8_t> bytes(4);
  try {
    CByteArchive payload;
    payload.SetStoring(true);
    tag_LFCS_SERVICE_SETTING_STRUCT image = setting;  // Serialize is one member for both ways
    image.Serialize(payload);
    bytes.insert(bytes.end(), payload.Data(), payload.Data() + payload.Size());
  } catch (const std::exception&) {
    return false;
  }
  EncodeFixed32(bytes.data(), CCrc32::Of(bytes.data() + 4, bytes.size() - 4));
  const std::string fsPath = ToFsPath(path);
  const size_t slash = fsPath.rfind('/');
  // A bare file name or a file directly under "/" has no folder to make.
  if (slash != std::string::npos && slash > 0 && !CreateDirectories(fsPath.substr(0, slash))) return false;
  return ReplaceFileAtomically(fsPath, bytes);
}

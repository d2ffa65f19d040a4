/*
 * Decodes the settings' GBK text and accepts a vendor only when its path starts at the root. The
 * output is written after the last check, so a refusal leaves it unchanged.
 */
#include "drivers/tongshi/VendorPaths.h"

#include "platform/core/Encoding.h"

namespace {

CXStringT FromFile(const std::string& text) {
  std::u16string wide;
  // Text that fails to decode counts as missing: the vendor is refused or, for the SC driver path,
  // the folder's default is tried.
  return GbkToUtf16(text, wide) ? CXStringT(wide) : CXStringT();
}

bool IsAbsolute(const CXStringT& path) { return !path.empty() && path.front() == u'/'; }

}  // namespace

bool ResolveScVendor(const tag_VENDOR_SETTINGS_STRUCT& settings, tag_STK_VENDOR_STRUCT& vendor) {
  if (!settings.bSc) return false;
  const CXStringT folder = FromFile(settings.strScPath);
  CXStringT path = FromFile(settings.strScDriver);
  if (path.empty() && !folder.empty()) path = folder + u"/SCStock.dll";
  if (!IsAbsolute(path)) return false;
  vendor = {CXStringT(u"数畅信息服务平台"), CXStringT(), folder, path};
  return true;
}

bool ResolveYjVendor(const tag_VENDOR_SETTINGS_STRUCT& settings, tag_STK_VENDOR_STRUCT& vendor) {
  const CXStringT provider = FromFile(settings.strYjProvider);
  const CXStringT version = FromFile(settings.strYjVersion);
  const CXStringT folder = FromFile(settings.strYjInstallPath);
  if (provider.empty() || version.empty() || !IsAbsolute(folder)) return false;
  vendor = {provider, version, folder, CXStringT(folder + u"/Stock.dll")};
  return true;
}

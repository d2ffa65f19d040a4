// The lookups in the downloaded settings text.
#pragma once

#include <cstdint>

#include "common/XString.h"

// The text between the header line "[name]" (any case, blanks inside the brackets) and the
// next bracketed header line or the end; false, with `body` empty, when there is none.
bool FindSettingsSection(const CXStringT& text, const CXStringT& name, CXStringT& body);
CXStringT FindSettingsSection(const CXStringT& text, const CXStringT& name);
// The value of the first "key = value" in `text`, up to a ";" or the line end; the
// default when the key is missing. Names and keys are matched as literal text, and one
// longer than kMaxConfigKeyLength is never found.
bool ReadSettingValue(const CXStringT& text, const CXStringT& key, const char16_t* defaultValue, CXStringT& value);
CXStringT ReadF10Address(const CXStringT& sectionBody);

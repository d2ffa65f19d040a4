// Filling web-address templates. A template may come from the downloaded settings text,
// so it is never used as a format: each "%s" is replaced, as plain text, by the value
// percent-encoded, and nothing else in the template is interpreted.
#pragma once

#include "common/XString.h"
#include "datavault_export.h"

// The UTF-8 bytes of `value` with every byte outside the unreserved characters of
// RFC 3986 (A-Z a-z 0-9 - . _ ~) written as %XX (upper-case hex). A lone surrogate is
// written as the bytes of U+FFFD.
DATAVAULT_EXPORT CXStringT PercentEncode(const CXStringT& value);

// The template with every "%s" replaced by PercentEncode(value).
DATAVAULT_EXPORT CXStringT FillAddressTemplate(const CXStringT& addressTemplate, const CXStringT& value);

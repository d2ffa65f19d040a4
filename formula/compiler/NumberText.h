// Numbers written in formula texts and the compiler's own number texts.
#pragma once

#include "common/XString.h"

// The leading decimal number of a text, as the C library's text-to-double conversion
// reads it (blanks skipped, "inf" and "nan" understood); 0 when there is none.
double TextToDouble(std::u16string_view text);
// The leading decimal integer of a text (blanks skipped, a sign, digits; a fraction is
// dropped); a value past the int range stays at the nearest limit; 0 when there is none.
int TextToInt(std::u16string_view text);
// A number as the compiler writes folded constants: "%lf", six decimals.
CXStringT NumberToText(double value);

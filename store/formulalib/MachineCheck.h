// The consistency check of a compiled form that came from outside (a formula export file):
// every index and count it holds is checked against its own tables, so that running it
// can never index outside them. It does not prove the code computes anything sensible;
// recompiling the source does that where a compiler is at hand.
#pragma once

#include <cstdint>

#include "common/CompiledFormula.h"

// True for an opcode the compiler writes: a machine operation or a built-in function.
bool IsKnownOpcode(int32_t opcode);

// True for the empty form (a directory's) and for a form whose header words are
// non-negative and agree with its tables: every opcode is known; the output-line
// instructions number OutputLineCount; variables have distinct slots below SlotCount and
// sizes of at least 1; the inputs are numbered 0 to InputCount - 1 once each; the code
// ends with its end instruction; jump targets lie inside the code; loads and stores name
// a variable of the table with its own slot and size; reference, draw-line and
// formula-call numbers lie below their counts; argument counts fit the machine stack;
// string-pool and output-line indexes lie inside the pool and the outputs; at most 7
// reference lines.
bool IsMachineConsistent(const MACHINE_TYPE& machine);

// CDirectParser: a recursive-descent parser for the formulas that libraries are made of
// (INPUT and REFLINE declarations, assignments, outputs with their attributes, IF
// statements and blocks, built-in and formula calls, every operator). It calls the front
// end's makers on the same nodes and in the same order as the grammar's actions do, so
// the tree, the tables and every counter come out as the generated parser would leave
// them, at a fraction of its table walking per token.
//
// It gives up, and the compile starts over with the generated parser, at anything it does
// not take itself (loops, VARIABLE, labels, arrays, BREAK and LOOP, a statement that opens
// with IF followed by a bracket) and at every error, lexical, syntactic or a check's: the
// generated parser then reports it with its own line. Only formulas that the grammar
// accepts and that pass every check are finished here.
//
// REQUIRES: one thread at a time; part of the process-wide compile state, reset before.
#pragma once

class CDirectParser {
 public:
  // Parses `source` into CCompileState::Root. False when it gave up: the compile state
  // then holds a partial parse and must be reset.
  static bool TryParse(const char16_t* source);
};

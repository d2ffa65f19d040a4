// The markup label's entity and colour name tables (their data lives with the label in
// app/drawing): the program makes them at start-up, so that the system colours in the
// colour table are those of start-up, and never changes them afterwards.
#pragma once

void FillMarkupNameTables();

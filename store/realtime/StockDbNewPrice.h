// Moves today's quotes to and from GetModuleDirectory() + "/Data/Today.Dat".
//
// Load needs the board index store built first (from the custom classification), so that
// each loaded quote can be linked to its boards before it is merged.
#pragma once

#include "datavault_export.h"
#include "store/realtime/RealtimeRecord.h"

class DATAVAULT_EXPORT CStockDbNewPrice {
 public:
  // Writes every record in stock-id order; an empty store leaves the file as it was. False
  // when the file could not be written (the previous one stays).
  static bool Save();
  // Reads the file (a missing or damaged one gives no quotes), links each quote to its
  // boards and merges them with CRealtimeMemoryDb::AddRecord without derivation.
  static void Load();
  // The latest quote time the file holds, without loading it into the store: the moment a
  // feed started again goes on from. The unset time for a missing, damaged or empty file.
  static CAdvDateTime SavedUntil();
  // Appends to the quote's board vector the board index record of every flagged board
  // of the custom classification that directly holds the stock; boards without a record
  // are skipped.
  static void InitializeBKData(tag_REALTIME_STRUCT& record);
};

// CRecallStockMemoryDb: the stocks the user opened recently and the stocks the user
// locked (pinned) among them, for the GUI's recall bar and menus. Each list holds at most
// 30 entries; a stock is never in both, since locking moves its entry and a locked stock
// cannot be added to the recent list.
//
// Each change of the lists calls the change handler the program set, so that they are
// saved soon after.
//
// Threading: no lock; every caller is on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

struct DATAVAULT_EXPORT tag_RECALLSTOCK_STRUCT {
  int32_t _StockId = 0;
  CXStringT _Text;         // " " + the stock's market name + " "
  bool _IsLocked = false;  // set only by LoadRecallStockForSave

  // _StockId, _Text, _IsLocked (one byte).
  void Serialize(CByteArchive& ar);
};

class DATAVAULT_EXPORT CRecallStockMemoryDb {
 public:
  static int32_t GetRecallMax() { return 30; }

  // Puts the stock at the front of the recent list, or at its end with `atEnd`, taking it
  // out of the place where it was; the list is then cut back to 30 from its end. False,
  // and nothing changed, when the market store has no name for the stock or it is locked.
  static bool AddRecallStock(int32_t stockId, bool atEnd);
  static bool IsLockNow(int32_t stockId);
  // Moves the stock's recent entry to the end of the locked list. With 30 locked already
  // it shows "锁定的股票不能超过30支：" and refuses; a stock not in the recent list is
  // refused silently.
  static bool LockStock(int32_t stockId);
  // Moves the locked entry to the front of the recent list, which may then hold 31 until
  // the next AddRecallStock; false when the stock is not locked.
  static bool UnLockStock(int32_t stockId);

  // Copies of the locked and of the recent list (both vectors cleared first).
  static void LoadRecallStock(std::vector<tag_RECALLSTOCK_STRUCT>& locked, std::vector<tag_RECALLSTOCK_STRUCT>& recent);
  // The locked entries followed by the recent ones, in a vector of the store that the
  // next call refills.
  static const std::vector<tag_RECALLSTOCK_STRUCT>& LoadRecallStock();
  // The same, after flagging every locked entry and clearing the flag of every recent one.
  static const std::vector<tag_RECALLSTOCK_STRUCT>& LoadRecallStockForSave();
  // Empties the recent list; the locked list stays.
  static void ClearRecentStock();

  // Called after each change (empty: nothing); returns the handler it replaces.
  static std::function<void()> SetChangeHandler(std::function<void()> handler);

 private:
  // False when the market store has no name for the stock.
  static bool MakeRecallEntry(int32_t stockId, tag_RECALLSTOCK_STRUCT& entry);
  // The position of the stock's first recent entry.
  static bool FindRecent(int32_t stockId, size_t& position);
  static void AppendLocked(const tag_RECALLSTOCK_STRUCT& entry);
  static void ReIndexLocked();
};

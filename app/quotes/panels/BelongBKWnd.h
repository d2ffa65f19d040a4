// CBelongBKWnd: the boards of the custom classification that hold the selected stock
// ("归属板块"), boards taking part in sector analysis first. Such a board shows, under its
// name, its leading stock and its average change, kept fresh with every real-time
// broadcast; a double-click opens such a board in the sector analysis window and any
// other board's stocks in the quote list.
//
// UI thread only; board figures are copied under the board store's lock.
#pragma once

#include "app/quotes/panels/RowListPanel.h"

// Brings a board forward in the main frame's sector analysis window (parent directory id,
// board id), after command 347 has shown that window. The main frame sets it; while none
// is set an analysed board opens the window only.
using SectorShower = void (*)(int parentId, int boardId);
void SetSectorShower(SectorShower shower);

class CSpecialListBelongBKRow : public CSpecialListRowBase {
 public:
  CSpecialListBelongBKRow(int parentId, int boardId, bool analysed, const CXStringT& parentName,
                          const CXStringT& boardName);

  int m_nParentID;
  int m_nBoardID;
  bool m_bAnalysed;
  CXStringT m_strParent;  // "[%s] : "
  CXStringT m_strBoard;   // "<%s>"
  CXStringT m_strLine;
  float m_fChange = 0;
  CXStringT m_strChange;  // "<涨幅 : %s>"
  CXStringT m_strLeader;  // "<领涨 : %s>"

  // The line text and, for an analysed board with a board index, its change and leader.
  void Refresh();
  // The colour of the change line.
  COLORREF ChangeColor() const;
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CSpecialListBelongBKContainer : public CRowListContainer {
 public:
  CSpecialListBelongBKContainer() : CRowListContainer(20, 20, 50) {}
  CSpecialListBelongBKRow* GetBoardRow(int index) { return static_cast<CSpecialListBelongBKRow*>(GetRow(index)); }
};

class CBelongBKWnd : public CRowListPanelWnd {
  DECLARE_DYNAMIC(CBelongBKWnd)

 public:
  static constexpr const char16_t* kDescription = u"归属板块";
  static constexpr const char16_t* kNames = u"归,归属,归属板块";

  CBelongBKWnd();
  static CGraphWndBase* CreateObject();

  void FillRows();

 protected:
  std::shared_ptr<CSpecialListDataContainerBase> NewContainer() override;
  void FirstFill() override { FillRows(); }
  void OnStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) override;
};

// The "投资评级" pane of the research-report page: how brokers rated the selected stock over
// one month, three months, half a year and a year. Above, a scale from "卖出" to "买入" with
// each period's overall verdict pointing at it; below, the counts of each rating per period.
//
// Both read the rating rows of the stock's research-report record (CGgyb_MemoryDb) on
// creation, on its arrival (type 51) and on each selection (type 10); they never ask for it
// (the page does). A record whose rating rows are not exactly four shows four rows of zeros
// and no verdicts. The table's rows point into the store's record, which never moves once
// stored. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/info/mainforce/InfoPageKit.h"
#include "app/widgets/BlockListCtrl.h"
#include "store/account/AccountRecords.h"

using TzpjRatingRow = std::array<int32_t, 6>;  // buy, add, neutral, reduce, sell, total

class CSpecialListTzpjColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CSpecialListTzpjRow : public CSpecialListRowBase {
 public:
  CSpecialListTzpjRow(int index, const TzpjRatingRow* row) : m_nIndex(index), m_pRow(row) {}
  // The texts of the row's seven cells.
  std::array<CXStringT, 7> CellTexts() const;
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;

  int m_nIndex = 0;
  const TzpjRatingRow* m_pRow = nullptr;
};

class CSpecialListTzpjContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CSpecialListTzpjRow> m_rows;
  int GetTitleHeight() override { return 20; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

class CTzpjListCtrl : public CStockWndBase {
 public:
  CTzpjListCtrl();
  ~CTzpjListCtrl() override;

  CSpecialListCtrl m_list;
  const CSpecialListCtrl& GetList() const { return m_list; }

  void FillList();
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CTzpjGraphicCtrl : public CStockWndBase {
 public:
  static constexpr int kNoVerdict = 5;
  static constexpr COLORREF kScaleColors[8] = {0x2B682C, 0x02B129, 0x00CC62, 0x06DFAB,
                                               0x06B9E1, 0x0074F4, 0x0030FC, 0x1413CD};
  static constexpr const char16_t* kLevelCaptions[5] = {u"卖出", u"减持", u"中性", u"增持", u"买入"};
  static constexpr const char16_t* kPeriodCaptions[4] = {u"1月内整体评级", u"3月内整体评级", u"半年内整体评级",
                                                         u"一年内整体评级"};

  CTzpjGraphicCtrl();
  ~CTzpjGraphicCtrl() override;

  CXStringT m_strTitle;
  std::array<int, 4> m_verdicts{kNoVerdict, kNoVerdict, kNoVerdict, kNoVerdict};
  const std::array<int, 4>& GetVerdicts() const { return m_verdicts; }

  // The overall verdict of one period's counts: the most frequent rating, a tie going to the
  // more favourable one; kNoVerdict without any positive count.
  static int Verdict(const TzpjRatingRow& row);
  // Where period i's marker stands for verdict v over the client rectangle, and whether its
  // arrow is at the marker's left end.
  static CRect MarkerRect(const CRect& client, int period, int verdict, bool* arrowAtLeft = nullptr);

  // "%s投资评级" with the selected stock's name, or "投资评级".
  void UpdateTitle();
  // The four verdicts of the selected stock's record, then a repaint.
  void UpdateVerdicts();
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawMarker(CDC* dc, const CRect& client, int period, int verdict);
};

class CGraphic_TZPJ_Wnd : public CInfoDockFrameWnd {
 public:
  static constexpr int kGraphicPane = 1000;
  static constexpr int kListPane = 1001;
  static constexpr int kListHeight = 130;

  ~CGraphic_TZPJ_Wnd() override;

  CTzpjGraphicCtrl m_graphic;
  CTzpjListCtrl m_listWnd;
  const CTzpjGraphicCtrl& GetGraphic() const { return m_graphic; }
  const CTzpjListCtrl& GetListWnd() const { return m_listWnd; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnPaneShown(CXTPDockingPane* pane) override;
};

// The "股博士" panel of the stock extension frame: the selected stock's diagnosis, with the
// score board on the left and the five facet scores (技术面, 资金面, 消息面, 行业面, 基本面) as
// 3-D bars on the right. A "【详细】" button in the board's summary band opens the 600 × 600
// pop-up "股博士详细": the same board and bars, and below them the overall comment and, per
// facet, its result line and explanation.
//
// The panel follows the selected stock: each selection (type 10) and each diagnosis arrival
// (type 71, for any stock) reads the store again, rebuilds both windows' bars and repaints.
// It holds the stored record by shared pointer until its next refresh and asks the data
// service at most once per stock and selection while the stock has none.
//
// The panel owns its button and its detail window, which it keeps current. UI thread only.
#pragma once

#include "app/info/extension/Bar3DGrapher.h"
#include "app/info/extension/ExtendAskOnce.h"
#include "app/info/extension/NxzgScoreBoard.h"
#include "app/widgets/DialogBases.h"
#include "app/widgets/StockButton.h"
#include "store/extended/ExtendedMemoryDb.h"

using CNxzgRecordPtr = CTHS_NXZG_MemoryDb::InfoPtr;

class CTHS_NXZG_Detail_Button : public CStockButtonBase {
 public:
  static constexpr const char16_t* kCaption = u"【详细】";
  CTHS_NXZG_Detail_Button();
};

class CTHS_NXZG_Detail_Dialog : public CStockDialogBase {
 public:
  static constexpr const char16_t* kCaption = u"股博士详细";

  CTHS_NXZG_Detail_Dialog();
  ~CTHS_NXZG_Detail_Dialog() override;

  CNxzgRecordPtr m_spRecord;  // set by the panel
  CNxzgScoreBoard m_board;
  CRect m_rcBars{0, 0, 0, 0};
  C3DBarAndDockGrapher m_grapher;

  void BuildBars();
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};

class CExtend_THS_NxzgWnd : public CStockWndBase {
 public:
  static constexpr UINT kDetailButtonId = 199;

  CExtend_THS_NxzgWnd();
  ~CExtend_THS_NxzgWnd() override;

  // The line the board shows in place of the score while the stock has no diagnosis.
  static const char16_t* NoDiagnosisText(int stockId);

  CNxzgRecordPtr m_spRecord;  // the selected stock's, or null
  const CNxzgRecordPtr& GetRecord() const { return m_spRecord; }
  CNxzgScoreBoard m_board;
  CRect m_rcBars{0, 0, 0, 0};
  C3DBarAndDockGrapher m_grapher;
  const C3DBarAndDockGrapher& GetGrapher() const { return m_grapher; }
  CTHS_NXZG_Detail_Button m_button;
  // Escape closes it; the main window's keys stay on, so the stock it shows can be changed.
  CEscapeClosesWnd<CTHS_NXZG_Detail_Dialog> m_detail;
  const CTHS_NXZG_Detail_Dialog& GetDetail() const { return m_detail; }
  CExtendAskOnce m_ask;

  void Refresh();
  void BuildBars();
  // What the detail button does: the detail window with the panel's record, made when needed.
  void ShowDetail();
  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

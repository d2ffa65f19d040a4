// The "机构关注" panel of the stock extension frame: the entries of the selected stock's
// institution-research summary, newest first, one line per entry with its text. The
// summary holds seven category lists; the panel lists the first six.
//
// The list rebuilds on creation, on each summary arrival (type 74, for any stock) and on
// each selection (type 10), and asks for the summary at most once per stock and selection
// while the stock has none. Rows keep the stored summary by shared pointer for as long as
// they live. UI thread only.
#pragma once

#include <vector>

#include "app/info/extension/ExtendStockList.h"
#include "store/extended/ExtendedMemoryDb.h"

class CExtend_UPCHINA_SdfxInduceListRow : public CSpecialListRowBase {
 public:
  int m_nCategory = 0;  // 0 to 5
  const tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT* m_pEntry = nullptr;
  CUPCHINA_SDFX_Report_Induce_MemoryDb::InducePtr m_spSummary;  // keeps m_pEntry's record

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CExtend_UPCHINA_SdfxInduceListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CExtend_UPCHINA_SdfxInduceListRow> m_rows;

  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

class CExtend_UPCHINA_SdfxInduceList : public CExtendStockListBase {
 public:
  static constexpr const char16_t* kNoAttention = u"[%s]尚未引起机构的关注";
  static constexpr int kListedCategories = 6;

  CExtend_UPCHINA_SdfxInduceList();

  void Refresh() override;
  void OnDraw(CDC* dc) override;
};

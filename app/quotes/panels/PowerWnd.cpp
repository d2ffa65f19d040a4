/*
 * Lists the selected stock's capital events, each drawn as a banded row whose figures are laid out
 * to suit how many there are. FillRows copies the events into a fresh container and hands that to
 * the list, so a refill replaces the rows and never edits them. The same refill serves the first
 * fill and both registered messages. When a row is drawn, GetFigureTexts turns its own copy of the
 * record into caption and value pairs, and OnDrawRow places them.
 */
#include "app/quotes/panels/PowerWnd.h"

#include <cmath>

#include "guicommon/dialogkit/GdiPath.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"

std::vector<std::pair<CXStringT, CXStringT>> CSpecialListPowerRow::GetFigureTexts() const {
  std::vector<std::pair<CXStringT, CXStringT>> pairs;
  for (int k = 0; k < 4; ++k) {
    const float figure = m_Record.GetFigure(k);
    // A figure this close to zero counts as absent, so the number of pairs can be anything from 0
    // to 4, and OnDrawRow picks its layout by it.
    if (std::fabs(figure) < 1e-6f) continue;
    CXStringT value;
    value.Format(m_Record.Kind == 1 ? u"%.2f" : u"%.1f", static_cast<double>(figure));
    pairs.emplace_back(m_Record.GetFieldName(k) + u" : ", value);
  }
  return pairs;
}

void CSpecialListPowerRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool, bool) {
  constexpr UINT kTopLeft = DT_SINGLELINE | DT_TOP | DT_LEFT | DT_NOPREFIX;         // 32
  constexpr UINT kLeftCentred = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;  // 36
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(0xFFFFFF);
  CFont* oldFont = dc->SelectObject(&HeiTi_14_7_Font_Bold);
  const CXStringT date = m_Record.Date.FormatDate();
  const CSize dateSize = dc->GetTextExtent(date);
  // The band is as high as the date text, and everything below is placed from h, so the font must
  // be selected before the date is measured.
  const int h = dateSize.cy;
  FillSolidRectangle(dc, 0xFF000096, static_cast<float>(rect.left), static_cast<float>(rect.top),
                     static_cast<float>(rect.Width()), static_cast<float>(h));
  CRect text(rect.left, rect.top, rect.right, rect.top + h);
  dc->DrawText(date, &text, kTopLeft);
  dc->SelectObject(&SongTi_14_7_Font_Bold);
  text.left = rect.left + dateSize.cx + 20;
  dc->DrawText(m_Record.GetTypeText(), &text, kTopLeft);
  DrawDashLine(dc, 0xFFB30000, 1.0F, 1.0F, 2.0F, static_cast<float>(rect.left), static_cast<float>(rect.top + h),
               static_cast<float>(rect.right), static_cast<float>(rect.top + h));

  const std::vector<std::pair<CXStringT, CXStringT>> pairs = GetFigureTexts();
  int x = rect.left;
  int y = rect.top + h + 5;
  // With three figures the first two share a line and the third goes below; one or two figures get
  // a single line in a larger font. COLORREF is 0x00BBGGRR, so the small text is yellow and the
  // large text red.
  if (pairs.size() > 2) {
    // Two pairs a line.
    dc->SelectObject(&SongTi_12_6_Font);
    dc->SetTextColor(0x00FFFF);
    for (size_t i = 0; i < pairs.size(); ++i) {
      CRect caption(x, y, rect.right, rect.bottom);
      dc->DrawText(pairs[i].first, &caption, kTopLeft);
      x += dc->GetTextExtent(pairs[i].first).cx;
      CRect value(x, y, rect.right, rect.bottom);
      dc->DrawText(pairs[i].second, &value, kTopLeft);
      const CSize valueSize = dc->GetTextExtent(pairs[i].second);
      x += valueSize.cx + 20;
      if (i == 1 || i == 3) {
        x = rect.left;
        y += valueSize.cy + 5;
      }
    }
  } else if (!pairs.empty()) {
    dc->SelectObject(&SongTi_16_8_Font);
    dc->SetTextColor(0x0000FF);
    for (const auto& [captionText, valueText] : pairs) {
      CRect caption(x, y, rect.right, rect.bottom);
      dc->DrawText(captionText, &caption, kLeftCentred);
      x += dc->GetTextExtent(captionText).cx;
      CRect value(x, y, rect.right, rect.bottom);
      dc->DrawText(valueText, &value, kLeftCentred);
      x += dc->GetTextExtent(valueText).cx + 20;
    }
  }
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

IMPLEMENT_DYNAMIC(CPowerWnd, CRowListPanelWnd)

CPowerWnd::CPowerWnd() : CRowListPanelWnd(u"权息资料", {SMT_SelectStock, SMT_UpdatePower}) {}

CGraphWndBase* CPowerWnd::CreateObject() { return new CPowerWnd; }

std::shared_ptr<CSpecialListDataContainerBase> CPowerWnd::NewContainer() {
  return std::make_shared<CSpecialListPowerContainer>();
}

void CPowerWnd::FillRows() {
  // Without a selected stock or any events the container stays empty, and setting it still clears
  // the previous stock's rows.
  auto rows = std::make_shared<CSpecialListPowerContainer>();
  tag_POWERSTRUCT events;
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  if (stockId >= 0 && CPowerMemoryDb::GetPower(stockId, events)) {
    // Walking the records backwards puts the last stored event in the top row.
    for (auto it = events.Records.rbegin(); it != events.Records.rend(); ++it) {
      rows->AddRow(std::make_unique<CSpecialListPowerRow>(*it));
    }
  }
  if (m_wndList.m_hWnd != 0) m_wndList.SetDataContainer(rows);
}

void CPowerWnd::OnStockMessage(StockMessageType, WPARAM, LPARAM) {
  FillRows();
  if (m_wndList.m_hWnd != 0) m_wndList.Invalidate(TRUE);
}

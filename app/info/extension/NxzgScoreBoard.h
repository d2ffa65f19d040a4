// The score board of a stock diagnosis: a framed board with the stock's name and code in a
// blue title band, the overall score in large glowing digits with the short-, medium- and
// long-term trends beside it, a one-line summary of the score and the share of stocks it
// beats, and a strip of the five trade-policy buttons with the recommended one lit. Not a
// window: its owner gives it a rectangle and calls DrawBoard, then DrawPolicyStrip, from
// its paint code. The record may be null (no diagnosis yet); the stock's name comes from
// the selected stock's data cache.
//
// UI thread only.
#pragma once

#include "app/drawing/MarkupLabel.h"
#include "common/XString.h"
#include "platform/qt/gdi/Dc.h"
#include "store/extended/ExtendedRecords.h"

class CNxzgScoreBoard {
 public:
  CNxzgScoreBoard();

  CRect m_rcBoard{0, 0, 0, 0};    // the given rectangle
  CRect m_rcFrame{0, 0, 0, 0};    // the board's outline
  CRect m_rcPolicy{0, 0, 0, 0};   // the band of the policy buttons
  CRect m_rcTitle{0, 0, 0, 0};
  CRect m_rcSummary{0, 0, 0, 0};
  CMarkupLabel m_label;

  void SetRect(const CRect& rect);
  void DrawBoard(CDC* dc, const tag_THS_ZG_STOCKINFO_STRUCT* record);
  void DrawPolicyStrip(CDC* dc, const tag_THS_ZG_STOCKINFO_STRUCT* record);
  // One line centred where the score stands, for a board without a record: why it is empty.
  void DrawNote(CDC* dc, const CXStringT& text);
  // Where that line goes: the frame between the title and the summary band.
  CRect NoteRect() const;
  // The score in glowing digits at the left of `rect`, centred on its height; the right
  // edge of the digits.
  static int DrawBigScore(float score, CDC* dc, const CRect& rect);
  static void DrawPolicyButton(CDC* dc, const CXStringT& caption, bool selected, const CRect& rect);
};

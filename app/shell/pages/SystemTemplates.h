// The two system templates a fresh install starts with: "系统经典看盘方案" and "风控看盘方案",
// the ones the toolbar's two template buttons (32201, 32202) and the shortcut panel open.
// Each has the three default pages of a new template; its intraday and K-line pages get
// layouts that show charts for index and individual stocks alike, made by a page's own
// docking manager so that they are exactly what a page would store. The classic template's
// K-line page shows the chart column over the stock's extension panels. Their basic-data
// pages show the company information as text, with its web version, the finance site's two
// pages and the shareholder page as further tabs of the same pane. After it come the
// money-flow page with the capital-flow pie and today's flow beside it, the main-force page
// and the research-report page, where the toolbar's page switches find them, then the
// boards page, the nine rankings and the watch list with the trade-model list. The intraday
// and K-line pages have a column at their right: for a stock its live quote over the ticks
// and the other side panels, for an index the two index text panes.
//
// UI thread, after the template store is loaded and the window kinds are registered.
#pragma once

#include "common/XString.h"

// The window kinds of each system template's pages, from top to bottom, with the share of
// the page's height each takes and the indicator an indicator window starts with (null:
// none); a kind marked as a tab joins the first pane as a tab instead, named on its tab by
// `tabNames` when given (three names as the catalogue has them) rather than by its kind's.
struct tag_SYSTEM_TEMPLATE_PANE_STRUCT {
  const char16_t* kind;
  double heightRatio;
  const char16_t* formula;
  bool asTab = false;
  const char16_t* tabNames = nullptr;
};

// When the template store holds no template, creates both system templates with their
// layouts and saves the store; a store that holds any template is left as it is. True when
// the templates were created.
bool CreateSystemTemplatesIfNone();
// A program folder made by an earlier version holds the system templates with fewer pages:
// each system template found by its name gets, after its pages, every page after the
// basic-data page that it has no page of that name for, with its layouts, and the store is
// saved. Pages of other names, other templates and every stored layout stay as they are.
// True when a page was added.
bool AddMissingSystemPages();
// A system page of such a folder whose layout (for index or for individual stocks) still
// shows the windows an earlier version gave it, in the same tab groups whatever the sizes,
// takes this version's layout for that stock kind, and the store is saved: the chart pages
// found by their kind (an index's text panes, the stock's column), the basic-data page,
// which was empty, and the money-flow page found by its name (today's flow beside its
// history). A layout that shows other windows (the user's) stays, as do the pages' other
// settings. True when a layout changed.
bool RenewEarlierSystemLayouts();

// The layout text of a page showing `count` panes of the given kinds stacked from top to
// bottom (or as tabs of the first), pane ids 1, 2, ... in that order; empty when the
// docking layer cannot make one.
CXStringT MakeStackedPageLayout(const tag_SYSTEM_TEMPLATE_PANE_STRUCT* panes, int count);
// The same with a column of `columnCount` panes 260 pixels wide along the page's right edge
// (pane ids `firstColumnId`, ...; count + 1, ... when it is 0): the first at its top, the
// second under it and the others as tabs of the second.
CXStringT MakePageLayout(const tag_SYSTEM_TEMPLATE_PANE_STRUCT* panes, int count,
                         const tag_SYSTEM_TEMPLATE_PANE_STRUCT* column, int columnCount, int firstColumnId = 0);

// The state query's view of page windows the rest of the probe does not describe: the nine
// rankings of 沪深A股综合排名 with their rows, the two index text panes' lines, the small
// capital-flow window, the watch-list and trade-model panels, and the boards of 归属板块
// with their places on the screen (for a double click). Test-only, as the probe is.
//
// UI thread only.
#pragma once

#include <QJsonObject>

class CGraphWndBase;

// Adds what it knows of `wnd` to the pane's object, under one key per kind ("zhpm_window",
// "index_text", "index_text2", "zjlx_small", "custom_list", "lfcs_list", "belong_boards");
// nothing for other windows or none.
void AddPageWindowJson(QJsonObject& pane, CGraphWndBase* wnd);

// What the main frame is built of: its bars, theme and shortcut panel, each from its own file.
#pragma once

#include "app/shell/FlatToolbar.h"
#include "app/shell/IndexStatusBar.h"
#include "app/shell/MainFrmTheme.h"
#include "app/shell/MessageBars.h"
#include "app/shell/ShortcutPanel.h"
#include "app/shell/StockDockingPaneManager.h"
#include "common/XString.h"
#include "platform/qt/frame/CommandBars.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/frame/StatusBar.h"


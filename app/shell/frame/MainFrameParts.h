// What the main frame is built of: its bars, theme and shortcut panel, each from its own file.
#pragma once

#include "app/shell/frame/FlatToolbar.h"
#include "app/shell/frame/IndexStatusBar.h"
#include "app/shell/frame/MainFrmTheme.h"
#include "app/shell/frame/MessageBars.h"
#include "app/shell/wizard/ShortcutPanel.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "common/XString.h"
#include "platform/qt/frame/CommandBars.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/frame/StatusBar.h"


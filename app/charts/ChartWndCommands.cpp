#include "app/charts/KLineAndFormulaWndBase.h"

#include "net/account/Wirebridge.h"

bool CWirebridge::Ask_Lgxg() { return false; }

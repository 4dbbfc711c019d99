#pragma once
// Extension classes of the MFC-compatible layer.
#include <afxwin.h>

#include "ControlBar.h"
#include "DialogBar.h"
#include "SplitterWnd.h"

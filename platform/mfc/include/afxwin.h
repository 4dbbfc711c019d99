#pragma once
// Windows classes of the MFC-compatible layer.
#include <afx.h>


#include "CmdTarget.h"
#include "Gdi.h"
#include "Geometry.h"
#include "MessageMap.h"
#include "Object.h"
#include "WinApp.h"
#include "WinThread.h"
#include "Wnd.h"

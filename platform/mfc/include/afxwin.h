#pragma once
// Windows classes of the MFC-compatible layer.
#include <afx.h>

#include "CmdTarget.h"
#include "Controls.h"
#include "Dialog.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameWnd.h"
#include "Gdi.h"
#include "Geometry.h"
#include "ImageList.h"
#include "Menu.h"
#include "MessageMap.h"
#include "Object.h"
#include "FormView.h"
#include "ScrollView.h"
#include "View.h"
#include "WinApp.h"
#include "WinThread.h"
#include "Wnd.h"

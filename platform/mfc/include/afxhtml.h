#pragma once
// The HTML view of the MFC-compatible layer: the system's web browser control.
#include <afxwin.h>

#include "HtmlView.h"

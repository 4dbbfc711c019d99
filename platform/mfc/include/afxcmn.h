#pragma once
// Common controls of the MFC-compatible layer.
#include <afxwin.h>

#include "RichEditCtrl.h"

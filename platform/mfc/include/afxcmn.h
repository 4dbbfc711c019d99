#pragma once
// Common controls of the MFC-compatible layer.
#include <afxwin.h>

#include "HeaderCtrl.h"
#include "ListCtrl.h"
#include "RichEditCtrl.h"

#pragma once
// Extension classes of the MFC-compatible layer.
#include <afxwin.h>

#pragma once
// OLE automation classes of the MFC-compatible layer: only what a program
// that hosts no controls calls.
#include <afxwin.h>

// The layer hosts no ActiveX controls; dialogs work without this.
inline void AfxEnableControlContainer() {}

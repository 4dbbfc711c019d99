#pragma once
// OLE support of the MFC-compatible layer.
#include <afxwin.h>
#include <ole2.h>

// Initialises OLE on the calling thread (the application's, from
// InitInstance); it is uninitialised when the process ends. FALSE when OLE
// cannot be initialised. Once it succeeded, further calls do nothing.
BOOL AfxOleInit();

// The layer hosts no ActiveX controls; dialogs work without this.
inline void AfxEnableControlContainer() {}

#pragma once
#include <WinTypes.h>
#include <richole.h>

// Puts the bitmap into a rich-edit control at its selection as a static OLE
// picture, which the control owns from then on. The bitmap is taken over in
// every case: it is freed once the picture holds its own copy, and also when
// the insertion fails. S_OK, or the HRESULT of the step that failed (nothing
// is inserted then).
HRESULT InsertRichEditBitmap(IRichEditOle* richEditOle, HBITMAP bitmap);

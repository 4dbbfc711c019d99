#pragma once
#include <WinTypes.h>

// Rewrites module's import address table entry for library!function (names
// compared without regard to case; functions imported by ordinal are not
// found) so that the module's calls go to replacement. Returns 1 when the
// entry was found and rewritten, 0 otherwise. Only calls made through the
// module's own imports are seen.
int PatchImport(HMODULE module, LPCSTR library, LPCSTR function, const void* replacement);

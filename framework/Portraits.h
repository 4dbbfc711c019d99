#pragma once
#include <afxwin.h>

class CTableRecords;

// Fills largeList (32 x 32) and smallList (16 x 16) anew with the seated
// players' portraits, image i of both lists for seat i: the bitmap
// "<portrait>_0.bmp" of portraitFolder with its RGB(0, 128, 128) pixels
// transparent, or the fallback icon when there is no such bitmap.
void LoadPortraits(const CTableRecords& records, LPCSTR portraitFolder, CImageList& largeList,
                   CImageList& smallList, HICON fallback);

// Appends one portrait, "<portrait>_0.bmp" of portraitFolder (or the
// fallback icon), to both lists, which must hold as many images as each
// other: the new image's index, the same in both, or -1 when it could not
// be added.
int AddPortrait(LPCSTR portraitFolder, int portrait, CImageList& largeList, CImageList& smallList, HICON fallback);
